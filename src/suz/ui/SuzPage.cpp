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
#include <QTimer>
#include <QVBoxLayout>

using namespace suz;

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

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
        m_form.markConnection(ok);
        btnStatus->setEnabled(ok);
    };
    m_client.progress = [this](int value, int maximum) {
        if (progress)
            progress(value, maximum);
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

    tmReady = named(new QTimer(this), "tmReady");
    tmReady->setSingleShot(true);
    connect(tmReady, &QTimer::timeout, this, [this] {
        m_form.session().dialogs().trayBalloon(MessageKind::Information,
                                               QStringLiteral("Tarvenkol информация!!!"),
                                               QStringLiteral("Истекло примерное время подготовки заказа ") +
                                                   m_readyOrder + QStringLiteral(". Проверьте его статус"));
    });

    m_form.savedGtinsRequested = [this] { showSavedGtins(); };
    m_form.cardsRequested = [this] { requestCards(); };

    // The connection check of gbSUZ.
    m_form.connectionCheck = [this] { btnProverkaClick(); };
    m_form.setConnectionCheckEnabled(true);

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

    sgNew = m_form.orderLines();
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
    auto* acView = named(pmZakaz->addAction(QStringLiteral("Просмотр")), "nViewDoc");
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
    connect(acView, &QAction::triggered, this, [this, grid] {
        const int row = grid->currentRow();
        if (row >= 0 && viewDocument && !grid->cellText(row, 1).trimmed().isEmpty())
            viewDocument(grid->cellText(row, 1).trimmed());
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
        if (m_form.connectionId().isEmpty())
            m_form.setConnectionId(m_client.connectionId);
        if (m_form.omsId().isEmpty())
            m_form.setOmsId(m_client.omsId);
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
    m_form.setStatus(text, good);
}

void SuzPage::syncFields()
{
    m_client.connectionId = m_form.connectionId().trimmed();
    m_client.omsId = m_form.omsId().trimmed();
}

void SuzPage::btnProverkaClick()
{
    syncFields();
    const Dialogs::Busy wait(m_form.session().dialogs());
    m_client.check();
    m_form.setOmsId(m_client.omsId);
    m_form.setClientTokenHeld(m_client.haveClientToken());
}
