#include "circulation/ui/TReportTab.h"

#include "circulation/ReportDesk.h"
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"
#include "suz/SuzClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace circulation;

namespace {

// The remembered reports are read again each time the list opens.
class ReportList : public QComboBox
{
public:
    std::function<void()> opening;
    void showPopup() override
    {
        if (opening)
            opening();
        QComboBox::showPopup();
    }
};

QComboBox* editableList(const QString& name, const QString& hint, int width)
{
    auto* c = named(new QComboBox, name);
    c->setEditable(true);
    c->setToolTip(hint);
    c->setMinimumWidth(width);
    return c;
}

void tint(QComboBox* c, const QColor& colour)
{
    if (QLineEdit* e = c->lineEdit()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, colour);
        e->setPalette(p);
    }
}

const QColor kPink(0xFF, 0xDD, 0xDD);
const QColor kGreen(0xCC, 0xFF, 0xCC);

} // namespace

TReportTab::TReportTab(TabHost& host, QWidget* parent) : TabPage(host, QStringLiteral("tsOtchet"), parent)
{
    cbOtchet = named(new QComboBox, QStringLiteral("cbOtchet"));
    cbOtchet->addItems(kReportKinds);
    sbOtchet =
        named(new QPushButton(QStringLiteral("Отправить отчет о нанесении")), QStringLiteral("sbOtchet"));
    cbBrak = named(new QComboBox, QStringLiteral("cbBrak"));
    cbBrak->addItems(kDropoutReasons);
    cbBrak->setToolTip(QStringLiteral("Причина отбраковки"));
    pBrak = controlRow({new QLabel(QStringLiteral("Причина: ")), cbBrak}, QStringLiteral("pBrak"), false);
    cbAllInside = named(new QCheckBox(QStringLiteral("Списывать все вложенные элементы")),
                        QStringLiteral("cbAllInside"));

    acbFias = editableList(QStringLiteral("acbFias"),
                           QStringLiteral("Код ФИАС места осуществления деятельности"), 280);
    bbGetFias = named(new QPushButton(QStringLiteral("...")), QStringLiteral("bbGetFias"));
    bbGetFias->setToolTip(QStringLiteral("Запросить места осуществления деятельности"));
    pFias = controlRow({new QLabel(QStringLiteral("Код ФИАС")), acbFias, bbGetFias}, QStringLiteral("pFias"),
                       false);

    lbKpp = new QLabel(QStringLiteral("КПП:"));
    edKPP = editableList(QStringLiteral("edKPP"), QString(), 110);
    edAdresVib =
        editableList(QStringLiteral("edAdresVib"), QStringLiteral("Адрес производства продукции"), 320);
    bbMyFias = named(new QPushButton(QStringLiteral("ФИАС")), QStringLiteral("bbMyFias"));
    bbMyFias->setToolTip(QStringLiteral("Запросить ФИАС ID по адресу"));
    pKpp =
        controlRow({lbKpp, edKPP, new QLabel(QStringLiteral("Адрес производства: ")), edAdresVib, bbMyFias},
                   QStringLiteral("pKpp"), false);

    auto* list = new ReportList;
    list->opening = [this] { cbRepDropDown(); };
    cbRep = named(static_cast<QComboBox*>(list), QStringLiteral("cbRep"));
    cbRep->setEditable(true);
    cbRep->setMinimumWidth(330);
    pReportStatus = named(new QLabel(QStringLiteral("     Список отчетов, на которые не получены квитанции")),
                          QStringLiteral("pReportStatus"));
    sbStatusReport = named(new QPushButton(QStringLiteral("Статус")), QStringLiteral("sbStatusReport"));
    sbKvitance = named(new QPushButton(QStringLiteral("Квитанция")), QStringLiteral("sbKvitance"));
    tmOtchet = named(new QTimer(this), QStringLiteral("tmOtchet"));
    tmOtchet->setInterval(1000);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(
        controlRow({new QLabel(QStringLiteral("Вид документа: ")), cbOtchet, sbOtchet, pBrak, cbAllInside}));
    lay->addWidget(controlRow({pFias, pKpp}));
    lay->addWidget(controlRow(
        {new QLabel(QStringLiteral("Выбор отчета: ")), cbRep, sbStatusReport, sbKvitance, pReportStatus}));

    connect(cbOtchet, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbOtchetChange(); });
    connect(sbOtchet, &QPushButton::clicked, this, &TReportTab::sbOtchetClick);
    connect(tmOtchet, &QTimer::timeout, this, &TReportTab::tmOtchetTimer);
    connect(sbStatusReport, &QPushButton::clicked, this, &TReportTab::sbStatusReportClick);
    connect(sbKvitance, &QPushButton::clicked, this, &TReportTab::sbKvitanceClick);
    connect(bbGetFias, &QPushButton::clicked, this, &TReportTab::bbGetFiasClick);
    connect(bbMyFias, &QPushButton::clicked, this, &TReportTab::bbMyFiasClick);
    connect(acbFias, qOverload<int>(&QComboBox::activated), this, &TReportTab::fiasChosen);
    cbOtchetChange();
}

TReportTab::~TReportTab() = default;

void TReportTab::startUp(const IniFile&)
{
    cbOtchetChange();
    cbRepDropDown();
}

void TReportTab::setConnection(gismt::GisSession* session, std::function<suz::SuzClient*()> client)
{
    m_gis = session;
    m_client = std::move(client);
    m_desk.reset();
}

ReportDesk* TReportTab::desk()
{
    suz::SuzClient* client = m_client ? m_client() : nullptr;
    if (!m_gis || !client)
        return nullptr;
    if (!m_desk || m_deskClient != client) {
        m_desk = std::make_unique<ReportDesk>(*m_gis, *client, m_host.table(), m_host.paths());
        m_deskClient = client;
        m_desk->tableChanged = [this] { m_host.tableFilled(); };
        m_desk->innRefused = [this](const QString& m) {
            if (innRefused)
                innRefused(m);
        };
        m_desk->addressWanted = [this] { edAdresVib->setFocus(); };
        m_desk->openSuzSettings = [this] { m_host.openSuzSettings(); };
        m_desk->progress = [this](int value, int maximum) { m_host.setProgress(value, maximum); };
        m_desk->selectRow = [this](int row) { m_host.selectCodeRow(row); };
        m_desk->tnvedFound = [this](const QString& t) {
            if (tnvedFound)
                tnvedFound(t);
        };
    }
    return m_desk.get();
}

bool TReportTab::polling() const
{
    return tmOtchet->isActive() || !sbStatusReport->isEnabled();
}

bool TReportTab::sendAllowed() const
{
    return m_allowed && sbStatusReport->isEnabled();
}

// The table and the token each set the send button as the window refreshes them; while a
// report is followed it stays off.
void TReportTab::followTable(bool filled)
{
    m_allowed = filled;
    sbOtchet->setEnabled(sendAllowed());
}

void TReportTab::followToken(bool on, bool)
{
    m_allowed = on;
    sbOtchet->setEnabled(sendAllowed());
}

void TReportTab::cbOtchetChange()
{
    const bool application = cbOtchet->currentIndex() == 0;
    pBrak->setVisible(!application);
    pFias->setVisible(application);
    pKpp->setVisible(!application || m_host.participantInn().trimmed().size() <= 10);
    lbKpp->setVisible(application);
    edKPP->setVisible(application);
    cbAllInside->setVisible(!application);
    sbOtchet->setText(application ? QStringLiteral("Отправить отчет о нанесении")
                                  : QStringLiteral("Отправить отчет о отбраковке"));
}

void TReportTab::setFollowing(bool on)
{
    cbRep->setEnabled(!on);
    sbStatusReport->setEnabled(!on);
    sbKvitance->setEnabled(!on);
    sbOtchet->setEnabled(sendAllowed());
}

void TReportTab::sbOtchetClick()
{
    ReportDesk* d = desk();
    if (!d)
        return;
    ReportRequest request;
    request.kind = ReportKind(cbOtchet->currentIndex());
    request.reason = cbBrak->currentIndex();
    request.kpp = edKPP->currentText();
    request.fiasId = acbFias->currentText();
    request.address = edAdresVib->currentText();
    request.withChild = cbAllInside->isChecked();
    request.participantInn = m_host.participantInn();
    request.groupIndex = m_host.productGroup();
    const ReportDesk::Sent sent = d->send(request);
    if (sent.reportId.isEmpty())
        return;
    cbRep->addItem(sent.item);
    cbRep->setCurrentIndex(cbRep->count() - 1);
    if (sent.follow) {
        tmOtchet->setInterval(1000);
        tmOtchet->start();
        setFollowing(true);
    }
}

void TReportTab::tmOtchetTimer()
{
    tmOtchet->stop();
    ReportDesk* d = desk();
    const QString id = cbRep->currentText().trimmed().left(36);
    if (!d) {
        setFollowing(false);
        return;
    }
    const ReportDesk::Poll p = d->poll(id, ReportKind(cbOtchet->currentIndex()));
    if (p.failed) {
        // One message, then the user follows the report by hand.
        setFollowing(false);
        return;
    }
    if (!p.final) {
        tmOtchet->setInterval(60000);
        tmOtchet->start();
        return;
    }
    d->receiptIntoTable(id);
    setFollowing(false);
}

void TReportTab::sbStatusReportClick()
{
    ReportDesk* d = desk();
    if (!d)
        return;
    const QString text = d->statusOnDemand(cbRep->currentText(), m_host.participantInn());
    if (text.isEmpty())
        return;
    pReportStatus->setText(text);
    const bool bad =
        text == QStringLiteral("Отчет обработан с ошибкой") || text == QStringLiteral("Ошибка в запросе");
    const bool sent = text == QStringLiteral("Отчет отправлен");
    pReportStatus->setStyleSheet(bad    ? QStringLiteral("color: red")
                                 : sent ? QStringLiteral("color: blue")
                                        : QStringLiteral("color: black"));
}

void TReportTab::sbKvitanceClick()
{
    ReportDesk* d = desk();
    if (!d)
        return;
    if (d->receiptOnDemand(cbRep->currentText(), m_host.participantInn()))
        m_host.refreshCommands();
}

void TReportTab::bbGetFiasClick()
{
    ReportDesk* d = desk();
    if (!d)
        return;
    const QString inn = m_host.participantInn();
    acbFias->clear();
    edAdresVib->clear();
    edKPP->clear();
    const Places p = d->places(inn, m_host.productGroup());
    if (cbOtchet->currentIndex() == 0)
        pKpp->setVisible(inn.trimmed().size() != 12);
    for (const Place& place : p.places) {
        acbFias->addItem(place.fiasId);
        edAdresVib->addItem(place.address);
        edKPP->addItem(place.kpp);
    }
    if (!p.places.isEmpty())
        fiasChosen(0);
}

void TReportTab::fiasChosen(int index)
{
    acbFias->setCurrentIndex(index);
    edAdresVib->setCurrentIndex(index);
    edKPP->setCurrentIndex(index);
}

void TReportTab::bbMyFiasClick()
{
    ReportDesk* d = desk();
    if (!d)
        return;
    if (edAdresVib->currentText().trimmed().isEmpty()) {
        m_host.dialogs().error(kMsgNoAddressForFias);
        edAdresVib->setFocus();
        return;
    }
    const QString fias = d->fiasByAddress(edAdresVib->currentText());
    if (fias.isEmpty()) {
        edAdresVib->setFocus();
        acbFias->clear();
        acbFias->setEditText(QString());
        tint(acbFias, kPink);
        tint(edAdresVib, kPink);
        return;
    }
    acbFias->setEditText(fias);
    tint(acbFias, kGreen);
}

void TReportTab::cbRepDropDown()
{
    const ReportRegister reports(m_host.paths());
    if (!reports.exists())
        return;
    const QString current = cbRep->currentText();
    cbRep->clear();
    cbRep->addItems(reports.items());
    cbRep->setEditText(current);
}

void TReportTab::groupChanged()
{
    const bool had = acbFias->count() > 0;
    acbFias->clear();
    edAdresVib->clear();
    edKPP->clear();
    if (had)
        bbGetFiasClick();
}
