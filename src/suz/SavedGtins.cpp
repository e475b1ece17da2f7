/*
 * Keeps the list of a participant's published product cards. It fetches them from the GIS MT API
 * through the session and stores them in a text file with quoted, semicolon-separated fields in
 * Windows-1251. requestPublishedCards first asks for one GTIN to learn the total, then pages
 * through the GTINs and fetches their descriptions in blocks; cardRow turns each description into
 * a 17-field row. writeSavedGtins and readSavedGtins work as a pair: the writer escapes quotes in
 * names and brands as "&quot;" and the reader turns them back.
 */
#include "suz/SavedGtins.h"

#include "core/AtomicFile.h"
#include "core/Cp1251.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace suz {

// The window's first captions, then names of the fields the rows carry from column 5 on.
const QStringList kSavedGtinCaptions = {
    QStringLiteral("№"),
    QStringLiteral("GTIN"),
    QStringLiteral("Наименование товара"),
    QStringLiteral("Бренд"),
    QStringLiteral("Вид товара"),
    QStringLiteral("Вкус"),
    QStringLiteral("Вес"),
    QStringLiteral("Объем жидк."),
    QStringLiteral("В упаковке"),
    QStringLiteral("Никотин"),
    QStringLiteral("Акцизный код"),
    QStringLiteral("ТН ВЭД"),
    QStringLiteral("ТН ВЭД 10"),
    QStringLiteral("Объем"),
    QStringLiteral("Тип упаковки"),
    QStringLiteral("Материал упаковки"),
    QStringLiteral("ОКПД2"),
};

namespace {

const QString kNoServer = QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет");
// kPage is both the page size of the GTIN list and the total above which the user is asked before
// fetching; kBlock is the number of GTINs sent in each description request.
constexpr int kPage = 10000;
constexpr int kBlock = 1000;

// Splits a line on ';' outside quotes, and inside quotes reads a doubled quote as one quote. A
// quote starts a quoted run anywhere in a field. Example: "\"a\"\"b\";c" gives ["a\"b","c"]. An
// empty line gives one empty field, never an empty list.
QStringList splitQuoted(const QString& line)
{
    QStringList out;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    out << field;
    return out;
}

QString quoted(QString field)
{
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// Numbers are printed with 15 significant digits, so a 14-digit GTIN sent as a JSON number keeps
// all its digits. A value that is neither a number nor a string gives empty text.
QString text(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QStringList cardRow(int number, const QJsonObject& o)
{
    auto f = [&o](const char* name) { return text(o.value(QLatin1String(name))); };
    QString pack = f("quantityInPack");
    // The pack type is added only when it is present, and the trim below removes the leading space
    // when the count is missing: "20" with "шт" gives "20 шт", and "шт" alone gives "шт".
    if (!f("quantityInPackType").isEmpty())
        pack += QLatin1Char(' ') + f("quantityInPackType");
    return {QString::number(number),
            f("gtin"),
            f("name"),
            f("brand"),
            f("productKind"),
            f("productFlavor"),
            f("volumeWeight"),
            f("volumeLiquid"),
            pack.trimmed(),
            f("nicotineConcentration"),
            f("exciseProductCode"),
            f("tnVedCode"),
            f("tnVedCode10"),
            f("volume"),
            f("packageType"),
            f("packMaterial"),
            f("okpd2Group")};
}

} // namespace

QString savedGtinsPath(const QString& programDir, const QString& group, const QString& inn)
{
    return QDir(programDir)
        .filePath(QStringLiteral("Gtin_") + group + QLatin1Char('_') + inn + QStringLiteral(".txt"));
}

QList<QStringList> readSavedGtins(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Empty lines are dropped by the split; index 0 is the caption row, so reading starts at 1.
    const QStringList lines = cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QList<QStringList> rows;
    for (int i = 1; i < lines.size(); ++i) {
        QStringList row = splitQuoted(lines[i]);
        // Padding comes before the replacements below, which index column 8.
        while (row.size() < kSavedGtinColumns)
            row << QString();
        // Columns 2 and 3 undo the writer's "&quot;". Column 8 gets the same treatment, and in all
        // three columns the closing typographic quote becomes a plain one.
        for (int c : {2, 3, 8}) {
            row[c].replace(QLatin1String("&quot;"), QLatin1String("\""));
            row[c].replace(QChar(0x201D), QLatin1Char('"'));
        }
        rows << row;
    }
    return rows;
}

bool writeSavedGtins(const QString& path, const QList<QStringList>& rows)
{
    QStringList lines;
    QStringList head;
    // The caption row always holds the 17 names, while each data row writes exactly as many fields
    // as it has.
    for (const QString& c : kSavedGtinCaptions)
        head << quoted(c);
    lines << head.join(QLatin1Char(';'));
    for (const QStringList& r : rows) {
        QStringList fields;
        for (int c = 0; c < r.size(); ++c) {
            QString v = r[c];
            if (c == 2 || c == 3)
                v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
            fields << quoted(v);
        }
        lines << fields.join(QLatin1Char(';'));
    }
    // A final CR LF ends the last row; the function returns the ok flag of the atomic write.
    return writeFileAtomically(path,
                               cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
        .ok;
}

PublishedCards requestPublishedCards(gismt::GisSession& session, const QString& groupName)
{
    PublishedCards out;
    Dialogs& dialogs = session.dialogs();
    const QString group = session.productGroup();
    // Builds one message for both kinds of failure. An answered request shows its status and the
    // answer's error_message; an unanswered one shows the network text. The box is shown here, and
    // shownInBox tells the caller so.
    auto failed = [&](const net::ApiResult& r) {
        out.error = r.answered()
                        ? QStringLiteral("Ошибка (") + QString::number(r.status) + QStringLiteral(").  ") +
                              QJsonDocument::fromJson(r.body.toUtf8())
                                  .object()
                                  .value(QStringLiteral("error_message"))
                                  .toString()
                        : net::noAnswerText(r, kNoServer);
        dialogs.error(out.error);
        out.shownInBox = true;
        return out;
    };
    // Pages are numbered from 0, and the product group goes into the query as it is.
    auto page = [&](int limit, int number) {
        net::ApiCall c;
        c.url = session.hosts().gismt + QStringLiteral("/api/v4/true-api/product/gtin?limit=") +
                QString::number(limit) + QStringLiteral("&page=") + QString::number(number) +
                QStringLiteral("&pg=") + group;
        return session.authorizedRequest(c);
    };
    // This one-GTIN page is asked only to read "total"; a missing total counts as 0.
    const net::ApiResult first = page(1, 0);
    if (first.status != 200)
        return failed(first);
    const qint64 total = qint64(
        QJsonDocument::fromJson(first.body.toUtf8()).object().value(QStringLiteral("total")).toDouble());
    if (total <= 0) {
        dialogs.info(QStringLiteral("У Вас нет опубликованных карточек для товарной группы ") + groupName);
        out.stopped = true;
        return out;
    }
    int pages = 1, limit = int(total);
    // Above 10000 cards the user chooses: Yes fetches every page of 10000, No only the first page,
    // Cancel stops. Example: a total of 25000 with Yes gives (25000 + 9999) / 10000 = 3 pages. At
    // or below 10000, one page the size of the total is fetched.
    if (total > kPage) {
        const Answer a = dialogs.message(
            MessageKind::Warning, {},
            QStringLiteral("У Вас описано более 10 000 GTIN ( Всего ") + QString::number(total) +
                QStringLiteral(" )\r\nВы уверены что хотите запросить все карточки?"),
            Buttons::YesNoCancel);
        if (a == Answer::Cancel) {
            out.stopped = true;
            return out;
        }
        limit = kPage;
        pages = a == Answer::Yes ? int((total + kPage - 1) / kPage) : 1;
    }
    QStringList gtins;
    for (int p = 0; p < pages; ++p) {
        const net::ApiResult r = page(limit, p);
        if (r.status != 200)
            return failed(r);
        for (const QJsonValue& v :
             QJsonDocument::fromJson(r.body.toUtf8()).object().value(QStringLiteral("results")).toArray())
            gtins << text(v.toObject().value(QStringLiteral("gtin")));
    }
    // This error is set without a box and without stopped.
    if (gtins.isEmpty()) {
        out.error = QStringLiteral("У Вас нет опубликованных карточек");
        return out;
    }
    // Each block is asked once: a failed one ends the request with its message.
    for (int from = 0; from < gtins.size(); from += kBlock) {
        net::ApiCall c;
        c.method = QStringLiteral("POST");
        c.url = session.hosts().gismt + QStringLiteral("/api/v4/true-api/product/info");
        // Each body lists at most 1000 GTINs: 2500 GTINs make three POSTs of 1000, 1000 and 500.
        c.body = QJsonDocument(QJsonObject{{QStringLiteral("gtins"),
                                            QJsonArray::fromStringList(gtins.mid(from, kBlock))}})
                     .toJson(QJsonDocument::Compact);
        const net::ApiResult r = session.authorizedRequest(c);
        if (r.status != 200)
            return failed(r);
        // Numbering continues from the current row count, so the rows of each block follow those
        // of the block before.
        for (const QJsonValue& v :
             QJsonDocument::fromJson(r.body.toUtf8()).object().value(QStringLiteral("results")).toArray())
            out.rows << cardRow(int(out.rows.size()) + 1, v.toObject());
    }
    if (out.rows.isEmpty())
        out.error = QStringLiteral("Опубликованных карточек не найдено");
    return out;
}

} // namespace suz
