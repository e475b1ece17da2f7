/*
 * Downloads marking codes from the order station into code files and closes sub-orders.
 * downloadCodes picks rows of the order list according to Take and calls GetKode for each one.
 * GetKode fetches the codes, keeps the raw answer in a side file until the code file is written,
 * and writes one code per CRLF line in CP1251 under a name not yet taken. downloadAgain lists the
 * blocks already handed out for a sub-order and fetches each again into a single file. Both
 * downloads go through codeFolder for the optional sub-folder. closeSubOrder asks the user, posts
 * a signed close and drops the sub-order's registry section.
 */
#include "suz/ClientCommon.h"
#include "suz/SuzClient.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/Cp1251.h"
#include "core/SessionSettings.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"
#include "suz/Endpoints.h"
#include "suz/SuzSettings.h"
#include "suz/SuzTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace suz {

using namespace detail;

namespace {

// Shown just before the request loops of downloadCodes and downloadAgain, which can run for
// minutes.
const QString kWait =
    QStringLiteral("ВНИМАНИЕ!  НЕ ЗАКРЫВАЙТЕ ПРОГРАММУ!!! Получение кодов может занять несколько минут");

// The text is trimmed first, so " 5 " gives 5; text that is not a number gives 0 with ok false.
int intOf(const QString& text, bool* ok = nullptr)
{
    return text.trimmed().toInt(ok);
}

// Order "A", GTIN "G" and quantity "100" give "order_A_gtin_G_quantity_100" with no extension;
// callers add ".csv", "duble.csv" or a timestamp and ".txt".
QString codeFileName(const QString& order, const QString& gtin, const QString& quantity)
{
    return QStringLiteral("order_") + order + QStringLiteral("_gtin_") + gtin + QStringLiteral("_quantity_") +
           quantity;
}

// A file name not yet taken in its folder: an existing code file is never replaced.
QString freePath(const QString& path)
{
    // An existing "codes.csv" with "codes_2.csv" also present gives "codes_3.csv"; the loop ends
    // at the first free number and has no upper bound.
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    for (int n = 2;; ++n) {
        const QString candidate = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() +
                                  QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + fi.suffix();
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Every code, the last one included, is followed by CRLF before the whole text is encoded as
// CP1251.
QByteArray codeFileBytes(const QStringList& codes)
{
    QString text;
    for (const QString& c : codes)
        text += c + QLatin1String("\r\n");
    return cp1251::encode(text);
}

} // namespace

// With ownFolder off the base is returned unchanged. Otherwise the enabled parts (user name,
// participant INN, dd.MM.yyyy date) are joined in that order. If no part is enabled the base is
// also kept.
QString SuzClient::codeFolder(const QString& base)
{
    const SuzFileSettings s(m_session.ini());
    if (!s.ownFolder())
        return base;
    QString name;
    // The "_" goes only between parts, so one part alone has no separator.
    auto add = [&name](const QString& part) {
        name += (name.isEmpty() ? QString() : QStringLiteral("_")) + part;
    };
    if (s.folderName())
        add(folderSafe(OwnerSettings(m_session.ini()).user()));
    if (s.folderInn())
        add(folderSafe(participantInn()));
    if (s.folderDate())
        add(m_session.clock().now().toString(QStringLiteral("dd.MM.yyyy")));
    if (name.isEmpty())
        return base;
    const QString folder = QDir(base).filePath(name);
    // An empty return makes both download callers stop before any request is sent.
    if (!QDir().mkpath(folder)) {
        m_session.dialogs().error(
            QStringLiteral("У Вас не достаточно прав для создания папки в указанном месте"));
        return {};
    }
    return folder;
}

// Because of freePath, an existing file is never overwritten. On a failed write the result is
// empty and written is left untouched.
QString SuzClient::writeCodes(const QString& path, const QStringList& codes, QString* written)
{
    const QString target = freePath(path);
    if (!writeFileAtomically(target, codeFileBytes(codes)).ok)
        return {};
    *written = target;
    return target;
}

QString SuzClient::GetKode(const QString& orderId, const QString& gtin, int quantity, const QString& folder,
                           const QString& name)
{
    const net::ApiResult r =
        send(call(QStringLiteral("GET"), endpoint::codes(orderId, gtin, quantity, omsId)));
    // No answer at all (for example a network failure) is reported through noAnswerText, with
    // kNoStation as its fallback text.
    if (!r.answered()) {
        status(net::noAnswerText(r, kNoStation));
        return {};
    }
    if (r.status != 200) {
        QString text;
        // A plain-text "Not enough balance" body gets its own message. Any other error shows only
        // the first global error, cut before "OrderId", so "Bad request OrderId 123" shows "Bad
        // request ".
        if (r.body.trimmed() == QLatin1String("Not enough balance")) {
            text = QStringLiteral("Не достаточно средств на счете!");
        } else {
            text = firstGlobalError(r.body);
            const qsizetype at = text.indexOf(QLatin1String("OrderId"));
            if (at >= 0)
                text.truncate(at);
        }
        status(QStringLiteral("Ошибка получения KM (") + QString::number(r.status) + QStringLiteral("): ") +
               text);
        return {};
    }
    // One clock reading feeds both the raw file name and the date prefix, so they name the same
    // minute.
    const QDateTime now = m_session.clock().now();
    const QString base = codeFileName(orderId, gtin, QString::number(quantity));
    // The station hands the codes out once: the answer is kept until the code file is written.
    const QString raw = freePath(m_session.net().paths.file(
        base + QLatin1Char('_') + now.toString(QStringLiteral("ddMMyy_hhmm")) + QStringLiteral(".txt")));
    // The raw answer goes under the program's file paths as base_ddMMyy_hhmm.txt, also to a free
    // name. A failure here does not stop the download.
    const bool rawKept = writeFileAtomically(raw, r.bytes()).ok;

    const QString stamp = now.toString(QStringLiteral("dd.MM.yyyy_hh.mm"));
    QString fileName = name.isEmpty() ? base + QStringLiteral(".csv") : name;
    // The date prefix is also put in front of a name the user chose in the save dialog.
    if (SuzFileSettings(m_session.ini()).datePrefix())
        fileName = stamp + QLatin1Char('_') + fileName;
    QString path;
    // If writing fails, the message points to the raw file only when that file was actually saved.
    if (writeCodes(QDir(folder).filePath(fileName), answerCodes(r.body), &path).isEmpty()) {
        QString text = QStringLiteral("При сохранении кодов произошла ошибка, попробуйте скачать повторно");
        if (rawKept)
            text += QStringLiteral("\r\nОтвет СУЗ с кодами сохранен в файле ") + raw;
        status(text);
        return {};
    }
    // The raw copy is removed only after the code file exists.
    if (rawKept)
        QFile::remove(raw);
    status(QStringLiteral("КМ успешно сохранены в файл ") + path, true);
    return path;
}

SuzClient::Downloaded SuzClient::downloadCodes(QList<QStringList>& rows, int selected, Take take)
{
    Downloaded out;
    // An invalid selection, a cancelled dialog or a folder failure returns ok false with no files.
    if (selected < 0 || selected >= rows.size())
        return out;
    const QStringList& sel = rows[selected];
    const SuzFileSettings s(m_session.ini());
    QString folder = m_session.net().paths.programDir();
    QString chosenName;
    // The proposed name matters only for SubOrder. For Order and All, only the chosen folder is
    // used and each file is named by GetKode.
    if (s.askFolder()) {
        FileDialogSpec fileDialog;
        fileDialog.defaultExt = QStringLiteral("csv");
        fileDialog.filter = QStringLiteral("Коды маркировки в формате (*.csv)|*.csv");
        fileDialog.directory = s.initialDir().isEmpty() ? folder : s.initialDir();
        fileDialog.proposedName =
            take == Take::SubOrder
                ? codeFileName(sel[col::OrderId], sel[col::Gtin], sel[col::Ordered]) + QStringLiteral(".csv")
                : QStringLiteral("Название будет из настроек ( не пытайтесь его менять! )");
        const QString chosen = m_session.dialogs().saveFile(fileDialog);
        if (chosen.isEmpty())
            return out;
        folder = QFileInfo(chosen).absolutePath();
        if (take == Take::SubOrder)
            chosenName = QFileInfo(chosen).fileName();
    }
    // The own sub-folder is made inside whatever folder the dialog or the program directory gave.
    folder = codeFolder(folder);
    if (folder.isEmpty())
        return out;
    status(kWait);
    QList<int> picked;
    // SubOrder takes only the selected row, whatever its Available value. Order takes rows with
    // the same OrderId and a positive Available. All takes every row with a positive Available.
    // For example, Available "5", "0" and "x" under All pick only the first row.
    for (int i = 0; i < rows.size(); ++i) {
        bool ok = false;
        const int available = intOf(rows[i][col::Available], &ok);
        const bool wanted = take == Take::SubOrder ? i == selected
                            : take == Take::Order
                                ? rows[i][col::OrderId] == sel[col::OrderId] && ok && available > 0
                                : ok && available > 0;
        if (wanted)
            picked << i;
    }
    // ok becomes true once rows are picked, even if none were. The first failing row clears it and
    // stops the loop, while rows already done keep their updates and files.
    out.ok = true;
    for (int i : picked) {
        QStringList& row = rows[i];
        // Identifiers end up in file names, so a bad one stops the loop before any request for
        // that row.
        if (!plainOrderId(row[col::OrderId]) || !plainGtin(row[col::Gtin])) {
            status(QStringLiteral("Номер заказа или GTIN в ответе СУЗ содержит недопустимые символы: ") +
                   row[col::OrderId] + QLatin1Char(' ') + row[col::Gtin]);
            out.ok = false;
            break;
        }
        const int available = intOf(row[col::Available]);
        const QString path = GetKode(row[col::OrderId], row[col::Gtin], available, folder,
                                     take == Take::SubOrder ? chosenName : QString());
        if (path.isEmpty()) {
            out.ok = false;
            break;
        }
        out.files << path;
        // Passed takes the downloaded count, replacing its earlier value, and Available drops to
        // "0".
        row[col::Passed] = row[col::Available];
        row[col::Available] = QStringLiteral("0");
        row[col::Status] = QStringLiteral("Получен");
    }
    return out;
}

QString SuzClient::downloadAgain(const QStringList& row)
{
    const QString order = row.value(col::OrderId), gtin = row.value(col::Gtin);
    if (!plainOrderId(order) || !plainGtin(gtin)) {
        status(QStringLiteral("Номер заказа или GTIN в ответе СУЗ содержит недопустимые символы: ") + order +
               QLatin1Char(' ') + gtin);
        return {};
    }
    const SuzFileSettings s(m_session.ini());
    QString folder = m_session.net().paths.programDir();
    // Ordered is the quantity part here, and "duble" follows it with no separator, as in
    // "..._quantity_100duble.csv".
    const QString name = codeFileName(order, gtin, row.value(col::Ordered)) + QStringLiteral("duble.csv");
    if (s.askFolder()) {
        FileDialogSpec fileDialog;
        fileDialog.defaultExt = QStringLiteral("csv");
        fileDialog.filter = QStringLiteral("Коды маркировки в формате (*.csv)|*.csv");
        fileDialog.directory = s.initialDir().isEmpty() ? folder : s.initialDir();
        fileDialog.proposedName = name;
        const QString chosen = m_session.dialogs().saveFile(fileDialog);
        if (chosen.isEmpty())
            return {};
        // Only the folder of the dialog's choice is used; the file name is always name.
        folder = QFileInfo(chosen).absolutePath();
    }
    folder = codeFolder(folder);
    if (folder.isEmpty())
        return {};
    const net::ApiResult b = send(call(QStringLiteral("GET"), endpoint::blocks(omsId, order, gtin)));
    if (!b.answered()) {
        status(net::noAnswerText(
            b, QStringLiteral("Не удалось отправить запрос. Проверьте доступность интернета")));
        return {};
    }
    if (b.status != 200) {
        status(QStringLiteral("Ошибка получения кодов (") + QString::number(b.status) +
               QStringLiteral("). Описание: ") + firstGlobalError(b.body));
        return {};
    }
    // An empty block list means nothing was handed out yet, so there is nothing to fetch again.
    const QJsonArray blocks = objectOf(b.body).value(QStringLiteral("blocks")).toArray();
    if (blocks.isEmpty()) {
        m_session.dialogs().warning(
            QStringLiteral("Скачать повторно КМ из этого заказа невозможно. Он еще не выгружался."));
        return {};
    }
    status(kWait);
    QStringList codes;
    // Blocks are fetched in list order, and their codes are appended in that order. Any failed
    // block aborts the run with no file written.
    for (const QJsonValue& v : blocks) {
        const QString block = numberText(v.toObject().value(QStringLiteral("blockId")));
        const net::ApiResult r =
            send(call(QStringLiteral("GET"), endpoint::retry(omsId, order, gtin, block)));
        if (!r.answered()) {
            status(net::noAnswerText(
                r, QStringLiteral("Не удалось отправить запрос. Проверьте доступность интернета")));
            return {};
        }
        if (r.status != 200) {
            const QString text = firstGlobalError(r.body);
            status(QStringLiteral("Ошибка получения кодов (") + QString::number(r.status) +
                   QStringLiteral("). Описание: ") + text);
            m_session.dialogs().error(QStringLiteral("Ошибка!!!  ") + text);
            return {};
        }
        codes << answerCodes(r.body);
    }
    QString path;
    if (writeCodes(QDir(folder).filePath(name), codes, &path).isEmpty()) {
        status(QStringLiteral("Не удалось сохранить коды маркировки из заказа. Попробуйте снова"));
        return {};
    }
    // The folder is remembered for the next dialog only after this repeated download.
    SuzFileSettings(m_session.ini()).setInitialDir(folder);
    status(QStringLiteral("КМ успешно сохранены в файл ") + path, true);
    return path;
}

bool SuzClient::closeSubOrder(QStringList& row)
{
    Dialogs& dialogs = m_session.dialogs();
    const QString available = row.value(col::Available).trimmed();
    // Both checks compare trimmed text. Ordered equal to Available means nothing was taken yet. If
    // Ordered and Available are both "0", both questions are asked.
    if (row.value(col::Ordered).trimmed() == available &&
        dialogs.message(
            MessageKind::Confirmation, QStringLiteral("Подтверждение закрытия подзаказа"),
            QStringLiteral("ВНИМАНИЕ! Если закрыть подзаказ сейчас, то получить из него коды станет "
                           "невозможным. Вы действительно хотите закрыть подзаказ?"),
            Buttons::YesNo) != Answer::Yes)
        return false;
    if (available == QLatin1String("0") &&
        dialogs.message(
            MessageKind::Confirmation, QStringLiteral("Подтверждение закрытия заказа"),
            QStringLiteral("ПРЕДУПРЕЖДЕНИЕ!\r\nПри закрытии заказа повторное получение кодов "
                           "невозможно.\r\nЧерез два дня заказ закроется автоматически и будет не "
                           "доступен.\r\n\r\nВы уверены, что хотите закрыть заказ прямо сейчас?"),
            Buttons::YesNo) != Answer::Yes)
        return false;
    // The signed post needs a working connection, and without one the user sees kNoToken.
    if (!ensureConnection()) {
        status(kNoToken);
        return false;
    }
    const QByteArray body = closeBody(row.value(col::OrderId), row.value(col::Gtin));
    const net::ApiResult r = send(signedPost(endpoint::closeOrder(omsId), body));
    if (!r.answered()) {
        status(net::noAnswerText(r, kNoStation));
        return false;
    }
    if (r.status != 200) {
        status(QStringLiteral("Ошибка (") + QString::number(r.status) + QStringLiteral(") ") +
               firstGlobalError(r.body));
        return false;
    }
    row[col::Status] = kClosed;
    // The registry keeps a section per sub-order named "OrderId_Gtin", and it is erased once the
    // close succeeds.
    IniFile(registryPath()).eraseSection(row.value(col::OrderId) + QLatin1Char('_') + row.value(col::Gtin));
    return true;
}

} // namespace suz
