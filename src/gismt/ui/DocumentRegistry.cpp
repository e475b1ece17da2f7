#include "gismt/ui/DocumentRegistry.h"

#include "core/Clock.h"
#include "gismt/DocumentApi.h"
#include "gismt/DocumentQueries.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

const QString kExportHint = QStringLiteral("Сохранить в формате Excel");

// Shows the messages of a registry answer; the busy cursor is lifted while a box is up, even in
// the middle of paged reading.
void showMessages(Dialogs& d, const gismt::RegistryPage& page)
{
    for (const QString& m : page.messages) {
        if (page.result == gismt::RegistryPage::Result::Empty)
            d.info(m);
        else
            d.error(m);
    }
}

} // namespace

DocumentRegistry::DocumentRegistry(TSUZ_Form& form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("DocumentRegistry"));
    QWidget* page = form.gisPage();
    auto* box = new QWidget(page);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);

    cbTipDoc = named(new QComboBox(box), "cbTipDoc");
    cbTipDoc->addItems(gismt::registryKindCaptions());
    cbTipDoc->setMaxVisibleItems(30);
    lay->addWidget(cbTipDoc);

    auto* period = new QHBoxLayout;
    // Both pickers start at today, as date pickers do when they are created.
    const QDate today = form.session().clock().now().date();
    period->addWidget(new QLabel(QStringLiteral("С даты:"), box));
    dtDokN = named(new QDateEdit(today, box), "dtDokN");
    dtDokN->setCalendarPopup(true);
    dtDokN->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    period->addWidget(dtDokN);
    period->addWidget(new QLabel(QStringLiteral("по дату:"), box));
    dtDokE = named(new QDateEdit(today, box), "dtDokE");
    dtDokE->setCalendarPopup(true);
    dtDokE->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    period->addWidget(dtDokE);
    lay->addLayout(period);

    sbAllDok = named(new QPushButton(QStringLiteral("Запросить документы"), box), "sbAllDok");
    lay->addWidget(sbAllDok);
    form.addListCommand(sbAllDok);
    form.gisArea()->addWidget(box);

    connect(cbTipDoc, &QComboBox::currentIndexChanged, this, [this](int kind) {
        sbAllDok->setText(gismt::isReceiptKind(kind) ? QStringLiteral("Реестр кассовых чеков")
                                                     : QStringLiteral("Реестр документов"));
    });
    connect(sbAllDok, &QPushButton::clicked, this, &DocumentRegistry::sbAllDokClick);

    ResultGrid* grid = form.sgZakaz();
    auto* nViewDoc = named(new QAction(QStringLiteral("Просмотр"), grid), "nViewDoc");
    grid->addAction(nViewDoc);
    if (grid->contextMenuPolicy() == Qt::DefaultContextMenu)
        grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(nViewDoc, &QAction::triggered, this, &DocumentRegistry::nViewDocClick);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { nViewDocClick(); });
}

void DocumentRegistry::sbAllDokClick()
{
    ResultGrid* grid = m_form.sgZakaz();
    m_form.setError(QString());
    grid->clearTable();
    for (int i = 0; i < m_form.resultButtons()->count(); ++i)
        if (QWidget* w = m_form.resultButtons()->itemAt(i)->widget())
            w->hide();
    const int kind = cbTipDoc->currentIndex();
    if (gismt::isReceiptKind(kind))
        readReceipts(kind);
    else
        readDocuments(kind);
}

void DocumentRegistry::readDocuments(int kind)
{
    gismt::RegistryPage page;
    {
        const Dialogs::Busy busy(m_form.session().dialogs());
        const net::ApiResult answer =
            gismt::requestDocumentList(m_form.session(), dtDokN->date(), dtDokE->date(), kind);
        page = gismt::readDocumentList(answer, dtDokN->date(), dtDokE->date());
    }
    if (page.result != gismt::RegistryPage::Result::Rows) {
        showMessages(m_form.session().dialogs(), page);
        return;
    }
    ResultGrid* grid = m_form.sgZakaz();
    QStringList captions = gismt::documentCaptions();
    captions << QString(); // the table has one column more than it fills
    grid->setTable(captions, page.rows);
    grid->setMode(ResultGrid::Mode::DOKUMENT);
    m_form.sgZakaz()->fitColumns(1, 230);
    showOnlyExport();
}

void DocumentRegistry::readReceipts(int kind)
{
    m_receiptKind = kind;
    ResultGrid* grid = m_form.sgZakaz();
    m_form.startWait(10, QStringLiteral("1000"));
    int offset = 0;
    QString token;
    {
        const Dialogs::Busy busy(m_form.session().dialogs());
        token = SearchReceipts(0, QString());
        while (!token.isEmpty() && !m_form.waitAborted()) {
            offset += 1000;
            token = SearchReceipts(offset, token);
            m_form.stepWait(QString::number(offset + 1000));
        }
    }
    m_form.stepWait(QString::number(grid->rowCount()));
    // Long enough to read the count.
    m_form.session().clock().sleep(2000);
    m_form.endWait();
    if (grid->rowCount() > 0) {
        grid->setMode(ResultGrid::Mode::VOUCHER);
        m_form.sgZakaz()->fitColumns();
        showOnlyExport();
    }
}

QString DocumentRegistry::SearchReceipts(int offset, const QString& pageToken)
{
    const QDate from = dtDokN->date(), to = dtDokE->date();
    const net::ApiResult answer =
        gismt::requestReceiptPage(m_form.session(), from, to, m_receiptKind, pageToken);
    const gismt::RegistryPage page = gismt::readReceiptPage(answer, offset + 1, from, to);
    if (page.result != gismt::RegistryPage::Result::Rows) {
        showMessages(m_form.session().dialogs(), page);
        return {};
    }
    ResultGrid* grid = m_form.sgZakaz();
    if (offset == 0)
        grid->setTable(gismt::receiptCaptions(), page.rows);
    else
        grid->appendRows(page.rows);
    return page.nextPageToken;
}

void DocumentRegistry::showOnlyExport()
{
    QHBoxLayout* bar = m_form.resultButtons();
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget* w = bar->itemAt(i)->widget())
            w->setVisible(w->toolTip() == kExportHint);
}

void DocumentRegistry::nViewDocClick()
{
    ResultGrid* grid = m_form.sgZakaz();
    const ResultGrid::Mode mode = grid->mode();
    if (mode != ResultGrid::Mode::DOKUMENT && mode != ResultGrid::Mode::VOUCHER)
        return;
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const QString id = grid->cellText(row, 1).trimmed();
    if (!id.isEmpty())
        viewDocument(id);
}

void DocumentRegistry::viewDocument(const QString& id)
{
    Dialogs& d = m_form.session().dialogs();
    net::ApiResult answer;
    {
        const Dialogs::Busy busy(m_form.session().dialogs());
        answer = gismt::GetDocForIdTrueApi(m_form.session(), id, true,
                                           m_form.sgZakaz()->mode() == ResultGrid::Mode::VOUCHER);
    }
    if (!answer.answered()) {
        d.error(QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
        return;
    }
    if (answer.status != 200) {
        d.error(QStringLiteral("Ошибка получения документа (") + QString::number(answer.status) +
                QStringLiteral(") ") + gismt::errorMessage(answer.body));
        return;
    }
    const QString text = gismt::unwrappedAnswer(answer.body);
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString content = o.value(QStringLiteral("content")).toString().trimmed();
    if (o.value(QStringLiteral("type")).toString() == QLatin1String("UNIVERSAL_TRANSFER_DOCUMENT") &&
        !content.isEmpty()) {
        if (showEdoDocument)
            showEdoDocument(o.value(QStringLiteral("content")).toString());
        else
            showAnswerText(o.value(QStringLiteral("content")).toString());
        return;
    }
    if (showDocumentInfo)
        showDocumentInfo(answer.body);
    else
        showAnswerText(answer.body);
}

void DocumentRegistry::showAnswerText(const QString& answer)
{
    if (!m_answerView) {
        m_answerView = new QDialog(&m_form);
        m_answerView->setObjectName(QStringLiteral("DocumentAnswerView"));
        m_answerView->setWindowTitle(QStringLiteral("Документ"));
        m_answerView->resize(700, 500);
        auto* lay = new QVBoxLayout(m_answerView);
        m_answerText = named(new QPlainTextEdit(m_answerView), "memoAnswer");
        m_answerText->setReadOnly(true);
        lay->addWidget(m_answerText);
    }
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    m_answerText->setPlainText(doc.isNull() ? answer
                                            : QString::fromUtf8(doc.toJson(QJsonDocument::Indented)));
    m_answerView->show();
    m_answerView->raise();
}

DocumentRegistry* installDocumentRegistry(TSUZ_Form& form)
{
    return new DocumentRegistry(form);
}
