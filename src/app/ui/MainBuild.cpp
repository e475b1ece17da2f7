#include "app/ui/TMarkirovka.h"

// Building the main window: menus, the toolbar, the session line, the tab pages and the table.
#include "app/ui/CommandButton.h"
#include "circulation/ui/TCorrectionTab.h"
#include "circulation/ui/TIntroductionTab.h"
#include "circulation/ui/TPackingTab.h"
#include "circulation/ui/TReportTab.h"
#include "circulation/ui/TSetsTab.h"
#include "circulation/ui/TShipmentTab.h"
#include "circulation/ui/TWithdrawalTab.h"
#include "circulation/ui/TWriteOffTab.h"
#include "codes/ui/CodeTableView.h"
#include "fiscal/ui/TCrpt_Form.h"
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"
#include "labels/ui/LabelPrintController.h"
#include "labels/ui/TPrintTab.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

void TMarkirovka::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("mFile"));
    auto add = [&](QMenu* m, const QString& name, const QString& text, auto slot) {
        QAction* a = action(name, text);
        m->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(file, QStringLiteral("nOpenCodes"), QStringLiteral("Открыть файл с кодами маркировки"),
        &TMarkirovka::ImportCodeFiles);
    add(file, QStringLiteral("nImportPdf"), QStringLiteral("Импорт кодов из pdf"), &TMarkirovka::ImportPdf);
    add(file, QStringLiteral("nImportXlsx"), QStringLiteral("Импорт таблицы из Excel"),
        &TMarkirovka::ImportXlsxTable);
    add(file, QStringLiteral("nOpenRequisites"), QStringLiteral("Открыть файл с дополнительными реквизитами"),
        &TMarkirovka::AddLabelRequisites);
    file->addSeparator();
    add(file, QStringLiteral("nSaveCodes"), QStringLiteral("Сохранить коды маркировки в csv файл"),
        &TMarkirovka::SaveCodes);
    add(file, QStringLiteral("nSaveTable"), QStringLiteral("Сохранить данные всей таблицы"),
        &TMarkirovka::SaveTable);

    QAction* gis = action(QStringLiteral("nGisMt"), QStringLiteral("Честный знак"));
    menuBar()->addAction(gis);
    connect(gis, &QAction::triggered, this, [this] {
        if (openGisWindow)
            openGisWindow();
    });
    QAction* nk = action(QStringLiteral("nNK"), QStringLiteral("Национальный каталог"));
    menuBar()->addAction(nk);

    QMenu* options = menuBar()->addMenu(QStringLiteral("Опции"));
    options->setObjectName(QStringLiteral("mOptions"));
    QAction* packContents = action(QStringLiteral("nViwAgregat"), QStringLiteral("Просмотр КМ в упаковках"));
    options->addAction(packContents);
    connect(packContents, &QAction::triggered, m_packing, &TPackingTab::nViwAgregatClick);
    add(options, QStringLiteral("nSplitFile"), QStringLiteral("Разбить файл csv на несколько частей"),
        &TMarkirovka::SplitFile);
    QAction* crpt = action(QStringLiteral("nCrpt"), QStringLiteral("Просмотр файла выгрузки из ККТ *.crpt"));
    options->addAction(crpt);
    connect(crpt, &QAction::triggered, this, [this] { m_crpt->OpenCrpt(); });
    add(options, QStringLiteral("nTsd"), QStringLiteral("Просмотр файла выгрузки из ТСД"),
        &TMarkirovka::ImportTsdFile);
    add(options, QStringLiteral("nCheckDoubles"), QStringLiteral("Проверить КМ на повторы"),
        &TMarkirovka::CheckDoubles);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Помощь"));
    help->setObjectName(QStringLiteral("mHelp"));
    add(help, QStringLiteral("nAbout"), QStringLiteral("О программе"), &TMarkirovka::About);
    help->addAction(action(QStringLiteral("nUpdate"), QStringLiteral("Проверить обновления")));

    // "Создать файл для ввода в оборот" is also an action of its own (shortcut of the page button).
    addAction(action(QStringLiteral("nVvodOborotXML"), QStringLiteral("Создать файл для ввода в оборот")));

    // Context menu of the code table.
    m_tableMenu = named(new QMenu(this), QStringLiteral("pmKod"));
    QAction* del = action(QStringLiteral("nDelete"), QStringLiteral("Удалить"));
    connect(del, &QAction::triggered, this, &TMarkirovka::DeleteRow);
    m_tableMenu->addAction(del);
    m_tableMenu->addAction(action(QStringLiteral("nPrintOne"), QStringLiteral("Распечатать")));
    m_tableMenu->addAction(action(QStringLiteral("nCheckGis"), QStringLiteral("Проверить в ГИС МТ")));
    m_tableMenu->addAction(action(QStringLiteral("nCheckGs1"), QStringLiteral("Проверить в ГС1 RUS")));
    m_tableMenu->addAction(action(QStringLiteral("nCopyTovar"), QStringLiteral("Создать аналогичный товар")));
    connect(m_view->grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_tableMenu->popup(m_view->grid()->viewport()->mapToGlobal(pos)); });
}

void TMarkirovka::buildToolbar()
{
    QToolBar* tb = ToolBar1 = addToolBar(QStringLiteral("Команды"));
    tb->setObjectName(QStringLiteral("ToolBar1"));
    tb->setMovable(false);
    // Buttons keep their places as commands come and go (a hidden command greys its button).
    auto add = [&](const QString& name, const QString& text, auto slot) {
        QAction* a = action(name, text);
        tb->addWidget(new CommandButton(a, tb));
        if constexpr (!std::is_same_v<decltype(slot), std::nullptr_t>)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("sbOpen"), QStringLiteral("Открыть файл с кодами маркировки"),
        &TMarkirovka::ImportCodeFiles);
    add(QStringLiteral("sbClear"), QStringLiteral("Очистить таблицу"), &TMarkirovka::Clear);
    add(QStringLiteral("sbDelete"), QStringLiteral("Удалить запись"), &TMarkirovka::DeleteRow);
    add(QStringLiteral("sbDeleteRange"), QStringLiteral("Удалить диапазон записей"),
        &TMarkirovka::DeleteRange);
    add(QStringLiteral("sbScan"), QStringLiteral("Сканировать этикетки"), nullptr);
    add(QStringLiteral("btnCheck"), QStringLiteral("Проверить статус кодов"), nullptr);
    QAction* gis =
        add(QStringLiteral("sbGisMt"), QStringLiteral("Прямая работа с ГИС МТ (Честный знак)"), nullptr);
    connect(gis, &QAction::triggered, this, [this] {
        if (openGisWindow)
            openGisWindow();
    });
    add(QStringLiteral("sbSaveExcel"), QStringLiteral("Сохранить таблицу в Excel"), &TMarkirovka::SaveTable);
}

// Each page sits in a scroll area, so a page never forces the window wider than its own size.
QWidget* TMarkirovka::addPage(TabPage* page, const QString& caption)
{
    auto* area = new QScrollArea;
    area->setObjectName(page->objectName() + QStringLiteral("Area"));
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    PageControl1->addTab(area, caption);
    m_pages << page;
    return area;
}

void TMarkirovka::buildCentral()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(4, 4, 4, 4);

    // Session line: participant INN, company name, product group.
    auto* session = new QHBoxLayout;
    session->addWidget(new QLabel(QStringLiteral("ИНН участника: ")));
    INN_CZ = named(new QLineEdit, QStringLiteral("INN_CZ"));
    INN_CZ->setMaximumWidth(140);
    INN_CZ->installEventFilter(this);
    session->addWidget(INN_CZ);
    BitBtn6 = named(new QPushButton(QStringLiteral("Получить информацию по ИНН")), QStringLiteral("BitBtn6"));
    session->addWidget(BitBtn6);
    edPolz = named(new QLineEdit, QStringLiteral("edPolz"));
    session->addWidget(edPolz, 1);
    cbMyPg = named(new QComboBox, QStringLiteral("cbMyPg"));
    cbMyPg->addItems(kGroupCaptions);
    session->addWidget(cbMyPg);
    lay->addLayout(session);
    connect(INN_CZ, &QLineEdit::textChanged, this, [this] { innChanged(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { innLeft(true); });
    connect(cbMyPg, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { applyProductGroup(i, true); });

    // Document tab pages.
    PageControl1 = named(new QTabWidget, QStringLiteral("PageControl1"));
    m_print = new TPrintTab(*this, m_printers);
    addPage(m_print, QStringLiteral("Печать кодов"));
    m_introduction = new TIntroductionTab(*this);
    addPage(m_introduction, QStringLiteral("Ввод в оборот"));
    PageControl1->setTabVisible(1, false);
    addPage(new TReportTab(*this), QStringLiteral("Нанесение/Отбраковка"));
    m_shipment = new TShipmentTab(*this);
    addPage(m_shipment, QStringLiteral("Отгрузка"));
    addPage(new TWithdrawalTab(*this), QStringLiteral("Вывод из оборота"));
    m_sets = new TSetsTab(*this);
    m_setsArea = addPage(m_sets, QStringLiteral("Наборы"));
    m_sets->importCodeFiles = [this] { ImportCodeFiles(); };
    // The introduction tab is not among the tabs otherwise: the set assembly brings it forward.
    m_sets->hooks.showIntroduction = [this] {
        PageControl1->setTabVisible(1, true);
        PageControl1->setCurrentIndex(1);
    };
    m_sets->hooks.showPrintTab = [this] { PageControl1->setCurrentIndex(0); };
    m_sets->hooks.openTokenDialog = [this] {
        if (openGisWindow)
            openGisWindow();
    };
    m_packing = new TPackingTab(*this);
    addPage(m_packing, QStringLiteral("Формирование упаковки"));
    m_packing->printSscc = [this](const QStringList& codes, const QString& layout) {
        return printing().printSscc(codes, layout);
    };
    addPage(new TWriteOffTab(*this), QStringLiteral("Списание"));
    auto* correction = new TCorrectionTab(*this);
    addPage(correction, QStringLiteral("Корректировка"));
    correction->printPermit = [this](const QString& text) {
        printing().preview(labels::textSheetLayout(),
                           labels::LabelSource({{QStringLiteral("1")}}, labels::textSheetOptions(text)));
    };
    PageControl1->setCurrentIndex(0);
    for (TabPage* page : m_pages)
        page->installEventFilter(this);
    lay->addWidget(PageControl1);

    // The table's tools: search, counter, crypto-tail option, code preview.
    auto* tools = new QHBoxLayout;
    pSearch = named(new QWidget, QStringLiteral("pSearch"));
    auto* searchLay = new QHBoxLayout(pSearch);
    searchLay->setContentsMargins(0, 0, 0, 0);
    searchLay->addWidget(new QLabel(QStringLiteral("Поиск: ")));
    edSearch = named(new QLineEdit, QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(QStringLiteral("Поиск в таблице"));
    searchLay->addWidget(edSearch);
    auto* sbSearch = named(new QPushButton(QStringLiteral("Найти")), QStringLiteral("sbSearch"));
    searchLay->addWidget(sbSearch);
    connect(sbSearch, &QPushButton::clicked, this, &TMarkirovka::Search);
    connect(edSearch, &QLineEdit::returnPressed, this, &TMarkirovka::Search);
    tools->addWidget(pSearch);
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("КИ в таблице: ")));
    lbKol = named(new QLabel(QStringLiteral("0")), QStringLiteral("lbKol"));
    tools->addWidget(lbKol);
    cbTail = named(new QCheckBox, QStringLiteral("cbTail"));
    cbTail->setToolTip(QStringLiteral("Игнорировать криптохвост"));
    tools->addWidget(cbTail);
    connect(cbTail, &QCheckBox::toggled, this, &TMarkirovka::tailToggled);
    imgBarcode = named(new QLabel, QStringLiteral("imgBarcode"));
    imgBarcode->setFixedSize(84, 84);
    imgBarcode->setAlignment(Qt::AlignCenter);
    tools->addWidget(imgBarcode);
    SpeedButton5 = named(new QPushButton(QStringLiteral("...")), QStringLiteral("SpeedButton5"));
    for (QWidget* hinted : {static_cast<QWidget*>(imgBarcode), static_cast<QWidget*>(SpeedButton5)})
        hinted->setToolTip(QStringLiteral("Сохранить DataMatrix, как рисунок"));
    tools->addWidget(SpeedButton5);
    lay->addLayout(tools);

    m_view = new CodeTableView(m_table, central);
    lay->addWidget(m_view, 1);
    connect(m_view, &CodeTableView::currentRowChanged, this, &TMarkirovka::currentRowChanged);
    connect(m_view, &CodeTableView::headerClicked, this, [this](int col) {
        if (col >= 2)
            SortByColumn(col);
    });
    connect(m_view, &CodeTableView::cellDoubleClicked, this, &TMarkirovka::cellDoubleClicked);

    m_statusCaption = named(new QLabel, QStringLiteral("StatusPanel0"));
    m_statusPath = named(new QLabel, QStringLiteral("StatusPanel1"));
    ProgressBar1 = named(new QProgressBar, QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(300);
    statusBar()->addWidget(m_statusCaption);
    statusBar()->addWidget(m_statusPath, 1);
    statusBar()->addPermanentWidget(ProgressBar1);
    btnStopImport = named(new QPushButton(QStringLiteral("ПРЕРВАТЬ")), QStringLiteral("btnStopImport"));
    btnStopImport->hide();
    statusBar()->addPermanentWidget(btnStopImport);
}

// The tab pages take the height the tallest page asks for, so no command of a page is below
// the fold and the table keeps its place when the tab changes; they leave the table at least
// half of the window.
void TMarkirovka::fitPageHeight()
{
    int tallest = 0;
    for (TabPage* page : m_pages)
        tallest = std::max(tallest, page->sizeHint().height());
    QWidget* shown = PageControl1->currentWidget();
    const int chrome = shown && shown->height() > 0 && PageControl1->height() > shown->height()
                           ? PageControl1->height() - shown->height()
                           : PageControl1->tabBar()->sizeHint().height() + 8;
    const int room = std::max(190, centralWidget()->height() / 2);
    const int wanted = std::min(tallest + chrome, room);
    if (PageControl1->maximumHeight() != wanted)
        PageControl1->setFixedHeight(wanted);
}
