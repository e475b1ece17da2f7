// The order lines of the "  СУЗ  " tab: typed, loaded from the text or spreadsheet order file,
// deleted; the saved GTIN list and the published cards in the result table.
#include "suz/ui/SuzPage.h"

#include "codes/CodeRules.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "platform/Dialogs.h"
#include "suz/SavedGtins.h"
#include "suz/SuzSettings.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace suz;

namespace {

// An order file chosen in the open dialog, starting in dir; empty when cancelled.
QString chooseOrderFile(Dialogs& dialogs, const QString& filter, const QString& dir)
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Выбор файла для заказа кодов");
    fileDialog.filter = filter;
    fileDialog.directory = dir;
    return dialogs.openFiles(fileDialog).files.value(0);
}

} // namespace

const QStringList SuzPage::kLineCaptions = {
    QStringLiteral("№"),      QStringLiteral("GTIN"),   QStringLiteral("Способ выпуска"),
    QStringLiteral("Кол-во"), QStringLiteral("Тип КМ"), QStringLiteral("Описание GTIN"),
    QStringLiteral("МРЦ")};

QList<OrderLine> SuzPage::orderLines() const
{
    QList<OrderLine> out;
    auto text = [this](int r, int c) { return sgNew->item(r, c) ? sgNew->item(r, c)->text() : QString(); };
    for (int r = 0; r < sgNew->rowCount(); ++r) {
        OrderLine l;
        l.gtin = text(r, 1);
        l.release = text(r, 2);
        l.quantity = text(r, 3);
        l.codeType = text(r, 4);
        l.description = text(r, 5);
        l.price = text(r, 6).isEmpty() ? QStringLiteral("0,00") : text(r, 6);
        out << l;
    }
    return out;
}

void SuzPage::setOrderLines(const QList<OrderLine>& lines)
{
    sgNew->setHorizontalHeaderLabels(kLineCaptions);
    sgNew->setColumnHidden(5, false);
    sgNew->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const OrderLine& l = lines[r];
        const QStringList cells{QString::number(r + 1), l.gtin, l.release, l.quantity, l.codeType,
                                l.description,          l.price};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c != 3)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            sgNew->setItem(r, c, item);
        }
    }
    sgNew->setColumnHidden(6, m_form.session().productGroup() != QLatin1String("tobacco"));
    linesChanged();
}

void SuzPage::linesChanged()
{
    const bool any = sgNew->rowCount() > 0;
    sgNew->setVisible(any);
    btnDelLine->setVisible(any);
    btnClearLines->setVisible(any);
    btnZakasCreate->setEnabled(any);
}

void SuzPage::btnAddClick()
{
    Dialogs& dialogs = m_form.session().dialogs();
    const QString gtin = cbGtin->currentText().trimmed();
    if (gtin.isEmpty()) {
        dialogs.error(QStringLiteral("Вы не ввели GTIN, который хотите добавить в заказ!"));
        cbGtin->setFocus();
        return;
    }
    const qlonglong quantity = edQuantity->text().trimmed().toLongLong();
    if (quantity > kMaxQuantity) {
        dialogs.error(QStringLiteral("Количество GTIN в одном заказе не должно превышать 150000!"));
        edQuantity->setText(QStringLiteral("150000"));
        return;
    }
    edMrz->setText(normalisedPrice(edMrz->text()));
    QList<OrderLine> lines = orderLines();
    for (OrderLine& l : lines)
        if (l.gtin == gtin && l.release == cbMetod->currentText() && l.codeType == cbTipKM->currentText()) {
            const qlonglong sum = l.quantity.toLongLong() + quantity;
            if (sum > kMaxQuantity) {
                dialogs.error(QStringLiteral("Количество GTIN в одном заказе не должно превышать 150000!"));
                l.quantity = QString::number(quantity);
            } else {
                l.quantity = QString::number(sum);
            }
            setOrderLines(lines);
            return;
        }
    if (lines.size() >= kLinesPerOrder) {
        dialogs.error(QStringLiteral("Ошибка! Количество GTIN в одном заказе не может превышать 10 штук."));
        return;
    }
    OrderLine l;
    l.gtin = gtin;
    l.release = cbMetod->currentText();
    l.quantity = QString::number(quantity);
    l.codeType = cbTipKM->currentText();
    l.price = edMrz->text();
    ResultGrid* grid = m_form.sgZakaz();
    if (grid->mode() == ResultGrid::Mode::GTIN)
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 1) == gtin)
                l.description = grid->cellText(r, 2);
    lines << l;
    setOrderLines(lines);
}

void SuzPage::btnOpenZakazClick()
{
    SuzFileSettings s(m_form.session().ini());
    const QString path = chooseOrderFile(
        m_form.session().dialogs(), QStringLiteral("Файлы для заказа кодов (*.csv)|*.csv"), s.textOrderDir());
    if (path.isEmpty())
        return;
    s.setTextOrderDir(QFileInfo(path).absolutePath());
    LoadedLines loaded = readTextOrderFile(path, cbMetod->currentText(), cbTipKM->currentText());
    if (!loaded.ok) {
        m_form.session().dialogs().error(kMsgOrderFileFailed);
        return;
    }
    if (!loaded.warning.isEmpty())
        m_form.session().dialogs().warning(loaded.warning);
    const QString inn = m_form.session().participantInn();
    for (OrderLine& l : loaded.lines) {
        l.price = edMrz->text();
        l.description = describedGtin(m_form.session().net().paths.programDir(), inn, orderGtin(l.gtin));
    }
    setOrderLines(loaded.lines);
    // Lines of a text file get that file's headings, each only over a column wide enough for
    // it; the description column shows only when some line found its description.
    sgNew->resizeColumnsToContents();
    const QStringList headings = {QStringLiteral("№_"), QStringLiteral("GTIN"),
                                  QStringLiteral("Способ выпуска"), QStringLiteral("Кол-во")};
    for (int c = 0; c < headings.size(); ++c)
        sgNew->horizontalHeaderItem(c)->setText(sgNew->columnWidth(c) > 15 ? headings[c] : QString());
    bool described = false;
    for (const OrderLine& l : loaded.lines)
        described = described || !l.description.isEmpty();
    sgNew->setColumnHidden(5, !described);
}

void SuzPage::btnOpenExcelClick()
{
    SuzFileSettings s(m_form.session().ini());
    const QString path = chooseOrderFile(m_form.session().dialogs(),
                                         QStringLiteral("Файлы для заказа кодов маркировки(*.xlsx)|*.xlsx"),
                                         s.sheetOrderDir());
    if (path.isEmpty())
        return;
    s.setSheetOrderDir(QFileInfo(path).absolutePath());
    const Dialogs::Busy wait(m_form.session().dialogs());
    LoadedLines loaded = readSheetOrderFile(path, cbMetod->currentText(), cbTipKM->currentText());
    if (!loaded.ok) {
        m_form.session().dialogs().error(kMsgOrderFileFailed);
        return;
    }
    for (OrderLine& l : loaded.lines)
        l.price = edMrz->text();
    setOrderLines(loaded.lines);
    if (loaded.lines.isEmpty())
        return;
    // The result table is brought to the saved GTIN list (it comes with the catalogue), or to the
    // published cards; without any GTIN the order would be refused.
    ResultGrid* grid = m_form.sgZakaz();
    if ((grid->rowCount() == 0 || grid->mode() != ResultGrid::Mode::GTIN) && m_form.savedGtinsRequested)
        m_form.savedGtinsRequested();
    if (grid->rowCount() == 0 && m_form.cardsRequested)
        m_form.cardsRequested();
    if (grid->rowCount() == 0 &&
        m_form.session().dialogs().message(MessageKind::Confirmation,
                                           QStringLiteral("Подтверждение создания заказа"),
                                           QStringLiteral("Для Вашего ИНН нет доступных GTIN и заказ будет "
                                                          "отклонен\r\nСоздаем в любом случае?"),
                                           Buttons::YesNo) != Answer::Yes) {
        m_form.session().dialogs().error(kMsgOrderFileFailed);
        return;
    }
    markOrderedGtins();
    grid->setMode(ResultGrid::Mode::EXCEL);
}

bool SuzPage::showSavedGtins()
{
    gismt::GisSession& session = m_form.session();
    const QList<QStringList> rows = readSavedGtins(
        savedGtinsPath(session.net().paths.programDir(), session.productGroup(), session.participantInn()));
    if (rows.isEmpty())
        return false;
    ResultGrid* grid = m_form.sgZakaz();
    QStringList captions = kSavedGtinCaptions;
    while (captions.size() < kSavedGtinColumns)
        captions << QString();
    grid->setTable(captions, rows);
    // Columns sized to their texts (the name at most 240 wide); one without any text is hidden.
    grid->fitColumns(2, 240, true);
    grid->setMode(ResultGrid::Mode::GTIN);
    const QString typed = cbGtin->currentText();
    cbGtin->clear();
    for (const QStringList& r : rows)
        cbGtin->addItem(r.value(1));
    if (!typed.isEmpty() && cbGtin->findText(typed) < 0)
        cbGtin->setCurrentText(typed);
    grid->setCurrentCell(0, 1);
    markOrderedGtins();
    return true;
}

void SuzPage::requestCards()
{
    gismt::GisSession& session = m_form.session();
    Dialogs& dialogs = session.dialogs();
    const QString inn = session.participantInn();
    if (inn.size() != 10 && inn.size() != 12) {
        dialogs.error(QStringLiteral("Для получения списка GTIN нужен ИНН собственника."));
        return;
    }
    if (!codes::checkInn(inn)) {
        dialogs.error(QStringLiteral("Введен некорректный ИНН собственника"));
        return;
    }
    const QString path = savedGtinsPath(session.net().paths.programDir(), session.productGroup(), inn);
    if (QFileInfo::exists(path) &&
        dialogs.message(
            MessageKind::Confirmation, QStringLiteral("Подтверждение запроса GTIN"),
            QStringLiteral("Для Вашего ИНН уже есть сохраненные GTIN.\r\n\r\nВы уверены, что хотите "
                           "запросить их заново?"),
            Buttons::YesNo) != Answer::Yes) {
        showSavedGtins();
        return;
    }
    static const QStringList groups = {QStringLiteral("ТАБАЧНАЯ ПРОДУКЦИЯ"),
                                       QStringLiteral("АЛЬТЕРНАТИВНАЯ ТАБАЧНАЯ ПРОДУКЦИЯ"),
                                       QStringLiteral("НИКОТИНОСОДЕРЖАЩАЯ ПРОДУКЦИЯ")};
    const QStringList codesOfGroups = {QStringLiteral("tobacco"), QStringLiteral("otp"),
                                       QStringLiteral("ncp")};
    PublishedCards cards;
    {
        const Dialogs::Busy wait(m_form.session().dialogs());
        cards =
            requestPublishedCards(session, groups.value(int(codesOfGroups.indexOf(session.productGroup()))));
    }
    if (!cards.error.isEmpty())
        showStatus(cards.error, false);
    if (cards.rows.isEmpty())
        return;
    if (!writeSavedGtins(path, cards.rows))
        dialogs.error(QStringLiteral("Не удалось сохранить список GTIN в файл ") + path);
    showSavedGtins();
}

void SuzPage::markOrderedGtins()
{
    ResultGrid* grid = m_form.sgZakaz();
    if (grid->rowCount() == 0)
        return;
    QStringList gtins;
    for (const OrderLine& l : orderLines())
        gtins << l.gtin << orderGtin(l.gtin);
    if (grid->columnCount() < 22) {
        const int from = grid->columnCount();
        grid->setColumnCount(22);
        for (int c = from; c < 22; ++c)
            grid->setColumnHidden(c, true);
    }
    for (int r = 0; r < grid->rowCount(); ++r)
        if (gtins.contains(grid->cellText(r, 1)) && grid->cellText(r, 21) != QLatin1String("1"))
            grid->setItem(r, 21, new QTableWidgetItem(QStringLiteral("1")));
    grid->viewport()->update();
}

void SuzPage::btnDelLineClick()
{
    const int r = sgNew->currentRow();
    if (r < 0)
        return;
    QList<OrderLine> lines = orderLines();
    const QString gtin = lines[r].gtin;
    lines.removeAt(r);
    setOrderLines(lines);
    // The first row of the saved list with that GTIN loses its mark.
    ResultGrid* grid = m_form.sgZakaz();
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->cellText(row, 1) == gtin && grid->cellText(row, 21) == QLatin1String("1")) {
            grid->setItem(row, 21, new QTableWidgetItem(QString()));
            grid->viewport()->update();
            break;
        }
}
