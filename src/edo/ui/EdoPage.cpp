#include "edo/ui/EdoPage.h"

#include "codes/CodeTable.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "core/ShellSettings.h"
#include "edo/EdoDocument.h"
#include "edo/UpdFlow.h"
#include "edo/ui/EdoSigner.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "platform/Dialogs.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace edo;

namespace {

// Journal columns holding the document's EDO id and its raw type.
constexpr int kIdColumn = 9;
constexpr int kRawTypeColumn = 10;
constexpr int kTypeColumn = 5;
constexpr int kStatusColumn = 6;

const QString kGisUnreachable =
    QStringLiteral("Сервер \"Честного знака\" не доступен или отсутствует интернет");

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

bool reconciliation(const QString& typeText)
{
    return typeText == QStringLiteral("Акт сверки взаимных расчетов");
}

// Contracts and applications carry no goods.
bool withoutGoods(const QString& typeText)
{
    return reconciliation(typeText) || typeText.contains(QStringLiteral("Договор")) ||
           typeText.contains(QStringLiteral("Заявка УОТ"));
}

} // namespace

EdoPage* installEdoPage(TSUZ_Form& form)
{
    auto* page = new EdoPage(form);
    form.edoPage()->layout()->addWidget(page);
    std::function<void()> before = form.edoOpened;
    form.edoOpened = [&form, page, before] {
        if (before)
            before();
        if (form.session().haveToken() && form.error() != kGisUnreachable)
            page->loadJournal(Direction::Incoming);
    };
    return page;
}

EdoPage::EdoPage(TSUZ_Form& form) : QWidget(form.edoPage()), m_form(form)
{
    setObjectName(QStringLiteral("EdoPage"));
    build();
}

void EdoPage::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto* journal = named(new QGroupBox(QStringLiteral("Журнал документов"), this), "gbEdoJournal");
    auto* fields = new QGridLayout(journal);
    const QDate today = m_form.session().clock().now().date();
    dtEdoFrom = named(new QDateEdit(today.addDays(-30), journal), "dtEdoFrom");
    dtEdoTo = named(new QDateEdit(today, journal), "dtEdoTo");
    for (QDateEdit* d : {dtEdoFrom, dtEdoTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    edEdoCount = named(new QLineEdit(QStringLiteral("100"), journal), "edEdoCount");
    fields->addWidget(new QLabel(QStringLiteral("С даты:"), journal), 0, 0);
    fields->addWidget(dtEdoFrom, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("по дату:"), journal), 1, 0);
    fields->addWidget(dtEdoTo, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Количество документов в запросе:"), journal), 2, 0);
    fields->addWidget(edEdoCount, 2, 1);
    auto* in = named(new QPushButton(QStringLiteral("Входящие ЭДО Лайт"), journal), "btnEdoIn");
    auto* out = named(new QPushButton(QStringLiteral("Исходящие ЭДО Лайт"), journal), "btnEdoOut");
    fields->addWidget(in, 3, 0);
    fields->addWidget(out, 3, 1);
    connect(in, &QPushButton::clicked, this, [this] { loadJournal(Direction::Incoming); });
    connect(out, &QPushButton::clicked, this, [this] { loadJournal(Direction::Outgoing); });
    root->addWidget(journal);

    gbEdoDoc = named(new QGroupBox(QStringLiteral("Документ"), this), "gbEdoDoc");
    auto* doc = new QGridLayout(gbEdoDoc);
    btnEdoSign = named(new QPushButton(QStringLiteral("Подписать документ"), gbEdoDoc), "btnEdoSign");
    auto* view = named(new QPushButton(QStringLiteral("Просмотр"), gbEdoDoc), "btnEdoView");
    auto* pdfView = named(new QPushButton(QStringLiteral("Просмотр pdf"), gbEdoDoc), "btnEdoPdfView");
    auto* xml = named(new QPushButton(QStringLiteral("XML"), gbEdoDoc), "btnEdoXml");
    xml->setToolTip(QStringLiteral("Скачать документ в исходном формате (xml)"));
    auto* pdf = named(new QPushButton(QStringLiteral("PDF"), gbEdoDoc), "btnEdoPdf");
    pdf->setToolTip(QStringLiteral("Скачать документ в формате pdf (для печати)"));
    auto* zip = named(new QPushButton(QStringLiteral("ZIP"), gbEdoDoc), "btnEdoZip");
    zip->setToolTip(QStringLiteral("Скачать документооборот целиком (zip)"));
    auto* codes =
        named(new QPushButton(QStringLiteral("Просмотреть и сверить коды"), gbEdoDoc), "btnEdoCodes");
    doc->addWidget(btnEdoSign, 0, 0, 1, 3);
    doc->addWidget(view, 1, 0);
    doc->addWidget(pdfView, 1, 1, 1, 2);
    doc->addWidget(xml, 2, 0);
    doc->addWidget(pdf, 2, 1);
    doc->addWidget(zip, 2, 2);
    doc->addWidget(codes, 3, 0, 1, 3);
    connect(btnEdoSign, &QPushButton::clicked, this, &EdoPage::signSelected);
    connect(view, &QPushButton::clicked, this, &EdoPage::viewSelected);
    connect(pdfView, &QPushButton::clicked, this, &EdoPage::viewPdfSelected);
    connect(xml, &QPushButton::clicked, this, [this] { saveSelected(Format::Xml); });
    connect(pdf, &QPushButton::clicked, this, [this] { saveSelected(Format::Pdf); });
    connect(zip, &QPushButton::clicked, this, [this] { saveSelected(Format::Zip); });
    connect(codes, &QPushButton::clicked, this, &EdoPage::checkCodesSelected);
    gbEdoDoc->hide();
    root->addWidget(gbEdoDoc);

    auto* other = named(new QGroupBox(QStringLiteral("Стороннее ЭДО"), this), "gbEdoOther");
    auto* otherRow = new QVBoxLayout(other);
    auto* open = named(new QPushButton(QStringLiteral("Открыть xml из файла"), other), "btnEdoOpenXml");
    otherRow->addWidget(open);
    connect(open, &QPushButton::clicked, this, &EdoPage::openXmlFile);
    root->addWidget(other);
    root->addStretch(1);

    ResultGrid* grid = m_form.sgZakaz();
    connect(grid, &QTableWidget::itemSelectionChanged, this, &EdoPage::selectionChanged);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (selectedRow() >= 0 && !withoutGoods(selectedCell(kTypeColumn)))
            viewSelected();
    });
}

ResultGrid* EdoPage::table() const
{
    return m_form.sgZakaz();
}

EdoLink EdoPage::link()
{
    return EdoLink::of(m_form.session());
}

void EdoPage::loadJournal(Direction direction)
{
    m_direction = direction;
    m_form.setError({});
    const QString count = correctedCount(edEdoCount->text());
    // The field shows what is asked for; a number above the limit is cut to it.
    if (count != edEdoCount->text().trimmed())
        edEdoCount->setText(count);
    JournalAnswer a;
    {
        const Dialogs::Busy busy(m_form.session().dialogs());
        a = readJournal(link(), direction, dtEdoFrom->date(), dtEdoTo->date(), count);
    }
    if (m_form.logChecked())
        m_form.showExchange(a.body, a.headers);
    table()->setMode(direction == Direction::Incoming ? ResultGrid::Mode::EDO_IN : ResultGrid::Mode::EDO_OU);
    showJournal(journalCaptions(direction), a.rows);
    if (!a.ok())
        m_form.setError(a.error);
}

void EdoPage::showJournal(const QStringList& captions, const QList<QStringList>& rows)
{
    ResultGrid* t = table();
    t->setTable(captions, rows);
    t->resizeColumnsToContents();
    gbEdoDoc->setVisible(!rows.isEmpty());
    if (!rows.isEmpty())
        t->selectRow(0);
    selectionChanged();
}

void EdoPage::selectionChanged()
{
    const int row = selectedRow();
    btnEdoSign->setVisible(m_direction == Direction::Incoming && row >= 0 &&
                           !selectedCell(kStatusColumn).contains(QStringLiteral("Подписан")));
}

int EdoPage::selectedRow() const
{
    const ResultGrid* t = m_form.sgZakaz();
    if (t->mode() != ResultGrid::Mode::EDO_IN && t->mode() != ResultGrid::Mode::EDO_OU)
        return -1;
    const int row = t->currentRow();
    return row >= 0 && row < t->rowCount() ? row : -1;
}

QString EdoPage::selectedCell(int col) const
{
    const int row = selectedRow();
    return row < 0 ? QString() : m_form.sgZakaz()->cellText(row, col);
}

QString EdoPage::organisationName() const
{
    return organisation ? organisation() : QString();
}

void EdoPage::signSelected()
{
    const QString id = selectedCell(kIdColumn).trimmed();
    if (id.isEmpty() || m_direction != Direction::Incoming)
        return;
    gismt::GisSession& session = m_form.session();
    Signatory signer;
    if (!askSignatory(session, this, askSigner, &signer))
        return;
    bool ok = false;
    {
        const Dialogs::Busy busy(session.dialogs());
        Acceptance a = defaultAcceptance(session, selectedCell(kRawTypeColumn), organisationName());
        a.signer = signer;
        ok = signIncoming(session, id, a, session.dialogs());
    }
    if (ok)
        loadJournal(Direction::Incoming);
}

void EdoPage::viewSelected()
{
    const QString id = selectedCell(kIdColumn).trimmed();
    const QString type = selectedCell(kTypeColumn);
    if (id.isEmpty() || reconciliation(type))
        return;
    if (m_direction == Direction::Incoming) {
        if (openIncoming)
            openIncoming({id, selectedCell(kRawTypeColumn), type, selectedCell(kStatusColumn)});
        return;
    }
    if (openOutgoing)
        openOutgoing(id, selectedCell(kStatusColumn));
}

void EdoPage::viewPdfSelected()
{
    const QString id = selectedCell(kIdColumn).trimmed();
    if (id.isEmpty())
        return;
    gismt::GisSession& session = m_form.session();
    QString written;
    {
        const Dialogs::Busy busy(session.dialogs());
        written = viewPrintable(session, m_direction, id,
                                defaultAcceptance(session, selectedCell(kRawTypeColumn), organisationName()));
    }
    if (!written.isEmpty())
        openPdfFile(written, openPdf);
}

void EdoPage::saveSelected(Format format)
{
    const QString id = selectedCell(kIdColumn).trimmed();
    if (id.isEmpty())
        return;
    Dialogs& dialogs = m_form.session().dialogs();
    FileDialogSpec fileDialog;
    fileDialog.title = saveTitle(format);
    fileDialog.filter = saveFilter(format);
    fileDialog.defaultExt = extension(format).mid(1);
    fileDialog.proposedName = proposedName(format, {}, id);
    const QString chosen = dialogs.saveFile(fileDialog);
    if (chosen.isEmpty())
        return;
    const Dialogs::Busy busy(dialogs);
    saveDownload(link(), m_direction, id, format, targetPath(chosen, fileDialog.proposedName, format),
                 dialogs);
}

void EdoPage::checkCodesSelected()
{
    const QString id = selectedCell(kIdColumn).trimmed();
    if (id.isEmpty() || withoutGoods(selectedCell(kTypeColumn)))
        return;
    Dialogs& dialogs = m_form.session().dialogs();
    net::ApiResult r;
    {
        const Dialogs::Busy busy(dialogs);
        r = download(link(), m_direction, id, Format::Xml);
    }
    const QByteArray bytes = r.status == 200 ? r.bytes() : QByteArray();
    if (bytes.isEmpty()) {
        dialogs.error(QStringLiteral("Не удалось скачать xml-документ. Попробуйте позже"));
        return;
    }
    const QList<CodeEntry> entries = parseDocument(bytes).codes();
    if (entries.isEmpty()) {
        dialogs.info(kNoCodesInDocument);
        return;
    }
    loadCodes(m_form.codes(), entries,
              m_direction == Direction::Incoming ? CodeSplit::Viewer : CodeSplit::Sent);
    if (codesLoaded)
        codesLoaded();
}

void EdoPage::openXmlFile()
{
    gismt::GisSession& session = m_form.session();
    ApplicationSettings app{IniFile(session.iniPath())};
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Файл выгрузки документа из ЭДО");
    fileDialog.filter = QStringLiteral("Файлы полученные по ЭДО (*.xml)|*.xml");
    fileDialog.directory = app.folder(ApplicationSettings::Folder::EdoFiles);
    const OpenResult chosen = session.dialogs().openFiles(fileDialog);
    if (chosen.files.isEmpty())
        return;
    const QString name = chosen.files.first();
    app.setFolder(ApplicationSettings::Folder::EdoFiles, QFileInfo(name).absolutePath());
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        session.dialogs().error(QStringLiteral("Не удалось открыть файл ") + name);
        return;
    }
    if (openFile)
        openFile(name, f.readAll());
}
