// The UPD window showing a document already in EDO Lite: read back from its content, read-only
// unless it is still a draft, its codes, printable form and the roaming error.
#include "edo/ui/TEDO_OutForm.h"

#include "codes/ui/TabPage.h"
#include "core/IniFile.h"
#include "edo/EdoExchange.h"
#include "edo/EdoSettings.h"
#include "edo/SentDocument.h"
#include "edo/ui/EdoSigner.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace edo;

QWidget* TEDO_OutForm::makeSentPanel()
{
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("ОШИБКА ОБРАБОТКИ: "));
    pError = named(box, QStringLiteral("pError"));
    box->setStyleSheet(QStringLiteral("QGroupBox { color: red; font-weight: bold }"));
    auto* lines = new QVBoxLayout(box);
    lbErrorText = named(new QLabel, QStringLiteral("lbErrorText"));
    lbErrorHelp = named(new QLabel, QStringLiteral("lbErrorHelp"));
    for (QLabel* l : {lbErrorText, lbErrorHelp}) {
        l->setStyleSheet(QStringLiteral("color: red"));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(l);
    }
    row->addWidget(box, 1);
    btnViewCodes = named(new QPushButton(QStringLiteral("Просмотр кодов")), QStringLiteral("btnViewCodes"));
    btnViewPdf = named(new QPushButton(QStringLiteral("Просмотр pdf")), QStringLiteral("btnViewPdf"));
    row->addWidget(btnViewCodes);
    row->addWidget(btnViewPdf);
    connect(btnViewCodes, &QPushButton::clicked, this, &TEDO_OutForm::btnViewCodesClick);
    connect(btnViewPdf, &QPushButton::clicked, this, &TEDO_OutForm::btnViewPdfClick);
    return panel;
}

bool TEDO_OutForm::locked() const
{
    return !m_edoId.isEmpty() && m_status != kDraftStatus;
}

void TEDO_OutForm::applyMode()
{
    const bool sent = !m_edoId.isEmpty();
    const bool fixed = locked();
    QList<QWidget*> requisites = {cbVidDoc, dpDateSF, edNamberSF};
    for (const PartyEdits* e : {&m_seller, &m_buyer})
        requisites << QList<QWidget*>{e->inn,    e->kpp,        e->name,       e->edo,    e->address,
                                      e->asLine, e->index,      e->regionCode, e->region, e->district,
                                      e->city,   e->settlement, e->street,     e->house,  e->block,
                                      e->flat,   e->country};
    for (QWidget* w : requisites)
        w->setEnabled(!fixed);
    cbOborot->setEnabled(!fixed && cbVidDoc->currentIndex() == 1);
    btnSend->setEnabled(!fixed);
    btnEdit->setEnabled(!sent);
    // A sent document keeps its lines as EDO Lite has them.
    sgEDO->setEditTriggers(sent ? QAbstractItemView::NoEditTriggers : QAbstractItemView::DoubleClicked);
    for (const PartyEdits* e : {&m_seller, &m_buyer}) {
        e->info->setVisible(!fixed);
        e->edoButton->setEnabled(!fixed);
        e->status->setVisible(!fixed);
        e->geo->setVisible(!fixed);
    }
    btnViewPdf->setVisible(sent);
    btnViewCodes->setVisible(sent && !m_sentCodes.isEmpty());
    const bool roaming = sent && m_status == kRoamingStatus;
    if (roaming) {
        lbErrorText->setText(roamingError());
        lbErrorHelp->setText(roamingHelp(EdoSettings(IniFile(iniPath())).roamingSupport()));
    }
    pError->setVisible(roaming);
    showTotals();
}

bool TEDO_OutForm::showSent(const QString& id, const QString& status)
{
    if (!edoSession || id.trimmed().isEmpty())
        return false;
    ViewDocument v;
    {
        const Dialogs::Busy busy(m_dialogs);
        if (!fetchSent(EdoLink::of(*edoSession), id.trimmed(), &v, m_dialogs))
            return false;
    }
    m_sentCodes = v.codes();
    setDocument(sentDocument(v, id.trimmed(), status));
    show();
    raise();
    activateWindow();
    return true;
}

void TEDO_OutForm::signDraft()
{
    if (locked())
        return;
    if (!edoSession) {
        m_dialogs.error(QStringLiteral("Отправка через ЭДО лайт недоступна"));
        return;
    }
    bool ok = false;
    {
        const Dialogs::Busy busy(m_dialogs);
        ok = signOutgoing(*edoSession, m_edoId, m_dialogs);
    }
    if (ok) {
        m_status = statusText(QStringLiteral("1"), Direction::Outgoing);
        applyMode();
    }
}

void TEDO_OutForm::btnViewCodesClick()
{
    if (m_sentCodes.isEmpty()) {
        m_dialogs.info(kNoCodesInDocument);
        return;
    }
    if (!codeTable)
        return;
    loadCodes(*codeTable, m_sentCodes, CodeSplit::Sent);
    if (codesLoaded)
        codesLoaded();
}

void TEDO_OutForm::btnViewPdfClick()
{
    if (!edoSession || m_edoId.isEmpty())
        return;
    QString written;
    {
        const Dialogs::Busy busy(m_dialogs);
        written = viewPrintable(*edoSession, Direction::Outgoing, m_edoId, {});
    }
    if (!written.isEmpty())
        openPdfFile(written, openPdf);
}
