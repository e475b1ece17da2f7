#include "circulation/PackContents.h"

#include "codes/CodeTable.h"
#include "gismt/CodeInfo.h"
#include "platform/Dialogs.h"

namespace circulation {

bool showPackContents(const gismt::GisLink& link, CodeTable& table, Dialogs& dialogs,
                      const std::function<void(int done, int total)>& progress)
{
    if (!table.isFilled()) {
        dialogs.error(QStringLiteral("Не введено ни одного кода маркировки, смотреть нечего!\r\n  Считайте "
                                     "КИТУ (КИГУ) сканером или загрузите из csv (pdf)."));
        return false;
    }
    table.sortByColumn(CodeTable::Id);
    QStringList packs;
    QVector<QStringList> others;
    for (const QStringList& row : table.rows()) {
        const QString code = row.value(CodeTable::Id);
        const qsizetype n = code.size();
        if (n == 18 || n == 20 || n == 25)
            packs << code;
        else if (!code.isEmpty())
            others.append({QString(), code, row.value(CodeTable::Key)});
    }
    if (packs.isEmpty()) {
        dialogs.error(QStringLiteral("В таблице отсутствуют КИТУ, смотреть нечего!\r\n  Считайте КИТУ "
                                     "сканером или загрузите из csv (pdf)."));
        return false;
    }
    table.reset(CodeTable::kDefaultHeaders.mid(0, 2), {CodeTable::kDefaultWidths[0], 259},
                QVector<QStringList>());
    table.setKind(QStringLiteral("CZ"));
    for (int i = 0; i < packs.size(); ++i) {
        if (progress)
            progress(i, int(packs.size()));
        const QString message = gismt::LoadPackageChildren(link, table, packs[i]);
        if (!message.isEmpty())
            dialogs.error(message);
    }
    if (progress)
        progress(0, 0);
    // The codes set aside keep their keys (a key column comes only when one of them has one).
    for (QStringList& r : others) {
        if (r[CodeTable::Key].isEmpty())
            r.removeLast();
        table.appendRow(r);
    }
    table.renumber();
    return true;
}

} // namespace circulation
