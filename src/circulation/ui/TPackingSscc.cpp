// The SSCC panel, the pack codes from files and the imports of the packing tab.
#include "circulation/PackContents.h"
#include "circulation/PackTable.h"
#include "circulation/Sscc.h"
#include "circulation/ui/TAgregatForm.h"
#include "circulation/ui/TPackingTab.h"
#include "codes/CodeTable.h"
#include "codes/XlsxTableReader.h"
#include "core/AppPaths.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/ShellSettings.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "net/Transport.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace circulation;

namespace {

const QString kCrlf = QStringLiteral("\r\n");

// Built from the ini file and the trimmed participant INN on every call, so no stored copy
// outlives a change of either.
SsccSettings ssccSettings(TabHost& host)
{
    return SsccSettings(IniFile(host.paths().iniFile()), host.participantInn().trimmed());
}

using Folder = ApplicationSettings::Folder;

// The folder a dialog of this tab starts in, and remembering the folder of the file chosen.
QString startFolder(TabHost& host, Folder f)
{
    const QString dir = ApplicationSettings(IniFile(host.paths().iniFile())).folder(f);
    // Only the pack tables fall back to the program's SSCC folder when nothing is remembered;
    // other folders stay empty and the dialog picks its own start.
    return dir.isEmpty() && f == Folder::PackTables ? ssccFolder(host.paths().programDir()) : dir;
}
void rememberFolder(TabHost& host, Folder f, const QString& file)
{
    // The folder of the file is stored, not the file itself.
    ApplicationSettings(IniFile(host.paths().iniFile())).setFolder(f, QFileInfo(file).absolutePath());
}

// Files chosen in the open dialog, starting in the folder remembered for f, which then becomes
// the folder of the first one; empty when the dialog was cancelled.
QStringList chooseFiles(TabHost& host, Folder f, const QString& title, const QString& filter,
                        bool several = false)
{
    FileDialogSpec fileDialog;
    fileDialog.title = title;
    fileDialog.filter = filter;
    fileDialog.multiSelect = several;
    fileDialog.directory = startFolder(host, f);
    const QStringList files = host.dialogs().openFiles(fileDialog).files;
    // Only the first file's folder is remembered when several are chosen.
    if (!files.isEmpty())
        rememberFolder(host, f, files.first());
    return files;
}

} // namespace

void TPackingTab::btnSSCCRndClick()
{
    const QString inn = m_host.participantInn().trimmed();
    // Without an INN or a saved prefix no code is made; the settings panel is opened instead so
    // that they can be entered.
    if (inn.isEmpty() || ssccSettings(m_host).prefix().trimmed().isEmpty()) {
        cbClearSSCCClick();
        return;
    }
    SsccSettings s = ssccSettings(m_host);
    const qint64 n = s.nextNumber();
    QString problem;
    // The counter is stored only after a code was built, so a failed attempt skips no number. For
    // example, a next number of 41 yields one code and stores 42.
    const QStringList one = ssccRange(s.prefix().trimmed(), s.extension(), n, 1, &problem);
    if (!problem.isEmpty()) {
        m_host.dialogs().error(problem);
        return;
    }
    edSSCC->setText(one.first());
    s.setNextNumber(n + 1);
}

void TPackingTab::cbClearSSCCClick()
{
    // The panel is reloaded from the stored settings, so unsaved edits in it are discarded.
    const SsccSettings s = ssccSettings(m_host);
    edGCP->setText(s.prefix());
    cbRSScc->setCurrentIndex(s.extension());
    edNmSSCC->setText(QString::number(s.nextNumber()));
    m_ssccPanel->setVisible(true);
    edGCP->setFocus();
}

void TPackingTab::btnSaveSSCCClick()
{
    Dialogs& dialogs = m_host.dialogs();
    // The settings are tied to the INN through ssccSettings, so saving them without one is
    // refused.
    if (m_host.participantInn().trimmed().isEmpty()) {
        dialogs.error(QStringLiteral("Для сохранения GCP предприятия необходимо указать ИНН организации"));
        return;
    }
    const QString prefix = edGCP->text().trimmed();
    // The length is checked before the digits: "1234567" fails on length, while "12345678" passes
    // to the digit check.
    if (prefix.size() < 8 || prefix.size() > 10) {
        dialogs.error(QStringLiteral("Номер GCP должен содердать от 8 до 10 цифр"));
        edGCP->setFocus();
        return;
    }
    if (!codes::isDigits(prefix)) {
        dialogs.error(QStringLiteral("Номер GCP должен состоять только из цифр"));
        edGCP->setFocus();
        return;
    }
    if (!codes::isDigits(edNmSSCC->text().trimmed())) {
        dialogs.error(QStringLiteral("Порядковый номер SSCC должен состоять только из цифр"));
        edNmSSCC->setFocus();
        return;
    }
    SsccSettings s = ssccSettings(m_host);
    s.setPrefix(prefix);
    s.setExtension(cbRSScc->currentIndex());
    s.setNextNumber(edNmSSCC->text().trimmed().toLongLong());
}

// The start number and the company prefix both new SSCC runs need; a bad start number is reset.
bool TPackingTab::ssccNumberingReady()
{
    Dialogs& dialogs = m_host.dialogs();
    // The start number is checked before the prefix. A bad start number is reset to "1", while a
    // bad prefix is left for the user to correct.
    if (const QString p = startNumberProblem(edNmSSCC->text()); !p.isEmpty()) {
        dialogs.error(p);
        edNmSSCC->setText(QStringLiteral("1"));
        return false;
    }
    if (const QString p = prefixProblem(edGCP->text()); !p.isEmpty()) {
        dialogs.error(p);
        return false;
    }
    return true;
}

void TPackingTab::sbGenerateClick()
{
    Dialogs& dialogs = m_host.dialogs();
    if (!ssccNumberingReady())
        return;
    // A bad count is reset to "1" and nothing is generated.
    if (const QString p = countProblem(edKolSSCC->text()); !p.isEmpty()) {
        dialogs.error(p);
        edKolSSCC->setText(QStringLiteral("1"));
        return;
    }
    const qint64 start = edNmSSCC->text().trimmed().toLongLong();
    const int count = edKolSSCC->text().trimmed().toInt();
    QString problem;
    const QStringList codes =
        ssccRange(edGCP->text().trimmed(), cbRSScc->currentIndex(), start, count, &problem);
    if (!problem.isEmpty()) {
        dialogs.error(problem);
        return;
    }
    CodeTable& table = m_host.table();
    QVector<QStringList> rows;
    // Each code fills the second column with the other two cells empty. For example, a start of
    // 100 and a count of 3 make three rows and set the next number to 103.
    for (const QString& c : codes)
        rows.append({QString(), c, QString()});
    table.setKind(QStringLiteral("CZ"));
    QStringList headers = CodeTable::kDefaultHeaders;
    headers[1] = QStringLiteral("КИТУ (SSCC)");
    table.reset(headers, CodeTable::kDefaultWidths, rows);
    // The panel's counter always advances, but it is persisted only when there is an INN for the
    // settings.
    edNmSSCC->setText(QString::number(start + count));
    if (!m_host.participantInn().trimmed().isEmpty())
        ssccSettings(m_host).setNextNumber(start + count);
    m_host.tableFilled();

    // The table is already filled before this step, so a failed save leaves the codes in the table
    // and only asks the user to store them elsewhere.
    const QString dir = ssccFolder(m_host.paths().programDir());
    if (dir.isEmpty()) {
        dialogs.error(QStringLiteral("У Вас не достаточно прав для сохранения кодов в папке с программой\r\n"
                                     "Сохраните их самостоятельно в другом месте"));
        return;
    }
    // The file name is built from the count and the host clock's current time.
    const QString path =
        saveInSsccFolder(m_host.paths().programDir(), ssccListName(count, m_host.clock().now()), codes);
    if (path.isEmpty())
        dialogs.error(
            QStringLiteral("Сгенерированные SSCC-коды не удалось сохранить\r\nСохраните их самостоятельно"));
    else
        dialogs.info(QStringLiteral("Сгенерированные SSCC-коды успешно сохранены в файл:\r\n") + path);
}

void TPackingTab::bDivSSccClick()
{
    Dialogs& dialogs = m_host.dialogs();
    if (!ssccNumberingReady())
        return;
    if (const QString p = perPackProblem(edDivSScc->text()); !p.isEmpty()) {
        dialogs.error(p);
        edDivSScc->setFocus();
        return;
    }
    qint64 next = 0;
    // The new SSCCs are spread over the table's rows, the given number of codes per pack, and the
    // number after the last one used comes back through next.
    const QString p = distributeOverSscc(m_host.table(), edGCP->text().trimmed(), cbRSScc->currentIndex(),
                                         edNmSSCC->text().trimmed().toLongLong(),
                                         edDivSScc->text().trimmed().toInt(), &next);
    if (!p.isEmpty()) {
        dialogs.error(p);
        return;
    }
    // The next distribution must not make these SSCCs again.
    edNmSSCC->setText(QString::number(next));
    if (!m_host.participantInn().trimmed().isEmpty())
        ssccSettings(m_host).setNextNumber(next);
    becameMultiPack();
    // In SSCC mode the single-code field shows the first row's pack code.
    if (PackKind(packKind()) == PackKind::Sscc)
        edSSCC->setText(m_host.table().cell(0, 2));
}

void TPackingTab::sbCheckSSCCClick()
{
    if (!m_gis)
        return;
    CodeTable& table = m_host.table();
    Dialogs& dialogs = m_host.dialogs();
    completeSsccColumn(table);
    {
        // The busy indicator covers only the network check; the progress state and the result
        // messages come after it.
        const Dialogs::Busy busy(dialogs);
        gismt::checkWholeTable(gismt::GisLink::of(*m_gis), table, dialogs);
    }
    m_host.tableFilled();
    const SsccCheck check = classifySsccRows(table);
    // A warning is shown when any row is used or unknown; otherwise the same summary is shown as
    // information.
    if (check.used > 0 || check.unknown > 0)
        dialogs.warning(ssccCheckText(check));
    else
        dialogs.info(ssccCheckText(check));
}

// Returns true only when the layout already exists. After a successful download it still returns
// false and asks the user to print again, so printing never starts in the same click as a
// download.
bool TPackingTab::ssccTemplateReady(QString* path)
{
    *path = m_host.paths().file(QStringLiteral("SSCC.fr3"));
    if (QFileInfo::exists(*path))
        return true;
    Dialogs& dialogs = m_host.dialogs();
    const Answer a =
        dialogs.message(MessageKind::Error, QStringLiteral("Предупреждение об отсутствии макета"),
                        QStringLiteral("ОШИБКА!!!  Невозможно распечатать sscc-этикетку\r\n"
                                       "         так как не найден файл макета sscc.fr3\r\n\r\n"
                                       "                   Хотите скачать его сейчас?"),
                        Buttons::YesNo);
    // Declining the offer, or having no GIS session, ends without a download.
    if (a != Answer::Yes || !m_gis)
        return false;
    net::ApiResult got;
    {
        const Dialogs::Busy busy(dialogs);
        got = m_gis->transport().ApiRequest(
            QStringLiteral("GET"), m_gis->hosts().vendor + QStringLiteral("/files/SSCC.fr3"), {}, {});
    }
    // Only over verified HTTPS (the transport's rule), and never over a file that appeared
    // meanwhile: the user's own layout stays.
    if (got.status != 200 || got.bytes().isEmpty() || QFileInfo::exists(*path) ||
        !writeFileAtomically(*path, got.bytes()).ok) {
        dialogs.error(QStringLiteral("Не удалось скачать файл sscc.fr3"));
        return false;
    }
    dialogs.info(QStringLiteral(
        "Файл sscc.fr3 успешно сохранен в папке с программой\r\nПопробуйте распечатать заново"));
    return false;
}

void TPackingTab::printSsccCodes(const QStringList& codes)
{
    QString path;
    if (!ssccTemplateReady(&path))
        return;
    // Reports the same error when no print callback is set and when the callback returns false.
    if (!printSscc || !printSscc(codes, path))
        m_host.dialogs().error(
            QStringLiteral("Не удалось открыть макет SSCC-этикетки. Попробуйте его отредактировать"));
}

void TPackingTab::sbPrintSSCCClick()
{
    // Only the completed value's length is checked here, and it must be exactly 20 characters.
    const QString code = completeSscc(edSSCC->text().trimmed());
    if (code.size() != 20) {
        m_host.dialogs().error(QStringLiteral("Ошибка! SSCC-код должен состоять из 20 цифр"));
        edSSCC->setFocus();
        return;
    }
    printSsccCodes({code});
}

void TPackingTab::sbPrintAllSSCCClick()
{
    // After the table was saved the button prepares the mixed print run once.
    if (sbPrintAllSSCC->text() == kPreparePrint) {
        sbPrintAllSSCC->setText(kPrintAllSscc);
        TAgregatForm form(m_host.table(), this);
        form.exec();
        m_host.tableFilled();
        return;
    }
    const QStringList codes = ssccOfTable(m_host.table());
    if (codes.isEmpty()) {
        m_host.dialogs().error(QStringLiteral(
            "В таблице нет ни одного кода SSCC транспортной упаковки\r\nРаспечатывать нечего!"));
        return;
    }
    printSsccCodes(codes);
}

void TPackingTab::sbSaveSsccExcelClick(bool ssccPanel)
{
    Dialogs& dialogs = m_host.dialogs();
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Таблица в формате Excel (*.xlsx)|*.xlsx");
    fileDialog.defaultExt = QStringLiteral("xlsx");
    fileDialog.proposedName = aggregationTableName(m_host.participantInn().trimmed());
    fileDialog.directory = startFolder(m_host, Folder::PackTables);
    const QString path = dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    // The folder is remembered before writing, so it is kept even if the save then fails.
    rememberFolder(m_host, Folder::PackTables, path);
    if (saveAggregationXlsx(m_host.table(), path).ok) {
        dialogs.info(QStringLiteral("Таблица сохранена в файл  ") + path);
        // A save from the SSCC panel arms the print-all button, while a save from the pack-codes
        // panel reveals the start-print button.
        if (ssccPanel)
            sbPrintAllSSCC->setText(kPreparePrint);
        else
            sbStartPrint->show();
    } else
        dialogs.error(QStringLiteral("Не удалось сохранить таблицу в файл ") + path);
}

void TPackingTab::sbOpenUpakClick()
{
    const QStringList files =
        chooseFiles(m_host, Folder::PackCodes, QStringLiteral("Файл с кодами маркировки упаковок"),
                    QStringLiteral("Файл полученные из кабинета ЧЗ (*.csv), (*.txt) |*.csv;*.txt"), true);
    if (files.isEmpty())
        return;
    // All chosen files are read together with the INN. Any error discards the whole read and keeps
    // the codes loaded earlier.
    const PackCodes read = readPackCodeFiles(files, m_host.participantInn().trimmed());
    if (!read.error.isEmpty()) {
        m_host.dialogs().error(read.error);
        return;
    }
    // A successful read replaces the earlier pack codes instead of adding to them.
    m_packCodes = read.codes;
}

void TPackingTab::bDivKituClick()
{
    Dialogs& dialogs = m_host.dialogs();
    if (const QString p = perPackProblem(edDivKitu->text()); !p.isEmpty()) {
        dialogs.error(p);
        edDivKitu->setFocus();
        return;
    }
    if (m_packCodes.isEmpty()) {
        dialogs.error(QStringLiteral("Откройте файл с кодами упаковок"));
        return;
    }
    // A failed distribution returns at once, so the table is not marked as multi-pack and the save
    // button stays hidden.
    if (!distributeOverPackCodes(m_host.table(), m_packCodes, edDivKitu->text().trimmed().toInt(), dialogs,
                                 m_host.paths().programDir(), m_host.clock().now()))
        return;
    becameMultiPack();
    // The save button appears only after a successful distribution.
    sbSaveKiguXls->show();
}

void TPackingTab::sbStartPrintClick()
{
    TAgregatForm form(m_host.table(), this);
    form.exec();
    m_host.tableFilled();
    // The pack codes are used up: the panel starts afresh.
    m_packCodes.clear();
    // Both buttons are hidden so that the next run must open files and distribute again.
    sbSaveKiguXls->hide();
    sbStartPrint->hide();
}

void TPackingTab::sbManyAgrClick()
{
    const QStringList files =
        chooseFiles(m_host, Folder::PackBooks, QStringLiteral("Файл c данными для агрегации"),
                    QStringLiteral("Файлы с данными для агрегации (*.xlsx)|*.xlsx"));
    if (files.isEmpty())
        return;
    m_workbook = files.first();
    // The table is cleared and the host told before any sheet is read, so a workbook in the wrong
    // format leaves an empty table.
    m_host.table().clear();
    m_host.tableFilled();
    m_host.setLoadedFile(QStringLiteral("Загружен файл: "), m_workbook);
    CBAgrSelect->clear();
    CBAgrSelect->addItems(xlsx::sheetNames(m_workbook));
    CBAgrSelect->setCurrentIndex(0);
    // Called directly so that the first sheet is loaded whether or not filling the combo box fired
    // a change signal.
    CBAgrSelectChange();
}

void TPackingTab::CBAgrSelectChange()
{
    const auto sheet = xlsx::readSheet(m_workbook, CBAgrSelect->currentText());
    // A missing sheet and a sheet without usable rows are treated alike and produce the same
    // format error.
    const QVector<PackRow> rows = sheet ? aggregationRowsOfSheet(sheet->rows) : QVector<PackRow>();
    if (rows.isEmpty()) {
        m_host.dialogs().error(
            QStringLiteral("Вы открыли таблицу не соответствующую формату для массовой агрегации"));
        return;
    }
    // The pack column's caption follows the current pack kind.
    fillMultiPack(m_host.table(), rows, packColumnCaption(PackKind(packKind())));
    becameMultiPack();
    if (PackKind(packKind()) == PackKind::Sscc)
        edSSCC->setText(rows.first().pack);
}

void TPackingTab::sbTsdAgrClick()
{
    const QStringList files = chooseFiles(m_host, Folder::Terminal, QStringLiteral("Файл выгрузки из ТСД"),
                                          QStringLiteral("Файлы выгрузки из ТСД (*.txt)|*.txt"));
    if (files.isEmpty())
        return;
    QFile f(files.first());
    // The whole export is read at once and parsed into rows; a file with no codes leaves the table
    // untouched.
    if (!f.open(QIODevice::ReadOnly)) {
        m_host.dialogs().error(QStringLiteral("Не удалось открыть файл выгрузки из ТСД"));
        return;
    }
    const QVector<PackRow> rows = aggregationRowsOfTsd(f.readAll());
    if (rows.isEmpty()) {
        m_host.dialogs().error(QStringLiteral("В файле нет кодов маркировки"));
        return;
    }
    fillMultiPack(m_host.table(), rows, packColumnCaption(PackKind(packKind())));
    becameMultiPack();
}

void TPackingTab::nViwAgregatClick()
{
    if (!m_gis)
        return;
    {
        // Progress is reported to the host while the contents are fetched, and the table state is
        // refreshed after the busy indicator ends.
        const Dialogs::Busy busy(m_host.dialogs());
        showPackContents(gismt::GisLink::of(*m_gis), m_host.table(), m_host.dialogs(),
                         [this](int done, int total) { m_host.setProgress(done, total); });
    }
    m_host.tableFilled();
}
