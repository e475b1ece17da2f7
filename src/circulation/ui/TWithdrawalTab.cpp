#include "circulation/ui/TWithdrawalTab.h"

#include "circulation/DocumentFields.h"
#include "circulation/PlaceSettings.h"
#include "circulation/ui/TModFrm.h"
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/ShellSettings.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace circulation;

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

TWithdrawalTab::TWithdrawalTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsVivod"), parent)
{
    cbPrichina = named(new QComboBox, QStringLiteral("cbPrichina"));
    cbPrichina->addItems(withdrawalReasons());
    cbVidDoc = named(new QComboBox, QStringLiteral("cbVidDoc"));
    cbOKSM = named(new QComboBox, QStringLiteral("cbOKSM"));
    cbOKSM->addItems(withdrawalCountries());
    edINNexp = named(new QLineEdit, QStringLiteral("edINNexp"));
    edINNexp->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    edPriceVib = named(new QLineEdit, QStringLiteral("edPriceVib"));
    edPriceVib->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*([.,]\\d*)?")), this));
    ckbTabPrice = named(new QCheckBox(QStringLiteral("цена из колонки")), QStringLiteral("ckbTabPrice"));
    DocVivod = named(new QLineEdit, QStringLiteral("DocVivod"));
    DateSpisan = named(new QDateTimeEdit, QStringLiteral("DateSpisan"));
    DateSpisan->setDisplayFormat(kDateFormat);
    DateReceipt = named(new QDateTimeEdit, QStringLiteral("DateReceipt"));
    DateReceipt->setDisplayFormat(kDateFormat);
    edNameDoc = named(new QLineEdit, QStringLiteral("edNameDoc"));
    lbOpisan = named(new QLabel(QStringLiteral("Описание: ")), QStringLiteral("lbOpisan"));
    edOpisan = named(new QLineEdit, QStringLiteral("edOpisan"));
    edPokINN = named(new QLineEdit, QStringLiteral("edPokINN"));
    edPokINN->setMaxLength(12);
    edPokINN->setToolTip(QStringLiteral("ИНН покупателя (обязателен)"));
    auto editableList = [](const char* name, int maxLength) {
        auto* box = named(new QComboBox, QString::fromLatin1(name));
        box->setEditable(true);
        if (maxLength > 0)
            box->lineEdit()->setMaxLength(maxLength);
        return box;
    };
    acbFiasReceipt = editableList("acbFiasReceipt", 36);
    acbFiasReceipt->setMinimumWidth(260);
    acbKppReceipt = editableList("acbKppReceipt", 9);
    acbAdresReceipt = editableList("acbAdresReceipt", 0);
    acbAdresReceipt->setMinimumWidth(260);
    bbMyMod = named(new QPushButton(QStringLiteral("...")), QStringLiteral("bbMyMod"));
    bbMyMod->setToolTip(QStringLiteral("Запросить места осуществления деятельности"));
    bbAddMod = named(new QPushButton(QStringLiteral("+")), QStringLiteral("bbAddMod"));
    bbAddMod->setToolTip(QStringLiteral("Добавить место осуществления деятельности (МОД)"));
    sbVivod = named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("sbVivod"));

    pDoc = controlRow(
        {new QLabel(QStringLiteral("Документ №")), DocVivod, new QLabel(QStringLiteral("от")), DateSpisan},
        "pDoc");
    pKassa = controlRow({new QLabel(QStringLiteral("Цена:")), edPriceVib, ckbTabPrice}, "pKassa");
    pCountry = controlRow({new QLabel(QStringLiteral("Страна экспорт.:")), cbOKSM,
                           new QLabel(QStringLiteral("ИНН (аналог):")), edINNexp},
                          "pCountry");
    pBuyer = controlRow({new QLabel(QStringLiteral("ИНН покупателя: ")), edPokINN}, "pBuyer");
    pOpisan = controlRow({lbOpisan, edOpisan}, "pOpisan");
    pKpp = controlRow({new QLabel(QStringLiteral("КПП:")), acbKppReceipt}, "pKpp");
    pMod = controlRow({new QLabel(QStringLiteral("Код ФИАС: ")), acbFiasReceipt, pKpp,
                       new QLabel(QStringLiteral("Адрес: ")), acbAdresReceipt, bbMyMod, bbAddMod},
                      "pMod");
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(controlRow({new QLabel(QStringLiteral("Причина вывода:")), cbPrichina,
                               new QLabel(QStringLiteral("Вид документа:")), cbVidDoc,
                               new QLabel(QStringLiteral("Название док.: ")), edNameDoc}));
    lay->addWidget(controlRow(
        {new QLabel(QStringLiteral("Дата вывода: ")), DateReceipt, pDoc, pKassa, pCountry, pBuyer, pOpisan}));
    lay->addWidget(controlRow({pMod, sbVivod}));
    lay->addStretch();

    connect(DocVivod, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(DocVivod, !t.trimmed().isEmpty()); });
    connect(edNameDoc, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(edNameDoc, !t.trimmed().isEmpty()); });
    connect(edOpisan, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(edOpisan, !t.trimmed().isEmpty()); });
    connect(edINNexp, &QLineEdit::textChanged, this, &TWithdrawalTab::exporterColour);
    connect(cbOKSM, qOverload<int>(&QComboBox::activated), this, [this] { cbOKSMChange(); });
    connect(cbPrichina, qOverload<int>(&QComboBox::activated), this, [this] { cbPrichinaChange(); });
    connect(cbVidDoc, qOverload<int>(&QComboBox::activated), this, [this] { cbVidDocChange(); });
    connect(edPriceVib, &QLineEdit::editingFinished, this,
            [this] { edPriceVib->setText(priceShown(edPriceVib->text())); });
    connect(acbAdresReceipt, qOverload<int>(&QComboBox::activated), this, &TWithdrawalTab::choosePlace);
    connect(acbKppReceipt, qOverload<int>(&QComboBox::activated), this, &TWithdrawalTab::choosePlace);
    connect(acbFiasReceipt, qOverload<int>(&QComboBox::activated), this, &TWithdrawalTab::choosePlace);
    connect(bbMyMod, &QPushButton::clicked, this, [this] { bbMyModClick(); });
    connect(bbAddMod, &QPushButton::clicked, this, &TWithdrawalTab::bbAddModClick);
    connect(sbVivod, &QPushButton::clicked, this, &TWithdrawalTab::sbVivodClick);
}

void TWithdrawalTab::exporterColour()
{
    paintRequired(edINNexp, edINNexp->text().size() == exporterInnLength(cbOKSM->currentIndex()));
}

void TWithdrawalTab::startUp(const IniFile& ini)
{
    const QDateTime now = m_host.clock().now();
    DateReceipt->setDateTime(now);
    DateSpisan->setDateTime(QDateTime(now.date(), QTime(0, 0)));
    const ReceiptSettings receipt(ini);
    // A stored index out of the list leaves nothing chosen, as the list itself does.
    auto pick = [](QComboBox* box, int i) { box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1); };
    pick(cbPrichina, receipt.reason());
    pick(cbOKSM, receipt.country());
    edPriceVib->setText(priceShown(receipt.price()));
    cbPrichinaChange();
    pick(cbVidDoc, receipt.documentKind());
    cbVidDocChange();
    edINNexp->setMaxLength(exporterInnLength(cbOKSM->currentIndex()));
    edINNexp->setText(receipt.exporterInn());
    paintRequired(DocVivod, !DocVivod->text().trimmed().isEmpty());
    exporterColour();
}

void TWithdrawalTab::cbPrichinaChange()
{
    const int reason = cbPrichina->currentIndex();
    cbVidDoc->clear();
    cbVidDoc->addItems(withdrawalKinds(reason));
    cbVidDoc->setCurrentIndex(0);
    cbVidDoc->setEnabled(!withdrawalKindFixed(reason));
    pKassa->setVisible(reason == 1);
    pCountry->setVisible(reason == 9);
    pBuyer->setVisible(reason == 0);
    pOpisan->setVisible(reason == 7 || reason == 8 || reason == 11);
    pDoc->setVisible(reasonNeedsNumber(reason));
    pMod->setVisible(reasonNeedsPlace(reason));
    edOpisan->clear();
    edOpisan->setMaxLength(32767);
    DocVivod->setPlaceholderText(reason == 10 ? QStringLiteral("Номер таможенной декларации")
                                              : QStringLiteral("Номер первичного документа"));
    if (reason == 7 || reason == 8) {
        lbOpisan->setText(QStringLiteral("ID контракта"));
        edOpisan->setMaxLength(25);
        edOpisan->setToolTip(QStringLiteral(
            "Идентификатор государственного контракта (25 цифр, 13 символ должен быть 1, 2 или 3)"));
    } else if (reason == 11) {
        lbOpisan->setText(QStringLiteral("Описание причин"));
        edOpisan->setToolTip(QStringLiteral("Любая информация о причине вывода"));
    }
    paintRequired(edOpisan, false);
    if (reason == 9)
        cbOKSMChange();
    cbVidDocChange();
    if (reasonNeedsPlace(reason)) {
        ClearFias();
        AddFias();
    }
}

void TWithdrawalTab::cbVidDocChange()
{
    const bool other = kindIsOther(cbPrichina->currentIndex(), cbVidDoc->currentIndex());
    edNameDoc->clear();
    edNameDoc->setVisible(other);
    paintRequired(edNameDoc, false);
}

void TWithdrawalTab::cbOKSMChange()
{
    const int length = exporterInnLength(cbOKSM->currentIndex());
    edINNexp->setMaxLength(length);
    if (edINNexp->text().size() != length)
        edINNexp->clear();
    exporterColour();
}

void TWithdrawalTab::ClearFias()
{
    for (QComboBox* box : {acbFiasReceipt, acbKppReceipt, acbAdresReceipt}) {
        box->clear();
        box->setEditText(QString());
    }
}

void TWithdrawalTab::AddFias()
{
    const QString inn = m_host.participantInn().trimmed();
    pKpp->setVisible(inn.size() == 10);
    if (inn.isEmpty())
        return;
    const QString group = gismt::GisSession::groupCode(m_host.productGroup());
    const PlaceSettings stored(IniFile(m_host.paths().iniFile(), IniFile::kMainWindowReadLimit), inn);
    acbFiasReceipt->setEditText(stored.fias(group));
    acbKppReceipt->setEditText(stored.kpp(group));
    acbAdresReceipt->setEditText(stored.address(group));
}

void TWithdrawalTab::choosePlace(int index)
{
    for (QComboBox* box : {acbFiasReceipt, acbKppReceipt, acbAdresReceipt})
        if (index >= 0 && index < box->count())
            box->setCurrentIndex(index);
}

GisPlaces TWithdrawalTab::bbMyModClick()
{
    pKpp->setVisible(m_host.participantInn().trimmed().size() == 10);
    for (QComboBox* box : {acbFiasReceipt, acbKppReceipt, acbAdresReceipt})
        box->clear();
    if (!m_gis)
        return {};
    Dialogs& dialogs = m_host.dialogs();
    GisPlacesAnswer answer;
    {
        Dialogs::Busy busy(dialogs);
        answer = readGisPlaces(requestGisPlaces(*m_gis));
    }
    switch (answer.result) {
    case GisPlacesAnswer::Result::NoAnswer:
    case GisPlacesAnswer::Result::Failed:
        dialogs.error(answer.message);
        return {};
    case GisPlacesAnswer::Result::Empty:
        if (dialogs.message(MessageKind::Error, kGisPlacesTitle, kNoGisPlacesQuestion, Buttons::YesNo) ==
            Answer::Yes)
            bbAddModClick();
        return {};
    case GisPlacesAnswer::Result::Read:
        break;
    }
    acbFiasReceipt->addItems(answer.places.fias);
    acbAdresReceipt->addItems(answer.places.addresses);
    acbKppReceipt->addItems(answer.places.kpp);
    choosePlace(0);
    return answer.places;
}

void TWithdrawalTab::bbAddModClick()
{
    if (!m_gis)
        return;
    TModFrm form(*m_gis, this);
    form.placeAdded = [this](const QString& address, const QString& fias, const QString& kpp) {
        takePlace(address, fias, kpp);
    };
    form.prepare(acbAdresReceipt->currentText().trimmed(), QStringLiteral("CZ"), QStringLiteral("tobacco"));
    form.exec();
    bbMyModClick();
}

void TWithdrawalTab::takePlace(const QString& address, const QString& fias, const QString& kpp)
{
    acbAdresReceipt->setEditText(address);
    acbFiasReceipt->setEditText(fias);
    acbKppReceipt->setEditText(kpp);
    const QString inn = m_host.participantInn().trimmed();
    if (inn.isEmpty())
        return;
    const QString group = gismt::GisSession::groupCode(m_host.productGroup());
    PlaceSettings stored(IniFile(m_host.paths().iniFile()), inn);
    stored.setFias(group, fias);
    stored.setAddress(group, address);
    if (!kpp.isEmpty())
        stored.setKpp(group, kpp);
}

WithdrawalFields TWithdrawalTab::fields() const
{
    WithdrawalFields f;
    f.inn = m_host.participantInn();
    f.reason = cbPrichina->currentIndex();
    f.kind = cbVidDoc->currentIndex();
    f.docNumber = DocVivod->text();
    f.docDate = DateSpisan->date().toString(kDateFormat);
    f.docName = edNameDoc->text();
    f.actionDate = DateReceipt->date().toString(kDateFormat);
    f.description = edOpisan->text();
    f.country = cbOKSM->currentIndex();
    f.exporterInn = edINNexp->text();
    f.buyerInn = edPokINN->text();
    f.price = edPriceVib->text();
    f.priceFromColumn = ckbTabPrice->isChecked();
    f.fias = acbFiasReceipt->currentText();
    f.kpp = pKpp->isHidden() && m_host.participantInn().trimmed().size() != 10 ? QString()
                                                                               : acbKppReceipt->currentText();
    f.address = acbAdresReceipt->currentText();
    return f;
}

QList<WithdrawalItem> TWithdrawalTab::items() const
{
    const CodeTable& table = m_host.table();
    const int priceColumn = table.headers().indexOf(QStringLiteral("МРЦ"));
    QList<WithdrawalItem> out;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString code = table.cell(r, 1);
        if (!code.trimmed().isEmpty())
            out.append({code, priceColumn > 0 ? table.cell(r, priceColumn) : QString()});
    }
    return out;
}

void TWithdrawalTab::sbVivodClick()
{
    if (!m_gis)
        return;
    const WithdrawalFields f = fields();
    const bool legal = f.inn.trimmed().size() == 10;
    const WithdrawalSent sent = sendWithdrawal(*m_gis, f, items(), [this, legal](QString* after) {
        const GisPlaces places = bbMyModClick();
        *after = (legal ? acbKppReceipt : acbFiasReceipt)->currentText();
        return places;
    });
    if (QWidget* field = sent.focus.isEmpty() ? nullptr : findChild<QWidget*>(sent.focus))
        field->setFocus();
    if (sent.handedOver)
        rememberWithdrawal(IniFile(m_host.paths().iniFile()), fields(),
                           gismt::GisSession::groupCode(m_host.productGroup()));
}

void TWithdrawalTab::followTable(bool)
{
    // The withdrawal controls are open whatever the table holds; a send with no codes is refused later.
    cbPrichina->setEnabled(true);
    DocVivod->clear();
    DocVivod->setEnabled(true);
    DateSpisan->setDate(m_host.clock().now().date());
    DateSpisan->setEnabled(true);
    sbVivod->setEnabled(true);
}

void TWithdrawalTab::followToken(bool on, bool)
{
    sbVivod->setEnabled(on);
}
