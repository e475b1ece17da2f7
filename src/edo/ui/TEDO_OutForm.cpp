// The UPD window: its controls and the document they hold.
#include "edo/ui/TEDO_OutForm.h"

#include "codes/CodeTable.h"
#include "codes/ui/TabPage.h"
#include "core/IniFile.h"
#include "edo/Money.h"
#include "edo/UpdLines.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "net/Hosts.h"

using namespace edo;

namespace {

enum Col { CNo, CGtin, CName, CQty, CUnit, CPrice, CCost, CRate, CVat, CTotal, CCodes, CPack, CCount };

const QStringList kHeaders = {QStringLiteral("№"),
                              QStringLiteral("GTIN"),
                              QStringLiteral("Наименование"),
                              QStringLiteral("Количество"),
                              QStringLiteral("ЕИ"),
                              QStringLiteral("Цена без НДС"),
                              QStringLiteral("Стоимость без НДС"),
                              QStringLiteral("Ставка НДС"),
                              QStringLiteral("Сумма НДС"),
                              QStringLiteral("Сумма с НДС"),
                              QString(),
                              QString()};

QLineEdit* edit(const QString& name)
{
    return named(new QLineEdit, name);
}

// The rate column edits through a drop-down of the six rates.
class RateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* c = named(new QComboBox(parent), QStringLiteral("cbNDS"));
        c->addItems(kRates);
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

// Coordinates labels open the map; the format caption enables its combo on double-click.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject* parent, std::function<void(QObject*, bool)> onClick)
        : QObject(parent), m_onClick(std::move(onClick))
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick)
            m_onClick(o, true);
        else if (e->type() == QEvent::MouseButtonRelease)
            m_onClick(o, false);
        return false;
    }

private:
    std::function<void(QObject*, bool)> m_onClick;
};

} // namespace

TEDO_OutForm::TEDO_OutForm(Dialogs& dialogs, QString programDir, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_programDir(std::move(programDir))
{
    setObjectName(QStringLiteral("TEDO_OutForm"));
    setWindowTitle(QStringLiteral("УПД на отгрузку по ЭДО"));
    auto* root = new QVBoxLayout(this);

    // Header of the document.
    auto* head = new QGroupBox(QStringLiteral("Документ"));
    auto* hg = new QGridLayout(head);
    edNamberSF = edit(QStringLiteral("edNamberSF"));
    dpDateSF = dateEdit(QStringLiteral("dpDateSF"));
    cbVidDoc = named(new QComboBox, QStringLiteral("cbVidDoc"));
    cbVidDoc->addItems(kKindCaptions);
    cbOborot = named(new QComboBox, QStringLiteral("cbOborot"));
    cbFormatSF = named(new QComboBox, QStringLiteral("cbFormatSF"));
    cbFormatSF->addItems({QStringLiteral("5.01"), QStringLiteral("5.03")});
    cbFormatSF->setCurrentText(QStringLiteral("5.03"));
    cbFormatSF->setToolTip(QStringLiteral("Формат 5.01 устаревший, действует до 1 апреля 2025"));
    cbFormatSF->setEnabled(false);
    auto* lbFormat = named(new QLabel(QStringLiteral("Формат:")), QStringLiteral("lbFormat"));
    edNamedok = edit(QStringLiteral("edNamedok"));
    edNamedok->setText(QStringLiteral("Договор"));
    edNamberdok = edit(QStringLiteral("edNamberdok"));
    dtpDateDok = dateEdit(QStringLiteral("dtpDateDok"));
    cbReasonVib = named(new QComboBox, QStringLiteral("cbReasonVib"));
    cbReasonVib->addItems(kWithdrawalCaptions);
    hg->addWidget(new QLabel(QStringLiteral("Номер:")), 0, 0);
    hg->addWidget(edNamberSF, 0, 1);
    hg->addWidget(new QLabel(QStringLiteral("Дата:")), 0, 2);
    hg->addWidget(dpDateSF, 0, 3);
    hg->addWidget(cbVidDoc, 0, 4);
    hg->addWidget(cbOborot, 0, 5);
    hg->addWidget(lbFormat, 0, 6);
    hg->addWidget(cbFormatSF, 0, 7);
    hg->addWidget(new QLabel(QStringLiteral("Основание:")), 1, 0);
    hg->addWidget(edNamedok, 1, 1);
    hg->addWidget(new QLabel(QStringLiteral("№")), 1, 2);
    hg->addWidget(edNamberdok, 1, 3);
    hg->addWidget(dtpDateDok, 1, 4);
    hg->addWidget(new QLabel(QStringLiteral("Причина выбытия:")), 1, 5);
    hg->addWidget(cbReasonVib, 1, 6, 1, 2);
    root->addWidget(head);

    auto* parties = new QHBoxLayout;
    parties->addWidget(makeParty(m_seller, true));
    parties->addWidget(makeParty(m_buyer, false));
    root->addLayout(parties);

    // Signer.
    auto* signer = new QHBoxLayout;
    edPost = edit(QStringLiteral("edPost"));
    edSurnameP = edit(QStringLiteral("edSurnameP"));
    edNameP = edit(QStringLiteral("edNameP"));
    edPatronymicP = edit(QStringLiteral("edPatronymicP"));
    signer->addWidget(new QLabel(QStringLiteral("Подписант:")));
    for (QLineEdit* e : {edPost, edSurnameP, edNameP, edPatronymicP})
        signer->addWidget(e);
    root->addLayout(signer);

    // Lines.
    sgEDO = named(new QTableWidget(0, CCount), QStringLiteral("sgEDO"));
    sgEDO->setHorizontalHeaderLabels(kHeaders);
    sgEDO->setColumnHidden(CCodes, true);
    sgEDO->setColumnHidden(CPack, true);
    sgEDO->verticalHeader()->hide();
    sgEDO->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgEDO->setEditTriggers(QAbstractItemView::DoubleClicked);
    sgEDO->setItemDelegateForColumn(CRate, new RateDelegate(sgEDO));
    sgEDO->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(sgEDO);
    QAction* editLine = menu->addAction(QStringLiteral("Редактировать"));
    editLine->setObjectName(QStringLiteral("nEditLine"));
    connect(editLine, &QAction::triggered, this, [this] { editLineClick(sgEDO->currentRow()); });
    connect(sgEDO, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(sgEDO->viewport()->mapToGlobal(p)); });
    connect(sgEDO, &QTableWidget::cellChanged, this, &TEDO_OutForm::lineEdited);
    root->addWidget(sgEDO, 1);
    root->addWidget(makeSentPanel());

    // Totals and commands.
    auto* foot = new QHBoxLayout;
    lbPositions = named(new QLabel, QStringLiteral("lbPositions"));
    lbCodes = named(new QLabel, QStringLiteral("lbCodes"));
    lbSum = named(new QLabel, QStringLiteral("lbSum"));
    lbSumNds = named(new QLabel, QStringLiteral("lbSumNds"));
    lbSumNoNds = named(new QLabel, QStringLiteral("lbSumNoNds"));
    lbSumNoNds->hide();
    for (QLabel* l : {lbPositions, lbCodes})
        foot->addWidget(l);
    foot->addWidget(new QLabel(QStringLiteral("Сумма документа с НДС")));
    foot->addWidget(lbSum);
    foot->addWidget(new QLabel(QStringLiteral("Сумма НДС")));
    foot->addWidget(lbSumNds);
    foot->addWidget(lbSumNoNds);
    foot->addStretch();
    btnEdit = named(new QPushButton(QStringLiteral("Редактировать")), QStringLiteral("btnEdit"));
    auto* btnSave =
        named(new QPushButton(QStringLiteral("Сохранить черновик в xml")), QStringLiteral("btnSaveXml"));
    btnSend = named(new QPushButton(QStringLiteral("Подписать и отправить")), QStringLiteral("btnSend"));
    foot->addWidget(btnEdit);
    foot->addWidget(btnSave);
    foot->addWidget(btnSend);
    root->addLayout(foot);
    connect(btnEdit, &QPushButton::clicked, this, &TEDO_OutForm::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TEDO_OutForm::btnSaveXmlClick);
    connect(btnSend, &QPushButton::clicked, this, &TEDO_OutForm::btnSendClick);

    connect(cbFormatSF, &QComboBox::currentTextChanged, this, [this] { fillTurnovers(); });
    connect(cbVidDoc, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i == 1) {
            cbOborot->setEnabled(true);
            cbOborot->setCurrentIndex(0);
        } else {
            cbOborot->setCurrentIndex(-1);
            cbOborot->setEnabled(false);
        }
    });
    auto* clicks = new ClickFilter(this, [this, lbFormat](QObject* o, bool dbl) {
        if (o == lbFormat && dbl) {
            cbFormatSF->setEnabled(!cbFormatSF->isEnabled());
            return;
        }
        for (QLabel* geo : {m_seller.geo, m_buyer.geo}) {
            if (o == geo && !dbl && !geo->text().isEmpty()) {
                const net::Hosts hosts = net::Hosts::read(IniFile(iniPath()));
                QDesktopServices::openUrl(QUrl(hosts.maps + QStringLiteral("/maps/?text=") + geo->text()));
            }
        }
    });
    for (QObject* o : {static_cast<QObject*>(lbFormat), static_cast<QObject*>(m_seller.geo),
                       static_cast<QObject*>(m_buyer.geo)})
        o->installEventFilter(clicks);
    fillTurnovers();
    cbOborot->setEnabled(false);
    showTotals();
    applyMode();
}

QWidget* TEDO_OutForm::makeParty(PartyEdits& e, bool seller)
{
    auto* box = new QGroupBox(seller ? QStringLiteral("Продавец") : QStringLiteral("Покупатель"));
    box->setObjectName(seller ? QStringLiteral("gbSeller") : QStringLiteral("gbBuyer"));
    auto* form = new QFormLayout(box);
    const QString b = seller ? QString() : QStringLiteral("B");
    e.inn = edit(seller ? QStringLiteral("edSellerINN") : QStringLiteral("edClientINN"));
    e.kpp = edit(seller ? QStringLiteral("edSellerKPP") : QStringLiteral("edClientKPP"));
    e.name = edit(seller ? QStringLiteral("edSeller") : QStringLiteral("edClient"));
    e.ogrn = seller ? edit(QStringLiteral("edOGRN")) : nullptr;
    e.edo = edit(QStringLiteral("edEdo") + b);
    e.address = edit(seller ? QStringLiteral("edSellerAdres") : QStringLiteral("edClientAdres"));
    e.asLine = named(new QCheckBox(QStringLiteral("Адрес строкой")),
                     seller ? QStringLiteral("MyAdrStr") : QStringLiteral("KlientAdrStr"));
    e.asLine->setToolTip(QStringLiteral("Адрес в УПД будет указан строкой"));
    e.index = edit(QStringLiteral("edIndex") + b);
    e.regionCode = edit(QStringLiteral("edRegionKod") + b);
    e.region = edit(QStringLiteral("edRegion") + b);
    e.district = edit(QStringLiteral("edRayon") + b);
    e.city = edit(QStringLiteral("edGorod") + b);
    e.settlement = edit(QStringLiteral("edPunkt") + b);
    e.street = edit(QStringLiteral("edUlica") + b);
    e.house = edit(QStringLiteral("edDom") + b);
    e.block = edit(QStringLiteral("edKorp") + b);
    e.flat = edit(QStringLiteral("edKvart") + b);
    e.country = edit(QStringLiteral("edCountry") + b);
    e.surname = edit(QStringLiteral("edSurname") + b);
    e.firstName = edit(QStringLiteral("edName") + b);
    e.patronymic = edit(QStringLiteral("edPatronymic") + b);
    e.status = named(new QLabel, QStringLiteral("lbStatus") + b);
    e.geo = named(new QLabel, QStringLiteral("lbGeo") + b);
    e.geo->setToolTip(QStringLiteral("Посмотреть расположение на карте"));
    auto* info = e.info = named(new QPushButton(QStringLiteral("Заполнить информацию по ИНН")),
                                seller ? QStringLiteral("bbInfoSeller") : QStringLiteral("bbInfoClient"));
    auto* edoButton = e.edoButton =
        named(new QPushButton(QStringLiteral("Идентификатор ЭДО:")),
              seller ? QStringLiteral("btnEdoSeller") : QStringLiteral("btnEdoClient"));
    edoButton->setToolTip(seller ? QStringLiteral("Запросить идентификатор ЭДО лайт продавца")
                                 : QStringLiteral("Запросить идентификатор ЭДО лайт покупателя"));
    connect(info, &QPushButton::clicked, this,
            seller ? &TEDO_OutForm::bbInfoSellerClick : &TEDO_OutForm::bbInfoClientClick);
    connect(edoButton, &QPushButton::clicked, this,
            seller ? &TEDO_OutForm::btnEdoSellerClick : &TEDO_OutForm::btnEdoClientClick);

    auto* innRow = new QHBoxLayout;
    innRow->addWidget(e.inn);
    innRow->addWidget(new QLabel(QStringLiteral("КПП:")));
    innRow->addWidget(e.kpp);
    innRow->addWidget(info);
    form->addRow(QStringLiteral("ИНН:"), innRow);
    form->addRow(QStringLiteral("Наименование:"), e.name);
    if (e.ogrn)
        form->addRow(QStringLiteral("ОГРН:"), e.ogrn);
    form->addRow(edoButton, e.edo);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(e.address, 1);
    addressRow->addWidget(e.asLine);
    form->addRow(QStringLiteral("Адрес:"), addressRow);
    auto* parts = new QGridLayout;
    const QList<QPair<QString, QLineEdit*>> cells = {
        {QStringLiteral("Индекс"), e.index},  {QStringLiteral("Код региона"), e.regionCode},
        {QStringLiteral("Регион"), e.region}, {QStringLiteral("Район"), e.district},
        {QStringLiteral("Город"), e.city},    {QStringLiteral("Нас. пункт"), e.settlement},
        {QStringLiteral("Улица"), e.street},  {QStringLiteral("Дом"), e.house},
        {QStringLiteral("Корпус"), e.block},  {QStringLiteral("Кв."), e.flat},
        {QStringLiteral("Страна"), e.country}};
    for (int i = 0; i < cells.size(); ++i) {
        cells[i].second->setPlaceholderText(cells[i].first);
        parts->addWidget(cells[i].second, i / 4, i % 4);
    }
    form->addRow(parts);
    auto* person = new QHBoxLayout;
    for (QLineEdit* p : {e.surname, e.firstName, e.patronymic})
        person->addWidget(p);
    form->addRow(QStringLiteral("ФИО:"), person);
    auto* state = new QHBoxLayout;
    state->addWidget(e.status);
    state->addWidget(e.geo);
    form->addRow(state);
    // KPP only for a legal entity.
    connect(e.inn, &QLineEdit::textChanged, this,
            [kpp = e.kpp](const QString& t) { kpp->setVisible(t.trimmed().size() != 12); });
    return box;
}

QString TEDO_OutForm::iniPath() const
{
    return QDir(m_programDir).filePath(QStringLiteral("Tarvenkol.ini"));
}

void TEDO_OutForm::fillTurnovers()
{
    const bool primary = cbVidDoc->currentIndex() == 1;
    const bool v501 = cbFormatSF->currentText() == QLatin1String("5.01");
    cbOborot->clear();
    cbOborot->addItems(turnoverList(cbFormatSF->currentText()));
    cbOborot->setCurrentIndex(primary || v501 ? 0 : -1);
}

void TEDO_OutForm::showStatus(QLabel* label, const QString& status)
{
    label->setText(status);
    label->setStyleSheet(status == QLatin1String("LIQUIDATED") ? QStringLiteral("color: red")
                                                               : QStringLiteral("color: green"));
}

void TEDO_OutForm::loadParty(const PartyEdits& e, const Party& p)
{
    e.inn->setText(p.inn);
    e.kpp->setText(p.kpp);
    e.kpp->setVisible(p.inn.trimmed().size() != 12);
    e.name->setText(p.name);
    if (e.ogrn)
        e.ogrn->setText(p.ogrn);
    e.edo->setText(p.edoId);
    e.address->setText(p.addressLine);
    e.asLine->setChecked(p.addressAsLine);
    e.index->setText(p.index);
    e.regionCode->setText(p.regionCode);
    e.region->setText(p.region);
    e.district->setText(p.district);
    e.city->setText(p.city);
    e.settlement->setText(p.settlement);
    e.street->setText(p.street);
    e.house->setText(p.house);
    e.block->setText(p.block);
    e.flat->setText(p.flat);
    e.country->setText(p.country);
    e.surname->setText(p.surname);
    e.firstName->setText(p.firstName);
    e.patronymic->setText(p.patronymic);
    showStatus(e.status, p.status);
    e.geo->setText(p.geo);
}

Party TEDO_OutForm::readParty(const PartyEdits& e) const
{
    Party p;
    p.inn = e.inn->text().trimmed();
    p.kpp = e.kpp->text();
    p.name = e.name->text();
    p.ogrn = e.ogrn ? e.ogrn->text() : QString();
    p.edoId = e.edo->text();
    p.addressLine = e.address->text();
    p.addressAsLine = e.asLine->isChecked();
    p.index = e.index->text();
    p.regionCode = e.regionCode->text();
    p.region = e.region->text();
    p.district = e.district->text();
    p.city = e.city->text();
    p.settlement = e.settlement->text();
    p.street = e.street->text();
    p.house = e.house->text();
    p.block = e.block->text();
    p.flat = e.flat->text();
    p.country = e.country->text();
    p.surname = e.surname->text();
    p.firstName = e.firstName->text();
    p.patronymic = e.patronymic->text();
    p.status = e.status->text();
    p.geo = e.geo->text();
    return p;
}

UpdDocument TEDO_OutForm::document() const
{
    UpdDocument d;
    UpdHeader& h = d.header;
    h.number = edNamberSF->text();
    h.date = dpDateSF->date();
    h.kind = cbVidDoc->currentIndex() == 1 ? DocKind::Primary : DocKind::InvoiceAndPrimary;
    h.turnover = cbOborot->currentIndex() < 0 ? QString() : cbOborot->currentText();
    h.format = cbFormatSF->currentText();
    h.basisName = edNamedok->text();
    h.basisNumber = edNamberdok->text();
    h.basisDate = dtpDateDok->date();
    h.withdrawal = cbReasonVib->currentIndex();
    d.seller = readParty(m_seller);
    d.buyer = readParty(m_buyer);
    d.signer = {edPost->text(), edSurnameP->text(), edNameP->text(), edPatronymicP->text()};
    d.lines = m_lines;
    d.edoId = m_edoId;
    d.edoStatus = m_status;
    return d;
}

void TEDO_OutForm::setDocument(const UpdDocument& d)
{
    const UpdHeader& h = d.header;
    edNamberSF->setText(h.number);
    dpDateSF->setDate(h.date);
    cbFormatSF->setCurrentText(h.format);
    cbVidDoc->setCurrentIndex(h.kind == DocKind::Primary ? 1 : 0);
    fillTurnovers();
    if (!h.turnover.isEmpty())
        cbOborot->setCurrentText(h.turnover);
    edNamedok->setText(h.basisName);
    edNamberdok->setText(h.basisNumber);
    dtpDateDok->setDate(h.basisDate);
    cbReasonVib->setCurrentIndex(h.withdrawal);
    loadParty(m_seller, d.seller);
    loadParty(m_buyer, d.buyer);
    edPost->setText(d.signer.post);
    edSurnameP->setText(d.signer.surname);
    edNameP->setText(d.signer.name);
    edPatronymicP->setText(d.signer.patronymic);
    m_lines = d.lines;
    m_edoId = d.edoId;
    m_status = d.edoStatus;
    showLines();
    applyMode();
}

void TEDO_OutForm::setEdoId(const QString& id, const QString& status)
{
    m_edoId = id;
    if (!status.isEmpty())
        m_status = status;
    applyMode();
}

void TEDO_OutForm::showLines()
{
    m_filling = true;
    sgEDO->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const UpdLine& l = m_lines.at(r);
        const QStringList cells = {QString::number(r + 1),
                                   l.key,
                                   l.name,
                                   l.quantityEmpty ? QString() : milliText(l.quantity),
                                   l.unit,
                                   kopecksText(l.price),
                                   kopecksText(l.cost),
                                   l.rate,
                                   kopecksText(l.vat),
                                   kopecksText(l.total),
                                   l.codeCount,
                                   l.packType};
        for (int c = 0; c < CCount; ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (c != CNo && c != CQty && c != CGtin && m_edoId.isEmpty())
                f |= Qt::ItemIsEditable;
            item->setFlags(f);
            const bool left = c == CGtin || c == CName || c == CUnit;
            item->setTextAlignment(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight));
            if (c == CQty)
                item->setBackground(QColor(0xCC, 0xFF, 0xCC));
            sgEDO->setItem(r, c, item);
        }
    }
    sgEDO->resizeColumnsToContents();
    const QList<QPair<int, int>> minimum = {{CQty, 70}, {CUnit, 40}, {CPrice, 70}, {CCost, 90}, {CTotal, 70}};
    for (const auto& [c, w] : minimum)
        sgEDO->setColumnWidth(c, std::max(w, sgEDO->columnWidth(c)));
    m_filling = false;
    showTotals();
}

void TEDO_OutForm::lineEdited(int row, int col)
{
    if (m_filling || row < 0 || row >= m_lines.size())
        return;
    UpdLine& l = m_lines[row];
    const QString text = sgEDO->item(row, col)->text();
    switch (col) {
    case CName:
        l.name = text;
        return;
    case CUnit:
        l.unit = text;
        return;
    case CPrice:
        l.price = parseKopecks(text).value_or(0);
        recalc(l);
        break;
    case CRate:
        l.rate = text;
        recalc(l);
        break;
    case CCost:
        l.cost = parseKopecks(text).value_or(0);
        break;
    case CVat:
        l.vat = parseKopecks(text).value_or(0);
        break;
    case CTotal:
        l.total = parseKopecks(text).value_or(0);
        break;
    default:
        return;
    }
    showLines();
}

QString TEDO_OutForm::moneyText(qint64 kopecks) const
{
    // A sent document shows its totals as the locale writes money ("%0.2n").
    if (!m_edoId.isEmpty())
        return QLocale().toString(double(kopecks) / 100.0, 'f', 2);
    return kopecksText(kopecks);
}

void TEDO_OutForm::showTotals()
{
    const UpdDocument d = [this] {
        UpdDocument x;
        x.lines = m_lines;
        return x;
    }();
    lbSum->setText(moneyText(d.totalWithVat()));
    lbSumNds->setText(moneyText(d.totalVat()));
    lbSumNoNds->setText(moneyText(d.totalCost()));
    lbPositions->setText(QStringLiteral("Позиций в документе: ") + QString::number(m_lines.size()));
    lbCodes->setText(QStringLiteral("Кодов маркировки в документе: ") + QString::number(d.codeCount()));
}
