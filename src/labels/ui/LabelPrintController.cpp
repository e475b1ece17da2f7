#include "labels/ui/LabelPrintController.h"

#include "core/AtomicFile.h"
#include "core/IniFile.h"
#include "labels/LabelRenderer.h"
#include "labels/LabelTemplate.h"
#include "labels/PrintSettings.h"
#include "labels/ui/QtPrinters.h"
#include "labels/ui/TEanSettingsForm.h"
#include "labels/ui/TLabelDesigner.h"
#include "labels/ui/TLabelPreview.h"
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

// The box layout that holds `w` directly, searched from `root`.
QBoxLayout* layoutHolding(QLayout* root, QWidget* w)
{
    if (!root)
        return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem* item = root->itemAt(i);
        if (item->widget() == w)
            return qobject_cast<QBoxLayout*>(root);
        if (QBoxLayout* found = layoutHolding(item->layout(), w))
            return found;
    }
    return nullptr;
}

int pageNumber(const QLineEdit* e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok && v > 0 ? v : 1;
}

} // namespace

template <class T> T* LabelPrintController::child(const char* name) const
{
    return m_host.window->findChild<T*>(QString::fromLatin1(name));
}

LabelPrintController::LabelPrintController(Host host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("LabelPrintController"));
    for (int i = 0; i < kBuiltinCount; ++i)
        m_builtins << builtinLayout(i);
    m_user = builtinLayout(kUserLayout);
    cbRazm = child<QComboBox>("cbRazm");
    cbPrint = child<QComboBox>("cbPrint");
    edN = child<QLineEdit>("edN");
    edK = child<QLineEdit>("edK");
    edFirstNMB = child<QLineEdit>("edFirstNMB");
    cbNom = child<QCheckBox>("cbNom");
    cbView = child<QCheckBox>("cbView");
    cbOstatki = child<QCheckBox>("cbOstatki");
    cbCZ = child<QCheckBox>("cbCZ");
    cbEAN13 = child<QCheckBox>("cbEAN13");
    edEan13 = child<QLineEdit>("edEan13");
    pEAN13 = child<QWidget>("pEAN13");
    imgBarcode = child<QLabel>("imgBarcode");
    buildExtraControls();

    cbRazm->addItems(builtinCaptions());
    connect(cbRazm, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { layoutChanged(); });
    connect(child<QPushButton>("btnPrint"), &QPushButton::clicked, this, &LabelPrintController::PrintLabels);
    if (auto* one = child<QAction>("nPrintOne"))
        connect(one, &QAction::triggered, this, &LabelPrintController::PrintCurrentLabel);
    if (auto* save = child<QAbstractButton>("SpeedButton5"))
        connect(save, &QAbstractButton::clicked, this, &LabelPrintController::SaveDataMatrixPicture);
    if (auto* params = child<QAbstractButton>("sbEANParam"))
        connect(params, &QAbstractButton::clicked, this, &LabelPrintController::OpenEanSettings);
    connect(edFirstNMB, &QLineEdit::editingFinished, this, &LabelPrintController::RenumberFrom);
    auto numberingCaption = [this](bool on) {
        edFirstNMB->setVisible(on);
        cbNom->setText(on ? QStringLiteral("Нумеровать этикетки начиная с №")
                          : QStringLiteral("Печатать номер этикетки"));
    };
    connect(cbNom, &QCheckBox::toggled, this, numberingCaption);
    numberingCaption(cbNom->isChecked());
    // Preview hides the printer and range.
    auto previewShown = [this](bool on) {
        for (QWidget* w :
             {static_cast<QWidget*>(cbPrint), static_cast<QWidget*>(edN), static_cast<QWidget*>(edK)})
            w->setVisible(!on);
        // Their captions in the tab's form go with them.
        for (QFormLayout* form : cbPrint->parentWidget()->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
                QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
                if (!field || !label || !label->widget())
                    continue;
                const bool printerRow = field->widget() == cbPrint;
                const bool rangeRow = field->layout() && field->layout()->indexOf(edN) >= 0;
                if (printerRow || rangeRow)
                    label->widget()->setVisible(!on);
                if (rangeRow)
                    for (int i = 0; i < field->layout()->count(); ++i)
                        if (QWidget* w = field->layout()->itemAt(i)->widget())
                            w->setVisible(!on);
            }
        }
    };
    connect(cbView, &QCheckBox::toggled, this, previewShown);
    connect(cbOstatki, &QCheckBox::toggled, pOstatki, &QWidget::setVisible);
    pOstatki->setVisible(cbOstatki->isChecked());
}

void LabelPrintController::buildExtraControls()
{
    auto* print = child<QWidget>("btnPrint");
    QBoxLayout* column = layoutHolding(print->parentWidget()->layout(), print);
    pOstatki = new QWidget;
    pOstatki->setObjectName(QStringLiteral("pOstatki"));
    auto* form = new QFormLayout(pOstatki);
    form->setContentsMargins(0, 0, 0, 0);
    const QString hint =
        QStringLiteral("Сюда можно ввести любую строку и она будет распечатана на этикетках");
    auto line = [&](const char* name) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setToolTip(hint);
        return box;
    };
    cbGender = line("cbGender");
    cbProduction = line("cbProduction");
    form->addRow(QStringLiteral("Доп.строка 1:"), cbGender);
    form->addRow(QStringLiteral("Доп.строка 2:"), cbProduction);
    cbOstat1 = new QCheckBox(QStringLiteral("Печатать строку \"МАРКИРОВКА ОСТАТКОВ\""));
    cbOstat1->setObjectName(QStringLiteral("cbOstat1"));
    cbOstat1->hide();
    cbKTN = new QComboBox;
    cbKTN->setObjectName(QStringLiteral("cbKTN"));
    cbKTN->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    cbKTN->hide();
    auto* edit = new QPushButton(QStringLiteral("  Редактировать этикетку"));
    edit->setObjectName(QStringLiteral("sbEditLayout"));
    connect(edit, &QPushButton::clicked, this, &LabelPrintController::EditLayout);
    if (column) {
        const int at = column->indexOf(print);
        column->insertWidget(at, pOstatki);
        column->insertWidget(at + 1, cbOstat1);
        column->insertWidget(at + 2, cbKTN);
        column->insertWidget(at + 4, edit);
    } else {
        for (QWidget* w : {pOstatki, static_cast<QWidget*>(cbOstat1), static_cast<QWidget*>(cbKTN),
                           static_cast<QWidget*>(edit)})
            w->setParent(print->parentWidget());
    }
}

void LabelPrintController::setPrinters(Printers* printers)
{
    m_host.printers = printers;
}

Printers& LabelPrintController::printers()
{
    if (m_host.printers)
        return *m_host.printers;
    if (!m_systemPrinters)
        m_systemPrinters = systemPrinters();
    if (!m_systemPrinters)
        m_systemPrinters = std::make_unique<QtPrinters>();
    if (auto* qt = dynamic_cast<QtPrinters*>(m_systemPrinters.get()))
        qt->pdfPath = [this] {
            FileDialogSpec spec;
            spec.title = QStringLiteral("Сохранить этикетки в PDF");
            spec.filter = QStringLiteral("PDF файлы (*.pdf)|*.pdf");
            spec.defaultExt = QStringLiteral("pdf");
            spec.proposedName = QStringLiteral("Этикетки.pdf");
            return m_host.dialogs->saveFile(spec);
        };
    return *m_systemPrinters;
}

void LabelPrintController::readSettings()
{
    const PrintSettings s = PrintSettings::read(iniOf(m_host.paths));
    if (!m_templateMode)
        cbRazm->setCurrentIndex(s.tipLabel);
    cbKTN->setCurrentIndex(s.tnved);
    cbGender->setCurrentText(s.purpose);
    cbProduction->setCurrentText(s.manufacture);
    edN->setText(s.printStart);
    edK->setText(s.printStop);
    cbCZ->setChecked(s.printCz);
    cbNom->setChecked(s.printNom);
    cbView->setChecked(s.preview);
    // The EAN mode of the session: the participant's, known once the INN is read.
    const EanSettings ean = EanSettings::read(iniOf(m_host.paths), m_host.inn ? m_host.inn() : QString());
    m_eanMode = ean.mode;
    m_eanColumn = ean.column;
    layoutChanged();
}

void LabelPrintController::writeSettings()
{
    IniFile ini = iniOf(m_host.paths);
    PrintSettings s = PrintSettings::read(ini);
    s.printer = cbPrint->currentText();
    if (!m_templateMode)
        s.tipLabel = std::max(0, cbRazm->currentIndex());
    s.tnved = cbKTN->currentIndex();
    s.purpose = cbGender->currentText();
    s.manufacture = cbProduction->currentText();
    s.printStart = edN->text();
    s.printStop = edK->text();
    s.printCz = cbCZ->isChecked();
    s.printNom = cbNom->isChecked();
    s.preview = cbView->isChecked();
    if (!m_userPath.isEmpty()) {
        s.path = m_userPath;
        s.pathDir = QFileInfo(m_userPath).absolutePath();
    }
    s.write(ini);
}

void LabelPrintController::rebuildLayouts()
{
    const QDir dir(m_host.paths.templatesDir());
    const QStringList files =
        dir.exists() ? dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::NoSort) : QStringList();
    const QSignalBlocker block(cbRazm);
    const int before = cbRazm->currentIndex();
    const QString beforeText = cbRazm->currentText();
    const bool wasTemplateMode = m_templateMode;
    cbRazm->clear();
    m_templateMode = !files.isEmpty();
    if (!m_templateMode) {
        cbRazm->addItems(builtinCaptions());
        cbRazm->setCurrentIndex(!wasTemplateMode && before >= 0 && before < kBuiltinCount
                                    ? before
                                    : PrintSettings::read(iniOf(m_host.paths)).tipLabel);
    } else {
        for (const QString& f : files)
            cbRazm->addItem(QFileInfo(f).completeBaseName());
        // Activation rebuilds the list: a template chosen since then stays chosen.
        const QString stored =
            wasTemplateMode ? beforeText
                            : QFileInfo(PrintSettings::read(iniOf(m_host.paths)).path).completeBaseName();
        int i = cbRazm->findText(stored);
        if (i < 0)
            i = cbRazm->findText(QFileInfo(PrintSettings::read(iniOf(m_host.paths)).path).completeBaseName());
        cbRazm->setCurrentIndex(i >= 0 ? i : 0);
    }
    layoutChanged();
}

void LabelPrintController::layoutChanged()
{
    pEAN13->setVisible(m_templateMode || cbRazm->currentIndex() == kUserLayout);
}

LabelOptions LabelPrintController::options(bool userLayout) const
{
    LabelOptions o;
    o.numbering = cbNom->isChecked();
    o.vid = cbGender->currentText();
    o.prz = cbProduction->currentText();
    o.inn = m_host.inn ? m_host.inn() : QString();
    o.company = m_host.company ? m_host.company() : QString();
    o.remains = cbOstat1->isChecked();
    o.logo = cbCZ->isChecked();
    o.userLayout = userLayout;
    o.printEan = cbEAN13->isChecked();
    o.eanMode = EanMode(std::clamp(m_eanMode, 0, 4));
    o.eanField = edEan13->text().trimmed();
    o.eanColumn = m_eanColumn;
    return o;
}

std::optional<LabelLayout> LabelPrintController::loadUserTemplate(const QString& path)
{
    const TemplateResult r = loadTemplate(path);
    if (!r.ok) {
        // The layout loaded before stays loaded.
        m_host.dialogs->error(r.error);
        return std::nullopt;
    }
    if (!r.warnings.isEmpty())
        m_host.dialogs->warning(QStringLiteral("Часть макета ") + path +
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
    fileDialog.directory = PrintSettings::read(iniOf(m_host.paths)).pathDir;
    fileDialog.overwritePrompt = false;
    return m_host.dialogs->openFiles(fileDialog).files.value(0);
}

std::optional<LabelLayout> LabelPrintController::runLayout(bool* userLayout)
{
    *userLayout = false;
    if (m_templateMode) {
        *userLayout = true;
        return loadUserTemplate(
            QDir(m_host.paths.templatesDir()).filePath(cbRazm->currentText() + QStringLiteral(".fr3")));
    }
    const int index = std::max(0, cbRazm->currentIndex());
    if (index != kUserLayout)
        return m_builtins[index];
    *userLayout = true;
    QString path = PrintSettings::read(iniOf(m_host.paths)).path;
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
    const bool counted =
        kind != RunKind::Sscc && user && cbEAN13->isChecked() && m_eanMode == int(EanMode::Counted);
    if (cbView->isChecked()) {
        if (!oneLabel && !user && cbRazm->currentIndex() == 5 && m_host.fetchNames &&
            (rows.size() < 1001 || m_host.dialogs->confirm(namesQuestion())))
            m_host.fetchNames();
        // Values of layout 5 may have changed with the names: take the rows again.
        const bool names = !oneLabel && !user && cbRazm->currentIndex() == 5 && m_host.fetchNames;
        const LabelSource shown = names ? LabelSource(m_host.table->rows(), options(user)) : source;
        preview(*layout, shown);
    } else {
        const int first = oneLabel ? 1 : pageNumber(edN);
        const int last = kind == RunKind::OneLabel ? 1 : kind == RunKind::Sscc ? INT_MAX : pageNumber(edK);
        const QString error = printers().print(cbPrint->currentText(), *layout, source, first, last);
        if (!error.isEmpty())
            m_host.dialogs->error(error);
    }
    if (counted) {
        edEan13->setText(source.eanFieldAfterRun());
        IniFile ini = iniOf(m_host.paths);
        storeNextEan(ini, m_host.inn ? m_host.inn() : QString(), edEan13->text());
    }
}

TLabelPreview* LabelPrintController::preview(const LabelLayout& layout, const LabelSource& source)
{
    auto* p = new TLabelPreview(layout, source, m_host.window);
    p->setAttribute(Qt::WA_DeleteOnClose);
    p->resize(m_host.window->size());
    // Errors go through the program's dialogs, like every other message of the print run.
    p->print = [this](const LabelLayout& l, const LabelSource& s, int pages) {
        const QString error = printers().print(cbPrint->currentText(), l, s, 1, pages);
        if (!error.isEmpty())
            m_host.dialogs->error(error);
        return QString();
    };
    lastPreview = p;
    p->show();
    return p;
}

void LabelPrintController::PrintLabels()
{
    if (m_host.untickTail)
        m_host.untickTail();
    CodeTable& t = *m_host.table;
    if (t.cell(0, 0) != edFirstNMB->text())
        RenumberFrom();
    const int rows = t.rowCount();
    if (rows > kLargeRun) {
        const QString file = m_host.loadedFile ? m_host.loadedFile() : QString();
        if (!file.isEmpty()) {
            const Answer a = m_host.dialogs->message(MessageKind::Warning,
                                                     QStringLiteral("Предупреждение о большом файле"),
                                                     largeFileQuestion(rows), Buttons::YesNoCancel);
            if (a == Answer::Yes) {
                if (m_host.splitFile)
                    m_host.splitFile();
                if (m_host.refreshCommands)
                    m_host.refreshCommands();
                return;
            }
            if (a != Answer::No) {
                if (m_host.refreshCommands)
                    m_host.refreshCommands();
                return;
            }
        } else {
            const Answer a = m_host.dialogs->message(MessageKind::Warning, {}, largeTableQuestion(rows),
                                                     Buttons::YesNoCancel);
            if (a == Answer::Yes) {
                if (!m_host.deleteRange || !m_host.deleteRange(5001))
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
        for (int row : bad)
            t.setCell(row - 1, 3, QStringLiteral("ERROR"));
        m_host.dialogs->message(MessageKind::Error, {}, printImpossibleText(bad), Buttons::Ok);
        return;
    }
    run(t.rows(), false);
    writeSettings();
}

void LabelPrintController::PrintCurrentLabel()
{
    writeSettings();
    const int row = m_host.currentRow ? m_host.currentRow() : 0;
    if (row < 0 || row >= m_host.table->rowCount() || !m_host.table->isFilled())
        return;
    m_oneLabel = {m_host.table->row(row)};
    run(m_oneLabel, true);
}

void LabelPrintController::RenumberFrom()
{
    if (edFirstNMB->text().trimmed().isEmpty())
        edFirstNMB->setText(QStringLiteral("1"));
    CodeTable& t = *m_host.table;
    if (!t.isFilled() && t.rowCount() == 1)
        return;
    bool ok = false;
    int first = edFirstNMB->text().trimmed().toInt(&ok);
    if (!ok)
        first = 1;
    QVector<QStringList> rows = t.rows();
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
    QString path = m_host.dialogs->saveFile(fileDialog);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        path += QStringLiteral(".bmp");
    const QImage img = dataMatrixPicture(imgBarcode->property("data").toString(), 720);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    if (!writeFileAtomically(path, buf.data()).ok)
        m_host.dialogs->error(QStringLiteral("Не удалось сохранить рисунок в файл ") + path);
}

void LabelPrintController::EditLayout()
{
    LabelLayout* target = nullptr;
    if (m_templateMode) {
        if (!loadUserTemplate(
                QDir(m_host.paths.templatesDir()).filePath(cbRazm->currentText() + QStringLiteral(".fr3"))))
            return;
        target = &m_user;
    } else if (cbRazm->currentIndex() == kUserLayout) {
        // Without a chosen file the designer starts from the user layout loaded now (the
        // default one at first), so a first template can be made from scratch.
        const QString path = chooseTemplate();
        if (!path.isEmpty() && !loadUserTemplate(path))
            return;
        target = &m_user;
    } else {
        target = &m_builtins[std::max(0, cbRazm->currentIndex())];
    }
    const int row = std::max(0, m_host.currentRow ? m_host.currentRow() : 0);
    QVector<QStringList> sample;
    if (row < m_host.table->rowCount())
        sample = {m_host.table->row(row)};
    auto* designer = new TLabelDesigner(*target, LabelSource(sample, options(target == &m_user)),
                                        *m_host.dialogs, m_host.window);
    designer->savePath = target == &m_user ? m_userPath : QString();
    designer->applied = [this, target](const LabelLayout& l) { *target = l; };
    designer->show();
}

void LabelPrintController::OpenEanSettings()
{
    TEanSettingsForm form(*m_host.table, *m_host.dialogs, m_host.paths, m_host.inn ? m_host.inn() : QString(),
                          edEan13->text(), m_host.window);
    form.exec();
    edEan13->setText(form.ean());
    if (form.saved()) {
        m_eanMode = form.mode();
        m_eanColumn = form.column();
    }
}

bool LabelPrintController::printSscc(const QStringList& codes, const QString& templatePath)
{
    const TemplateResult t = loadTemplate(templatePath);
    if (!t.ok)
        return false;
    QVector<QStringList> rows;
    for (const QString& c : codes)
        rows.append({QString::number(rows.size() + 1), c.trimmed()});
    LabelOptions o = options(true);
    o.eanMode = EanMode::Sscc;
    o.printEan = true;
    output(t.layout, LabelSource(rows, o), rows, RunKind::Sscc, true);
    return true;
}
