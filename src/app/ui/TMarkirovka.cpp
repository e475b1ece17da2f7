#include "app/ui/TMarkirovka.h"

#include "circulation/ui/TCorrectionTab.h"
#include "circulation/ui/TIntroductionTab.h"
#include "circulation/ui/TPackingTab.h"
#include "circulation/ui/TReportTab.h"
#include "circulation/ui/TSetsTab.h"
#include "circulation/ui/TShipmentTab.h"
#include "circulation/ui/TWithdrawalTab.h"
#include "circulation/ui/TWriteOffTab.h"
#include "codes/Barcode.h"
#include "codes/CodeFiles.h"
#include "codes/CodeRules.h"
#include "codes/ui/CodeTableView.h"
#include "codes/ui/SymbolLabel.h"
#include "codes/ui/TDelDiapForm.h"
#include "codes/ui/TSplitFileForm.h"
#include "core/SessionSettings.h"
#include "core/ShellSettings.h"
#include "fiscal/ui/TCrpt_Form.h"
#include "gismt/GisSession.h"
#include "labels/ui/LabelPrintController.h"
#include "labels/ui/TPrintTab.h"
#include "net/Hosts.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QIcon appIcon()
{
    const barcode::Symbol s = barcode::dataMatrix(QStringLiteral("Tarvenkol"));
    QPixmap pm(32, 32);
    pm.fill(Qt::white);
    if (s.ok()) {
        QPainter p(&pm);
        p.drawImage(QRect(2, 2, 28, 28), s.image);
    }
    return QIcon(pm);
}

QString vendorAddress(const IniFile& ini)
{
    return net::Hosts::read(ini).vendor;
}

} // namespace

const QStringList TMarkirovka::kGroupCaptions = {QStringLiteral("ТАБАЧНАЯ ПРОДУКЦИЯ"),
                                                 QStringLiteral("АЛЬТЕРНАТИВНАЯ ТАБАЧНАЯ ПРОДУКЦИЯ"),
                                                 QStringLiteral("НИКОТИНОСОДЕРЖАЩАЯ ПРОДУКЦИЯ")};

QString TMarkirovka::groupCode(int index)
{
    return gismt::GisSession::groupCode(index);
}

QAction* TMarkirovka::action(const QString& name, const QString& text)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    m_actions.insert(name, a);
    return a;
}

TMarkirovka::TMarkirovka(const AppPaths& paths, Dialogs& dialogs, Clock& clock, labels::Printers& printers,
                         QWidget* parent)
    : QMainWindow(parent), m_paths(paths), m_dialogs(dialogs), m_clock(clock), m_printers(printers)
{
    setObjectName(QStringLiteral("TMarkirovka"));
    setWindowTitle(QStringLiteral(" Tarvenkol"));
    setWindowIcon(appIcon());
    resize(1142, 728);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    companyLookup = [this](const QString& inn) {
        // Without the suggestion service the cached name is all there is.
        const QString i = inn.trimmed();
        return i.isEmpty() ? QString() : ParticipantSettings(ini(), i).shortName().trimmed();
    };

    buildCentral();
    buildMenus();
    buildToolbar();

    // The other windows live as long as this one; they are shown and hidden, never rebuilt.
    m_crpt = new TCrpt_Form(
        m_dialogs, m_table, m_paths.iniFile(),
        [this] {
            setPrintRangeEnd(m_table.rowCount());
            EnableButton();
        },
        this);
    m_crpt->setWindowFlag(Qt::Window);
    setUpPrinting();

    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setToolTip(QStringLiteral("Tarvenkol"));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();

    Timer2 = named(new QTimer(this), QStringLiteral("Timer2"));
    Timer2->setInterval(30000);
    connect(Timer2, &QTimer::timeout, this, &TMarkirovka::Timer2Timer);

    startUp();
    Timer2->start();
}

TMarkirovka::~TMarkirovka()
{
    shutDown();
    // The view (and any open cell editor) writes into the table: it goes before the table does.
    delete m_view;
    m_view = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Start-up, activation, shut-down

void TMarkirovka::startUp()
{
    const IniFile cfg = ini();
    // 1. The table's columns (the CodeTable starts with them).
    m_view->applyWidths();
    // 4. The required INN starts pink; the progress bar is hidden.
    paintRequired(INN_CZ, false);
    ProgressBar1->hide();
    // 5. Session.
    const OwnerSettings owner(cfg);
    INN_CZ->setText(owner.inn());
    paintRequired(INN_CZ, codes::checkInn(INN_CZ->text()));
    edPolz->setText(owner.user());
    // 6. Product group: only the visibility of its tab and menu items at start-up.
    const int group = CrptSettings(cfg).productGroup();
    cbMyPg->setCurrentIndex(group >= 0 && group < cbMyPg->count() ? group : -1);
    applyProductGroup(cbMyPg->currentIndex(), false);
    // 3, 7-9. Date pickers, the EAN-13 and print settings and the document tabs.
    for (TabPage* page : m_pages)
        page->startUp(cfg);
    // 10. Scanner links; a failure leaves that link off without a word.
    if (startScanners)
        startScanners();
    EnableButton();
    m_started = true;
}

QAction* TMarkirovka::command(Command c) const
{
    switch (c) {
    case Command::Scan:
        return act("sbScan");
    case Command::Update:
        return act("nUpdate");
    case Command::Catalogue:
        return act("nNK");
    case Command::SimilarProduct:
        return act("nCopyTovar");
    }
    return nullptr;
}

void TMarkirovka::focusParticipantInn(bool tint)
{
    if (tint)
        paintRequired(INN_CZ, false);
    INN_CZ->setFocus();
}

void TMarkirovka::selectCodeRow(int row)
{
    m_view->selectRow(row);
}

QPoint TMarkirovka::tabPagesOrigin() const
{
    return PageControl1->mapToGlobal(QPoint(0, 0));
}

void TMarkirovka::setGisSession(gismt::GisSession* session)
{
    const bool first = !m_gis && session;
    m_gis = session;
    for (TabPage* page : m_pages)
        page->setGisSession(session);
    if (first)
        setUpChecks();
}

void TMarkirovka::FormActivate()
{
    const IniFile cfg = ini();
    // 1. Printers, rebuilt from scratch each time.
    m_print->fillPrinters(cfg);
    // 2. The preview shows the maker's address until a row is chosen.
    updatePreview(vendorAddress(cfg));
    // 3.
    m_shipment->recheckRecipient();
    // 4.
    EnableButton();
    // 5.
    printing().rebuildLayouts();
    // 7. The access token.
    if (restoreToken)
        restoreToken();
    // 9. Focus.
    const bool listening = linkServerListening && linkServerListening();
    if (listening || !INN_CZ->text().isEmpty())
        m_view->headerGrid()->setFocus();
    else
        INN_CZ->setFocus();
    m_searchFrom = 0;
}

void TMarkirovka::shutDown()
{
    if (m_shutDown || !m_started)
        return;
    m_shutDown = true;
    if (stopScanners)
        stopScanners();
    CrptSettings(ini()).setProductGroup(cbMyPg->currentIndex());
}

void TMarkirovka::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMarkirovka::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    fitPageHeight();
}

void TMarkirovka::closeEvent(QCloseEvent* e)
{
    shutDown();
    QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Session state

QString TMarkirovka::participantInn() const
{
    return INN_CZ->text().trimmed();
}

void TMarkirovka::setTailIgnored(bool ignored)
{
    cbTail->setChecked(ignored);
}

int TMarkirovka::currentCodeRow() const
{
    return std::clamp(m_view->currentRow(), 0, std::max(0, m_table.rowCount() - 1));
}

QString TMarkirovka::previewData() const
{
    return imgBarcode->property("data").toString();
}

void TMarkirovka::chooseProductGroup(int group)
{
    if (group < 0 || group >= cbMyPg->count())
        return;
    cbMyPg->setCurrentIndex(group);
    applyProductGroup(group, true);
}

LabelPrintController& TMarkirovka::printing() const
{
    return m_print->printing();
}

QString TMarkirovka::companyName() const
{
    return edPolz->text();
}

void TMarkirovka::setParticipant(const QString& inn, const QString& name)
{
    const QSignalBlocker block(INN_CZ);
    INN_CZ->setText(inn);
    paintRequired(INN_CZ, codes::checkInn(inn));
    edPolz->setText(name);
}

int TMarkirovka::productGroup() const
{
    return cbMyPg->currentIndex();
}

bool TMarkirovka::tailIgnored() const
{
    return cbTail->isChecked();
}

void TMarkirovka::applyProductGroup(int index, bool byUser)
{
    const bool ncp = index == 2;
    PageControl1->setTabVisible(PageControl1->indexOf(m_setsArea), ncp);
    act("nNK")->setVisible(ncp);
    act("nCopyTovar")->setVisible(ncp);
    if (byUser && productGroupChanged)
        productGroupChanged(index);
}

bool TMarkirovka::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::LayoutRequest && watched != INN_CZ)
        QTimer::singleShot(0, this, &TMarkirovka::fitPageHeight); // a page grew or shrank
    if (watched == INN_CZ) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Paste))
                return false;
            const QString t = k->text();
            if (t.isEmpty() || k->key() == Qt::Key_Backspace)
                return false; // navigation keys and Backspace
            if (t.size() == 1 && t[0].unicode() >= '0' && t[0].unicode() <= '9' &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return false;
            return true;
        }
        if (e->type() == QEvent::FocusOut && m_started)
            innLeft(false);
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMarkirovka::innChanged()
{
    const bool ok = codes::checkInn(INN_CZ->text());
    paintRequired(INN_CZ, ok);
    if (!ok && m_started)
        INN_CZ->setFocus();
}

void TMarkirovka::innLeft(bool fromButton)
{
    const QString inn = INN_CZ->text().trimmed();
    const QString name = companyLookup ? companyLookup(inn) : QString();
    edPolz->setText(name);
    if (sessionShown)
        sessionShown(name, fromButton ? QStringLiteral("ИНН: ") + inn : inn);
}

// ---------------------------------------------------------------------------------------------
// Commands from the state of the table

void TMarkirovka::EnableButton()
{
    const bool filled = m_table.isFilled();
    for (TabPage* page : m_pages)
        page->followTable(filled);
    act("nVvodOborotXML")->setEnabled(filled);

    pSearch->setVisible(filled);
    for (const char* name : {"sbDelete", "sbDeleteRange", "sbClear", "btnCheck", "nSaveCodes", "nSaveTable",
                             "nOpenRequisites", "nCheckDoubles"})
        act(name)->setVisible(filled);

    lbKol->setText(filled ? QString::number(m_table.rowCount()) : QStringLiteral("0"));
    m_view->setGridLines(filled);
    m_view->grid()->setContextMenuPolicy(filled ? Qt::CustomContextMenu : Qt::NoContextMenu);

    if (m_haveToken)
        SetTokenCommands(true);
}

void TMarkirovka::SetTokenCommands(bool haveToken)
{
    m_haveToken = haveToken;
    const bool on = haveToken && m_table.isFilled();
    act("btnCheck")->setVisible(on);
    act("nCheckGis")->setVisible(on);
    for (TabPage* page : m_pages)
        page->followToken(on, haveToken);
}

void TMarkirovka::refreshCommands()
{
    EnableButton();
    SetTokenCommands(m_haveToken);
}

void TMarkirovka::tableFilled()
{
    fitColumns();
    setPrintRangeEnd(m_table.rowCount());
    EnableButton();
}

void TMarkirovka::setLoadedFile(const QString& caption, const QString& path)
{
    m_loadedFile = path;
    m_statusCaption->setText(caption);
    m_statusPath->setText(path);
    statusBar()->setToolTip(path);
}

void TMarkirovka::setPrintRangeEnd(int rows)
{
    m_print->setRangeEnd(rows);
}

void TMarkirovka::setFirstLabelNumber(const QString& number)
{
    m_print->setFirstLabelNumber(number);
}

void TMarkirovka::setProgress(int value, int maximum)
{
    if (maximum <= 0) {
        ProgressBar1->hide();
        return;
    }
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setValue(value);
    ProgressBar1->show();
}

void TMarkirovka::fitColumns()
{
    m_view->fitColumns();
}

// ---------------------------------------------------------------------------------------------
// The table

void TMarkirovka::currentRowChanged(int row)
{
    if (row < 0)
        return;
    updatePreview(codes::previewData(m_table.cell(row, 1), m_table.cell(row, 2), cbTail->isChecked()));
    m_packing->showRowCode(m_table.cell(row, m_table.kind() == QLatin1String("Agregat") ? 2 : 1));
}

void TMarkirovka::updatePreview(const QString& data)
{
    imgBarcode->setProperty("data", data);
    const barcode::Symbol s = barcode::dataMatrix(data);
    showSymbol(imgBarcode, s, s.ok() ? std::max(1, (imgBarcode->width() - 4) / (s.image.width() + 2)) : 1);
}

void TMarkirovka::tailToggled(bool checked)
{
    const int row = m_view->currentRow();
    if (m_table.cell(row, 1).isEmpty())
        return;
    m_table.setWidth(2, checked ? -1 : 790);
    m_view->applyWidths();
    updatePreview(codes::previewDataOnToggle(m_table.cell(row, 1), m_table.cell(row, 2), checked,
                                             m_table.columnCount() >= 3));
}

void TMarkirovka::cellDoubleClicked(int row, int col)
{
    QTableView* grid = m_view->grid();
    const bool editing = col >= 3;
    m_view->model()->setCellEditing(editing);
    grid->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    grid->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(editing ? QHeaderView::Interactive
                                                           : QHeaderView::Interactive);
    const int need = QFontMetrics(grid->font()).horizontalAdvance(m_table.cell(row, col) + QLatin1Char(' '));
    if (m_table.width(col) >= 0 && m_table.width(col) < need) {
        m_table.setWidth(col, need);
        m_view->applyWidths();
    }
    if (editing)
        grid->edit(m_view->model()->index(row, col));
}

void TMarkirovka::SortByColumn(int col)
{
    const Dialogs::Busy busy(m_dialogs);
    m_table.sortByColumn(col);
}

void TMarkirovka::Search()
{
    const QString text = edSearch->text().trimmed();
    if (text.isEmpty())
        return;
    const int found = m_table.find(text, m_searchFrom);
    if (found < 0) {
        m_searchFrom = 0;
        return;
    }
    m_view->selectRow(found);
    m_searchFrom = found + 1 >= m_table.rowCount() ? 0 : found + 1;
}

int TMarkirovka::FindDuplicates(int col, bool ask)
{
    CodeTable::DuplicateAsker asker;
    if (ask) {
        asker = [this](const CodeTable::DuplicateQuestion& q) {
            return CodeTable::askAboutDuplicate(m_dialogs, q);
        };
    }
    const int count = m_table.findDuplicates(col, asker);
    EnableButton();
    return count;
}

void TMarkirovka::CheckDoubles()
{
    if (FindDuplicates(1, true) == 0)
        m_dialogs.info(QStringLiteral("Повторов не обнаружено"));
}

void TMarkirovka::DeleteRow()
{
    const int row = m_view->currentRow();
    if (m_table.rowCount() > 1 || row != 0) {
        const int next = m_table.deleteRow(row);
        m_view->selectRow(next);
    } else {
        m_table.deleteRow(0);
    }
    setPrintRangeEnd(m_table.rowCount());
    EnableButton();
}

bool TMarkirovka::deleteRange(int presetFirst)
{
    TDelDiapForm dlg(m_table.rowCount(), presetFirst, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (dlg.first() == 1 && dlg.last() == m_table.rowCount())
        Clear();
    else
        m_table.deleteRange(dlg.first(), dlg.last());
    setPrintRangeEnd(m_table.rowCount());
    refreshCommands();
    return true;
}

void TMarkirovka::DeleteRange()
{
    if (!deleteRange(1))
        return;
    // An emptied table waits for a new participant or file; otherwise work goes on in the table.
    if (m_table.isFilled())
        m_view->headerGrid()->setFocus();
    else
        INN_CZ->setFocus();
}

void TMarkirovka::Clear()
{
    m_table.clear();
    setLoadedFile(QString(), QString());
    EnableButton();
    SetTokenCommands(m_haveToken);
}

void TMarkirovka::SaveCodes()
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Сохранить коды маркировки");
    fileDialog.filter = QStringLiteral("Файл формата Exel (*.csv)|*.csv|Текстовый файл (*.txt)|*.txt");
    fileDialog.defaultExt = QStringLiteral("csv");
    fileDialog.proposedName = QStringLiteral("Коды маркировки Tarvenkol ИНН ") + participantInn();
    const QString path = m_dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    const bool idOnly = cbTail->isChecked() || m_table.kind() == QLatin1String("TACK");
    if (!codes::saveCodeFile(m_table, path, idOnly).ok) {
        m_dialogs.error(QStringLiteral("Ошибка создания файла"));
        return;
    }
    m_dialogs.info(QStringLiteral("Коды маркировки сохранены в файл  ") + path);
}

void TMarkirovka::SaveTable()
{
    if (m_dialogs.busy())
        return; // busy with something else
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Сохранить таблицу");
    fileDialog.filter = QStringLiteral("Таблица в формате Excel (*.xlsx)|*.xlsx");
    fileDialog.defaultExt = QStringLiteral("xlsx");
    fileDialog.proposedName = QStringLiteral("Описание кодов Tarvenkol ИНН ") + participantInn();
    const QString path = m_dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    const WriteResult r = [&] {
        const Dialogs::Busy busy(m_dialogs);
        return codes::saveTableXlsx(m_table, path);
    }();
    if (!r.ok) {
        m_dialogs.error(QStringLiteral("Не удалось сохранить таблицу в файл ") + path);
        return;
    }
    m_dialogs.info(QStringLiteral("Таблица сохранена в файл  ") + path);
}

namespace {
QString splitDoneText(int parts)
{
    return QStringLiteral("Файл успешно разделен на ") + QString::number(parts) + QStringLiteral(" частей.");
}
} // namespace

int TMarkirovka::runSplit()
{
    TSplitFileForm dlg(m_dialogs, m_loadedFile, this);
    dlg.progress = [this](int v, int max) { setProgress(v, max); };
    return dlg.exec() == QDialog::Accepted ? dlg.partsWritten() : -1;
}

void TMarkirovka::SplitFile()
{
    const int parts = runSplit();
    if (parts >= 0)
        m_dialogs.info(splitDoneText(parts));
}

int TMarkirovka::splitFile()
{
    // Offered by the print run for a large file: a split into one part is no news.
    const int parts = runSplit();
    if (parts >= 2)
        m_dialogs.info(splitDoneText(parts));
    return std::max(parts, 0);
}

// ---------------------------------------------------------------------------------------------

void TMarkirovka::About()
{
    QDialog box(this);
    box.setObjectName(QStringLiteral("TAboutBox"));
    box.setWindowTitle(QStringLiteral("О программе"));
    auto* lay = new QVBoxLayout(&box);
    auto* icon = new QLabel(&box);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    lay->addWidget(icon);
    lay->addWidget(named(new QLabel(QStringLiteral("Tarvenkol"), &box), QStringLiteral("ProductName")));
    lay->addWidget(named(new QLabel(QStringLiteral("Версия ") + QStringLiteral(TARVENKOL_VERSION), &box),
                         QStringLiteral("Version")));
    lay->addWidget(named(
        new QLabel(QStringLiteral("Программа для работы с маркировкой  табачных изделий, АТП и НСП"), &box),
        QStringLiteral("Comments")));
    const QString site = vendorAddress(ini());
    auto* link = named(new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()), &box),
                       QStringLiteral("lbSite"));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setOpenExternalLinks(true);
    lay->addWidget(link);
    auto* contact =
        named(new QLineEdit(QStringLiteral("support@tarvenkol.ru"), &box), QStringLiteral("edContact"));
    contact->setReadOnly(true);
    lay->addWidget(contact);
    auto* close = named(new QPushButton(QStringLiteral("OK"), &box), QStringLiteral("OKButton"));
    connect(close, &QPushButton::clicked, &box, &QDialog::accept);
    lay->addWidget(close, 0, Qt::AlignHCenter);
    close->setDefault(true);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    close->setFocus();
    box.exec();
}

void TMarkirovka::Timer2Timer()
{
    if (renewToken)
        renewToken();
}
