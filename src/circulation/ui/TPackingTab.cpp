#include "circulation/ui/TPackingTab.h"

#include "circulation/DocumentFields.h"
#include "circulation/PackTable.h"
#include "circulation/PackingSend.h"
#include "circulation/Sscc.h"
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace circulation;

namespace {

QLabel* label(const QString& text)
{
    return new QLabel(text);
}

} // namespace

TPackingTab::TPackingTab(TabHost& host, QWidget* parent) : TabPage(host, QStringLiteral("tsUpakovka"), parent)
{
    auto button = [](const QString& text, const QString& name) { return named(new QPushButton(text), name); };
    auto edit = [](const QString& text, const QString& name) {
        auto* e = named(new QLineEdit(text), name);
        e->setMaximumWidth(160);
        return e;
    };
    cbAgregat = named(new QComboBox, QStringLiteral("cbAgregat"));
    cbAgregat->addItems(
        {QStringLiteral("Агрегация"), QStringLiteral("Трансформация"), QStringLiteral("Расформирование")});
    cbTypeUpak = named(new QComboBox, QStringLiteral("cbTypeUpak"));
    for (int k = 0; k < 4; ++k)
        cbTypeUpak->addItem(packKindCaption(PackKind(k)));
    cbTypeUpak->setCurrentIndex(int(PackKind::Sscc));
    cbTipOperaz = named(new QComboBox, QStringLiteral("cbTipOperaz"));
    cbTipOperaz->addItems({QStringLiteral("Добавление"), QStringLiteral("Изъятие")});
    cbKillAll =
        named(new QCheckBox(QStringLiteral("Единый документ на все агрегации")), QStringLiteral("cbKillAll"));
    cbKillAll->hide();
    cbtnAgregatXML = button(QStringLiteral("Создать файл для агрегации"), QStringLiteral("cbtnAgregatXML"));
    btnAgregat = button(QStringLiteral("Отправить в ГИС МТ"), QStringLiteral("btnAgregat"));

    lbSSCC = label(QStringLiteral("SSCC-код: "));
    edSSCC = named(new QLineEdit, QStringLiteral("edSSCC"));
    edSSCC->setMinimumWidth(200);
    btnSSCCRnd = button(QStringLiteral("Сгенерировать"), QStringLiteral("btnSSCCRnd"));
    cbClearSSCC = button(QStringLiteral("Изменить параметры расчета SSCC"), QStringLiteral("cbClearSSCC"));
    sbCheckSSCC = button(QStringLiteral("Проверить"), QStringLiteral("sbCheckSSCC"));
    sbPrintSSCC = button(QStringLiteral("Распечатать код SSCC"), QStringLiteral("sbPrintSSCC"));
    sbPrintAllSSCC = button(kPrintAllSscc, QStringLiteral("sbPrintAllSSCC"));

    edGCP = edit(QString(), QStringLiteral("edGCP"));
    edNmSSCC = edit(QStringLiteral("0"), QStringLiteral("edNmSSCC"));
    cbRSScc = named(new QComboBox, QStringLiteral("cbRSScc"));
    for (int d = 0; d <= 9; ++d)
        cbRSScc->addItem(QString::number(d));
    edKolSSCC = edit(QStringLiteral("10"), QStringLiteral("edKolSSCC"));
    edKolSSCC->setToolTip(QStringLiteral("Количество SSCC-кодов, которое необходимо сгенерировать"));
    btnSaveSSCC = button(QStringLiteral("Сохранить параметры"), QStringLiteral("btnSaveSSCC"));
    sbGenerate = button(QStringLiteral("Сгенерировать"), QStringLiteral("sbGenerate"));
    bDivSScc = button(QStringLiteral("Распределить по"), QStringLiteral("bDivSScc"));
    edDivSScc = edit(QString(), QStringLiteral("edDivSScc"));
    sbSaveSsccExcel = button(QStringLiteral("Сохранить таблицу в Excel"), QStringLiteral("sbSaveSsccExcel"));

    sbOpenUpak = button(QStringLiteral("Открыть файл с кодами упаковок"), QStringLiteral("sbOpenUpak"));
    bDivKitu = button(QStringLiteral("Распределить по"), QStringLiteral("bDivKitu"));
    edDivKitu = edit(QString(), QStringLiteral("edDivKitu"));
    sbSaveKiguXls =
        button(QStringLiteral("Сохранить для дальнейшей агрегации"), QStringLiteral("sbSaveKiguXls"));
    sbSaveKiguXls->hide();
    sbStartPrint = button(QStringLiteral("Подготовить для распечатки"), QStringLiteral("sbStartPrint"));
    sbStartPrint->hide();
    sbManyAgr = button(QStringLiteral("Открыть файл с данными для агрегации"), QStringLiteral("sbManyAgr"));
    CBAgrSelect = named(new QComboBox, QStringLiteral("CBAgrSelect"));
    sbTsdAgr =
        button(QStringLiteral("Открыть файл выгрузки из терминала сбора данных"), QStringLiteral("sbTsdAgr"));
    m_tableCommands = {cbtnAgregatXML, sbPrintAllSSCC, bDivSScc, bDivKitu, sbSaveSsccExcel};

    cbATK = named(new QComboBox, QStringLiteral("cbATK"));
    cbATK->setEditable(true);
    cbATK->lineEdit()->setPlaceholderText(QStringLiteral("Агрегированный таможенный код"));
    cbATK->setToolTip(QStringLiteral("Агрегированный таможенный код"));
    cbATK->setMinimumWidth(220);
    btnGetAgregatDok = button(QStringLiteral("Запросить агрегаты"), QStringLiteral("btnGetAgregatDok"));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(controlRow({label(QStringLiteral("Вид документа: ")), cbAgregat,
                               label(QStringLiteral("Тип упаковки: ")), cbTypeUpak,
                               label(QStringLiteral("Тип операции: ")), cbTipOperaz, cbKillAll,
                               cbtnAgregatXML, btnAgregat}));
    m_packListRow = controlRow({label(QStringLiteral("Упаковка (КИТУ):")), cbATK, btnGetAgregatDok});
    lay->addWidget(m_packListRow);
    m_aggregationOnly = new QWidget;
    auto* agg = new QVBoxLayout(m_aggregationOnly);
    agg->setContentsMargins(0, 0, 0, 0);
    agg->addWidget(
        controlRow({lbSSCC, edSSCC, btnSSCCRnd, cbClearSSCC, sbPrintSSCC, sbCheckSSCC, sbPrintAllSSCC}));
    // The SSCC panel on two lines (its parameters, then what is done with them), so it fits a
    // window of 1400 pixels; "Распределить по" reads on with its count and unit.
    m_ssccPanel = new QWidget;
    auto* ssccLines = new QVBoxLayout(m_ssccPanel);
    ssccLines->setContentsMargins(0, 0, 0, 0);
    ssccLines->addWidget(controlRow({label(QStringLiteral("Префикс предприятия (GCP):")), edGCP,
                                     label(QStringLiteral("Расширение: ")), cbRSScc,
                                     label(QStringLiteral("Нумерация с номера: ")), edNmSSCC, btnSaveSSCC}));
    ssccLines->addWidget(controlRow({edKolSSCC, sbGenerate, bDivSScc, edDivSScc,
                                     label(QStringLiteral("шт. в упаковке")), sbSaveSsccExcel}));
    agg->addWidget(m_ssccPanel);
    agg->addWidget(controlRow({sbOpenUpak, bDivKitu, edDivKitu, label(QStringLiteral("шт. в упаковке")),
                               sbSaveKiguXls, sbStartPrint}));
    agg->addWidget(controlRow({sbManyAgr, CBAgrSelect, sbTsdAgr}));
    lay->addWidget(m_aggregationOnly);
    lay->addStretch();

    connect(cbAgregat, &QComboBox::currentIndexChanged, this, &TPackingTab::cbAgregatChange);
    connect(cbTypeUpak, &QComboBox::currentIndexChanged, this, &TPackingTab::cbTypeUpakChange);
    connect(cbtnAgregatXML, &QPushButton::clicked, this, &TPackingTab::cbtnAgregatXMLClick);
    connect(btnAgregat, &QPushButton::clicked, this, &TPackingTab::btnAgregatClick);
    // "Запросить агрегаты" fills the pack list; choosing a pack of 18 characters loads its
    // contents into the table.
    connect(btnGetAgregatDok, &QPushButton::clicked, this, &TPackingTab::btnGetAgregatDokClick);
    connect(cbATK, &QComboBox::activated, this, &TPackingTab::packChosen);
    connect(btnSSCCRnd, &QPushButton::clicked, this, &TPackingTab::btnSSCCRndClick);
    connect(cbClearSSCC, &QPushButton::clicked, this, &TPackingTab::cbClearSSCCClick);
    connect(btnSaveSSCC, &QPushButton::clicked, this, &TPackingTab::btnSaveSSCCClick);
    connect(sbGenerate, &QPushButton::clicked, this, &TPackingTab::sbGenerateClick);
    connect(bDivSScc, &QPushButton::clicked, this, &TPackingTab::bDivSSccClick);
    connect(sbCheckSSCC, &QPushButton::clicked, this, &TPackingTab::sbCheckSSCCClick);
    connect(sbPrintSSCC, &QPushButton::clicked, this, &TPackingTab::sbPrintSSCCClick);
    connect(sbPrintAllSSCC, &QPushButton::clicked, this, &TPackingTab::sbPrintAllSSCCClick);
    connect(sbSaveSsccExcel, &QPushButton::clicked, this, [this] { sbSaveSsccExcelClick(true); });
    connect(sbSaveKiguXls, &QPushButton::clicked, this, [this] { sbSaveSsccExcelClick(false); });
    connect(sbOpenUpak, &QPushButton::clicked, this, &TPackingTab::sbOpenUpakClick);
    connect(bDivKitu, &QPushButton::clicked, this, &TPackingTab::bDivKituClick);
    connect(sbManyAgr, &QPushButton::clicked, this, &TPackingTab::sbManyAgrClick);
    connect(CBAgrSelect, &QComboBox::activated, this, &TPackingTab::CBAgrSelectChange);
    connect(sbTsdAgr, &QPushButton::clicked, this, &TPackingTab::sbTsdAgrClick);
    connect(sbStartPrint, &QPushButton::clicked, this, &TPackingTab::sbStartPrintClick);
    cbAgregatChange();
}

int TPackingTab::packKind() const
{
    return cbTypeUpak->currentIndex();
}

void TPackingTab::followTable(bool filled)
{
    for (QPushButton* b : m_tableCommands)
        b->setEnabled(filled);
}

void TPackingTab::followToken(bool on, bool haveToken)
{
    for (QPushButton* b : {btnAgregat, sbCheckSSCC}) {
        b->setVisible(on);
        b->setEnabled(on);
    }
    btnGetAgregatDok->setEnabled(haveToken);
    fileAndSend(cbtnAgregatXML, btnAgregat, on);
}

void TPackingTab::showRowCode(const QString& cell)
{
    edSSCC->setText(ssccFromCell(cell));
}

void TPackingTab::cbAgregatChange()
{
    const auto doc = PackDocument(cbAgregat->currentIndex());
    const bool aggregation = doc == PackDocument::Aggregation;
    cbTypeUpak->setVisible(aggregation);
    m_aggregationOnly->setVisible(aggregation);
    m_packListRow->setVisible(!aggregation);
    cbTipOperaz->setVisible(doc == PackDocument::Transformation);
    if (doc == PackDocument::Disaggregation) {
        cbKillAll->setText(QStringLiteral("Расформировать все упаковки из таблицы"));
        cbKillAll->setVisible(true);
    } else {
        cbKillAll->setText(QStringLiteral("Единый документ на все агрегации"));
        cbKillAll->setVisible(aggregation && m_host.table().kind() == kKindAgregat);
    }
    static const QStringList captions = {QStringLiteral("Создать файл для агрегации"),
                                         QStringLiteral("Создать файл для трансформации"),
                                         QStringLiteral("Создать файл расформирования")};
    cbtnAgregatXML->setText(captions.value(int(doc)));
    cbTypeUpakChange();
}

void TPackingTab::cbTypeUpakChange()
{
    const bool sscc = PackKind(packKind()) == PackKind::Sscc;
    CodeTable& table = m_host.table();
    if (table.kind() == kKindAgregat) {
        table.setHeader(2, packColumnCaption(PackKind(packKind())));
        if (sscc && table.isFilled())
            edSSCC->setText(table.cell(0, 2).trimmed());
        return;
    }
    lbSSCC->setText(sscc ? QStringLiteral("SSCC-код: ") : QStringLiteral("Код упаковки: "));
    for (QWidget* w : std::initializer_list<QWidget*>{btnSSCCRnd, cbClearSSCC, sbPrintSSCC, sbTsdAgr})
        w->setVisible(sscc);
}

void TPackingTab::becameMultiPack()
{
    cbKillAll->setText(QStringLiteral("Единый документ на все агрегации"));
    cbKillAll->setVisible(true);
    cbKillAll->setChecked(PackKind(packKind()) == PackKind::Set);
    m_host.tableFilled();
}

bool TPackingTab::askDuplicates()
{
    CodeTable& table = m_host.table();
    // A look at a copy first: the table is reordered only when there is something to ask.
    CodeTable copy;
    copy.reset(table.headers(), {}, table.rows());
    if (copy.findDuplicates(
            1, [](const CodeTable::DuplicateQuestion&) { return CodeTable::DuplicateAnswer::Stop; }) == 0)
        return true;
    bool stopped = false;
    table.findDuplicates(1, [this, &stopped](const CodeTable::DuplicateQuestion& q) {
        const CodeTable::DuplicateAnswer a = CodeTable::askAboutDuplicate(m_host.dialogs(), q);
        stopped = a == CodeTable::DuplicateAnswer::Stop;
        return a;
    });
    m_host.tableFilled();
    return !stopped;
}

void TPackingTab::cbtnAgregatXMLClick()
{
    Dialogs& dialogs = m_host.dialogs();
    PackingRequest request;
    request.document = PackDocument(cbAgregat->currentIndex());
    request.kind = PackKind(packKind());
    request.pack = request.document == PackDocument::Aggregation ? edSSCC->text() : cbATK->currentText();
    request.adding = cbTipOperaz->currentIndex() == 0;
    request.inn = m_host.participantInn();
    const UploadFile file = packingUploadFile(m_host.table(), request);
    if (!file.problem.isEmpty()) {
        dialogs.error(file.problem);
        cbATK->setFocus();
        return;
    }
    FileDialogSpec fileDialog;
    fileDialog.title = file.title;
    fileDialog.filter = file.filter;
    fileDialog.defaultExt = QStringLiteral("xml");
    fileDialog.proposedName = file.proposedName;
    QString path = dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        path += QStringLiteral(".xml");
    if (!writeFileAtomically(path, file.bytes).ok) {
        dialogs.error(QStringLiteral("Ошибка создания файла"));
        return;
    }
    dialogs.info(file.doneText + QFileInfo(path).fileName());
}

void TPackingTab::btnAgregatClick()
{
    if (!m_gis || !askDuplicates())
        return;
    PackingRequest request;
    request.document = PackDocument(cbAgregat->currentIndex());
    request.kind = PackKind(packKind());
    request.pack = request.document == PackDocument::Aggregation ? edSSCC->text() : cbATK->currentText();
    request.adding = cbTipOperaz->currentIndex() == 0;
    request.oneDocument = cbKillAll->isChecked();
    request.inn = m_host.participantInn();
    const PackingSent sent = sendPacking(*m_gis, m_host.table(), request,
                                         [this](int done, int total) { m_host.setProgress(done, total); });
    m_host.setProgress(0, 0);
    switch (sent.failed) {
    case PackingSent::Field::Inn:
    case PackingSent::Field::InnTint:
        m_host.focusParticipantInn(sent.failed == PackingSent::Field::InnTint);
        break;
    case PackingSent::Field::Table:
        m_host.selectCodeRow(sent.row);
        break;
    case PackingSent::Field::Pack:
        edSSCC->setFocus();
        break;
    case PackingSent::Field::PackList:
        paintRequired(cbATK->lineEdit(), false);
        cbATK->setFocus();
        break;
    default:
        break;
    }
    // After a multi-pack send the labels of packs and items can be prepared.
    if (sent.multiPack && !sent.ids.isEmpty())
        sbStartPrint->show();
    if (request.document == PackDocument::Aggregation && !sent.multiPack && request.kind == PackKind::Sscc &&
        sent.failed == PackingSent::Field::None)
        edSSCC->setText(sent.packField);
}

void TPackingTab::btnGetAgregatDokClick()
{
    if (!m_gis)
        return;
    QString error;
    QStringList packs;
    {
        const Dialogs::Busy busy(m_host.dialogs());
        packs = gismt::aggregateList(gismt::GisLink::of(*m_gis), &error);
    }
    if (!error.isEmpty()) {
        m_host.dialogs().error(error);
        return;
    }
    cbATK->addItems(packs);
    if (cbATK->count() > 0)
        cbATK->setCurrentIndex(0);
}

void TPackingTab::packChosen(int index)
{
    const QString code = cbATK->itemText(index).trimmed();
    paintRequired(cbATK->lineEdit(), true);
    if (!m_gis || code.size() != 18)
        return;
    QString message;
    {
        const Dialogs::Busy busy(m_host.dialogs());
        message = gismt::LoadPackageChildren(gismt::GisLink::of(*m_gis), m_host.table(), code);
    }
    if (!message.isEmpty())
        m_host.dialogs().error(message);
    m_host.tableFilled();
}
