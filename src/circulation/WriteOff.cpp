#include "circulation/WriteOff.h"

#include "circulation/OutOfCirculation.h"
#include "codes/CodeFiles.h"
#include "codes/CodeRules.h"
#include "codes/XlsxFile.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

namespace circulation {

namespace {

const QString kEaeu = QStringLiteral("Трансграничная продажа в страны ЕАЭС");
const QString kExport = QStringLiteral("Экспорт за пределы стран ЕАЭС");

struct Reason
{
    const char* caption;
    const char* code;
};
const Reason kReasons[] = {
    {"Выбытие до обязательности маркировки", "BEFORE_MARKING"},
    {"Демонстрационные образцы", "DEMO_SAMPLES"},
    {"Истечение срока годности", "EXPIRY"},
    {"Конфискация", "CONFISCATION"},
    {"Лабораторные образцы", "QA_SAMPLES"},
    {"Ликвидация", "LIQUIDATION"},
    {"Отзыв товаров с рынка", "PRODUCT_RECALL"},
    {"Повреждение / брак", "DEFECT"},
    {"Рекламации", "COMPLAINTS"},
    {"Списание для собственных нужд с уплатой акциза", "OWN_USE_EXCISE"},
    {"Тестовые образцы", "PRODUCT_TESTING"},
    {"Трансграничная продажа в страны ЕАЭС", "EAS_TRADE"},
    {"Уничтожение", "DESTRUCTION"},
    {"Утрата", "DAMAGE_LOSS"},
    {"Экспорт за пределы стран ЕАЭС", "BEYOND_EEC_EXPORT"},
    {"Иная", "OTHER"},
};

QString member(const char* name, const QString& value)
{
    return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + gismt::jsonText(value);
}

} // namespace

QStringList writeOffReasons()
{
    QStringList out;
    for (const Reason& r : kReasons)
        out << QString::fromUtf8(r.caption);
    return out;
}

QString writeOffReasonCode(const QString& reasonText)
{
    for (const Reason& r : kReasons)
        if (reasonText == QString::fromUtf8(r.caption))
            return QString::fromLatin1(r.code);
    return QStringLiteral("OTHER");
}

bool isExportWriteOff(const QString& reasonText)
{
    return reasonText == kEaeu || reasonText == kExport;
}

bool isEaeuWriteOff(const QString& reasonText)
{
    return reasonText == kEaeu;
}

QStringList writeOffKinds(const QString& reasonText)
{
    return {isExportWriteOff(reasonText) ? QStringLiteral("Таможенная декларация на товары")
                                         : QStringLiteral("Акт уничтожения"),
            QStringLiteral("Прочее")};
}

QStringList writeOffCountries()
{
    return {QStringLiteral("Белоруссия"), QStringLiteral("Киргизия"), QStringLiteral("Казахстан"),
            QStringLiteral("Армения")};
}

QString writeOffProblem(const WriteOffFields& f, QString* focus)
{
    auto refuse = [focus](const char* field, const QString& text) {
        if (focus)
            *focus = QString::fromLatin1(field);
        return text;
    };
    const QString inn = f.inn.trimmed();
    if (inn.size() != 10 && inn.size() != 12)
        return refuse("", QStringLiteral("Необходимо указать ИНН УОТ (участника оборота торговли)"));
    if (!codes::checkInn(inn))
        return refuse("", QStringLiteral("Введен некорректный ИНН УОТ (участника оборота торговли)"));
    if (f.docNumber.trimmed().isEmpty())
        return refuse("DocKill", QStringLiteral("Вы не указали номер первичного документа"));
    if (f.kind == 1 && f.docName.trimmed().isEmpty())
        return refuse("edNamePD", QStringLiteral("Вы не указали название первичного документа"));
    if (isExportWriteOff(f.reason)) {
        if (inn.size() == 12 && f.fias.trimmed().isEmpty())
            return refuse("cbAdres", QStringLiteral("Вы не указали код ФИАС места списания"));
        if (inn.size() != 12 && f.kpp.trimmed().isEmpty())
            return refuse("cbKppVib", QStringLiteral("Вы не указали КПП по адресу списания"));
    }
    if (isEaeuWriteOff(f.reason) && f.buyerId.trimmed().isEmpty())
        return refuse("edINNexpVib", QStringLiteral("Вы не указали ИНН (или аналог) экспортера"));
    return {};
}

QByteArray writeOffBody(const WriteOffFields& f, const QStringList& codes)
{
    const QString inn = f.inn.trimmed();
    QStringList members;
    members << member("participantId", inn) << member("dropoutReason", writeOffReasonCode(f.reason));
    // The export reasons always take the nested codes with them.
    if (!f.withChild && !isExportWriteOff(f.reason))
        members << QStringLiteral("\"withChild\":false");
    QStringList cis;
    for (const QString& c : codes)
        cis << gismt::jsonText(c);
    members << QStringLiteral("\"sntins\":[") + cis.join(QLatin1Char(',')) + QLatin1Char(']');
    if (f.kind == 0) {
        members << member("sourceDocType", QStringLiteral("DESTRUCTION_ACT"));
    } else {
        members << member("sourceDocType", QStringLiteral("OTHER"))
                << member("sourceDocName", f.docName.trimmed());
    }
    members << member("sourceDocDate", isoDate(f.docDate)) << member("sourceDocNum", f.docNumber.trimmed());
    if (isExportWriteOff(f.reason)) {
        if (inn.size() == 12)
            members << member("fiasId", f.fias.trimmed());
        else
            members << member("kpp", f.kpp.trimmed());
    }
    if (isEaeuWriteOff(f.reason))
        members << member("destinationCountryCode", oksmCode(f.country))
                << member("buyerId", f.buyerId.trimmed());
    return (QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

QString writeOffFileName(const QStringList& codes, const QString& inn)
{
    const auto items =
        std::count_if(codes.begin(), codes.end(), [](const QString& c) { return c.size() == 21; });
    const QString what = items == codes.size() ? QStringLiteral("пачек")
                         : items == 0          ? QStringLiteral("блоков")
                                               : QStringLiteral("кодов");
    return QStringLiteral("Списание ") + what + QStringLiteral(" Tarvenkol ИНН ") + inn;
}

QString writeOffHeader(const QStringList& codes)
{
    const bool anyItem =
        std::any_of(codes.begin(), codes.end(), [](const QString& c) { return c.size() == 21; });
    return anyItem ? QStringLiteral("Код идентификации") : QStringLiteral("Код агрегата");
}

WriteResult saveWriteOffXlsx(const QStringList& codes, int columnPixels, const QString& path)
{
    return codes::writeXlsxAtomically(path, [&](lxw_workbook* wb) {
        const codes::TableSheet t = codes::addTableSheet(wb, QStringLiteral("Список кодов"));
        worksheet_set_column_pixels(t.sheet, 0, 0, std::max(64, columnPixels), nullptr);
        worksheet_write_string(t.sheet, 0, 0, writeOffHeader(codes).toUtf8().constData(), t.head);
        for (int i = 0; i < codes.size(); ++i)
            worksheet_write_string(t.sheet, lxw_row_t(i + 1), 0,
                                   codes::xlsxCellText(codes[i]).toUtf8().constData(), t.boxed);
    });
}

WriteOffSent sendWriteOff(gismt::GisSession& session, const WriteOffFields& f, const QStringList& codes)
{
    WriteOffSent sent;
    Dialogs& dialogs = session.dialogs();
    if (codes.isEmpty())
        sent.refusal = kMsgNothingToWithdraw;
    else
        sent.refusal = writeOffProblem(f, &sent.focus);
    if (!sent.refusal.isEmpty()) {
        dialogs.error(sent.refusal);
        return sent;
    }
    if (!dialogs.confirm(QStringLiteral("Вы уверены, что хотите отправить документ в ГИС МТ?"))) {
        sent.cancelled = true;
        return sent;
    }
    Dialogs::Busy busy(dialogs);
    return gismt::takeCreated(
        sent, gismt::CreateDocTrueApi(session, writeOffBody(f, codes), QStringLiteral("WRITE_OFF")));
}

} // namespace circulation
