/*
 * Implements the order-station verbs. Each verb builds a SuzCli, which joins a CliGis session to a
 * SuzClient, answers every question with Yes, sends every message and status line to standard
 * error, selects the remembered certificate and loads the client. Every verb except suz-create
 * reads the order list as rows of strings indexed by suz::col. suz-codes and suz-close then find
 * the sub-order's row by order id and an optional GTIN, check its status and available count, and
 * only after that ask the client to act. Standard output carries nothing but order ids, table rows
 * or file paths.
 */
#include "app/CliSuz.h"

#include "app/CliDialogs.h"
#include "core/SessionSettings.h"
#include "signature/SignatureService.h"
#include "suz/OrderLines.h"
#include "suz/RegistryWorkbook.h"
#include "suz/SuzClient.h"
#include "suz/SuzSettings.h"

#include <QFileInfo>

namespace {

// The tab's connection for a verb: the remembered certificate signs, every question is answered
// Yes, every message of the window goes to standard error.
struct SuzCli
{
    // client is built from gis.session, so gis must stay declared before client. Members are
    // initialised in declaration order, and swapping them would hand the client an unbuilt
    // session.
    explicit SuzCli(CliContext& ctx) : gis(ctx), client(gis.session)
    {
        gis.dialogs.questionAnswer = Answer::Yes;
        showOnStderr(ctx, gis.dialogs);
        // Empty status texts are dropped and the second argument is ignored, so only visible
        // statuses reach standard error.
        client.statusShown = [&ctx](const QString& text, bool) {
            if (!text.isEmpty())
                ctx.err += text.toUtf8() + '\n';
        };
        // The remembered thumbprint is selected before load(), so any signing that starts from
        // here on uses that certificate.
        gis.session.signatures().setSelectedThumbprint(CrptSettings(gis.session.ini()).thumbprint());
        client.load();
    }
    CliGis gis;
    suz::SuzClient client;
};

// A caption line comes first, and each row is cut to suz::col::Count columns so that any extra
// columns a row holds are not printed.
void printRows(CliContext& ctx, const QList<QStringList>& rows)
{
    ctx.print(suz::kOrderCaptions.join(QLatin1Char('\t')));
    for (const QStringList& r : rows)
        ctx.print(r.mid(0, suz::col::Count).join(QLatin1Char('\t')));
}

// The sub-order of an order: the row with the GTIN, or the order's first row.
int findRow(const QList<QStringList>& rows, const QString& order, const QString& gtin)
{
    // The first matching row wins. An empty GTIN matches any row of the order, which makes it
    // select the order's first row.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i][suz::col::OrderId] == order && (gtin.isEmpty() || rows[i][suz::col::Gtin] == gtin))
            return i;
    return -1;
}

bool activeWithCodes(const QStringList& row)
{
    // Available is read with toInt, so a non-numeric or empty value counts as 0 and the row does
    // not qualify.
    return row[suz::col::Status] == QStringLiteral("Активен") && row[suz::col::Available].toInt() > 0;
}

} // namespace

// Creates orders from exactly one order-line file. The code type and release method default to the
// first entry of their lists and must be one of the listed values.
int runSuzCreate(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите один файл со строками заказа: suz-create [параметры] ФАЙЛ"));
    const QString file = ctx.opts.positional.first();
    const QString codeType = ctx.opts.value("code-type", suz::kCodeTypes.first());
    const QString release = ctx.opts.value("release", suz::kReleaseMethods.first());
    if (!suz::kCodeTypes.contains(codeType))
        return ctx.fail(QStringLiteral("Неизвестный тип кода маркировки: ") + codeType +
                        QStringLiteral(" (допустимо: ") + suz::kCodeTypes.join(QStringLiteral(", ")) +
                        QLatin1Char(')'));
    if (!suz::kReleaseMethods.contains(release))
        return ctx.fail(QStringLiteral("Неизвестный способ выпуска: ") + release +
                        QStringLiteral(" (допустимо: ") + suz::kReleaseMethods.join(QStringLiteral(", ")) +
                        QLatin1Char(')'));

    SuzCli suzCli(ctx);
    gismt::GisSession& session = suzCli.gis.session;
    // A file with the suffix xlsx, in any case, is read as a sheet. Every other suffix is read as
    // a text file.
    const bool sheet = QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    suz::LoadedLines loaded = sheet ? suz::readSheetOrderFile(file, release, codeType)
                                    : suz::readTextOrderFile(file, release, codeType);
    if (!loaded.ok)
        return ctx.fail(suz::kMsgOrderFileFailed);
    // A warning from the reader is printed, but loading goes on.
    if (!loaded.warning.isEmpty())
        ctx.err += loaded.warning.toUtf8() + '\n';
    if (loaded.lines.isEmpty())
        return ctx.fail(QStringLiteral("В файле ") + file + QStringLiteral(" нет строк заказа"));

    const QString inn = session.participantInn();
    const suz::SuzParticipantSettings defaults(session.ini(), inn);
    const bool tobacco = session.productGroup() == QLatin1String("tobacco");
    // The price comes from --price, then from the participant's remembered value, then from
    // "0,00", and is normalised. It is written into the lines only for the tobacco group, but it
    // is passed to createOrders in every case.
    const QString mrp = suz::normalisedPrice(
        ctx.opts.value("price", defaults.mrp().isEmpty() ? QStringLiteral("0,00") : defaults.mrp()));
    for (suz::OrderLine& l : loaded.lines) {
        if (tobacco)
            l.price = mrp;
        // Only lines from a text file get a description looked up from the GTIN; lines from a
        // sheet keep the description they were read with.
        if (!sheet)
            l.description = suz::describedGtin(ctx.paths.programDir(), inn, suz::orderGtin(l.gtin));
    }
    // Each attribute takes its option when given and the participant's saved default otherwise.
    suz::OrderAttributes a;
    a.description = ctx.opts.value("description", defaults.description());
    a.factoryId = ctx.opts.value("production-id", defaults.factoryId());
    a.country = ctx.opts.value("country", defaults.country());
    a.productCode = ctx.opts.value("product-code", defaults.productCode());

    const suz::SuzClient::Created created = suzCli.client.createOrders(loaded.lines, a, mrp);
    // Every id that was created is printed, even when the overall result fails, so orders that
    // were made remain visible.
    for (const QString& id : created.ids)
        ctx.print(id);
    return created.ok ? 0 : 1;
}

// An empty order list exits with 0 and prints nothing. With --check, the rows are handed to
// checkAvailability and the table is printed a second time after the check.
int runSuzOrders(CliContext& ctx)
{
    if (!ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional.first());
    SuzCli suzCli(ctx);
    suz::SuzClient::OrderList list = suzCli.client.readOrders();
    if (!list.ok)
        return 1;
    if (list.rows.isEmpty())
        return 0;
    printRows(ctx, list.rows);
    if (ctx.opts.isSet("check")) {
        if (!suzCli.client.checkAvailability(list.rows))
            return 1;
        printRows(ctx, list.rows);
    }
    const QString out = ctx.opts.value("out");
    // The workbook is saved after the rows have been printed. A failure to save adds a message on
    // standard error and exits with 1.
    if (!out.isEmpty()) {
        suz::RegistryTable table;
        table.captions = suz::kOrderCaptions;
        table.rows = list.rows;
        table.widths = suz::kOrderWidths;
        table.kind = suz::RegistryTable::Kind::Orders;
        table.suzTab = true;
        if (!suz::saveRegistryWorkbook(table, out).ok) {
            ctx.err += QStringLiteral("Не удалось сохранить файл ").toUtf8() + out.toUtf8() + '\n';
            return 1;
        }
    }
    return 0;
}

int runSuzCodes(CliContext& ctx)
{
    if (!ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional.first());
    const QString order = ctx.opts.value("order").trimmed();
    const QString gtin = ctx.opts.value("gtin").trimmed();
    const QString takeWord = ctx.opts.value("take", QStringLiteral("Подзаказ"));
    // The position of the word in suz::kTakeWords picks the Take value; any position past 1 means
    // All, and a word not in the list is rejected.
    const qsizetype takeIndex = suz::kTakeWords.indexOf(takeWord);
    if (takeIndex < 0)
        return ctx.fail(QStringLiteral("Неизвестный способ скачивания: ") + takeWord +
                        QStringLiteral(" (допустимо: Подзаказ, Заказ, Все)"));
    const suz::Take take = takeIndex == 0   ? suz::Take::Order
                           : takeIndex == 1 ? suz::Take::SubOrder
                                            : suz::Take::All;
    const bool again = ctx.opts.isSet("again");
    // Without --order, only --take Все works, and --again is refused. A GTIN needs an order to
    // narrow.
    if (order.isEmpty() && (take != suz::Take::All || again))
        return ctx.fail(QStringLiteral("Укажите заказ: --order ID (без него только --take Все)"));
    if (!gtin.isEmpty() && order.isEmpty())
        return ctx.fail(QStringLiteral("GTIN указывается вместе с заказом: --order ID --gtin GTIN"));

    SuzCli suzCli(ctx);
    // The save dialog is answered with --out, or with an empty text when --out is not given.
    suzCli.gis.dialogs.saveAnswer = ctx.opts.value("out");
    suz::SuzClient::OrderList list = suzCli.client.readOrders();
    if (!list.ok || list.rows.isEmpty())
        return 1;
    int row = -1;
    // Without an order, the first row that is active and has codes is used.
    if (order.isEmpty()) {
        for (int i = 0; i < list.rows.size() && row < 0; ++i)
            if (activeWithCodes(list.rows[i]))
                row = i;
        if (row < 0)
            return ctx.fail(QStringLiteral("Нет подзаказов с доступными для скачивания кодами"));
    } else {
        row = findRow(list.rows, order, gtin);
        if (row < 0)
            return ctx.fail(QStringLiteral("Подзаказ не найден в списке заказов: ") + order +
                            (gtin.isEmpty() ? QString() : QLatin1Char(' ') + gtin));
    }
    const QStringList& selected = list.rows[row];
    // A repeat download is allowed only for a row whose Available is exactly "0" and whose status
    // is not "Закрыт". The client returns one path, and an empty path means it failed.
    if (again) {
        if (selected[suz::col::Available].trimmed() != QLatin1String("0") ||
            selected[suz::col::Status] == QStringLiteral("Закрыт"))
            return ctx.fail(
                QStringLiteral("Скачать повторно можно только подзаказ без доступных кодов, не закрытый"));
        const QString path = suzCli.client.downloadAgain(selected);
        if (path.isEmpty())
            return 1;
        ctx.print(path);
        return 0;
    }
    if (!activeWithCodes(selected))
        return ctx.fail(
            QStringLiteral("Скачать коды можно только из активного подзаказа с доступными кодами"));
    // The whole list and the row index are passed, so the client can reach beyond the selected row
    // when Take asks for the order or for all rows.
    const suz::SuzClient::Downloaded d = suzCli.client.downloadCodes(list.rows, row, take);
    for (const QString& path : d.files)
        ctx.print(path);
    if (d.ok && !d.files.isEmpty()) {
        // The text the window would show, including its question about printing, goes to standard
        // error. One file and several files get different wording.
        ctx.err +=
            (d.files.size() == 1
                 ? QStringLiteral("Коды маркировки успешно сохранены в файл\r\n") + d.files.first()
                 : QStringLiteral("Все коды маркировки успешно сохранены в файлы\r\nВсего создано файлов ") +
                       QString::number(d.files.size()) + QStringLiteral(" шт."))
                .toUtf8() +
            "\r\n\r\nВы хотите распечатать их прямо сейчас?\n";
    }
    return d.ok && !d.files.isEmpty() ? 0 : 1;
}

// Closes one sub-order. Without --gtin, the first row of the order is closed. A row already marked
// "Закрыт" is rejected before any request is made.
int runSuzClose(CliContext& ctx)
{
    if (!ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional.first());
    const QString order = ctx.opts.value("order").trimmed();
    const QString gtin = ctx.opts.value("gtin").trimmed();
    if (order.isEmpty())
        return ctx.fail(QStringLiteral("Укажите заказ: suz-close --order ID [--gtin GTIN]"));
    SuzCli suzCli(ctx);
    suz::SuzClient::OrderList list = suzCli.client.readOrders();
    if (!list.ok || list.rows.isEmpty())
        return 1;
    const int row = findRow(list.rows, order, gtin);
    if (row < 0)
        return ctx.fail(QStringLiteral("Подзаказ не найден в списке заказов: ") + order +
                        (gtin.isEmpty() ? QString() : QLatin1Char(' ') + gtin));
    if (list.rows[row][suz::col::Status] == QStringLiteral("Закрыт"))
        return ctx.fail(QStringLiteral("Подзаказ уже закрыт"));
    return suzCli.client.closeSubOrder(list.rows[row]) ? 0 : 1;
}
