/*
 * Builds the introduction-into-circulation page. A kind combo box decides which groups of fields
 * are visible, and two buttons pass the collected fields to IntroductionDesk, either to write an
 * upload file or to send them through a GIS session. cbVvodVidChange rebuilds visibility from the
 * combo index alone. applyButtons sets button enablement from that index plus m_filled, which
 * followTable sets, and m_token, which followToken sets. fields() copies every widget, whatever
 * the kind, and the desk answers through callbacks that focus a field, clear the declaration or
 * announce a changed table.
 */
#include "circulation/ui/TIntroductionTab.h"

#include "circulation/IntroductionDesk.h"
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace circulation;

namespace {

} // namespace

TIntroductionTab::TIntroductionTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsVvod"), parent)
{
    cbVvodVid = named(new QComboBox, QStringLiteral("cbVvodVid"));
    cbVvodVid->addItems(kIntroKinds);
    btnVvodOborotXML = named(new QPushButton(QStringLiteral("Создать файл для ввода в оборот")),
                             QStringLiteral("btnVvodOborotXML"));
    btnGisSendVvod =
        named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("btnGisSendVvod"));

    lbDateVvod = new QLabel(QStringLiteral("Дата производства: "));
    DateVvod = dateEdit(QStringLiteral("DateVvod"));
    // The label is kept in lbDateVvod because cbVvodVidChange rewrites its text for each kind.
    pDate = controlRow({lbDateVvod, DateVvod}, QStringLiteral("pDateVvod"), false);

    edTnVED = named(new QLineEdit, QStringLiteral("edTnVED"));
    edTnVED->setToolTip(QStringLiteral("Код ТН ВЭД ЕАЭС"));
    edTnVED->setMaxLength(10);
    // The pattern accepts empty and partial values of up to ten digits, so the field can be edited
    // freely; whether the code is complete is left to the desk.
    edTnVED->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), edTnVED));
    auto* btnTnVED = named(new QPushButton(QStringLiteral("?")), QStringLiteral("btnTnVED"));
    btnTnVED->setToolTip(QStringLiteral("Выбор из справочника ТН ВЭД ЕАЭС"));
    // The picker is supplied by the window; until it is set the "?" button does nothing.
    connect(btnTnVED, &QPushButton::clicked, this, [this] {
        if (openTnvedPicker)
            openTnvedPicker();
    });
    pTnved = controlRow({new QLabel(QStringLiteral("ТН ВЭД:")), edTnVED, btnTnVED}, QStringLiteral("pTnVED"),
                        false);

    cbSertSootv = named(new QComboBox, QStringLiteral("cbSertSootv"));
    cbSertSootv->addItems(kPermitKinds);
    edSertSootv = named(new QLineEdit, QStringLiteral("edSertSootv"));
    edSertSootv->setPlaceholderText(QStringLiteral("Документ соответствия (не обязательно)"));
    DateSertSootv = dateEdit(QStringLiteral("DateSertSootv"));
    pSert = controlRow({new QLabel(QStringLiteral("Вид документа соответствия:")), cbSertSootv,
                        new QLabel(QStringLiteral("Номер документа:")), edSertSootv,
                        new QLabel(QStringLiteral("Дата документа:")), DateSertSootv},
                       QStringLiteral("pSert"), false);

    edFTS = named(new QLineEdit, QStringLiteral("edFTS"));
    edFTS->setToolTip(QStringLiteral("Номер декларации на товары"));
    edFTS->setMaxLength(23);
    // Only digits and slashes are accepted, up to the same 23 characters as the maximum length.
    edFTS->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,23}")), edFTS));
    dtFTS = dateEdit(QStringLiteral("dtFTS"));
    pFts = controlRow(
        {new QLabel(QStringLiteral("Декларация №: ")), edFTS, new QLabel(QStringLiteral("Дата ДТ:")), dtFTS},
        QStringLiteral("pFTS"), false);

    edNameTovar = named(new QLineEdit, QStringLiteral("edNameTovar"));
    edNameTovar->setMinimumWidth(260);
    pName = controlRow({new QLabel(QStringLiteral("Наименование товаров (не обязательно)")), edNameTovar},
                       QStringLiteral("pNameTovar"), false);

    cbTrans = named(new QComboBox, QStringLiteral("cbTrans"));
    cbTrans->addItems(kExportCountries);
    eExportInn = named(new QLineEdit, QStringLiteral("eExportInn"));
    eNameInn = named(new QLineEdit, QStringLiteral("eNameInn"));
    edPDNamber = named(new QLineEdit, QStringLiteral("edPDNamber"));
    PDDate = dateEdit(QStringLiteral("PDDate"));
    pCross =
        controlRow({new QLabel(QStringLiteral("Страна экспортер:")), cbTrans,
                    new QLabel(QStringLiteral("ИНН:")), eExportInn, new QLabel(QStringLiteral("Экспортер:")),
                    eNameInn, new QLabel(QStringLiteral("Первичн. документ:")), edPDNamber,
                    new QLabel(QStringLiteral("Дата: ")), PDDate},
                   QStringLiteral("pTrans"), false);

    cbTipZakaz = named(new QComboBox, QStringLiteral("cbTipZakaz"));
    cbTipZakaz->addItems({QStringLiteral("Собственное производство"),
                          QStringLiteral("Контрактное производство"),
                          QStringLiteral("Комиссионная торговля")});
    // The user cannot choose the order type; cbVvodVidChange sets it from the kind for kinds 0 to
    // 2.
    cbTipZakaz->setEnabled(false);

    // All four dates start at today's date from the host's clock rather than from the system time
    // directly.
    const QDate today = host.clock().now().date();
    for (QDateEdit* d : {DateVvod, DateSertSootv, dtFTS, PDDate})
        d->setDate(today);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(controlRow({new QLabel(QStringLiteral("Вид документа: ")), cbVvodVid,
                               new QLabel(QStringLiteral("Тип производственного заказа: ")), cbTipZakaz,
                               btnVvodOborotXML, btnGisSendVvod}));
    lay->addWidget(controlRow({pDate, pTnved, pFts, pName}));
    lay->addWidget(controlRow({pSert, pCross}));

    connect(cbVvodVid, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbVvodVidChange(); });
    connect(btnVvodOborotXML, &QPushButton::clicked, this, &TIntroductionTab::btnVvodOborotXMLClick);
    connect(btnGisSendVvod, &QPushButton::clicked, this, &TIntroductionTab::btnGisSendVvodClick);
    cbVvodVidChange();
}

void TIntroductionTab::startUp(const IniFile& ini)
{
    const IntroductionSettings stored(ini);
    // The remains marking is not offered at start-up.
    int vvod = stored.kind();
    // Stored kind 5 falls back to kind 0. A stored kind outside the list clears the selection to
    // -1, and cbVvodVidChange then hides every panel.
    if (vvod == 5)
        vvod = 0;
    cbVvodVid->setCurrentIndex(vvod >= 0 && vvod < cbVvodVid->count() ? vvod : -1);
    edTnVED->setText(stored.tnved());
    edSertSootv->setText(stored.permitNumber());
    // An invalid stored date keeps the date set in the constructor.
    if (stored.permitDate().isValid())
        DateSertSootv->setDate(stored.permitDate());
    if (stored.permitKind() >= 0 && stored.permitKind() < cbSertSootv->count())
        cbSertSootv->setCurrentIndex(stored.permitKind());
    // The call is explicit because setCurrentIndex emits no change signal when the index is
    // unchanged, and the panels must still follow the loaded kind.
    cbVvodVidChange();
}

void TIntroductionTab::setTnved(const QString& code)
{
    edTnVED->setText(code);
}

void TIntroductionTab::setTnvedChoice(const QString& code, const QString& hint)
{
    edTnVED->setText(code);
    edTnVED->setToolTip(hint);
}

void TIntroductionTab::cbVvodVidChange()
{
    const int kind = cbVvodVid->currentIndex();
    // Every panel is hidden first and the kind then shows its own. Kind 4 shows only the
    // declaration, without a date row, and kind 1 and any other index show nothing.
    for (QWidget* p : {pDate, pTnved, pSert, pFts, pName, pCross})
        p->hide();
    switch (kind) {
    case 0:
        lbDateVvod->setText(QStringLiteral("Дата производства: "));
        pDate->show();
        pTnved->show();
        pSert->show();
        break;
    case 2:
        lbDateVvod->setText(QStringLiteral("Дата получения: "));
        pDate->show();
        pName->show();
        break;
    case 3:
        lbDateVvod->setText(QStringLiteral("Дата импорта"));
        pDate->show();
        pCross->show();
        break;
    case 4:
        pFts->show();
        break;
    default:
        break;
    }
    // Kinds 0, 1 and 2 map one-to-one onto the three order types; any other kind leaves the order
    // type as it was.
    if (kind >= 0 && kind <= 2)
        cbTipZakaz->setCurrentIndex(kind);
    applyButtons();
}

void TIntroductionTab::applyButtons()
{
    const int kind = cbVvodVid->currentIndex();
    // Kind 1 can neither be written to a file nor sent, and kind 3 can be written but not sent.
    // Writing needs a filled table and sending needs a token.
    btnVvodOborotXML->setEnabled(m_filled && kind != 1);
    btnGisSendVvod->setEnabled(m_token && kind != 1 && kind != 3);
}

void TIntroductionTab::followTable(bool filled)
{
    m_filled = filled;
    applyButtons();
}

void TIntroductionTab::followToken(bool on, bool)
{
    m_token = on;
    btnGisSendVvod->setVisible(on);
    fileAndSend(btnVvodOborotXML, btnGisSendVvod, on);
    applyButtons();
}

IntroFields TIntroductionTab::fields() const
{
    IntroFields f;
    // std::max turns an empty selection (-1) into kind 0, so the fields never carry a negative
    // kind.
    f.kind = IntroKind(std::max(0, cbVvodVid->currentIndex()));
    f.participantInn = m_host.participantInn();
    f.date = DateVvod->date();
    f.tnved = edTnVED->text();
    f.permitKind = cbSertSootv->currentIndex();
    f.permitNumber = edSertSootv->text();
    f.permitDate = DateSertSootv->date();
    f.productName = edNameTovar->text();
    f.country = cbTrans->currentIndex();
    f.exporterInn = eExportInn->text();
    f.exporterName = eNameInn->text();
    f.primaryDoc = edPDNamber->text();
    f.primaryDocDate = PDDate->date();
    f.declaration = edFTS->text();
    f.declarationDate = dtFTS->date();
    return f;
}

void TIntroductionTab::focusField(int field, bool tint)
{
    // The int is cast back to the desk's Field. The INN is not on this page, so its refusal is
    // passed to the window together with the tint flag.
    switch (IntroductionDesk::Field(field)) {
    case IntroductionDesk::Field::Inn:
        if (innRefused)
            innRefused(tint);
        break;
    case IntroductionDesk::Field::Tnved:
        edTnVED->setFocus();
        break;
    case IntroductionDesk::Field::Declaration:
        edFTS->setFocus();
        break;
    }
}

void TIntroductionTab::btnVvodOborotXMLClick()
{
    // A fresh desk is made on each click, so no state carries over between clicks, and its
    // callbacks are used only while the desk exists.
    IntroductionDesk desk(m_host.table(), m_host.dialogs(), m_host.paths());
    desk.userName = m_host.companyName();
    desk.focus = [this](IntroductionDesk::Field f, bool tint) { focusField(int(f), tint); };
    desk.declarationCleared = [this] { edFTS->clear(); };
    desk.saveFile(fields());
}

void TIntroductionTab::btnGisSendVvodClick()
{
    // Without a GIS session the click does nothing.
    if (!m_gis)
        return;
    IntroductionDesk desk(m_host.table(), m_host.dialogs(), m_host.paths());
    desk.userName = m_host.companyName();
    desk.focus = [this](IntroductionDesk::Field f, bool tint) { focusField(int(f), tint); };
    desk.declarationCleared = [this] { edFTS->clear(); };
    // Only the send path wires tableChanged, so the host refreshes its table state after a send.
    desk.tableChanged = [this] { m_host.tableFilled(); };
    desk.send(*m_gis, fields());
}
