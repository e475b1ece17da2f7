/*
 * Connects the print tab to label layouts, settings and printers. The constructor fills the size
 * list with built-in layouts and wires the tab's buttons. readSettings and writeSettings move the
 * tab's values to and from the INI file, and rebuildLayouts switches to template mode when the
 * templates folder holds .fr3 files, replacing the list with their names. A print goes from
 * PrintLabels or PrintCurrentLabel to run, which picks the layout with runLayout and builds a
 * LabelSource, and then to output, which opens a preview or prints the page range and afterwards
 * stores the counted EAN. m_user is the user layout shared by printing and the designer.
 */
#include "labels/ui/LabelPrintController.h"

#include "codes/ui/TabPage.h"
#include "core/AtomicFile.h"
#include "core/IniFile.h"
#include "labels/LabelRenderer.h"
#include "labels/LabelTemplate.h"
#include "labels/PrintSettings.h"
#include "labels/ui/TEanSettingsForm.h"
#include "labels/ui/TLabelDesigner.h"
#include "labels/ui/TLabelPreview.h"
#include "labels/ui/TPrintTab.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace labels;

namespace {

const QString kTemplateFilter = QStringLiteral("Файлы макетов этикеток (*.fr3)|*.fr3");

IniFile iniOf(const AppPaths& paths)
{
    return IniFile(paths.iniFile(), IniFile::kMainWindowReadLimit);
}

// Invalid, empty, zero or negative text gives page 1.
int pageNumber(const QLineEdit* e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok && v > 0 ? v : 1;
}

} // namespace

LabelPrintController::LabelPrintController(TabHost& host, TPrintTab& tab, Printers& printers, QObject* parent)
    : QObject(parent), m_host(host), m_tab(tab), m_givenPrinters(printers), m_printers(&printers)
{
    setObjectName(QStringLiteral("LabelPrintController"));
    // The built-in layouts are copied once; designer edits to them stay in m_builtins for the
    // session.
    for (int i = 0; i < kBuiltinCount; ++i)
        m_builtins << builtinLayout(i);
    m_user = builtinLayout(kUserLayout);
    m_tab.cbRazm->addItems(builtinCaptions());
    connect(m_tab.cbRazm, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { layoutChanged(); });
    connect(m_tab.btnPrint, &QPushButton::clicked, this, &LabelPrintController::PrintLabels);
    connect(m_tab.sbEANParam, &QAbstractButton::clicked, this, &LabelPrintController::OpenEanSettings);
    connect(m_tab.sbEditLayout, &QPushButton::clicked, this, &LabelPrintController::EditLayout);
    connect(m_tab.edFirstNMB, &QLineEdit::editingFinished, this, &LabelPrintController::RenumberFrom);
}

void LabelPrintController::setPrinters(Printers* printers)
{
    // A null pointer switches back to the printers given at construction.
    m_printers = printers ? printers : &m_givenPrinters;
}

Printers& LabelPrintController::printers()
{
    return *m_printers;
}

void LabelPrintController::readSettings()
{
    const PrintSettings s = PrintSettings::read(iniOf(m_host.paths()));
    // In template mode the list holds file names, so the stored built-in index is not applied.
    if (!m_templateMode)
        m_tab.cbRazm->setCurrentIndex(s.tipLabel);
    m_tab.cbKTN->setCurrentIndex(s.tnved);
    m_tab.cbGender->setCurrentText(s.purpose);
    m_tab.cbProduction->setCurrentText(s.manufacture);
    m_tab.edN->setText(s.printStart);
    m_tab.edK->setText(s.printStop);
    m_tab.cbCZ->setChecked(s.printCz);
    m_tab.cbNom->setChecked(s.printNom);
    m_tab.cbView->setChecked(s.preview);
    // The EAN mode of the session: the participant's, known once the INN is read.
    const EanSettings ean = EanSettings::read(iniOf(m_host.paths()), m_host.participantInn());
    m_eanMode = ean.mode;
    m_eanColumn = ean.column;
    layoutChanged();
}

void LabelPrintController::writeSettings()
{
    IniFile ini = iniOf(m_host.paths());
    // Reading first keeps the stored keys the tab does not change, such as Path when no user file
    // was loaded.
    PrintSettings s = PrintSettings::read(ini);
    s.printer = m_tab.cbPrint->currentText();
    if (!m_templateMode)
        s.tipLabel = std::max(0, m_tab.cbRazm->currentIndex());
    s.tnved = m_tab.cbKTN->currentIndex();
    s.purpose = m_tab.cbGender->currentText();
    s.manufacture = m_tab.cbProduction->currentText();
    s.printStart = m_tab.edN->text();
    s.printStop = m_tab.edK->text();
    s.printCz = m_tab.cbCZ->isChecked();
    s.printNom = m_tab.cbNom->isChecked();
    s.preview = m_tab.cbView->isChecked();
    if (!m_userPath.isEmpty()) {
        s.path = m_userPath;
        s.pathDir = QFileInfo(m_userPath).absolutePath();
    }
    s.write(ini);
}

void LabelPrintController::rebuildLayouts()
{
    const QDir dir(m_host.paths().templatesDir());
    const QStringList files =
        dir.exists() ? dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::NoSort) : QStringList();
    // The list's signals are blocked during the clear and refill; layoutChanged is called once at
    // the end instead.
    const QSignalBlocker block(m_tab.cbRazm);
    const int before = m_tab.cbRazm->currentIndex();
    const QString beforeText = m_tab.cbRazm->currentText();
    const bool wasTemplateMode = m_templateMode;
    m_tab.cbRazm->clear();
    m_templateMode = !files.isEmpty();
    if (!m_templateMode) {
        m_tab.cbRazm->addItems(builtinCaptions());
        // Back in built-in mode, the previous index is kept only if it was already a built-in one;
        // otherwise the stored tipLabel is used.
        m_tab.cbRazm->setCurrentIndex(!wasTemplateMode && before >= 0 && before < kBuiltinCount
                                          ? before
                                          : PrintSettings::read(iniOf(m_host.paths())).tipLabel);
    } else {
        for (const QString& f : files)
            m_tab.cbRazm->addItem(QFileInfo(f).completeBaseName());
        // Activation rebuilds the list: a template chosen since then stays chosen.
        const QString stored =
            wasTemplateMode ? beforeText
                            : QFileInfo(PrintSettings::read(iniOf(m_host.paths())).path).completeBaseName();
        // If that name is gone, the stored path's file is looked up, and failing that the first
        // template is taken.
        int i = m_tab.cbRazm->findText(stored);
        if (i < 0)
            i = m_tab.cbRazm->findText(
                QFileInfo(PrintSettings::read(iniOf(m_host.paths())).path).completeBaseName());
        m_tab.cbRazm->setCurrentIndex(i >= 0 ? i : 0);
    }
    layoutChanged();
}

void LabelPrintController::layoutChanged()
{
    // The EAN-13 panel appears only for templates or the user layout.
    m_tab.pEAN13->setVisible(m_templateMode || m_tab.cbRazm->currentIndex() == kUserLayout);
}

LabelOptions LabelPrintController::options(bool userLayout) const
{
    LabelOptions o;
    o.numbering = m_tab.cbNom->isChecked();
    o.vid = m_tab.cbGender->currentText();
    o.prz = m_tab.cbProduction->currentText();
    o.inn = m_host.participantInn();
    o.company = m_host.companyName();
    o.remains = m_tab.cbOstat1->isChecked();
    o.logo = m_tab.cbCZ->isChecked();
    o.userLayout = userLayout;
    o.printEan = m_tab.cbEAN13->isChecked();
    // The mode is clamped to the EanMode range 0..4 before conversion.
    o.eanMode = EanMode(std::clamp(m_eanMode, 0, 4));
    o.eanField = m_tab.edEan13->text().trimmed();
    o.eanColumn = m_eanColumn;
    return o;
}

std::optional<LabelLayout> LabelPrintController::loadUserTemplate(const QString& path)
{
    const TemplateResult r = loadTemplate(path);
    if (!r.ok) {
        // The layout loaded before stays loaded.
        m_host.dialogs().error(r.error);
        return std::nullopt;
    }
    // Only the first ten warnings are shown, and the layout is still used when there are warnings.
    if (!r.warnings.isEmpty())
        m_host.dialogs().warning(QStringLiteral("Часть макета ") + path +
                                 QStringLiteral(" не будет напечатана:\r\n") +
                                 r.warnings.mid(0, 10).join(QStringLiteral("\r\n")));
    m_user = r.layout;
    m_userPath = QFileInfo(path).absoluteFilePath();
    return m_user;
}

QString LabelPrintController::chooseTemplate()
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Выбор файла макета этикетки");
    fileDialog.filter = kTemplateFilter;
    fileDialog.defaultExt = QStringLiteral("fr3");
    fileDialog.directory = PrintSettings::read(iniOf(m_host.paths())).pathDir;
    fileDialog.overwritePrompt = false;
    // Returns the first chosen file, or an empty text when the dialog is cancelled.
    return m_host.dialogs().openFiles(fileDialog).files.value(0);
}

std::optional<LabelLayout> LabelPrintController::runLayout(bool* userLayout)
{
    *userLayout = false;
    if (m_templateMode) {
        *userLayout = true;
        // The template is reloaded from disk on each run, so changes made to the file since the
        // last run are printed.
        return loadUserTemplate(QDir(m_host.paths().templatesDir())
                                    .filePath(m_tab.cbRazm->currentText() + QStringLiteral(".fr3")));
    }
    const int index = std::max(0, m_tab.cbRazm->currentIndex());
    if (index != kUserLayout)
        return m_builtins[index];
    *userLayout = true;
    // The user layout uses the stored path while that file exists and otherwise asks for one; a
    // cancelled dialog or a failed load stops the run.
    QString path = PrintSettings::read(iniOf(m_host.paths())).path;
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = chooseTemplate();
    if (path.isEmpty())
        return std::nullopt;
    return loadUserTemplate(path);
}

void LabelPrintController::run(const QVector<QStringList>& rows, bool oneLabel)
{
    bool user = false;
    const std::optional<LabelLayout> layout = runLayout(&user);
    if (!layout)
        return;
    const LabelSource source(rows, options(user));
    output(*layout, source, rows, oneLabel ? RunKind::OneLabel : RunKind::Table, user);
}

void LabelPrintController::output(const LabelLayout& layoutRef, const LabelSource& source,
                                  const QVector<QStringList>& rows, RunKind kind, bool user)
{
    const std::optional<LabelLayout> layout = layoutRef;
    const bool oneLabel = kind != RunKind::Table;
    // Counting applies only to user layouts with EAN printing on in counted mode, and never to
    // SSCC runs.
    const bool counted =
        kind != RunKind::Sscc && user && m_tab.cbEAN13->isChecked() && m_eanMode == int(EanMode::Counted);
    if (m_tab.cbView->isChecked()) {
        // Built-in layout 5 on a table run fetches names. Above 1000 rows the user must confirm
        // first, and declining still shows the preview, without new names.
        const bool names = !oneLabel && !user && m_tab.cbRazm->currentIndex() == 5;
        if (names && (rows.size() < 1001 || m_host.dialogs().confirm(namesQuestion())))
            emit namesWanted();
        // Values of layout 5 may have changed with the names: take the rows again.
        const LabelSource shown = names ? LabelSource(m_host.table().rows(), options(user)) : source;
        preview(*layout, shown);
    } else {
        const int first = oneLabel ? 1 : pageNumber(m_tab.edN);
        // One label prints pages 1..1, an SSCC run prints 1..INT_MAX so that every page goes, and
        // a table run uses the tab's from and to fields.
        const int last = kind == RunKind::OneLabel ? 1
                         : kind == RunKind::Sscc   ? INT_MAX
                                                   : pageNumber(m_tab.edK);
        const QString error = printers().print(m_tab.cbPrint->currentText(), *layout, source, first, last);
        if (!error.isEmpty())
            m_host.dialogs().error(error);
    }
    // This runs after both preview and print, also when printing reported an error: the field
    // takes the value left after this run's labels, and the EAN that follows it is stored for the
    // next run.
    if (counted) {
        m_tab.edEan13->setText(source.eanFieldAfterRun());
        IniFile ini = iniOf(m_host.paths());
        storeNextEan(ini, m_host.participantInn(), m_tab.edEan13->text());
    }
}

TLabelPreview* LabelPrintController::preview(const LabelLayout& layout, const LabelSource& source)
{
    auto* p = new TLabelPreview(layout, source, m_tab.window());
    // The preview frees itself when closed; lastPreview keeps a pointer to the latest one.
    p->setAttribute(Qt::WA_DeleteOnClose);
    p->resize(m_tab.window()->size());
    // Errors go through the program's dialogs, like every other message of the print run.
    p->print = [this](const LabelLayout& l, const LabelSource& s, int pages) {
        const QString error = printers().print(m_tab.cbPrint->currentText(), l, s, 1, pages);
        if (!error.isEmpty())
            m_host.dialogs().error(error);
        // The callback shows errors itself and always returns an empty text.
        return QString();
    };
    lastPreview = p;
    p->show();
    return p;
}

void LabelPrintController::PrintLabels()
{
    m_host.setTailIgnored(false); // labels always carry the full code
    CodeTable& t = m_host.table();
    // When the table's first number differs from the start field, the table is renumbered first,
    // so the labels carry the numbers shown.
    if (t.cell(0, 0) != m_tab.edFirstNMB->text())
        RenumberFrom();
    const int rows = t.rowCount();
    // Above kLargeRun rows: for a loaded file, Yes splits it and stops, No prints everything, and
    // any other answer stops. For a typed table, Yes deletes the rows from 5001 on and continues
    // unless that fails.
    if (rows > kLargeRun) {
        const QString file = m_host.loadedFile();
        if (!file.isEmpty()) {
            const Answer a = m_host.dialogs().message(MessageKind::Warning,
                                                      QStringLiteral("Предупреждение о большом файле"),
                                                      largeFileQuestion(rows), Buttons::YesNoCancel);
            if (a == Answer::Yes) {
                m_host.splitFile();
                m_host.refreshCommands();
                return;
            }
            if (a != Answer::No) {
                m_host.refreshCommands();
                return;
            }
        } else {
            const Answer a = m_host.dialogs().message(MessageKind::Warning, {}, largeTableQuestion(rows),
                                                      Buttons::YesNoCancel);
            if (a == Answer::Yes) {
                if (!m_host.deleteRange(5001))
                    return;
            } else if (a != Answer::No) {
                return;
            }
        }
    }
    const QList<int> bad = unprintableRows(t.rows());
    if (!bad.isEmpty()) {
        // The message says the bad codes are shown in red: "ERROR" in the status column does it.
        if (t.columnCount() < 4)
            t.setColumnCount(4);
        // Row numbers are 1-based, so row - 1 addresses the table.
        for (int row : bad)
            t.setCell(row - 1, 3, QStringLiteral("ERROR"));
        m_host.dialogs().message(MessageKind::Error, {}, printImpossibleText(bad), Buttons::Ok);
        return;
    }
    // Settings are saved only after a run that passed the checks.
    run(t.rows(), false);
    writeSettings();
}

void LabelPrintController::PrintCurrentLabel()
{
    // Settings are saved first, even when no row can be printed.
    writeSettings();
    const int row = m_host.currentCodeRow();
    // Nothing prints without a valid current row in a filled table.
    if (row < 0 || row >= m_host.table().rowCount() || !m_host.table().isFilled())
        return;
    m_oneLabel = {m_host.table().row(row)};
    run(m_oneLabel, true);
}

void LabelPrintController::RenumberFrom()
{
    if (m_tab.edFirstNMB->text().trimmed().isEmpty())
        m_tab.edFirstNMB->setText(QStringLiteral("1"));
    CodeTable& t = m_host.table();
    // A table holding a single empty row is left as it is.
    if (!t.isFilled() && t.rowCount() == 1)
        return;
    bool ok = false;
    int first = m_tab.edFirstNMB->text().trimmed().toInt(&ok);
    if (!ok)
        first = 1;
    QVector<QStringList> rows = t.rows();
    // Example: start field "10" numbers three rows 10, 11 and 12; text that is not a number starts
    // at 1.
    for (int i = 0; i < rows.size(); ++i)
        rows[i][0] = QString::number(first + i);
    // setRows renumbers from 1; write the numbers cell by cell instead.
    for (int i = 0; i < rows.size(); ++i)
        t.setCell(i, 0, rows[i][0]);
}

void LabelPrintController::SaveDataMatrixPicture()
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Сохранить Data Matrix как рисунок");
    fileDialog.filter = QStringLiteral("Картинка в формате bmp (*.bmp)|*.bmp");
    QString path = m_host.dialogs().saveFile(fileDialog);
    if (path.isEmpty())
        return;
    // The extension is added when missing, matched case-insensitively.
    if (!path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        path += QStringLiteral(".bmp");
    QString error;
    const QImage img = dataMatrixPicture(m_host.previewData(), 720, &error);
    if (!error.isEmpty()) {
        m_host.dialogs().error(error);
        return;
    }
    // The picture is encoded to BMP in memory and then handed to the atomic writer.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    if (!writeFileAtomically(path, buf.data()).ok)
        m_host.dialogs().error(QStringLiteral("Не удалось сохранить рисунок в файл ") + path);
}

void LabelPrintController::EditLayout()
{
    LabelLayout* target = nullptr;
    // Template mode edits the current template reloaded from disk; the user layout entry lets a
    // file be chosen; other entries edit the built-in copy.
    if (m_templateMode) {
        if (!loadUserTemplate(QDir(m_host.paths().templatesDir())
                                  .filePath(m_tab.cbRazm->currentText() + QStringLiteral(".fr3"))))
            return;
        target = &m_user;
    } else if (m_tab.cbRazm->currentIndex() == kUserLayout) {
        // Without a chosen file the designer starts from the user layout loaded now (the
        // default one at first), so a first template can be made from scratch.
        const QString path = chooseTemplate();
        if (!path.isEmpty() && !loadUserTemplate(path))
            return;
        target = &m_user;
    } else {
        target = &m_builtins[std::max(0, m_tab.cbRazm->currentIndex())];
    }
    // The current row, or row 0 when no row is current, becomes the designer's sample; an empty
    // table gives no sample.
    const int row = std::max(0, m_host.currentCodeRow());
    QVector<QStringList> sample;
    if (row < m_host.table().rowCount())
        sample = {m_host.table().row(row)};
    auto* designer = new TLabelDesigner(*target, LabelSource(sample, options(target == &m_user)),
                                        m_host.dialogs(), m_tab.window());
    // Only the user layout gets a save path; edits to a built-in layout live in memory only.
    designer->savePath = target == &m_user ? m_userPath : QString();
    // Applying writes into the layout the designer started from, so the next run uses it.
    designer->applied = [this, target](const LabelLayout& l) { *target = l; };
    designer->show();
}

void LabelPrintController::OpenEanSettings()
{
    TEanSettingsForm form(m_host.table(), m_host.dialogs(), m_host.paths(), m_host.participantInn(),
                          m_tab.edEan13->text(), m_tab.window());
    form.exec();
    // The field takes the form's EAN whether or not it was saved; mode and column change only on
    // save.
    m_tab.edEan13->setText(form.ean());
    if (form.saved()) {
        m_eanMode = form.mode();
        m_eanColumn = form.column();
    }
}

bool LabelPrintController::printSscc(const QStringList& codes, const QString& templatePath)
{
    // Returns false without a message when the template cannot be loaded.
    const TemplateResult t = loadTemplate(templatePath);
    if (!t.ok)
        return false;
    QVector<QStringList> rows;
    for (const QString& c : codes)
        rows.append({QString::number(rows.size() + 1), c.trimmed()});
    LabelOptions o = options(true);
    // SSCC runs always print the barcode in SSCC mode, and output skips the counted-EAN store for
    // them.
    o.eanMode = EanMode::Sscc;
    o.printEan = true;
    output(t.layout, LabelSource(rows, o), rows, RunKind::Sscc, true);
    return true;
}
