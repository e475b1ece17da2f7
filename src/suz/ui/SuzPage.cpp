#include "suz/ui/SuzPage.h"

#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "platform/Dialogs.h"
#include "suz/RegistryWorkbook.h"
#include "suz/SavedGtins.h"
#include "suz/SuzSettings.h"
#include "suz/ui/TOptionSUZform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace suz;

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

const QStringList kLineCaptions = {
    QStringLiteral("№"),      QStringLiteral("GTIN"),   QStringLiteral("Способ выпуска"),
    QStringLiteral("Кол-во"), QStringLiteral("Тип КМ"), QStringLiteral("Описание GTIN"),
    QStringLiteral("МРЦ")};
const QStringList kFilterWords = {
    QStringLiteral("Создан"),      QStringLiteral("Ожидание"), QStringLiteral("Отклонен"),
    QStringLiteral("Подтвержден"), QStringLiteral("Доступен"), QStringLiteral("Активен"),
    QStringLiteral("Закрыт"),      QStringLiteral("Получен"),  QStringLiteral("Неизвестен")};

// The quantity cell of the order lines takes digits only.
class QuantityDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), line));
        return editor;
    }
};

} // namespace

SuzPage* installSuz(TSUZ_Form& form)
{
    auto* page = new SuzPage(form);
    form.suzPage()->layout()->addWidget(page);
    return page;
}

SuzPage::SuzPage(TSUZ_Form& form) : QWidget(form.suzPage()), m_form(form), m_client(form.session())
{
    setObjectName(QStringLiteral("SuzPage"));
    m_client.statusShown = [this](const QString& text, bool good) { showStatus(text, good); };
    m_client.checked = [this](bool ok) {
        for (const char* name : {"edIdConnect", "edOMS_ID"})
            if (auto* e = m_form.findChild<QLineEdit*>(QLatin1String(name)))
                e->setStyleSheet(ok ? QStringLiteral("background: #CCFFCC;")
                                    : QStringLiteral("background: #FFDDDD;"));
        if (!ok)
            if (auto* e = m_form.findChild<QLineEdit*>(QStringLiteral("edIdConnect")))
                e->setFocus();
        btnStatus->setEnabled(ok);
    };
    build();
}

void SuzPage::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    // Order line.
    auto* line = new QGroupBox(QStringLiteral("Строка заказа"), this);
    auto* g = new QGridLayout(line);
    cbGtin = named(new QComboBox(line), "cbGtin");
    cbGtin->setEditable(true);
    edQuantity = named(new QLineEdit(QStringLiteral("5"), line), "edQuantity");
    cbMetod = named(new QComboBox(line), "cbMetod");
    cbMetod->addItems(kReleaseMethods);
    cbTipKM = named(new QComboBox(line), "cbTipKM");
    cbTipKM->addItems(kCodeTypes);
    edMrz = named(new QLineEdit(QStringLiteral("0,00"), line), "edMrz");
    lbMrz = new QLabel(QStringLiteral("МРЦ:"), line);
    g->addWidget(new QLabel(QStringLiteral("КМ (GTIN):"), line), 0, 0);
    g->addWidget(cbGtin, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Количество:"), line), 1, 0);
    g->addWidget(edQuantity, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Способ выпуска:"), line), 2, 0);
    g->addWidget(cbMetod, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Тип кода маркир:"), line), 3, 0);
    g->addWidget(cbTipKM, 3, 1);
    g->addWidget(lbMrz, 4, 0);
    g->addWidget(edMrz, 4, 1);
    auto* buttons = new QHBoxLayout;
    auto* btnAdd = named(new QPushButton(QStringLiteral("Добавить"), line), "btnAdd");
    auto* btnShowGtins =
        named(new QPushButton(QStringLiteral("Показать сохраненные GTIN"), line), "btnShowGtins");
    connect(btnShowGtins, &QPushButton::clicked, this, [this] { showSavedGtins(); });
    g->addWidget(btnShowGtins, 6, 0, 1, 2);
    auto* btnOpen = named(new QPushButton(QStringLiteral("..."), line), "btnOpenZakaz");
    btnOpen->setToolTip(QStringLiteral("Открыть файл с данными для заказа"));
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnOpen);
    g->addLayout(buttons, 5, 0, 1, 2);
    root->addWidget(line);
    connect(btnAdd, &QPushButton::clicked, this, &SuzPage::btnAddClick);
    connect(btnOpen, &QPushButton::clicked, this, &SuzPage::btnOpenZakazClick);
    edQuantity->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edQuantity));
    // Digits and one decimal separator; either separator key gives the comma.
    edMrz->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*[.,]?\\d*")), edMrz));
    connect(edMrz, &QLineEdit::textEdited, edMrz, [this](const QString& t) {
        if (t.contains(QLatin1Char('.'))) {
            const int at = edMrz->cursorPosition();
            edMrz->setText(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
            edMrz->setCursorPosition(at);
        }
    });
    connect(edMrz, &QLineEdit::editingFinished, this,
            [this] { edMrz->setText(normalisedPrice(edMrz->text())); });
    connect(edQuantity, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const qlonglong q = edQuantity->text().trimmed().toLongLong(&ok);
        if (!ok) {
            m_form.session().dialogs().error(QStringLiteral("Введите количество кодов для заказа"));
            edQuantity->setText(QStringLiteral("0"));
        } else if (q > kMaxQuantity) {
            m_form.session().dialogs().error(QStringLiteral(
                "Одна товарная позиция (КТ, GTIN) в одном заказе не должна превышать 150000 "));
            edQuantity->setText(QStringLiteral("150000"));
        }
    });

    // Requisites.
    auto* req = new QGroupBox(QStringLiteral("Дополнительные реквизиты"), this);
    auto* rg = new QGridLayout(req);
    edMyOpisan = named(new QLineEdit(req), "edMyOpisan");
    edProd = named(new QLineEdit(req), "edProd");
    edCountry = named(new QLineEdit(req), "edCountry");
    edMyKod = named(new QLineEdit(req), "edMyKod");
    cbOplata = named(new QComboBox(req), "cbOplata");
    cbOplata->addItems({QStringLiteral("Оплата по эмиссии"), QStringLiteral("Оплата по нанесению")});
    cbOplata->setEnabled(false);
    cbOplata->hide();
    int r = 0;
    for (auto [text, edit] : {std::pair{QStringLiteral("Описание: "), edMyOpisan},
                              {QStringLiteral("ID производства: "), edProd},
                              {QStringLiteral("Страна производ.: "), edCountry},
                              {QStringLiteral("Код продукта: "), edMyKod}}) {
        rg->addWidget(new QLabel(text, req), r, 0);
        rg->addWidget(edit, r++, 1);
    }
    root->addWidget(req);

    // Orders.
    auto* orders = new QGroupBox(QStringLiteral("Заказы"), this);
    auto* og = new QGridLayout(orders);
    btnZakasCreate = named(new QPushButton(QStringLiteral("Создать заказ"), orders), "btnZakasCreate");
    btnZakasCreate->setEnabled(false);
    edZakaz = named(new QLineEdit(orders), "edZakaz");
    edZakaz->setReadOnly(true);
    btnStatus = named(new QPushButton(QStringLiteral("Получить статус заказов"), orders), "btnStatus");
    btnAccess = named(new QPushButton(QStringLiteral("Проверить доступность КМ"), orders), "btnAccess");
    btnAccess->setEnabled(false);
    btnGetKode = named(new QPushButton(QStringLiteral("Скачать массив кодов"), orders), "btnGetKode");
    btnGetKode->setEnabled(false);
    cbViborKod = named(new QComboBox(orders), "cbViborKod");
    cbViborKod->addItems(kTakeWords);
    cbViborKod->setCurrentIndex(1);
    cbViborKod->setEnabled(false);
    btnGetKodeTwise =
        named(new QPushButton(QStringLiteral("Скачать повторно массив кодов"), orders), "btnGetKodeTwise");
    btnGetKodeTwise->setEnabled(false);
    cbStatusZakaz = named(new QComboBox(orders), "cbStatusZakaz");
    auto* sbOption = named(new QPushButton(QStringLiteral("⚙"), orders), "sbOptionSuz");
    sbOption->setToolTip(QStringLiteral("Настройки сохранения заказов"));
    og->addWidget(btnZakasCreate, 0, 0);
    og->addWidget(edZakaz, 0, 1);
    og->addWidget(btnStatus, 1, 0);
    og->addWidget(btnAccess, 1, 1);
    og->addWidget(btnGetKode, 2, 0);
    og->addWidget(cbViborKod, 2, 1);
    og->addWidget(btnGetKodeTwise, 3, 0);
    og->addWidget(sbOption, 3, 1);
    og->addWidget(new QLabel(QStringLiteral("Статус: "), orders), 4, 0);
    og->addWidget(cbStatusZakaz, 4, 1);
    root->addWidget(orders);
    root->addStretch(1);
    connect(btnZakasCreate, &QPushButton::clicked, this, &SuzPage::btnZakasCreateClick);
    connect(btnStatus, &QPushButton::clicked, this, &SuzPage::btnStatusClick);
    connect(btnAccess, &QPushButton::clicked, this, &SuzPage::btnAccessClick);
    connect(btnGetKode, &QPushButton::clicked, this, &SuzPage::btnGetKodeClick);
    connect(btnGetKodeTwise, &QPushButton::clicked, this, &SuzPage::btnGetKodeTwiseClick);
    connect(sbOption, &QPushButton::clicked, this, &SuzPage::sbOptionSuzClick);
    connect(cbStatusZakaz, &QComboBox::activated, this, &SuzPage::filterChanged);

    m_form.savedGtinsRequested = [this] { showSavedGtins(); };
    m_form.cardsRequested = [this] { requestCards(); };

    // The connection check of gbSUZ.
    if (auto* check = m_form.findChild<QPushButton*>(QStringLiteral("btnCheckConnect"))) {
        check->setEnabled(true);
        connect(check, &QPushButton::clicked, this, &SuzPage::btnProverkaClick);
    }
    if (auto* id = m_form.findChild<QLineEdit*>(QStringLiteral("edIdConnect")))
        connect(id, &QLineEdit::textEdited, id, [id] { id->setStyleSheet(QString()); });

    // Result table buttons and menu.
    auto* btnOpenExcel = named(new QPushButton(QStringLiteral("Excel → заказ"), &m_form), "btnOpenExcel");
    btnOpenExcel->setToolTip(QStringLiteral("Открыть Excel файл с данными для заказа кодов маркировки"));
    btnSaveExcel = named(new QPushButton(QStringLiteral("Сохранить в Excel"), &m_form), "btnSaveExcel");
    btnSaveExcel->setToolTip(QStringLiteral("Сохранить в формате Excel"));
    btnDelLine = named(new QPushButton(QStringLiteral("Удалить строку"), &m_form), "btnDelLine");
    btnDelLine->setToolTip(QStringLiteral("Удалить строку"));
    btnClearLines = named(new QPushButton(QStringLiteral("Очистить таблицу"), &m_form), "btnClearLines");
    btnClearLines->setToolTip(QStringLiteral("Очистить таблицу"));
    btnDelLine->hide();
    btnClearLines->hide();
    for (QPushButton* b : {btnOpenExcel, btnSaveExcel, btnDelLine, btnClearLines})
        m_form.resultButtons()->addWidget(b);
    connect(btnOpenExcel, &QPushButton::clicked, this, &SuzPage::btnOpenExcelClick);
    connect(btnSaveExcel, &QPushButton::clicked, this, &SuzPage::btnSaveExcelClick);
    connect(btnDelLine, &QPushButton::clicked, this, &SuzPage::btnDelLineClick);

    sgNew = m_form.findChild<QTableWidget*>(QStringLiteral("sgNew"));
    sgNew->setColumnCount(int(kLineCaptions.size()));
    sgNew->setHorizontalHeaderLabels(kLineCaptions);
    sgNew->verticalHeader()->hide();
    sgNew->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgNew->setEditTriggers(QAbstractItemView::DoubleClicked);
    sgNew->setItemDelegateForColumn(3, new QuantityDelegate(sgNew));
    auto* lineMenu = new QMenu(sgNew);
    auto* acDelLine = named(lineMenu->addAction(QStringLiteral("Удалить")), "acDelLine");
    connect(acDelLine, &QAction::triggered, this, &SuzPage::btnDelLineClick);
    sgNew->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgNew, &QWidget::customContextMenuRequested, lineMenu,
            [this, lineMenu](const QPoint& p) { lineMenu->popup(sgNew->viewport()->mapToGlobal(p)); });

    ResultGrid* grid = m_form.sgZakaz();
    pmZakaz = named(new QMenu(grid), "pmZakaz");
    acGetCodes = named(pmZakaz->addAction(QStringLiteral("Получить коды")), "acGetCodes");
    auto* acCopy = named(pmZakaz->addAction(QStringLiteral("Копировать")), "acCopy");
    acClose = named(pmZakaz->addAction(QStringLiteral("Закрыть подзаказ")), "acCloseSubOrder");
    acDelete = named(pmZakaz->addAction(QStringLiteral("Удалить из таблицы")), "acDeleteRow");
    acDelete->setShortcut(QKeySequence::Delete);
    pmZakaz->addAction(QStringLiteral("Подписать заказ"));
    connect(acGetCodes, &QAction::triggered, this, [this] {
        const int i = selectedIndex();
        if (i < 0)
            return;
        if (m_rows[i][col::Available].trimmed() == QLatin1String("0"))
            btnGetKodeTwiseClick();
        else
            btnGetKodeClick();
    });
    connect(acCopy, &QAction::triggered, this, [grid] {
        if (grid->currentRow() >= 0)
            QApplication::clipboard()->setText(grid->cellText(grid->currentRow(), grid->currentColumn()));
    });
    connect(acClose, &QAction::triggered, this, &SuzPage::closeSubOrderClick);
    connect(acDelete, &QAction::triggered, this, &SuzPage::deleteRowClick);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, pmZakaz, [this, grid](const QPoint& p) {
        if (grid->mode() == ResultGrid::Mode::ZAKAZ)
            pmZakaz->popup(grid->viewport()->mapToGlobal(p));
    });
    connect(grid, &QTableWidget::currentCellChanged, this, [this, grid](int row) {
        if (grid->mode() == ResultGrid::Mode::ZAKAZ)
            rowSelected();
        else if (grid->mode() == ResultGrid::Mode::GTIN && row >= 0 && !grid->cellText(row, 1).isEmpty())
            cbGtin->setCurrentText(grid->cellText(row, 1));
    });

    // Defaults of the participant, and the tab shown.
    auto load = [this] {
        m_client.load();
        const QString inn = m_form.session().participantInn();
        const SuzParticipantSettings p(m_form.session().ini(), inn);
        edProd->setText(p.factoryId());
        edCountry->setText(p.country());
        edMyKod->setText(p.productCode());
        edMyOpisan->setText(p.description());
        cbOplata->setCurrentIndex(p.paymentType());
        if (!p.mrp().isEmpty())
            edMrz->setText(p.mrp());
        const bool tobacco = m_form.session().productGroup() == QLatin1String("tobacco");
        lbMrz->setVisible(tobacco);
        edMrz->setVisible(tobacco);
        if (auto* id = m_form.findChild<QLineEdit*>(QStringLiteral("edIdConnect"));
            id && id->text().isEmpty())
            id->setText(m_client.connectionId);
        if (auto* oms = m_form.findChild<QLineEdit*>(QStringLiteral("edOMS_ID"));
            oms && oms->text().isEmpty())
            oms->setText(m_client.omsId);
    };
    load();
    connect(m_form.tabs(), &QTabWidget::currentChanged, this, [this, load](int index) {
        if (m_form.tabs()->widget(index) == m_form.suzPage())
            load();
        btnAccess->setEnabled(m_form.sgZakaz()->mode() == ResultGrid::Mode::ZAKAZ && !m_rows.isEmpty());
        btnGetKode->setEnabled(false);
        btnSaveExcel->show(); // hidden only while the order list is empty
    });
}

void SuzPage::showStatus(const QString& text, bool good)
{
    m_form.setError(text);
    if (auto* lb = m_form.findChild<QLabel*>(QStringLiteral("lbErr")))
        lb->setStyleSheet(good ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

void SuzPage::syncFields()
{
    if (auto* id = m_form.findChild<QLineEdit*>(QStringLiteral("edIdConnect")))
        m_client.connectionId = id->text().trimmed();
    if (auto* oms = m_form.findChild<QLineEdit*>(QStringLiteral("edOMS_ID")))
        m_client.omsId = oms->text().trimmed();
}

void SuzPage::btnProverkaClick()
{
    syncFields();
    const Dialogs::Busy wait(m_form.session().dialogs());
    m_client.check();
    if (auto* oms = m_form.findChild<QLineEdit*>(QStringLiteral("edOMS_ID")))
        oms->setText(m_client.omsId);
    if (auto* token = m_form.findChild<QLineEdit*>(QStringLiteral("edToken")))
        token->setText(m_client.haveClientToken() ? QStringLiteral("********") : QString());
}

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
    FileDialogSpec spec;
    spec.title = QStringLiteral("Выбор файла для заказа кодов");
    spec.filter = QStringLiteral("Файлы для заказа кодов (*.csv)|*.csv");
    spec.directory = s.textOrderDir();
    const OpenResult chosen = m_form.session().dialogs().openFiles(spec);
    if (chosen.files.isEmpty())
        return;
    const QString path = chosen.files.first();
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
}

void SuzPage::btnOpenExcelClick()
{
    SuzFileSettings s(m_form.session().ini());
    FileDialogSpec spec;
    spec.title = QStringLiteral("Выбор файла для заказа кодов");
    spec.filter = QStringLiteral("Файлы для заказа кодов маркировки(*.xlsx)|*.xlsx");
    spec.directory = s.sheetOrderDir();
    const OpenResult chosen = m_form.session().dialogs().openFiles(spec);
    if (chosen.files.isEmpty())
        return;
    const QString path = chosen.files.first();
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
    QList<int> widths;
    for (int c = 0; c < kSavedGtinColumns; ++c)
        widths << (c < kSavedGtinCaptions.size() ? (c == 2 ? 240 : 90) : 0);
    grid->setTable(captions, rows, widths);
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
    setOrderLines({});
    const QString status = m_form.error();
    const bool green = !SuzFileSettings(m_form.session().ini()).orderDialogs();
    btnStatusClick();
    if (green)
        showStatus(status, true);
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
    if (auto* oms = m_form.findChild<QLineEdit*>(QStringLiteral("edOMS_ID")))
        oms->setText(m_client.omsId);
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
    FileDialogSpec spec;
    spec.filter = QStringLiteral("Таблица в формате Excel (*.xlsx)|*.xlsx");
    spec.defaultExt = QStringLiteral("xlsx");
    spec.proposedName = proposedRegistryName(tab, mode, m_form.session().participantInn());
    const QString path = m_form.session().dialogs().saveFile(spec);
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
