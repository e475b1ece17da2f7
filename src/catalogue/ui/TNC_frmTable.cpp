// The card table of the catalogue window: prepared cards (TK) and their feeds, the
// participant's listed cards (AL) with moderation and signing.
#include "catalogue/ui/TNC_frm.h"

#include "catalogue/CardExchange.h"
#include "catalogue/CardWorkbook.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "platform/Dialogs.h"

#include <QFileInfo>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>

using namespace catalogue;

void TNC_frm::setKind(const QString& kind)
{
    if (m_kind != kind)
        m_rows.clear();
    m_kind = kind;
}

void TNC_frm::showTable()
{
    const QStringList headers = m_kind == QLatin1String("AL") ? kAlHeaders : kTkHeaders;
    sgNK->clear();
    sgNK->setColumnCount(headers.size());
    sgNK->setHorizontalHeaderLabels(headers);
    sgNK->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c)
            sgNK->setItem(r, c, new QTableWidgetItem(m_rows[r].value(c)));
    if (m_kind == QLatin1String("TK"))
        for (const QStringList& r : m_rows)
            if (!r.value(kTkError).isEmpty())
                sgNK->setColumnWidth(kTkError, 500);
    for (int r = 0; r < sgNK->rowCount(); ++r)
        sgNK->setRowHidden(r, false);
    if (m_kind == QLatin1String("AL") && cbFilter->currentIndex() > 0)
        cbFilterChange(cbFilter->currentIndex());
}

QList<int> TNC_frm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : sgNK->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TNC_frm::btnAddRowClick()
{
    setKind(QStringLiteral("TK"));
    const Card c = card();
    if (const QString p = addRowProblem(m_rows, c); !p.isEmpty()) {
        m_dialogs.error(p);
        return;
    }
    bool lost = false;
    m_rows << tkRow(c, &lost);
    if (lost)
        m_dialogs.warning(kCountryLostWarning);
    showTable();
}

void TNC_frm::sgNKClick(int row)
{
    if (m_kind == QLatin1String("TK") && row >= 0 && row < m_rows.size())
        setCard(cardFromTkRow(m_rows[row], m_clock.now().date()));
}

void TNC_frm::btnUpdateRowClick()
{
    const int row = sgNK->currentRow();
    if (m_kind != QLatin1String("TK") || row < 0 || row >= m_rows.size())
        return;
    if (m_rows[row].value(14) == kRowSet || cbTovarGtin->currentIndex() == int(CardSign::Set)) {
        m_dialogs.error(QStringLiteral("Изменение карточки набора из таблицы не возможно"));
        return;
    }
    const Card c = card();
    if (const QString p = addRowProblem(m_rows, c, row); !p.isEmpty()) {
        m_dialogs.error(p);
        return;
    }
    bool lost = false;
    m_rows[row] = tkRow(c, &lost);
    if (lost)
        m_dialogs.warning(kCountryLostWarning);
    showTable();
}

void TNC_frm::btnFillCountryClick()
{
    if (m_kind != QLatin1String("TK"))
        return;
    const QString entry = ACcbCountry->currentText();
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    const QString code = bar >= 2 ? entry.mid(bar - 2, 2) : QString();
    const QString question =
        code.isEmpty()
            ? QStringLiteral("Вы не выбрали страну производства и она будет удалена во всей таблице\r\n\r\n"
                             "  Вы уверены, что хотите очистить данные о стране производства ?")
            : QStringLiteral("ВНИМАНИЕ! Страна производства будет изменена во всех строках таблицы\r\n\r\n"
                             "    Вы уверены, что хотите заполнить таблицу выбранной страной?");
    if (!m_dialogs.confirm(question))
        return;
    for (QStringList& r : m_rows)
        r[15] = code;
    showTable();
}

void TNC_frm::sendAll(int moderation)
{
    const auto l = link();
    if (!l)
        return;
    NkEnv env{*l, m_dialogs, m_clock, FeedLog(m_links.feedFile)};
    const FeedSent sent = sendBatch(env, m_rows, moderation);
    if (sent.taken)
        edFeedId->setText(sent.feedId);
    showTable();
}

void TNC_frm::btnModerateAllClick()
{
    if (m_kind == QLatin1String("TK")) {
        sendAll(1);
        return;
    }
    if (m_kind != QLatin1String("AL"))
        return;
    const auto l = link();
    if (!l)
        return;
    NkEnv env{*l, m_dialogs, m_clock, FeedLog(m_links.feedFile)};
    moderateDrafts(env, m_rows);
}

void TNC_frm::btnDraftAllClick()
{
    if (m_kind == QLatin1String("TK"))
        sendAll(0);
}

void TNC_frm::btnFeedStatusClick()
{
    const auto l = link();
    if (!l)
        return;
    NkEnv env{*l, m_dialogs, m_clock, FeedLog(m_links.feedFile)};
    requestFeedStatus(env, edFeedId->text(), m_kind == QLatin1String("TK") ? &m_rows : nullptr);
    showTable();
}

void TNC_frm::btnListCardsClick()
{
    if (m_kind == QLatin1String("TK") && !m_rows.isEmpty() &&
        !m_dialogs.confirm(
            QStringLiteral("        Вы уверены, что хотите запросить карточки из НК?\r\n"
                           "Табличная часть будет очищена и заполнена карточками из каталога.")))
        return;
    const auto l = link();
    if (!l)
        return;
    NkEnv env{*l, m_dialogs, m_clock, FeedLog(m_links.feedFile)};
    env.progress = [this](int value, int maximum) {
        pbList->setVisible(maximum > 0);
        pbList->setRange(0, qMax(1, maximum));
        pbList->setValue(value);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    CardList list;
    {
        Dialogs::Busy busy(m_dialogs);
        list = listCards(env, cbListStatus->currentText(), dtStart->date(), dtStop->date());
    }
    if (list.tooLarge) {
        if (pcMain->indexOf(tsSettings) < 0)
            pcMain->addTab(tsSettings, QStringLiteral("Настройки"));
        pcMain->setCurrentWidget(tsSettings);
        return;
    }
    if (!list.answered)
        return;
    setKind(QStringLiteral("AL"));
    m_rows = list.rows;
    QStringList present{kListStatuses.first()};
    for (const QString& s : {QStringLiteral("Опубликована"), QStringLiteral("На модерации"),
                             QStringLiteral("Ожидает подписания"), QStringLiteral("Черновик"),
                             QStringLiteral("Требует изменений"), QStringLiteral("В архиве")})
        for (const QStringList& r : m_rows)
            if ((r.value(4) == s || r.value(5) == s) && !present.contains(s))
                present << s;
    cbFilter->clear();
    cbFilter->addItems(present);
    cbFilter->setCurrentIndex(0);
    showTable();
}

void TNC_frm::cbFilterChange(int index)
{
    const QString s = cbFilter->itemText(index);
    for (int r = 0; r < m_rows.size(); ++r)
        sgNK->setRowHidden(r, index > 0 && m_rows[r].value(4) != s && m_rows[r].value(5) != s);
}

void TNC_frm::sgNKDblClick(int row)
{
    if (m_kind != QLatin1String("AL") || row < 0 || row >= m_rows.size())
        return;
    const auto l = link();
    if (!l)
        return;
    const LoadedCard loaded = loadCard(*l, m_rows[row].value(1), true, m_clock.now().date());
    if (!loaded.ok) {
        m_dialogs.error(loaded.message);
        return;
    }
    setCard(loaded.card);
    pcMain->setCurrentIndex(0);
}

void TNC_frm::signRows(const QList<int>& rows)
{
    const auto l = link();
    if (!l)
        return;
    NkEnv env{*l, m_dialogs, m_clock, FeedLog(m_links.feedFile)};
    const SignedCards s = signCards(env, gtinsToSign(m_rows, rows), m_links.sign);
    mmErr->setPlainText(s.results.join(QLatin1Char('\n')));
}

void TNC_frm::btnSignAllClick()
{
    if (m_kind == QLatin1String("AL"))
        signRows({});
    else
        m_dialogs.info(QStringLiteral("Нет доступных карточек для публикации"));
}

void TNC_frm::pmSignClick()
{
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty())
        signRows(rows);
}

void TNC_frm::pmModerateClick()
{
    const int row = sgNK->currentRow();
    if (m_kind != QLatin1String("AL") || row < 0 || row >= m_rows.size())
        return;
    const auto l = link();
    if (!l)
        return;
    NkEnv env{*l, m_dialogs, m_clock, FeedLog(m_links.feedFile)};
    moderateOne(env, m_rows[row].value(6));
}

void TNC_frm::pmDeleteRowClick()
{
    const QList<int> rows = selectedRows();
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
        if (*r < m_rows.size())
            m_rows.removeAt(*r);
    if (m_rows.isEmpty())
        m_kind.clear();
    showTable();
}

void TNC_frm::btnClearTableClick()
{
    m_rows.clear();
    m_kind.clear();
    showTable();
}

// ---------------------------------------------------------------------------------------------
// Workbooks

void TNC_frm::btnSaveTableClick()
{
    if (m_kind.isEmpty() || m_rows.isEmpty()) {
        m_dialogs.info(QStringLiteral("Таблица пуста, сохранять нечего"));
        return;
    }
    CatalogueFileSettings folder{IniFile(m_links.iniPath)};
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Сохранить таблицу для дальнейшей работы");
    fileDialog.filter = QStringLiteral("Файлы Excel (*.xlsx)|*.xlsx");
    fileDialog.defaultExt = QStringLiteral("xlsx");
    fileDialog.proposedName =
        cardTableFileName(m_kind, m_links.participantInn ? m_links.participantInn() : QString());
    fileDialog.directory = folder.folder();
    QString path = m_dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QLatin1String(".xlsx");
    if (!saveCardTable(path, m_kind, m_rows).ok) {
        m_dialogs.error(QStringLiteral("Ошибка создания файла"));
        return;
    }
    folder.setFolder(QFileInfo(path).absolutePath());
}

void TNC_frm::btnOpenFileClick()
{
    CatalogueFileSettings folder{IniFile(m_links.iniPath)};
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Файл выгрузки из Национального каталога");
    fileDialog.filter = QStringLiteral("Файлы выгрузки из Национального каталога(*.xlsx)|*.xlsx");
    fileDialog.directory = folder.folder();
    const OpenResult chosen = m_dialogs.openFiles(fileDialog);
    if (chosen.files.isEmpty())
        return;
    const QString path = chosen.files.first();
    folder.setFolder(QFileInfo(path).absolutePath());
    OpenedCardTable opened;
    {
        Dialogs::Busy busy(m_dialogs);
        opened = openCardTable(path);
    }
    if (!opened.ok) {
        m_dialogs.error(kWorkbookUnreadable);
        return;
    }
    if (opened.technical)
        m_dialogs.info(kTechTemplateOpened);
    setKind(QStringLiteral("TK"));
    m_rows = opened.rows;
    showTable();
}
