#include "circulation/ReportDesk.h"

#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "gismt/Suggestions.h"
#include "net/Hosts.h"
#include "net/SecretStore.h"
#include "platform/Dialogs.h"
#include "suz/SuzClient.h"
#include "suz/SuzTexts.h"

namespace circulation {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString kindWord(ReportKind kind)
{
    return kind == ReportKind::Dropout ? QStringLiteral("о отбраковке") : QStringLiteral("о нанесении");
}

} // namespace

ReportDesk::ReportDesk(gismt::GisSession& gis, suz::SuzClient& suz, CodeTable& table, const AppPaths& paths)
    : m_gis(gis), m_suz(suz), m_table(table), m_paths(paths)
{
}

void ReportDesk::changed()
{
    if (tableChanged)
        tableChanged();
}

bool ReportDesk::ready(const QString& participantInn)
{
    const Readiness r = checkSuzReady(m_suz, participantInn, m_gis.dialogs(), openSuzSettings);
    if (r.state == SuzReadiness::BadInn) {
        m_gis.dialogs().error(r.message);
        if (innRefused)
            innRefused(r.message);
    }
    return r.ok();
}

void ReportDesk::dropRepeats()
{
    Dialogs& dialogs = m_gis.dialogs();
    // Passes go on while one removes rows; a kept pair or a stop ends them.
    for (;;) {
        const int before = m_table.rowCount();
        bool stopped = false;
        const int found = m_table.findDuplicates(CodeTable::Id, [&](const CodeTable::DuplicateQuestion& q) {
            const CodeTable::DuplicateAnswer a = CodeTable::askAboutDuplicate(dialogs, q);
            stopped = a == CodeTable::DuplicateAnswer::Stop;
            return a;
        });
        if (found == 0 || stopped || m_table.rowCount() == before)
            break;
    }
    changed();
}

void ReportDesk::checkStatusColumn(bool longPause)
{
    CodeTable copy;
    copy.reset(m_table.headers(), {}, m_table.rows());
    gismt::CheckHooks hooks;
    hooks.progress = progress;
    hooks.selectRow = selectRow;
    hooks.pause = [this, longPause](int) { m_gis.clock().sleep(longPause ? 1000 : 100); };
    gismt::checkWholeTable(gismt::GisLink::of(m_gis), copy, m_gis.dialogs(), hooks);
    if (m_table.columnCount() < 4)
        m_table.setColumnCount(4);
    QVector<QStringList> rows = m_table.rows();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].size() < 4)
            rows[r].resize(4);
        rows[r][CodeTable::Status] = copy.cell(r, CodeTable::Status);
    }
    m_table.setRows(std::move(rows));
    m_table.setHeader(CodeTable::Status, QStringLiteral("Статус"));
    m_table.setWidth(CodeTable::Status, 90);
    changed();
}

ReportDesk::Sent ReportDesk::send(const ReportRequest& request)
{
    Sent out;
    Dialogs& dialogs = m_gis.dialogs();
    const bool application = request.kind == ReportKind::Application;
    // 1.
    if (!ready(request.participantInn))
        return out;
    // 2.
    dropRepeats();
    // 3.
    if (m_table.rowCount() > kMaxReportRows) {
        dialogs.error(kMsgTooManyRows);
        return out;
    }
    // 4.
    const int bad = markMalformedRows(m_table);
    changed();
    if (bad > 0) {
        dialogs.error(malformedRowsText(bad));
        return out;
    }
    // 5.
    checkStatusColumn(true);
    // 6.
    if (application) {
        int emitted = 0, applied = 0, introduced = 0;
        for (int r = 0; r < m_table.rowCount(); ++r) {
            const QString s = m_table.cell(r, CodeTable::Status);
            emitted += s == kStatusEmitted;
            applied += s == kStatusApplied;
            introduced += s == kStatusIntroduced;
        }
        const int n = m_table.rowCount();
        if (applied == n) {
            dialogs.message(
                MessageKind::Warning, QStringLiteral("Подтверждение нанесения"),
                QStringLiteral("ВНИМАНИЕ!\r\nВсе коды уже нанесены. Создавать отчет не требуется"),
                Buttons::Ok);
            const QString tnved =
                m_suz.GetTnWedCis(m_table.cell(0, CodeTable::Id) + m_table.cell(0, CodeTable::Key));
            if (tnvedFound)
                tnvedFound(tnved);
            return out;
        }
        if (introduced == n) {
            dialogs.message(MessageKind::Warning, QStringLiteral("Подтверждение готовности к отгрузке"),
                            QStringLiteral("ВНИМАНИЕ!\r\nВсе коды уже введены в оборот. Создавать отчет не "
                                           "требуется\r\n\r\nВсе необходимые действия проведены. Товар можно "
                                           "отгружать"),
                            Buttons::Ok);
            return out;
        }
        if (emitted != n) {
            const Answer a = dialogs.message(
                MessageKind::Confirmation, QStringLiteral("Подтверждение удаления части кодов"),
                QStringLiteral("ВНИМАНИЕ!\r\nЧасть кодов в таблице (") + QString::number(n - emitted) +
                    QStringLiteral(") не могут находиться в отчете") + QStringLiteral("\r\n\r\n") +
                    QStringLiteral("Удалить коды в недопустимом статусе?"),
                Buttons::YesNo);
            if (a != Answer::Yes)
                return out;
            QVector<QStringList> kept;
            for (const QStringList& row : m_table.rows())
                if (row.value(CodeTable::Status) == kStatusEmitted)
                    kept.append(row);
            if (kept.isEmpty()) {
                m_table.setRows(QVector<QStringList>{});
                changed();
                return out;
            }
            m_table.setRows(std::move(kept));
            m_table.renumber();
            changed();
        }
    }
    // 7, 8.
    QByteArray body;
    const QString group = gismt::GisSession::groupCode(request.groupIndex);
    if (application) {
        if (dialogs.message(MessageKind::Warning, {},
                            QStringLiteral("Вы уверены, что хотите отправить отчет о нанесении ?"),
                            Buttons::OkCancel) != Answer::Ok)
            return out;
        body =
            applicationBody(group, reportCodes(m_table), request.participantInn, request.kpp, request.fiasId);
    } else {
        if (request.address.trimmed().isEmpty()) {
            dialogs.error(kMsgNoAddress);
            if (addressWanted)
                addressWanted();
            return out;
        }
        if (!dialogs.confirm(QStringLiteral("Вы уверены, что хотите отправить отчет о отбраковке ?")))
            return out;
        body = dropoutBody(group, request.reason, reportCodes(m_table), request.address,
                           request.participantInn, request.withChild);
    }
    // 9.
    Dialogs::Busy busy(dialogs);
    const suz::SuzClient::Reply made =
        application ? m_suz.NewReportApplication(body) : m_suz.KillReportApplication(body);
    if (made.value.isEmpty()) {
        if (!made.error.isEmpty())
            dialogs.error(made.error);
        return out;
    }
    const QDateTime sent = m_gis.clock().now();
    if (!plainReportId(made.value)) {
        dialogs.error(QStringLiteral("СУЗ вернул недопустимый номер отчета: ") + made.value.left(80));
        return out;
    }
    out.reportId = made.value;
    out.sentAt = sent;
    out.item = ReportRegister::item(made.value, sent);
    if (!ReportRegister(m_paths).add(made.value, sent))
        dialogs.error(QStringLiteral("Не удалось записать отчет в файл reports.ini"));
    m_gis.clock().sleep(1000);
    const suz::SuzClient::Reply info = m_suz.ReportInfo(made.value);
    if (!info.error.isEmpty())
        dialogs.error(info.error);
    out.status = info.value;
    out.follow =
        dialogs.confirm(QStringLiteral("Отчет ") + kindWord(request.kind) + QLatin1Char(' ') + made.value +
                        QStringLiteral(" отправлен. Его статус: ") + suz::ReportStatus(info.value) + kCrLf +
                        QStringLiteral("Обработка отчета может длиться до 10 минут") + kCrLf +
                        QStringLiteral("Вы хотите получить квитанцию по завершению?"));
    return out;
}

ReportDesk::Poll ReportDesk::poll(const QString& reportId, ReportKind kind)
{
    Poll out;
    const suz::SuzClient::Reply info = m_suz.ReportInfo(reportId);
    if (!info.error.isEmpty()) {
        m_gis.dialogs().error(info.error);
        out.failed = true;
        return out;
    }
    out.status = info.value;
    out.final = finalReportStatus(info.value);
    // Both texts begin with a Latin C, as the program has always shown them.
    m_gis.dialogs().trayBalloon(MessageKind::Information, kTrayTitle,
                                QStringLiteral("Cтатус отчета ") + kindWord(kind) + QLatin1Char(' ') +
                                    reportId + QStringLiteral(": ") + suz::ReportStatus(info.value));
    return out;
}

std::optional<ReceiptCodes> ReportDesk::receiptCodes(const QString& reportId, const QString& docId)
{
    Dialogs& dialogs = m_gis.dialogs();
    // No processed operation yet: there is no document to ask for.
    const suz::SuzClient::Reply document =
        docId.isEmpty() ? suz::SuzClient::Reply{} : m_suz.GetDocument(reportId, docId);
    if (document.value.trimmed().isEmpty()) {
        if (document.error.isEmpty())
            dialogs.error(kMsgNoDocument);
        return std::nullopt;
    }
    ReceiptCodes read = readReceiptDocument(document.value);
    if (read.state != ReceiptCodes::Read) {
        dialogs.error(read.message());
        return std::nullopt;
    }
    return read;
}

bool ReportDesk::receiptIntoTable(const QString& reportId)
{
    Dialogs& dialogs = m_gis.dialogs();
    if (m_table.columnCount() < 5)
        m_table.setColumnCount(5);
    m_table.setHeader(4, QStringLiteral("Статус обработки"));
    m_table.setWidth(4, 150);
    const suz::SuzClient::Receipts receipts = m_suz.GetReceipts(reportId);
    if (!receipts.error.isEmpty()) {
        dialogs.error(receipts.error);
        return false;
    }
    const std::optional<ReceiptCodes> read = receiptCodes(reportId, receipts.docId);
    if (!read)
        return false;
    putResults(m_table, read->codes, progress);
    changed();
    checkStatusColumn(false);
    dialogs.message(
        MessageKind::Warning, QStringLiteral("Подтверждение получения квитанции"),
        QStringLiteral("ВНИМАНИЕ!\r\nКвитанция отчета о нанесении успешно получена\r\n\r\nПроверьте "
                       "статус обработки в последней колонке"),
        Buttons::Ok);
    return true;
}

QString ReportDesk::statusOnDemand(const QString& listText, const QString& participantInn)
{
    const QString id = reportIdOf(listText);
    if (id.isEmpty()) {
        m_gis.dialogs().error(kMsgIdLength);
        return {};
    }
    if (!ready(participantInn))
        return {};
    const suz::SuzClient::Reply info = m_suz.ReportInfo(id);
    if (!info.error.isEmpty())
        m_gis.dialogs().error(info.error);
    const QString text = suz::ReportStatus(info.value);
    m_gis.dialogs().trayBalloon(MessageKind::Information, kTrayTitle,
                                QStringLiteral("Cтатус обработки отчета: ") + text);
    return text;
}

bool ReportDesk::receiptOnDemand(const QString& listText, const QString& participantInn)
{
    Dialogs& dialogs = m_gis.dialogs();
    const QString id = reportIdOf(listText);
    if (id.isEmpty()) {
        dialogs.error(kMsgIdLength);
        return false;
    }
    if (!ready(participantInn))
        return false;
    const suz::SuzClient::Receipts receipts = m_suz.GetReceipts(id);
    if (!receipts.error.isEmpty())
        dialogs.error(receipts.error);
    if (!receipts.text.isEmpty())
        dialogs.info(QStringLiteral("РЕЗУЛЬТАТ ОБРАБОТКИ ОТЧЕТА: \r\n") + receipts.text);
    const std::optional<ReceiptCodes> read = receiptCodes(id, receipts.docId);
    if (!read)
        return false;
    fillFromReceipt(m_table, read->codes);
    changed();
    return true;
}

Places ReportDesk::places(const QString& participantInn, int groupIndex)
{
    if (!ready(participantInn))
        return {};
    Places p = requestPlaces(m_suz, groupIndex);
    if (p.outcome == Places::NoneRegistered)
        m_gis.dialogs().message(MessageKind::Warning, kPlacesTitle, p.message, Buttons::Ok);
    else if (p.outcome == Places::Failed)
        m_gis.dialogs().error(p.message);
    return p;
}

QString ReportDesk::fiasByAddress(const QString& address)
{
    if (address.trimmed().isEmpty()) {
        m_gis.dialogs().error(kMsgNoAddressForFias);
        return {};
    }
    gismt::SuggestionClient client(m_gis.transport(), m_gis.hosts().dadata,
                                   m_gis.secrets().read(net::kDadataApiKey));
    const net::ApiResult r = client.SuggestAddress(address.trimmed());
    const QString fias = gismt::suggestionFailed(r) ? QString() : fiasOfSuggestion(r.body);
    if (fias.isEmpty())
        m_gis.dialogs().error(kMsgFiasNotFound);
    return fias;
}

} // namespace circulation
