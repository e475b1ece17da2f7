#include "catalogue/ui/TGtin_Frm.h"

#include "catalogue/CardLists.h"
#include "catalogue/GoodsLists.h"
#include "catalogue/ui/TOpisanieFRM.h"
#include "codes/CodeRules.h"
#include "core/AtomicFile.h"
#include "core/Cp1251.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace catalogue;

namespace {

// Table columns (the heading row's layout is also the data layout).
enum Col {
    cNo = 0,
    cGtin = 1,
    cName = 2,
    cBrand = 3,
    cPack = 4,
    cInn = 5,
    cGroup = 6,
    cKind = 7,
    cModel = 8,
    cCountry = 9,
    cColor = 10,
    cSize = 11,
    cUpper = 12,
    cLining = 13,
    cSole = 14,
    cTnved = 15,
    cPrice = 16,
    cDate = 17,
    cProducer = 18,
    cExtra = 19,
    cTnvedName = 29,
    cPicture = 30
};

QComboBox* searchCombo(QWidget* parent, const char* name, const QStringList& items, const QString& prompt)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->lineEdit()->setPlaceholderText(prompt);
    c->completer()->setFilterMode(Qt::MatchContains);
    c->completer()->setCompletionMode(QCompleter::PopupCompletion);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength)
        e->setMaxLength(maxLength);
    return e;
}

} // namespace

const QStringList TGtin_Frm::kHeadings{"№",
                                       "GTIN",
                                       "Наименование товара",
                                       "Брэнд",
                                       "Тип упаковки",
                                       "ИНН произв.",
                                       "Гр.ТН ВЭД",
                                       "Вид обуви",
                                       "Артикул",
                                       "Страна произв.",
                                       "Цвет",
                                       "Размер",
                                       "Верх",
                                       "Подкладка",
                                       "Подошва",
                                       "ТН ВЭД",
                                       "Цена",
                                       "Дата",
                                       "Производитель",
                                       "Имя Р1",
                                       "Знач Р1",
                                       "Имя Р2",
                                       "Знач Р2",
                                       "Имя Р3",
                                       "Знач Р3",
                                       "Имя Р4",
                                       "Знач Р4",
                                       "Имя Р5",
                                       "Знач Р5",
                                       "Наименование ТН ВЭД",
                                       "Путь к рисунку"};

TGtin_Frm::TGtin_Frm(Dialogs& dialogs, QString programDir, std::function<QString()> participantInn,
                     std::function<QString(const QString&)> producerName, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dialogs(dialogs), m_programDir(std::move(programDir)),
      m_inn(std::move(participantInn)), m_producerName(std::move(producerName))
{
    setObjectName(QStringLiteral("Gtin_Frm"));
    setWindowTitle(QStringLiteral("Карточка GTIN"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top, 1);

    auto* form = new QFormLayout;
    top->addLayout(form, 1);
    edGtin = edit(this, "edGtin", 14);
    form->addRow(QStringLiteral("GTIN:"), edGtin);
    mmName = new QPlainTextEdit(this);
    mmName->setObjectName(QStringLiteral("mmName"));
    mmName->setMaximumHeight(60);
    form->addRow(QStringLiteral("Наименование:"), mmName);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->addItems(goodsGroups());
    cbGroup->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Группа ТН ВЭД: "), cbGroup);
    cbKind = searchCombo(this, "cbKind", {}, kKindPrompt);
    form->addRow(QStringLiteral("Вид изделия: "), cbKind);
    cbOkpd2 = new QComboBox(this);
    cbOkpd2->setObjectName(QStringLiteral("cbOkpd2"));
    form->addRow(QStringLiteral("Код ОКПД2 : "), cbOkpd2);
    cbBrand = searchCombo(this, "cbBrand", {}, kBrandPrompt);
    form->addRow(QStringLiteral("Брэнд: "), cbBrand);
    edModel = edit(this, "edModel");
    form->addRow(QStringLiteral("Модель/Артикул: "), edModel);
    cbColor = searchCombo(this, "cbColor", goodsColours(), kColorPrompt);
    form->addRow(QStringLiteral("Цвет: "), cbColor);
    cbSize = searchCombo(this, "cbSize", goodsSizes(), kSizePrompt);
    form->addRow(QStringLiteral("Размер: "), cbSize);
    cbCountry = searchCombo(this, "cbCountry", kCountries, kCountryPrompt);
    form->addRow(QStringLiteral("Страна: "), cbCountry);
    auto* composition = new QGroupBox(QStringLiteral("Состав изделия"), this);
    auto* compLayout = new QFormLayout(composition);
    edMaterial = edit(this, "edMaterial", 128);
    compLayout->addRow(QStringLiteral("Тип текстиля: "), edMaterial);
    form->addRow(composition);

    auto* form2 = new QFormLayout;
    top->addLayout(form2, 1);
    edInn = edit(this, "edInn", 128);
    edInn->setToolTip(QStringLiteral("ИНН производителя/импортера"));
    edInn->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edInn));
    form2->addRow(QStringLiteral("ИНН:"), edInn);
    edInnName = edit(this, "edInnName", 128);
    edInnName->setToolTip(QStringLiteral("Наименование производителя/импортера"));
    form2->addRow(QString(), edInnName);
    auto* tnvedRow = new QHBoxLayout;
    edTnved = edit(this, "edTnved", 128);
    edTnved->setToolTip(QStringLiteral("Код ТН ВЭД ЕАС"));
    edTnved->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edTnved));
    tnvedRow->addWidget(edTnved);
    auto* btnTnved = new QPushButton(QStringLiteral("?"), this);
    btnTnved->setObjectName(QStringLiteral("btnTnved"));
    btnTnved->setToolTip(QStringLiteral("Выбрать код ТН ВЭД ЕАС"));
    tnvedRow->addWidget(btnTnved);
    form2->addRow(QStringLiteral("Код ТН ВЭД : "), tnvedRow);
    edTnvedName = edit(this, "edTnvedName", 128);
    form2->addRow(QString(), edTnvedName);
    edPrice = edit(this, "edPrice", 128);
    edPrice->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*[.,]?\\d*")), edPrice));
    form2->addRow(QStringLiteral("Цена:  "), edPrice);
    auto* pictureRow = new QHBoxLayout;
    edPicture = edit(this, "edPicture", 128);
    pictureRow->addWidget(edPicture);
    auto* btnPicture = new QPushButton(QStringLiteral("..."), this);
    btnPicture->setObjectName(QStringLiteral("btnPicture"));
    pictureRow->addWidget(btnPicture);
    form2->addRow(QStringLiteral("Рисунок:  "), pictureRow);
    imPicture = new QLabel(this);
    imPicture->setObjectName(QStringLiteral("imPicture"));
    imPicture->setFixedHeight(80);
    form2->addRow(imPicture);
    dtMade = new QDateEdit(kNoMadeDate, this);
    dtMade->setObjectName(QStringLiteral("dtMade"));
    dtMade->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    form2->addRow(QStringLiteral("Дата производства: "), dtMade);
    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    form2->addRow(QStringLiteral("Описание (произвольный текст)"), mmText);
    auto* extras = new QGroupBox(QStringLiteral("Дополнительные реквизиты пользователя"), this);
    auto* grid = new QGridLayout(extras);
    for (int i = 0; i < 5; ++i) {
        edDpName[i] = edit(extras, QStringLiteral("edDp%1Name").arg(i + 1).toLatin1().constData());
        edDpValue[i] = edit(extras, QStringLiteral("edDp%1Value").arg(i + 1).toLatin1().constData());
        grid->addWidget(new QLabel(QStringLiteral("Наименование: "), extras), i, 0);
        grid->addWidget(edDpName[i], i, 1);
        grid->addWidget(new QLabel(QStringLiteral("Значение: "), extras), i, 2);
        grid->addWidget(edDpValue[i], i, 3);
    }
    form2->addRow(extras);

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Записать"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    layout->addLayout(buttons);

    sgGtin = new QTableWidget(1, kHeadings.size(), this);
    sgGtin->setObjectName(QStringLiteral("sgGtin"));
    sgGtin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgGtin->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgGtin->setSelectionMode(QAbstractItemView::SingleSelection);
    sgGtin->horizontalHeader()->hide();
    sgGtin->verticalHeader()->hide();
    sgGtin->setStyleSheet(QStringLiteral("QTableWidget#sgGtin::item { padding-left: 2px; }"));
    layout->addWidget(sgGtin, 1);

    connect(btnSave, &QPushButton::clicked, this, &TGtin_Frm::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TGtin_Frm::btnDeleteClick);
    connect(btnPicture, &QPushButton::clicked, this, &TGtin_Frm::btnPictureClick);
    connect(btnTnved, &QPushButton::clicked, this, &TGtin_Frm::btnTnvedClick);
    connect(cbGroup, &QComboBox::activated, this, &TGtin_Frm::cbGroupChange);
    connect(sgGtin, &QTableWidget::cellClicked, this, [this](int row, int) { sgGtinSelectCell(row); });
    connect(edInn, &QLineEdit::editingFinished, this, &TGtin_Frm::edInnExit);
    connect(edInn, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_innValid = false;
        edInnName->clear();
        mark(edInn, true);
        if (t.size() == 10 || t.size() == 12)
            checkInnText(t);
    });
    connect(edPrice, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.contains(QLatin1Char('.'))) {
            const int pos = edPrice->cursorPosition();
            edPrice->setText(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
            edPrice->setCursorPosition(pos);
        }
    });
    connect(edPrice, &QLineEdit::editingFinished, this, &TGtin_Frm::edPriceExit);
    connect(edGtin, &QLineEdit::textChanged, this,
            [this](const QString& t) { mark(edGtin, t.size() != 14); });
    connect(mmName, &QPlainTextEdit::textChanged, this, [this] {
        mmName->setStyleSheet(mmName->toPlainText().isEmpty() ? QStringLiteral("background: #FFDDDD;")
                                                              : QStringLiteral("background: #FFFBF0;"));
    });
    mark(edGtin, true);
    resize(1000, 700);
}

GtinDescriptions TGtin_Frm::store() const
{
    return GtinDescriptions(m_programDir, m_inn ? m_inn() : QString());
}

QString TGtin_Frm::tableFile() const
{
    return QDir(m_programDir)
        .filePath(QStringLiteral("GTINTarvenkol_") + (m_inn ? m_inn().trimmed() : QString()) +
                  QStringLiteral(".csv"));
}

void TGtin_Frm::mark(QWidget* w, bool bad)
{
    w->setStyleSheet(bad ? QStringLiteral("background: #FFDDDD;") : QString());
}

void TGtin_Frm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (parentWidget())
        setGeometry(parentWidget()->window()->geometry());
    loadTable();
}

void TGtin_Frm::showGtin(const QString& gtin)
{
    show();
    edGtin->setText(gtin);
    for (int r = 1; r < sgGtin->rowCount(); ++r)
        if (sgGtin->item(r, cGtin) && sgGtin->item(r, cGtin)->text() == gtin) {
            sgGtinSelectCell(r);
            return;
        }
    // A GTIN described in the file but not in the table still shows its description.
    if (const auto d = store().find(gtin)) {
        mmName->setPlainText(d->name);
        edInn->setText(d->producerInn);
        checkInnText(d->producerInn);
        edPrice->setText(d->price);
        mmText->setPlainText(d->text.join(QLatin1Char('\n')));
    }
}

void TGtin_Frm::loadTable()
{
    Dialogs::Busy busy(m_dialogs);
    QVector<QStringList> rows;
    QFile f(tableFile());
    if (f.open(QIODevice::ReadOnly)) {
        const QStringList lines =
            cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) // the first line is the heading row
            rows << lines[i].split(QLatin1Char(';'));
    }
    sgGtin->setRowCount(1 + qMax(1, int(rows.size())));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < kHeadings.size(); ++c)
            sgGtin->setItem(r + 1, c, new QTableWidgetItem(rows[r].value(c)));
    fitColumns();
    btnDelete->setVisible(!rows.isEmpty());
    if (!rows.isEmpty())
        sgGtinSelectCell(1);
}

// Each column as wide as its widest data text plus the grid line and 4 pixels; a column of
// no data (narrower than 10 pixels) is hidden and gets no heading. A table without data keeps
// every heading visible.
void TGtin_Frm::fitColumns()
{
    const QFontMetrics metrics(sgGtin->font());
    const int line = sgGtin->showGrid() ? 1 : 0;
    const auto text = [this](int r, int c) {
        return sgGtin->item(r, c) ? sgGtin->item(r, c)->text() : QString();
    };
    bool data = false;
    for (int r = 1; r < sgGtin->rowCount() && !data; ++r)
        data = !text(r, cGtin).isEmpty();
    for (int c = 0; c < kHeadings.size(); ++c) {
        int widest = 0;
        if (data) {
            for (int r = 1; r < sgGtin->rowCount(); ++r)
                widest = qMax(widest, metrics.horizontalAdvance(text(r, c)));
        } else {
            widest = metrics.horizontalAdvance(kHeadings[c]);
        }
        const int width = widest + line + 4;
        const bool shown = width >= 10;
        sgGtin->setColumnWidth(c, width);
        sgGtin->setColumnHidden(c, !shown);
        auto* h = new QTableWidgetItem(shown ? kHeadings[c] : QString());
        h->setForeground(QColor(0, 0, 128));
        h->setTextAlignment(Qt::AlignCenter);
        sgGtin->setItem(0, c, h);
    }
}

void TGtin_Frm::saveTable()
{
    QStringList lines{kHeadings.join(QLatin1Char(';'))};
    for (int r = 1; r < sgGtin->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < kHeadings.size(); ++c)
            cells << (sgGtin->item(r, c)
                          ? sgGtin->item(r, c)->text().replace(QLatin1Char(';'), QLatin1Char(','))
                          : QString());
        if (!cells.value(cGtin).isEmpty())
            lines << cells.join(QLatin1Char(';'));
    }
    if (!writeFileAtomically(tableFile(),
                             cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
             .ok)
        m_dialogs.error(QStringLiteral("Не удалось записать файл ") + tableFile());
}

GtinDescription TGtin_Frm::fields() const
{
    GtinDescription d;
    d.name = mmName->toPlainText();
    d.kind = cbKind->currentText();
    d.brand = cbBrand->currentText();
    d.model = edModel->text();
    d.color = cbColor->currentText();
    d.size = cbSize->currentText();
    d.country = cbCountry->currentText();
    d.material = edMaterial->text();
    d.producerInn = m_innValid ? edInn->text() : QString();
    d.producerName = edInnName->text();
    d.tnved = edTnved->text();
    d.tnvedName = edTnvedName->text();
    d.price = edPrice->text();
    d.picture = edPicture->text();
    const QString text = mmText->toPlainText();
    if (!text.isEmpty())
        d.text = text.split(QLatin1Char('\n'));
    d.made = dtMade->date();
    for (int i = 0; i < 5; ++i) {
        d.extraNames[size_t(i)] = edDpName[i]->text();
        d.extraValues[size_t(i)] = edDpValue[i]->text();
    }
    return d;
}

QStringList TGtin_Frm::rowOf(const QString& gtin, const GtinDescription& d) const
{
    QStringList r(kHeadings.size());
    r[cGtin] = gtin;
    r[cName] = d.name.simplified();
    r[cBrand] = d.brand;
    r[cInn] = d.producerInn;
    r[cGroup] = cbGroup->currentText().left(4);
    r[cKind] = d.kind;
    r[cModel] = d.model;
    r[cCountry] = d.country;
    r[cColor] = d.color;
    r[cSize] = d.size;
    r[cUpper] = d.material;
    r[cTnved] = d.tnved;
    r[cPrice] = normalPrice(d.price);
    if (d.made != kNoMadeDate)
        r[cDate] = d.made.toString(QStringLiteral("dd.MM.yyyy"));
    r[cProducer] = d.producerName;
    for (int i = 0; i < 5; ++i) {
        r[cExtra + 2 * i] = d.extraNames[size_t(i)];
        r[cExtra + 2 * i + 1] = d.extraValues[size_t(i)];
    }
    r[cTnvedName] = d.tnvedName;
    r[cPicture] = d.picture;
    return r;
}

void TGtin_Frm::btnSaveClick()
{
    const GtinDescription d = fields();
    QString field;
    const QString problem = GtinDescriptions::problem(edGtin->text(), d, &field);
    if (!problem.isEmpty()) {
        m_dialogs.error(problem);
        QWidget* w = field == QLatin1String("gtin")   ? static_cast<QWidget*>(edGtin)
                     : field == QLatin1String("name") ? static_cast<QWidget*>(mmName)
                                                      : static_cast<QWidget*>(edInn);
        mark(w, true);
        if (problem == QStringLiteral("Ошибка! GTIN должен состоять только из цифр"))
            edGtin->clear();
        w->setFocus();
        return;
    }
    GtinDescriptions s = store();
    if (const QString message = s.save(edGtin->text(), d); !message.isEmpty()) {
        m_dialogs.error(message);
        return;
    }
    const QString gtin = edGtin->text().trimmed();
    int row = -1;
    for (int r = 1; r < sgGtin->rowCount() && row < 0; ++r)
        if (sgGtin->item(r, cGtin) && sgGtin->item(r, cGtin)->text() == gtin)
            row = r;
    if (row < 0) {
        // The empty row a new table starts with takes the first GTIN.
        const bool emptyFirst =
            sgGtin->rowCount() == 2 && (!sgGtin->item(1, cGtin) || sgGtin->item(1, cGtin)->text().isEmpty());
        row = emptyFirst ? 1 : sgGtin->rowCount();
        if (!emptyFirst)
            sgGtin->setRowCount(row + 1);
    }
    const QStringList cells = rowOf(gtin, d);
    for (int c = 0; c < cells.size(); ++c)
        sgGtin->setItem(row, c, new QTableWidgetItem(c == cNo ? QString::number(row) : cells[c]));
    sgGtin->selectRow(row);
    btnDelete->setVisible(true);
    fitColumns();
    saveTable();
}

void TGtin_Frm::btnDeleteClick()
{
    const QString gtin = edGtin->text().trimmed();
    if (!m_dialogs.confirm(QStringLiteral("Вы уверены, что хотите удалить GTIN ") + gtin + QLatin1Char('?')))
        return;
    store().erase(gtin);
    for (int r = 1; r < sgGtin->rowCount(); ++r)
        if (sgGtin->item(r, cGtin) && sgGtin->item(r, cGtin)->text() == gtin) {
            if (sgGtin->rowCount() == 2) {
                for (int c = 0; c < kHeadings.size(); ++c)
                    sgGtin->setItem(1, c, new QTableWidgetItem);
            } else {
                sgGtin->removeRow(r);
            }
            break;
        }
    fitColumns();
    saveTable();
    sgGtinSelectCell(1);
}

void TGtin_Frm::btnPictureClick()
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Поиск рисунков для изделий");
    fileDialog.filter = QStringLiteral("Графические файлы (*.bmp;*.gif;*.jpg;*.png)|*.bmp;*.gif;*.jpg;*.png");
    const OpenResult r = m_dialogs.openFiles(fileDialog);
    if (r.files.isEmpty())
        return;
    edPicture->setText(r.files.first());
    imPicture->setPixmap(QPixmap(r.files.first()).scaledToHeight(80));
}

void TGtin_Frm::btnTnvedClick()
{
    if (!m_reference) {
        m_reference = new TOpisanieFRM(this);
        connect(m_reference, &TOpisanieFRM::tnvedChosen, this,
                [this](const QString& code, const QString& node, const QString& hint) {
                    edTnved->setText(code);
                    edTnvedName->setText(node.mid(12));
                    edTnved->setToolTip(hint);
                });
    }
    if (parentWidget())
        m_reference->setGeometry(parentWidget()->window()->geometry());
    m_reference->show();
}

void TGtin_Frm::cbGroupChange(int index)
{
    cbKind->clear();
    cbKind->setCurrentText(QString());
    if (index == 4)
        cbKind->addItems(textileKinds());
    cbKind->setCurrentIndex(-1);
    if (const QStringList* okpd2 = okpd2ForGroup(index)) {
        cbOkpd2->clear();
        cbOkpd2->addItems(*okpd2);
        cbOkpd2->setCurrentIndex(0);
    }
}

void TGtin_Frm::sgGtinSelectCell(int row)
{
    if (row < 1 || row >= sgGtin->rowCount())
        return;
    sgGtin->selectRow(row);
    const auto cell = [this, row](int c) {
        return sgGtin->item(row, c) ? sgGtin->item(row, c)->text() : QString();
    };
    const auto prop = [&](QComboBox* box, int c) {
        const QString v = cell(c);
        box->setCurrentText(v.trimmed().isEmpty() ? QString() : v); // empty: the grey prompt shows
    };
    mmText->clear();
    edGtin->setText(cell(cGtin));
    mmName->setPlainText(cell(cName));
    prop(cbBrand, cBrand);
    prop(cbKind, cKind);
    prop(cbColor, cColor);
    prop(cbSize, cSize);
    prop(cbCountry, cCountry);
    edModel->setText(cell(cModel));
    edMaterial->setText(cell(cUpper));
    edInn->setText(cell(cInn));
    m_innValid = codes::checkInn(cell(cInn));
    mark(edInn, !m_innValid && !cell(cInn).isEmpty());
    edInnName->setText(cell(cProducer));
    edTnved->setText(cell(cTnved));
    edTnvedName->setText(cell(cTnvedName));
    edPrice->setText(cell(cPrice));
    edPicture->setText(cell(cPicture));
    const QDate made = QDate::fromString(cell(cDate), QStringLiteral("dd.MM.yyyy"));
    dtMade->setDate(made.isValid() ? made : kNoMadeDate);
    for (int i = 0; i < 5; ++i) {
        edDpName[i]->setText(cell(cExtra + 2 * i));
        edDpValue[i]->setText(cell(cExtra + 2 * i + 1));
    }
    if (const auto d = store().find(cell(cGtin)))
        mmText->setPlainText(d->text.join(QLatin1Char('\n')));
}

void TGtin_Frm::checkInnText(const QString& text)
{
    m_innValid = codes::checkInn(text);
    mark(edInn, !m_innValid);
    if (m_innValid && m_producerName)
        edInnName->setText(m_producerName(text));
}

void TGtin_Frm::edInnExit()
{
    checkInnText(edInn->text());
}

void TGtin_Frm::edPriceExit()
{
    if (!edPrice->text().isEmpty())
        edPrice->setText(normalPrice(edPrice->text()));
}
