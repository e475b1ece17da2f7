#include "circulation/OutOfCirculation.h"

#include "codes/CodeTable.h"

#include <QDate>

namespace circulation {

const QString kMsgNothingToWithdraw =
    QStringLiteral("Не введено ни одного кода маркировки, выводить/списывать нечего!\r\n"
                   "    Считайте Data Matrix сканером или загрузите из csv.");

QStringList documentCodes(const CodeTable& table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString code = table.cell(r, 1);
        if (!code.trimmed().isEmpty())
            out << code;
    }
    return out;
}

QString oksmCode(int country)
{
    static const QStringList codes = {QStringLiteral("112"), QStringLiteral("417"), QStringLiteral("398"),
                                      QStringLiteral("051")};
    return codes.value(country);
}

QString isoDate(const QString& shown)
{
    return QDate::fromString(shown, QStringLiteral("dd.MM.yyyy")).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace circulation
