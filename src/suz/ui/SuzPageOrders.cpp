// The orders of the "  СУЗ  " tab: creation, the order list with its status filter,
// availability, code downloads into files and the code table, closing sub-orders, and the
// registry workbook of the result table.
#include "suz/ui/SuzPage.h"

#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "platform/Dialogs.h"
#include "suz/RegistryWorkbook.h"
#include "suz/SuzSettings.h"
#include "suz/ui/TOptionSUZform.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace suz;

namespace {

const QStringList kFilterWords = {
    QStringLiteral("Создан"),      QStringLiteral("Ожидание"), QStringLiteral("Отклонен"),
    QStringLiteral("Подтвержден"), QStringLiteral("Доступен"), QStringLiteral("Активен"),
    QStringLiteral("Закрыт"),      QStringLiteral("Получен"),  QStringLiteral("Неизвестен")};

} // namespace

void SuzPage::btnZakasCreateClick()
{
    syncFields();
    QList<OrderLine> lines = orderLines();
    OrderAttributes a{edProd->text().trimmed(), edCountry->text().trimmed(), edMyKod->text().trimmed(),
                      edMyOpisan->text()};
    SuzClient::Created created;
    {
        const Dialogs::Busy wait(m_form.session().dialogs());
        created = m_client.createOrders(lines, a, edMrz->text());
    }
    if (!created.ids.isEmpty())
        edZakaz->setText(created.ids.last());
    if (!created.ok) {
        // Lines of the orders already made leave the table, so that they are not ordered again.
        setOrderLines(lines.mid(int(created.ids.size()) * kLinesPerOrder));
        return;
    }
    SuzParticipantSettings(m_form.session().ini(), m_form.session().participantInn())
        .setPaymentType(cbOplata->currentIndex());
    if (created.remind)
        remindWhenReady(created.ids.last(), created.expectedMs);
    setOrderLines({});
    const QString status = m_form.error();
    const bool green = !SuzFileSettings(m_form.session().ini()).orderDialogs();
    btnStatusClick();
    if (green)
        showStatus(status, true);
}

void SuzPage::remindWhenReady(const QString& orderId, qint64 expectedMs)
{
    // A later order's notice replaces an earlier one still waiting.
    m_readyOrder = orderId;
    tmReady->start(int(std::clamp<qint64>(expectedMs, 0, std::numeric_limits<int>::max())));
}

void SuzPage::btnStatusClick()
{
    syncFields();
    ResultGrid* grid = m_form.sgZakaz();
    grid->clearTable();
    grid->setMode(ResultGrid::Mode::ZAKAZ);
    m_rows.clear();
    SuzClient::OrderList list;
    {
        const Dialogs::Busy wait(m_form.session().dialogs());
        list = m_client.readOrders();
    }
    m_form.setOmsId(m_client.omsId);
    m_rows = list.rows;
    btnSaveExcel->setVisible(!m_rows.isEmpty());
    showOrders();
    fillStatusFilter();
    btnAccess->setEnabled(!m_rows.isEmpty());
    if (m_rows.size() > 2)
        grid->setCurrentCell(1, 1);
}

void SuzPage::showOrders()
{
    ResultGrid* grid = m_form.sgZakaz();
    const QString filter = cbStatusZakaz->currentIndex() > 0 ? cbStatusZakaz->currentText() : QString();
    QList<QStringList> shown;
    for (const QStringList& r : m_rows)
        if (filter.isEmpty() || r[col::Status] == filter)
            shown << r;
    if (m_rows.isEmpty())
        grid->clearTable();
    else
        grid->setTable(kOrderCaptions, shown, kOrderWidths);
    grid->setMode(ResultGrid::Mode::ZAKAZ);
    rowSelected();
}

void SuzPage::fillStatusFilter()
{
    cbStatusZakaz->clear();
    cbStatusZakaz->addItem(QStringLiteral("Любой"));
    for (const QString& w : kFilterWords)
        for (const QStringList& r : m_rows)
            if (r[col::Status] == w) {
                cbStatusZakaz->addItem(w);
                break;
            }
}

void SuzPage::filterChanged()
{
    showOrders();
}

int SuzPage::selectedIndex() const
{
    ResultGrid* grid = m_form.sgZakaz();
    const int r = grid->currentRow();
    if (grid->mode() != ResultGrid::Mode::ZAKAZ || r < 0)
        return -1;
    const QString order = grid->cellText(r, col::OrderId), gtin = grid->cellText(r, col::Gtin);
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i][col::OrderId] == order && m_rows[i][col::Gtin] == gtin)
            return i;
    return -1;
}

void SuzPage::rowSelected()
{
    const int i = selectedIndex();
    const QStringList row = i >= 0 ? m_rows[i] : QStringList(col::Count);
    const QString status = row[col::Status], available = row[col::Available].trimmed();
    const bool closed = status == QStringLiteral("Закрыт");
    const bool codes = status == QStringLiteral("Активен") && available.toInt() > 0;
    const bool known = !available.isEmpty();
    btnGetKode->setEnabled(known && codes);
    cbViborKod->setEnabled(known && codes);
    btnGetKodeTwise->setEnabled(known && available == QLatin1String("0") && !closed);
    acGetCodes->setVisible(known);
    acClose->setVisible(known && !closed);
    acDelete->setVisible(status == QStringLiteral("Отклонен") || closed ||
                         status == QStringLiteral("Ожидание"));
}

void SuzPage::btnAccessClick()
{
    syncFields();
    {
        const Dialogs::Busy wait(m_form.session().dialogs());
        m_client.checkAvailability(m_rows);
    }
    showOrders();
    fillStatusFilter();
}

void SuzPage::btnGetKodeClick()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    syncFields();
    const int take = cbViborKod->currentIndex();
    SuzClient::Downloaded d;
    {
        const Dialogs::Busy wait(m_form.session().dialogs());
        d = m_client.downloadCodes(m_rows, i,
                                   take == 0   ? Take::Order
                                   : take == 1 ? Take::SubOrder
                                               : Take::All);
    }
    showOrders();
    if (m_form.balanceRequested)
        m_form.balanceRequested();
    if (!d.files.isEmpty())
        askPrint(d.files, false);
}

void SuzPage::btnGetKodeTwiseClick()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    syncFields();
    QString path;
    {
        const Dialogs::Busy wait(m_form.session().dialogs());
        path = m_client.downloadAgain(m_rows[i]);
    }
    if (!path.isEmpty())
        askPrint({path}, true);
}

void SuzPage::askPrint(const QStringList& files, bool repeated)
{
    const QString text =
        (files.size() == 1
             ? QStringLiteral("Коды маркировки успешно сохранены в файл\r\n") + files.first()
             : QStringLiteral("Все коды маркировки успешно сохранены в файлы\r\nВсего создано файлов ") +
                   QString::number(files.size()) + QStringLiteral(" шт.")) +
        QStringLiteral("\r\n\r\nВы хотите распечатать их прямо сейчас?");
    if (m_form.session().dialogs().message(MessageKind::Confirmation,
                                           QStringLiteral("Дальнейшие действия с кодами"), text,
                                           Buttons::YesNo) != Answer::Yes)
        return;
    loadCodes(files, repeated);
}

void SuzPage::loadCodes(const QStringList& files, bool repeated)
{
    QVector<QStringList> rows;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line :
             cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const auto [id, key] = splitDownloadedCode(line, repeated);
            rows.append({QString::number(rows.size() + 1), id, key});
        }
    }
    m_form.codes().reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
    if (codesLoaded)
        codesLoaded(files.first());
    m_form.hide();
}

void SuzPage::closeSubOrderClick()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    syncFields();
    if (m_client.closeSubOrder(m_rows[i]))
        showOrders();
}

void SuzPage::deleteRowClick()
{
    const int i = selectedIndex();
    if (i < 0 || !acDelete->isVisible())
        return;
    m_rows.removeAt(i);
    showOrders();
}

void SuzPage::sbOptionSuzClick()
{
    TOptionSUZform form(m_form.session().ini(), this);
    form.exec();
}

void SuzPage::btnSaveExcelClick()
{
    ResultGrid* grid = m_form.sgZakaz();
    if (grid->rowCount() == 0)
        return;
    QWidget* page = m_form.tabs()->currentWidget();
    const QString tab = page == m_form.suzPage()   ? QStringLiteral("suz")
                        : page == m_form.gisPage() ? QStringLiteral("gis")
                        : page == m_form.edoPage() ? QStringLiteral("edo")
                                                   : QString();
    static const QStringList modes = {"ZAKAZ",   "GTIN", "EXCEL",  "DOKUMENT",
                                      "VOUCHER", "TACK", "EDO_IN", "EDO_OU"};
    const QString mode = modes.value(int(grid->mode()));
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Таблица в формате Excel (*.xlsx)|*.xlsx");
    fileDialog.defaultExt = QStringLiteral("xlsx");
    fileDialog.proposedName = proposedRegistryName(tab, mode, m_form.session().participantInn());
    const QString path = m_form.session().dialogs().saveFile(fileDialog);
    if (path.isEmpty())
        return;
    RegistryTable t;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem* h = grid->horizontalHeaderItem(c);
        t.captions << (h ? h->text() : QString());
        t.widths << (grid->isColumnHidden(c) ? 0 : grid->columnWidth(c));
    }
    t.rows = grid->allRows();
    t.kind = grid->mode() == ResultGrid::Mode::GTIN    ? RegistryTable::Kind::Gtins
             : grid->mode() == ResultGrid::Mode::ZAKAZ ? RegistryTable::Kind::Orders
                                                       : RegistryTable::Kind::Other;
    t.suzTab = tab == QLatin1String("suz");
    if (!saveRegistryWorkbook(t, path).ok)
        m_form.session().dialogs().error(QStringLiteral("Не удалось сохранить файл ") + path);
}
