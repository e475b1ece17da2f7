#include "circulation/ui/TSetsTab.h"

#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/ShellSettings.h"
#include "platform/Dialogs.h"

#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace circulation;

TSetsTab::TSetsTab(TabHost& host, QWidget* parent) : TabPage(host, QStringLiteral("tsNabor"), parent)
{
    auto button = [](const QString& text, const QString& name) { return named(new QPushButton(text), name); };
    sbOpenKIN = button(QStringLiteral("Открыть файл с кодами наборов"), QStringLiteral("sbOpenKIN"));
    sbNaborCode = button(QStringLiteral("Открыть файлы с кодами товаров"), QStringLiteral("sbNaborCode"));
    sbCreateNabor = button(QStringLiteral("Создать наборы"), QStringLiteral("sbCreateNabor"));
    sbSaveNaborXml = button(QStringLiteral("Сохранить xml с наборами"), QStringLiteral("sbSaveNaborXml"));
    sbSaveNaborXml->setToolTip(QStringLiteral("Создание xml-файла для загрузки в ЛК \"Честного знака\""));
    sbSaveNaborXlsx = button(QStringLiteral("Сохранить в xlsx"), QStringLiteral("sbSaveNaborXlsx"));
    sbSaveNaborXlsx->setToolTip(QStringLiteral("Сохранить таблицу в формате xlsx"));
    sbSaveGIS = button(QStringLiteral("Отправить в ГИС МТ"), QStringLiteral("sbSaveGIS"));
    for (QPushButton* b : {sbNaborCode, sbCreateNabor, sbSaveNaborXml, sbSaveNaborXlsx, sbSaveGIS})
        b->hide();
    sgNabor = named(new QTableWidget(1, 1), QStringLiteral("sgNabor"));
    sgNabor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgNabor->horizontalHeader()->hide();
    sgNabor->verticalHeader()->hide();

    auto* lay = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {sbOpenKIN, sbNaborCode, sbCreateNabor, sbSaveNaborXml, sbSaveNaborXlsx, sbSaveGIS})
        buttons->addWidget(b);
    buttons->addStretch();
    lay->addLayout(buttons);
    lay->addWidget(sgNabor, 1);

    connect(sbOpenKIN, &QPushButton::clicked, this, &TSetsTab::sbOpenKINClick);
    connect(sbNaborCode, &QPushButton::clicked, this, &TSetsTab::sbNaborCodeClick);
    connect(sbCreateNabor, &QPushButton::clicked, this, &TSetsTab::sbCreateNaborClick);
    connect(sbSaveNaborXml, &QPushButton::clicked, this, &TSetsTab::sbSaveNaborXmlClick);
    connect(sbSaveNaborXlsx, &QPushButton::clicked, this, &TSetsTab::sbSaveNaborXlsxClick);
    connect(sbSaveGIS, &QPushButton::clicked, this, &TSetsTab::sbSaveGISClick);
}

void TSetsTab::followTable(bool filled)
{
    // Only while there are both items and sets to put them in.
    sbCreateNabor->setVisible(filled && !m_grid.isEmpty() && sbNaborCode->isVisibleTo(this));
}

void TSetsTab::showGrid()
{
    const QVector<QStringList> rows = setGridRows(m_grid);
    sgNabor->clear();
    sgNabor->setRowCount(std::max<int>(1, int(rows.size())));
    sgNabor->setColumnCount(rows.isEmpty() ? 1 : int(rows.first().size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            sgNabor->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    sgNabor->resizeColumnsToContents();
}

void TSetsTab::sbOpenKINClick()
{
    Dialogs& dialogs = m_host.dialogs();
    IniFile ini(m_host.paths().iniFile());
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Файл с кодами маркировки наборов");
    fileDialog.filter = QStringLiteral("Файл полученные из кабинета ЧЗ (*.csv), (*.txt) |*.csv;*.txt");
    fileDialog.multiSelect = true;
    fileDialog.overwritePrompt = false;
    ApplicationSettings app(ini);
    fileDialog.directory = app.folder(ApplicationSettings::Folder::SetCodes);
    const OpenResult chosen = dialogs.openFiles(fileDialog);
    if (chosen.files.isEmpty())
        return;
    app.setFolder(ApplicationSettings::Folder::SetCodes, QFileInfo(chosen.files.first()).absolutePath());
    SetGrid grid = m_grid;
    const SetCodesLoaded loaded = loadSetCodes(chosen.files, grid, m_gis, dialogs);
    if (loaded == SetCodesLoaded::Unread)
        return;
    for (QPushButton* b : {sbNaborCode, sbCreateNabor, sbSaveNaborXml, sbSaveNaborXlsx, sbSaveGIS})
        b->hide();
    m_grid = grid;
    showGrid();
    if (loaded != SetCodesLoaded::Loaded)
        return;
    sbNaborCode->show();
    m_host.table().clear();
    m_host.tableFilled();
}

void TSetsTab::sbNaborCodeClick()
{
    if (importCodeFiles)
        importCodeFiles();
    followTable(m_host.table().isFilled());
}

void TSetsTab::sbCreateNaborClick()
{
    CodeTable& table = m_host.table();
    const SetsAssembly done = assembleSets(m_grid, table, m_gis, m_host.dialogs(),
                                           m_host.paths().programDir(), m_host.clock().now(), hooks);
    showGrid();
    if (done.filesReady) {
        sbSaveNaborXml->show();
        sbSaveNaborXlsx->show();
        sbSaveNaborXml->setEnabled(done.printReady);
    }
    if (done.printReady) {
        sbSaveGIS->show();
        m_host.tableFilled();
    }
}

void TSetsTab::sbSaveNaborXmlClick()
{
    Dialogs& dialogs = m_host.dialogs();
    const QString inn = m_host.participantInn().trimmed();
    bool tint = false;
    if (const QString p = setsInnProblem(inn, &tint); !p.isEmpty()) {
        dialogs.error(p);
        return;
    }
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Сохранение файла формирования наборов");
    fileDialog.filter = QStringLiteral("Файл для формирования наборов (*.xml)|*.xml");
    fileDialog.defaultExt = QStringLiteral("xml");
    fileDialog.proposedName = setsXmlName(inn, m_host.clock().now().date());
    const QString path = dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    if (!writeFileAtomically(path, setsXml(inn, m_grid)).ok) {
        dialogs.error(QStringLiteral("Ошибка создания файла"));
        return;
    }
    dialogs.info(QStringLiteral("Документ формирования наборов успешно записан в файл  ") + path);
}

void TSetsTab::sbSaveNaborXlsxClick()
{
    Dialogs& dialogs = m_host.dialogs();
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Таблица в формате Excel (*.xlsx)|*.xlsx");
    fileDialog.defaultExt = QStringLiteral("xlsx");
    fileDialog.proposedName = setsXlsxName(m_host.participantInn());
    const QString path = dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    if (!saveSetsXlsx(m_grid, path).ok) {
        dialogs.error(QStringLiteral("Не удалось сохранить таблицу в файл ") + path);
        return;
    }
    dialogs.info(QStringLiteral("Таблица сохранена в файл  ") + path);
}

void TSetsTab::sbSaveGISClick()
{
    if (!m_gis)
        return;
    sendSets(*m_gis, m_host.participantInn(), m_grid, m_host.table(), hooks);
    m_host.refreshCommands();
    m_host.tableFilled();
}
