/*
 * Window for viewing a cash-register export file. OpenCrpt asks for the file and remembers its
 * folder, then openFile reads it through fiscal::readCrptFile. The report lines are kept in
 * m_lines and shown in the left text view, and any codes found are put into the shared code table.
 * The right-hand document tree is built afterwards by a 50 ms timer that keeps retrying until it
 * succeeds. Each top-level item holds its index into m_nodes, and its child lines are added only
 * when it is first expanded. Saving writes the bytes built from m_lines; printing prints the text
 * view.
 */
#include "fiscal/ui/TCrpt_Form.h"

#include "codes/CodeTable.h"
#include "core/AtomicFile.h"
#include "core/ShellSettings.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The wait cursor for the length of a handler.
struct BusyCursor
{
    // The destructor runs during stack unwinding as well, so the cursor is restored on any exit
    // from the handler, including an exception.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TCrpt_Form::TCrpt_Form(Dialogs& dialogs, CodeTable& table, QString iniPath,
                       std::function<void()> tableChanged, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dialogs(dialogs), m_table(table), m_iniPath(std::move(iniPath)),
      m_tableChanged(std::move(tableChanged))
{
    setObjectName(QStringLiteral("Crpt_Form"));
    setWindowTitle(QStringLiteral("Просмотр файла выгрузки из ККТ"));
    resize(1100, 700);

    mmReport = new QPlainTextEdit(this);
    mmReport->setObjectName(QStringLiteral("mmReport"));
    mmReport->setReadOnly(true);
    mmReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Courier New is preferred; if font matching gives a font without fixed pitch, the system
    // fixed font is used so the report's columns line up.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    if (!QFontInfo(fixed).fixedPitch())
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mmReport->setFont(fixed);

    tvReport = new QTreeWidget(this);
    tvReport->setObjectName(QStringLiteral("tvReport"));
    tvReport->setHeaderHidden(true);
    tvReport->setColumnCount(1);
    // Documents get their lines when opened: a large export has hundreds of thousands of them.
    connect(tvReport, &QTreeWidget::itemExpanded, this, &TCrpt_Form::fillChildren);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(mmReport);
    split->addWidget(tvReport);
    // The report takes three fifths of the width and the tree two fifths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    // Creates, names and connects a button; the clicked(bool) signal may connect to a slot that
    // takes no arguments.
    auto button = [this](const QString& name, const QString& text, void (TCrpt_Form::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnSave = button(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), &TCrpt_Form::btnSaveClick);
    btnPrint = button(QStringLiteral("btnPrint"), QStringLiteral("Распечатать"), &TCrpt_Form::btnPrintClick);
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Закрыть"), &TCrpt_Form::btnCloseClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // The timer is not started here; showEvent and openFile start it, and tmTreeTimer stops it
    // once the tree is built.
    tmTree = new QTimer(this);
    tmTree->setObjectName(QStringLiteral("tmTree"));
    tmTree->setInterval(50);
    connect(tmTree, &QTimer::timeout, this, &TCrpt_Form::tmTreeTimer);

    // Default printer choice; returning false cancels the print.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
}

void TCrpt_Form::OpenCrpt()
{
    // Settings are built on the ini path: the folder is read before the dialog and saved only
    // after a file is chosen. Only the first chosen file is opened, and a cancelled dialog changes
    // nothing.
    ApplicationSettings app{IniFile(m_iniPath)};
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Файл выгрузки из ККТ");
    fileDialog.filter = QStringLiteral("Файлы выгруженные из ККТ (*.crpt)|*.crpt");
    fileDialog.directory = app.folder(ApplicationSettings::Folder::FiscalFile);
    const OpenResult chosen = m_dialogs.openFiles(fileDialog);
    if (chosen.files.isEmpty())
        return;
    const QString path = chosen.files.first();
    app.setFolder(ApplicationSettings::Folder::FiscalFile, QFileInfo(path).absolutePath());
    openFile(path);
}

bool TCrpt_Form::openFile(const QString& path)
{
    fiscal::CrptReport report;
    {
        // The block ends before the error check, so the cursor is back to normal when an error
        // message appears.
        BusyCursor busy;
        report = fiscal::readCrptFile(path);
    }
    if (!report.ok) {
        m_dialogs.error(report.error);
        return false;
    }
    // Old tree items carry indices into the old m_nodes, so the nodes and the tree are cleared
    // together; the timer rebuilds both from the new lines.
    m_lines = std::move(report.lines);
    m_nodes.clear();
    tvReport->clear();
    mmReport->setPlainText(m_lines.joined(QLatin1Char('\n')));
    mmReport->moveCursor(QTextCursor::Start);
    // The code table and its callback are touched only when the file holds codes.
    if (!report.codes.isEmpty()) {
        fiscal::fillCodeTable(m_table, report.codes);
        if (m_tableChanged)
            m_tableChanged();
    }
    // A window that is already visible gets no new show event from show(), so the timer is started
    // here. On a first showing the window is moved before show().
    if (isVisible()) {
        tmTree->start(); // already shown: no show event will come
    } else if (QWidget* owner = parentWidget()) {
        // Centred on the window that opened it.
        move(owner->window()->frameGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    return true;
}

void TCrpt_Form::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    tmTree->start();
}

// While buildTree returns false, the timer fires again every 50 ms.
void TCrpt_Form::tmTreeTimer()
{
    // Retried on the next tick until it succeeds.
    if (buildTree())
        tmTree->stop();
}

bool TCrpt_Form::buildTree()
{
    // The tree is built only once its widget is visible on screen.
    if (!tvReport->isVisible())
        return false;
    // An exception from reportTree yields false, so the next tick retries. Updates are off during
    // clear and add so the widget repaints once, and they are switched back on in the catch branch
    // too.
    try {
        BusyCursor busy;
        m_nodes = fiscal::reportTree(m_lines);
        QList<QTreeWidgetItem*> items;
        items.reserve(m_nodes.size());
        for (qsizetype i = 0; i < m_nodes.size(); ++i) {
            auto* item = new QTreeWidgetItem(QStringList{m_nodes[i].text});
            // UserRole holds the node's index in m_nodes; UserRole+1 marks children not yet added.
            // ShowIndicator shows the expand arrow before any child exists.
            item->setData(0, Qt::UserRole, qlonglong(i));
            if (!m_nodes[i].children.isEmpty()) {
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                item->setData(0, Qt::UserRole + 1, true);
            }
            items.append(item);
        }
        tvReport->setUpdatesEnabled(false);
        tvReport->clear();
        tvReport->addTopLevelItems(items);
        tvReport->setUpdatesEnabled(true);
        return true;
    } catch (const std::exception&) {
        tvReport->setUpdatesEnabled(true);
        return false;
    }
}

void TCrpt_Form::fillChildren(QTreeWidgetItem* item)
{
    // Only top-level items still marked pending are filled. The mark is cleared first, so a second
    // expand adds nothing, and the bounds check skips an index that does not fit the current
    // nodes.
    if (item->parent() || !item->data(0, Qt::UserRole + 1).toBool())
        return;
    item->setData(0, Qt::UserRole + 1, false);
    const qlonglong i = item->data(0, Qt::UserRole).toLongLong();
    if (i < 0 || i >= m_nodes.size())
        return;
    QList<QTreeWidgetItem*> children;
    for (const QString& line : m_nodes[i].children)
        children.append(new QTreeWidgetItem(QStringList{line}));
    item->addChildren(children);
}

void TCrpt_Form::btnSaveClick()
{
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Текстовые файлы (*.txt)|*.TXT");
    QString path = m_dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    // The extension is matched case-insensitively: "report.TXT" stays as it is, while "report"
    // becomes "report.txt".
    if (!path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        path += QStringLiteral(".txt");
    // The whole report is written through writeFileAtomically; if that fails, only a message is
    // shown.
    if (!writeFileAtomically(path, fiscal::reportFileBytes(m_lines)).ok) {
        m_dialogs.error(QStringLiteral("Ошибка создания файла"));
        return;
    }
    m_dialogs.info(QStringLiteral("Отчет успешно записан в файл  ") + path);
}

void TCrpt_Form::btnPrintClick()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("Выгрузка из ККТ"));
    // A null chooser or a cancelled choice prints nothing.
    if (!choosePrinter || !choosePrinter(printer))
        return;
    mmReport->print(&printer);
}

void TCrpt_Form::btnCloseClick()
{
    close();
}
