#include "circulation/ui/TWriteOffTab.h"

#include "circulation/DocumentFields.h"
#include "circulation/OutOfCirculation.h"
#include "circulation/PlaceSettings.h"
#include "circulation/PlacesOfActivity.h"
#include "circulation/WriteOff.h"
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "platform/Dialogs.h"
#include "suz/SuzClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace circulation;

TWriteOffTab::TWriteOffTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsSpisanie"), parent)
{
    cbReason = named(new QComboBox, QStringLiteral("cbReason"));
    cbReason->setEditable(true);
    cbReason->addItems(writeOffReasons());
    cbReason->setCurrentText(QStringLiteral("Демонстрационные образцы"));
    cbVidAkt = named(new QComboBox, QStringLiteral("cbVidAkt"));
    cbVidAkt->setToolTip(QStringLiteral("Вид первичного документа"));
    edNamePD = named(new QLineEdit, QStringLiteral("edNamePD"));
    edNamePD->setToolTip(QStringLiteral("Наименование первичного документа "));
    DocKill = named(new QLineEdit, QStringLiteral("DocKill"));
    DocKill->setToolTip(QStringLiteral("Номер первичного документа в Вашей товароучетной системе"));
    DateKill = named(new QDateEdit, QStringLiteral("DateKill"));
    DateKill->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    cbChild = named(new QCheckBox(QStringLiteral("Списывать вложенные коды")), QStringLiteral("cbChild"));
    cbChild->setChecked(true);
    cbOksmVib = named(new QComboBox, QStringLiteral("cbOksmVib"));
    cbOksmVib->addItems(writeOffCountries());
    edINNexpVib = named(new QLineEdit, QStringLiteral("edINNexpVib"));
    edINNexpVib->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    cbAdres = named(new QComboBox, QStringLiteral("cbAdres"));
    cbAdres->setEditable(true);
    cbAdres->setMinimumWidth(280);
    cbKppVib = named(new QComboBox, QStringLiteral("cbKppVib"));
    cbKppVib->setEditable(true);
    cbKppVib->lineEdit()->setMaxLength(9);
    cbKppVib->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), this));
    lbAdresFias = named(new QLabel, QStringLiteral("lbAdresFias"));
    lbAdresKpp = named(new QLabel, QStringLiteral("lbAdresKpp"));
    const QString placesHint = QStringLiteral("Запросить места осуществления деятельности");
    bbGetKpp = named(new QPushButton(QStringLiteral("...")), QStringLiteral("bbGetKpp"));
    bbGetKpp->setToolTip(placesHint);
    bbMyModOff = named(new QPushButton(QStringLiteral("...")), QStringLiteral("bbMyModOff"));
    bbMyModOff->setToolTip(placesHint);
    sbVibitieXML = named(new QPushButton(QStringLiteral("Создать xlsx-файл для списания")),
                         QStringLiteral("sbVibitieXML"));
    sbVibitie = named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("sbVibitie"));

    pCountry =
        controlRow({new QLabel(QStringLiteral("Страна экспортa:")), cbOksmVib}, QStringLiteral("pCountry"));
    pExport = controlRow({pCountry, new QLabel(QStringLiteral("ИНН (аналог):")), edINNexpVib},
                         QStringLiteral("pExport"));
    pFias = controlRow({new QLabel(QStringLiteral("Код ФИАС площадки: ")), cbAdres, bbMyModOff, lbAdresFias},
                       QStringLiteral("pFias"));
    pKpp = controlRow({new QLabel(QStringLiteral("КПП площадки: ")), cbKppVib, bbGetKpp, lbAdresKpp},
                      QStringLiteral("pKpp"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(controlRow({new QLabel(QStringLiteral("Причина списания:")), cbReason,
                               new QLabel(QStringLiteral("Вид документа:")), cbVidAkt, edNamePD}));
    lay->addWidget(controlRow({new QLabel(QStringLiteral("Документ №")), DocKill,
                               new QLabel(QStringLiteral("Дата док.")), DateKill, cbChild, pExport}));
    lay->addWidget(controlRow({pFias, pKpp, sbVibitieXML, sbVibitie}));
    lay->addStretch();

    connect(cbReason, &QComboBox::currentTextChanged, this, [this] { cbReasonSelect(); });
    connect(cbVidAkt, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbVidAktSelect(); });
    connect(DocKill, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(DocKill, !t.trimmed().isEmpty()); });
    connect(cbOksmVib, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        edINNexpVib->setMaxLength(exporterInnLength(cbOksmVib->currentIndex()));
        if (edINNexpVib->text().size() != exporterInnLength(cbOksmVib->currentIndex()))
            edINNexpVib->clear();
        exporterColour();
    });
    connect(edINNexpVib, &QLineEdit::textChanged, this, &TWriteOffTab::exporterColour);
    connect(cbAdres, qOverload<int>(&QComboBox::activated), this, &TWriteOffTab::showAddress);
    connect(cbKppVib, qOverload<int>(&QComboBox::activated), this, &TWriteOffTab::showAddress);
    for (QPushButton* b : {bbGetKpp, bbMyModOff})
        connect(b, &QPushButton::clicked, this, &TWriteOffTab::bbGetKppClick);
    connect(sbVibitie, &QPushButton::clicked, this, &TWriteOffTab::sbKillClick);
    connect(sbVibitieXML, &QPushButton::clicked, this, &TWriteOffTab::sbVibitieXMLClick);
    edINNexpVib->setMaxLength(exporterInnLength(0));
    cbReasonSelect();
}

void TWriteOffTab::startUp(const IniFile&)
{
    DateKill->setDate(m_host.clock().now().date());
    paintRequired(DocKill, !DocKill->text().trimmed().isEmpty());
    exporterColour();
}

void TWriteOffTab::exporterColour()
{
    paintRequired(edINNexpVib, edINNexpVib->text().size() == exporterInnLength(cbOksmVib->currentIndex()));
}

void TWriteOffTab::cbReasonSelect()
{
    const QString reason = cbReason->currentText();
    const bool exportReason = isExportWriteOff(reason);
    const bool twelve = m_host.participantInn().trimmed().size() == 12;
    pExport->setVisible(exportReason);
    pCountry->setVisible(isEaeuWriteOff(reason));
    pFias->setVisible(exportReason && twelve);
    pKpp->setVisible(exportReason && !twelve);
    const QStringList kinds = writeOffKinds(reason);
    bool same = cbVidAkt->count() == kinds.size();
    for (int i = 0; same && i < kinds.size(); ++i)
        same = cbVidAkt->itemText(i) == kinds[i];
    if (!same) {
        cbVidAkt->clear();
        cbVidAkt->addItems(kinds);
    }
    cbVidAkt->setCurrentIndex(0);
    if (exportReason)
        cbChild->setChecked(true);
    cbChild->setEnabled(!exportReason);
    cbVidAktSelect();
}

void TWriteOffTab::cbVidAktSelect()
{
    const bool other = cbVidAkt->currentIndex() == 1;
    edNamePD->setVisible(other);
    cbVidAkt->setMaximumWidth(other ? 120 : QWIDGETSIZE_MAX);
    paintRequired(edNamePD, !edNamePD->text().trimmed().isEmpty());
}

void TWriteOffTab::showEvent(QShowEvent* event)
{
    TabPage::showEvent(event);
    tsDroppedShow();
}

void TWriteOffTab::tsDroppedShow()
{
    const QString inn = m_host.participantInn().trimmed();
    if (inn.isEmpty())
        return;
    const PlaceSettings stored(IniFile(m_host.paths().iniFile(), IniFile::kMainWindowReadLimit), inn);
    cbAdres->setEditText(stored.writeOffFias());
    const int reason = stored.writeOffReason();
    cbReason->setCurrentIndex(reason >= 0 && reason < cbReason->count() ? reason : 0);
    cbReasonSelect();
}

void TWriteOffTab::bbGetKppClick()
{
    if (!m_gis)
        return;
    Dialogs& dialogs = m_host.dialogs();
    suz::SuzClient client(*m_gis);
    const Readiness ready =
        checkSuzReady(client, m_host.participantInn(), dialogs, [this] { m_host.openSuzSettings(); });
    if (ready.state == SuzReadiness::BadInn)
        dialogs.error(ready.message);
    if (!ready.ok())
        return;
    Places found;
    {
        Dialogs::Busy busy(dialogs);
        found = requestPlaces(client, m_host.productGroup());
    }
    if (found.outcome == Places::NoneRegistered) {
        dialogs.message(MessageKind::Warning, kPlacesTitle, found.message, Buttons::Ok);
        return;
    }
    if (found.outcome == Places::Failed) {
        dialogs.error(found.message);
        return;
    }
    QStringList fias, kpp, addresses;
    for (const Place& p : found.places) {
        fias << p.fiasId;
        kpp << p.kpp;
        addresses << p.address;
    }
    setPlaces(fias, kpp, addresses);
}

void TWriteOffTab::setPlaces(const QStringList& fias, const QStringList& kpp, const QStringList& addresses)
{
    cbAdres->clear();
    cbAdres->addItems(fias);
    cbKppVib->clear();
    cbKppVib->addItems(kpp);
    m_addresses = addresses;
    showAddress(0);
}

void TWriteOffTab::showAddress(int index)
{
    if (index >= 0 && index < cbAdres->count())
        cbAdres->setCurrentIndex(index);
    if (index >= 0 && index < cbKppVib->count())
        cbKppVib->setCurrentIndex(index);
    lbAdresFias->setText(m_addresses.value(index));
    lbAdresKpp->setText(m_addresses.value(index));
    for (QComboBox* box : {cbAdres, cbKppVib})
        paintRequired(box->lineEdit(), !box->currentText().trimmed().isEmpty());
}

WriteOffFields TWriteOffTab::fields() const
{
    WriteOffFields f;
    f.inn = m_host.participantInn();
    f.reason = cbReason->currentText();
    f.kind = cbVidAkt->currentIndex();
    f.docName = edNamePD->text();
    f.docNumber = DocKill->text();
    f.docDate = DateKill->date().toString(QStringLiteral("dd.MM.yyyy"));
    f.withChild = cbChild->isChecked();
    f.country = cbOksmVib->currentIndex();
    f.buyerId = edINNexpVib->text();
    f.fias = cbAdres->currentText();
    f.kpp = cbKppVib->currentText();
    return f;
}

void TWriteOffTab::sbKillClick()
{
    if (!m_gis)
        return;
    const WriteOffSent sent = sendWriteOff(*m_gis, fields(), documentCodes(m_host.table()));
    if (QWidget* field = sent.focus.isEmpty() ? nullptr : findChild<QWidget*>(sent.focus))
        field->setFocus();
}

void TWriteOffTab::sbVibitieXMLClick()
{
    Dialogs& dialogs = m_host.dialogs();
    const QStringList codes = documentCodes(m_host.table());
    if (codes.isEmpty()) {
        dialogs.error(kMsgNothingToWithdraw);
        return;
    }
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Таблица в формате Excel (*.xlsx)|*.xlsx");
    fileDialog.defaultExt = QStringLiteral("xlsx");
    fileDialog.proposedName = writeOffFileName(codes, m_host.participantInn().trimmed());
    QString path = dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    Dialogs::Busy busy(dialogs);
    if (!saveWriteOffXlsx(codes, m_host.table().width(1), path).ok)
        dialogs.error(QStringLiteral("Ошибка создания файла"));
}

void TWriteOffTab::followTable(bool filled)
{
    sbVibitieXML->setEnabled(filled);
}

void TWriteOffTab::followToken(bool on, bool)
{
    sbVibitie->setVisible(on);
    fileAndSend(sbVibitieXML, sbVibitie, on);
}
