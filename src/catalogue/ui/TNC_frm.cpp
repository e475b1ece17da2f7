/*
 * A top-level window for describing goods as national catalogue cards. The constructor builds the
 * form, an extra-attributes tab, a settings page that is kept out of the tab bar until asked for,
 * the command buttons and the card table, and it wires every signal. card() reads the widgets into
 * a Card and setCard() writes one back; edTNVEDChange() refills the dependent combos from the
 * rules for the chosen TN VED entry. Every network action first calls link(), which gets an NkLink
 * through the CatalogueWindowLinks callbacks and adds the API key when it is switched on. Settings
 * are kept per participant INN in the ini file and the secret store, and showEvent() reloads them
 * each time the window appears.
 */
#include "catalogue/ui/TNC_frm.h"

#include "catalogue/CardExchange.h"
#include "catalogue/TnvedTree.h"
#include "catalogue/ui/TOpisanieFRM.h"
#include "codes/CodeRules.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "gismt/GisSession.h"
#include "net/SecretStore.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace catalogue;

namespace {

// Editable combos use NoInsert, so typed text never becomes a new item. Their completer matches
// anywhere in an item, so typing "КАРТ" offers "КАРТОН ЛАМИНИРОВАННЫЙ", and it shows matches in a
// popup.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setEditable(editable);
    if (editable) {
        c->setInsertPolicy(QComboBox::NoInsert);
        c->completer()->setFilterMode(Qt::MatchContains);
        c->completer()->setCompletionMode(QCompleter::PopupCompletion);
    }
    return c;
}

// The tooltip is set only for a non-empty hint, so buttons created without one keep Qt's default
// of no tooltip.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Replaces the items and selects the first one, or index -1 for an empty list. Clearing and
// refilling changes the current text, so any currentTextChanged handler connected to the box runs
// as well.
void setItems(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

// Looks for an exact item first. A missing text is still shown in an editable combo, but a fixed
// combo goes blank (index -1); for example, choose(cbAkciz, "X") with no "X" item leaves the
// excise box empty.
void choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->isEditable())
        box->setCurrentText(text);
    else
        box->setCurrentIndex(-1);
}

} // namespace

// The lambdas capture a raw pointer to the session, so the session must stay alive for as long as
// the returned links are used. link only builds an NkLink after ensureToken succeeds; otherwise it
// returns nullopt and ensureToken has written into *error.
CatalogueWindowLinks CatalogueWindowLinks::of(gismt::GisSession& session, const QString& feedFile)
{
    CatalogueWindowLinks l;
    gismt::GisSession* s = &session;
    l.link = [s](QString* error) -> std::optional<NkLink> {
        if (!s->ensureToken(error))
            return std::nullopt;
        return NkLink::of(*s);
    };
    l.sign = [s](const QByteArray& bytes) { return s->signatures().CreateSign(bytes); };
    l.participantInn = [s] { return s->participantInn(); };
    l.iniPath = session.iniPath();
    l.feedFile = feedFile;
    l.secrets = &session.secrets();
    return l;
}

// Qt::Window makes this widget its own top-level window even though it has a parent.
TNC_frm::TNC_frm(Dialogs& dialogs, Clock& clock, CatalogueWindowLinks links, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dialogs(dialogs), m_clock(clock), m_links(std::move(links))
{
    setObjectName(QStringLiteral("NC_frm"));
    setWindowTitle(QStringLiteral("Описание товаров (Национальный каталог)"));
    auto* layout = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(pcMain, 2);

    // ---- "Обязательные реквизиты"
    auto* tsMain = new QWidget(pcMain);
    tsMain->setObjectName(QStringLiteral("tsMain"));
    pcMain->addTab(tsMain, QStringLiteral("Обязательные реквизиты"));
    auto* mainLayout = new QHBoxLayout(tsMain);
    auto* group = new QGroupBox(QStringLiteral("Карточка товара"), tsMain);
    mainLayout->addWidget(group, 3);
    auto* form = new QFormLayout(group);
    // The position of each item in kSignTexts is used as a CardSign value: card() casts the
    // current index and cbTovarGtinChange compares it.
    cbTovarGtin = combo(group, "cbTovarGtin", kSignTexts);
    form->addRow(QStringLiteral("Признак карточки: "), cbTovarGtin);
    auto* gtinRow = new QHBoxLayout;
    acGtinBox = combo(group, "acGtinBox", {}, true);
    // The line edit accepts at most 14 characters, both when typed and when set from code.
    acGtinBox->lineEdit()->setMaxLength(14);
    gtinRow->addWidget(acGtinBox, 1);
    auto* btnLoadGs1 =
        button(group, "btnLoadGs1", QStringLiteral("!"), QStringLiteral("Заполнить данными из ГС1"));
    gtinRow->addWidget(btnLoadGs1);
    form->addRow(QStringLiteral("ГТИН: "), gtinRow);
    auto* gtinButtons = new QHBoxLayout;
    auto* btnGenGtin =
        button(group, "btnGenGtin", QStringLiteral("Сгенерировать новый код товара      (ГТИН)"),
               QStringLiteral("Сгенерировать новый код товара (GTIN)"));
    auto* btnFreeGtin = button(group, "btnFreeGtin", QStringLiteral("Заполнить доступными "),
                               QStringLiteral("Запросить сгенерированные ГТИН"));
    gtinButtons->addWidget(btnGenGtin);
    gtinButtons->addWidget(btnFreeGtin);
    form->addRow(gtinButtons);
    edGoodId = new QLineEdit(group);
    edGoodId->setObjectName(QStringLiteral("edGoodId"));
    // Hidden. It holds the good id of a loaded card so that card() can send it back; generating a
    // new GTIN clears it.
    edGoodId->hide();
    auto* tnvedRow = new QHBoxLayout;
    // A fixed list. edTNVEDChange keys its rules on the first 10 characters of the chosen entry.
    edTNVED = combo(group, "edTNVED", kTnvedEntries);
    tnvedRow->addWidget(edTNVED, 1);
    auto* btnTnvedRef =
        button(group, "btnTnvedRef", QStringLiteral("?"), QStringLiteral("Выбор из справочника ТН ВЭД ЕАЭС"));
    tnvedRow->addWidget(btnTnvedRef);
    form->addRow(QStringLiteral("ТН ВЭД: "), tnvedRow);
    cbTipTNVed = combo(group, "cbTipTNVed", {});
    form->addRow(QStringLiteral("Вид товара: "), cbTipTNVed);
    acOKPD = combo(group, "acOKPD", {});
    form->addRow(QStringLiteral("ОКПД2: "), acOKPD);
    cbAkciz = combo(group, "cbAkciz", {});
    form->addRow(QStringLiteral("Подакцизность: "), cbAkciz);
    // cbAromat, lbAromat, edNicotin and lbNicotin are shown only for TN VED rules marked liquid;
    // see edTNVEDChange.
    cbAromat = combo(group, "cbAromat", kAromas);
    lbAromat = new QLabel(QStringLiteral("Аромат: "), group);
    form->addRow(lbAromat, cbAromat);
    cbKodKat = combo(group, "cbKodKat", {});
    form->addRow(QStringLiteral("Категория: "), cbKodKat);
    auto* volumeRow = new QHBoxLayout;
    edVolume = new QLineEdit(group);
    edVolume->setObjectName(QStringLiteral("edVolume"));
    cbEiVolume = combo(group, "cbEiVolume", {});
    volumeRow->addWidget(edVolume);
    volumeRow->addWidget(cbEiVolume);
    lbVolume = new QLabel(group);
    lbVolume->setObjectName(QStringLiteral("lbVolume"));
    form->addRow(lbVolume, volumeRow);
    auto* kolRow = new QHBoxLayout;
    edKol = new QLineEdit(group);
    edKol->setObjectName(QStringLiteral("edKol"));
    cbEiKol = combo(group, "cbEiKol", kQuantityUnits);
    kolRow->addWidget(edKol);
    kolRow->addWidget(cbEiKol);
    form->addRow(QStringLiteral("Количество в потребительской упаковке: "), kolRow);
    edNicotin = new QLineEdit(group);
    edNicotin->setObjectName(QStringLiteral("edNicotin"));
    lbNicotin = new QLabel(QStringLiteral("Никотин, мг/мл: "), group);
    form->addRow(lbNicotin, edNicotin);
    ACcbBrand = combo(group, "ACcbBrand", {kDefaultBrand}, true);
    form->addRow(QStringLiteral("Товарный знак: "), ACcbBrand);
    mmNK = new QPlainTextEdit(group);
    mmNK->setObjectName(QStringLiteral("mmNK"));
    mmNK->setMaximumHeight(50);
    cbSelfName = new QCheckBox(QStringLiteral("Самостоятельное указание наименования"), group);
    cbSelfName->setObjectName(QStringLiteral("cbSelfName"));
    // Starts checked, so the name is typed by hand and composeName() leaves it alone. The toggled
    // handler is connected later, so this initial check does not run it.
    cbSelfName->setChecked(true);
    form->addRow(cbSelfName);
    form->addRow(QStringLiteral("Наименование: "), mmNK);
    ACcbCountry = combo(group, "ACcbCountry", kCountries, true);
    form->addRow(QStringLiteral("Страна: "), ACcbCountry);
    edSGR = new QLineEdit(group);
    edSGR->setObjectName(QStringLiteral("edSGR"));
    form->addRow(QStringLiteral("Свидетельство о ГР: "), edSGR);
    // Each call creates a text field and a date field dated today and puts them in one row. Both
    // are returned through the reference parameters, which here are the members themselves.
    const auto docRow = [&](const char* edit, const char* date, QLineEdit*& e, QDateEdit*& d,
                            const QString& caption) {
        auto* row = new QHBoxLayout;
        e = new QLineEdit(group);
        e->setObjectName(QLatin1String(edit));
        d = new QDateEdit(QDate::currentDate(), group);
        d->setObjectName(QLatin1String(date));
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        row->addWidget(e, 1);
        row->addWidget(d);
        form->addRow(caption, row);
    };
    docRow("edDS", "tDS", edDS, tDS, QStringLiteral("Декларация о соответствии: "));
    docRow("edSS", "tSS", edSS, tSS, QStringLiteral("Сертификат соответствия: "));
    // Adding the table to setBox's layout reparents it to setBox. That group box is what
    // cbTovarGtinChange shows or hides through sgNabor->parentWidget().
    sgNabor = new QTableWidget(5, 2, tsMain);
    sgNabor->setObjectName(QStringLiteral("sgNabor"));
    sgNabor->setHorizontalHeaderLabels({QStringLiteral("GTIN"), QStringLiteral("Количество")});
    auto* setBox = new QGroupBox(QStringLiteral("Состав набора"), tsMain);
    setBox->setObjectName(QStringLiteral("gbNabor"));
    (new QVBoxLayout(setBox))->addWidget(sgNabor);
    mainLayout->addWidget(setBox, 1);

    // ---- "Дополнительные реквизиты"
    auto* tsExtra = new QWidget(pcMain);
    tsExtra->setObjectName(QStringLiteral("tsExtra"));
    pcMain->addTab(tsExtra, QStringLiteral("Дополнительные реквизиты"));
    auto* extra = new QFormLayout(tsExtra);
    ACcbVid = combo(tsExtra, "ACcbVid", kPackageTypes, true);
    // choose() falls back to the text itself if the item is not in the list, because the combo is
    // editable.
    choose(ACcbVid, QStringLiteral("КОРОБКА/БОКС"));
    extra->addRow(QStringLiteral("Вид упаковки: "), ACcbVid);
    AcCbBox = combo(tsExtra, "AcCbBox", kPackageMaterials, true);
    choose(AcCbBox, QStringLiteral("КАРТОН ЛАМИНИРОВАННЫЙ"));
    extra->addRow(QStringLiteral("Материал упаковки: "), AcCbBox);
    ACcbStandart =
        combo(tsExtra, "ACcbStandart",
              {QStringLiteral("ТР ТС 035/2014 Технический регламент на табачную продукцию")}, true);
    extra->addRow(QStringLiteral("Технический регламент: "), ACcbStandart);
    cbTnved_G = combo(tsExtra, "cbTnved_G", {QStringLiteral("2403"), QStringLiteral("2404")});
    extra->addRow(QStringLiteral("Группа ТН ВЭД: "), cbTnved_G);

    // ---- "Настройки" (hidden unless being edited)
    tsSettings = new QWidget(pcMain);
    tsSettings->setObjectName(QStringLiteral("tsSettings"));
    auto* settings = new QFormLayout(tsSettings);
    auto* warning = new QLabel(
        QStringLiteral(
            "Меняйте настройки на этой вкладке, только если Вы действительно знаете, что делаете. "
            "API KEY производителя выдает служба поддержки Национального каталога; с ним карточки "
            "запрашиваются и отправляются без подписи руководителя. Один запрос возвращает не более "
            "1000 карточек, поэтому диапазон дат создания карточек можно сузить. По умолчанию "
            "запрашиваются карточки с 01.01.2020 по сегодняшний день."),
        tsSettings);
    warning->setWordWrap(true);
    settings->addRow(warning);
    cbUseApiKey = new QCheckBox(QStringLiteral("Использовать API KEY производителя"), tsSettings);
    cbUseApiKey->setObjectName(QStringLiteral("cbUseApiKey"));
    settings->addRow(cbUseApiKey);
    edApiKey = new QLineEdit(tsSettings);
    edApiKey->setObjectName(QStringLiteral("edApiKey"));
    edApiKey->setEchoMode(QLineEdit::Password);
    settings->addRow(QStringLiteral("API KEY: "), edApiKey);
    // The 01.01.2020 start date is also what btnDefaultSettingsClick restores.
    dtStart = new QDateEdit(QDate(2020, 1, 1), tsSettings);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtStop = new QDateEdit(QDate::currentDate(), tsSettings);
    dtStop->setObjectName(QStringLiteral("dtStop"));
    settings->addRow(QStringLiteral("Карточки созданные с: "), dtStart);
    settings->addRow(QStringLiteral("по: "), dtStop);
    auto* settingsButtons = new QHBoxLayout;
    auto* btnSaveSettings = button(tsSettings, "btnSaveSettings", QStringLiteral("Сохранить настройки"));
    auto* btnDefaultSettings =
        button(tsSettings, "btnDefaultSettings", QStringLiteral("Стандартные настройки"));
    settingsButtons->addWidget(btnSaveSettings);
    settingsButtons->addWidget(btnDefaultSettings);
    settings->addRow(settingsButtons);

    // ---- Commands and the card table
    auto* commands = new QHBoxLayout;
    layout->addLayout(commands);
    auto* btnDraftOne = button(this, "btnDraftOne", QStringLiteral("Сохранить черновик одной карточки "));
    auto* btnModerateOne =
        button(this, "btnModerateOne", QStringLiteral("Отправить одну карточку на модерацию"));
    auto* btnAddRow = button(this, "btnAddRow", QStringLiteral("Добавить в таблицу"));
    auto* btnUpdateRow = button(this, "btnUpdateRow", QStringLiteral("Исправить"),
                                QStringLiteral("Обновить данные в выбранной строке таблице"));
    auto* btnFillCountry = button(this, "btnFillCountry", QStringLiteral("Заполнить   "),
                                  QStringLiteral("Заполнить страну во всех строках таблицы"));
    auto* btnSettings = button(this, "btnSettings", QStringLiteral("Настройки"));
    auto* btnClearTable = button(this, "btnClearTable", QStringLiteral("Очистить таблицу"));
    auto* btnSaveTable =
        button(this, "btnSaveTable", QStringLiteral("Сохранить таблицу для дальнейшей работы"));
    auto* btnOpenFile = button(this, "btnOpenFile", QStringLiteral("Открыть файл с описаниями товаров"));
    for (QPushButton* b : {btnDraftOne, btnModerateOne, btnAddRow, btnUpdateRow, btnFillCountry, btnSettings})
        commands->addWidget(b);
    commands->addStretch();
    auto* files = new QHBoxLayout;
    layout->addLayout(files);
    files->addWidget(btnSaveTable);
    files->addWidget(btnOpenFile);
    files->addWidget(btnClearTable);
    files->addStretch();

    auto* batch = new QHBoxLayout;
    layout->addLayout(batch);
    auto* btnModerateAll = button(this, "btnModerateAll", QStringLiteral("Отправить все на модерацию"));
    auto* btnDraftAll = button(this, "btnDraftAll", QStringLiteral("Сохранить все в черновиках"));
    auto* btnSignAll = button(this, "btnSignAll", QStringLiteral("Подписать все карточки"));
    batch->addWidget(btnModerateAll);
    batch->addWidget(btnDraftAll);
    batch->addWidget(btnSignAll);
    batch->addWidget(new QLabel(QStringLiteral("Feed ID: "), this));
    edFeedId = new QLineEdit(this);
    edFeedId->setObjectName(QStringLiteral("edFeedId"));
    batch->addWidget(edFeedId);
    auto* btnFeedStatus = button(this, "btnFeedStatus", QStringLiteral("Поиск фида"));
    batch->addWidget(btnFeedStatus);
    auto* btnListCards =
        button(this, "btnListCards", QStringLiteral("Запросить карточки из ГС1 Rus в статусе:"));
    batch->addWidget(btnListCards);
    cbListStatus = combo(this, "cbListStatus", kListStatuses);
    batch->addWidget(cbListStatus);
    batch->addWidget(new QLabel(QStringLiteral("Отбор: "), this));
    // Starts with only the first list status; other code fills it with more items.
    cbFilter = combo(this, "cbFilter", {kListStatuses.first()});
    batch->addWidget(cbFilter);

    sgNK = new QTableWidget(0, 0, this);
    sgNK->setObjectName(QStringLiteral("sgNK"));
    // The card table cannot be edited in place. A click selects a whole row, and right-clicks go
    // to the custom menu below.
    sgNK->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgNK->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgNK->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(sgNK, 2);
    pbList = new QProgressBar(this);
    pbList->setObjectName(QStringLiteral("pbList"));
    pbList->hide();
    layout->addWidget(pbList);
    mmErr = new QPlainTextEdit(this);
    mmErr->setObjectName(QStringLiteral("mmErr"));
    mmErr->setReadOnly(true);
    mmErr->setMaximumHeight(70);
    layout->addWidget(mmErr);

    connect(btnGenGtin, &QPushButton::clicked, this, &TNC_frm::btnGenGtinClick);
    connect(btnFreeGtin, &QPushButton::clicked, this, &TNC_frm::btnFreeGtinClick);
    connect(btnLoadGs1, &QPushButton::clicked, this, &TNC_frm::btnLoadGs1Click);
    connect(btnTnvedRef, &QPushButton::clicked, this, &TNC_frm::btnTnvedRefClick);
    connect(btnDraftOne, &QPushButton::clicked, this, &TNC_frm::btnDraftOneClick);
    connect(btnModerateOne, &QPushButton::clicked, this, &TNC_frm::btnModerateOneClick);
    connect(btnAddRow, &QPushButton::clicked, this, &TNC_frm::btnAddRowClick);
    connect(btnUpdateRow, &QPushButton::clicked, this, &TNC_frm::btnUpdateRowClick);
    connect(btnFillCountry, &QPushButton::clicked, this, &TNC_frm::btnFillCountryClick);
    connect(btnSettings, &QPushButton::clicked, this, &TNC_frm::btnSettingsClick);
    connect(btnModerateAll, &QPushButton::clicked, this, &TNC_frm::btnModerateAllClick);
    connect(btnDraftAll, &QPushButton::clicked, this, &TNC_frm::btnDraftAllClick);
    connect(btnSignAll, &QPushButton::clicked, this, &TNC_frm::btnSignAllClick);
    connect(btnSaveTable, &QPushButton::clicked, this, &TNC_frm::btnSaveTableClick);
    connect(btnOpenFile, &QPushButton::clicked, this, &TNC_frm::btnOpenFileClick);
    connect(btnClearTable, &QPushButton::clicked, this, &TNC_frm::btnClearTableClick);
    connect(btnFeedStatus, &QPushButton::clicked, this, &TNC_frm::btnFeedStatusClick);
    connect(btnListCards, &QPushButton::clicked, this, &TNC_frm::btnListCardsClick);
    connect(btnSaveSettings, &QPushButton::clicked, this, &TNC_frm::btnSaveSettingsClick);
    connect(btnDefaultSettings, &QPushButton::clicked, this, &TNC_frm::btnDefaultSettingsClick);
    // Index changes refill the dependent combos. Text changes on the fields below rebuild the
    // composed name.
    connect(edTNVED, &QComboBox::currentIndexChanged, this, &TNC_frm::edTNVEDChange);
    connect(cbTovarGtin, &QComboBox::currentIndexChanged, this, &TNC_frm::cbTovarGtinChange);
    connect(cbFilter, &QComboBox::activated, this, &TNC_frm::cbFilterChange);
    // With the box unchecked, the name field is read-only and composeName() writes the generated
    // name into it straight away.
    connect(cbSelfName, &QCheckBox::toggled, this, [this](bool on) {
        mmNK->setReadOnly(!on);
        composeName();
    });
    for (QComboBox* box : {cbTipTNVed, cbAromat, cbEiVolume, cbEiKol, ACcbBrand, edTNVED})
        connect(box, &QComboBox::currentTextChanged, this, [this] { composeName(); });
    for (QLineEdit* edit : {edVolume, edKol, edNicotin})
        connect(edit, &QLineEdit::textChanged, this, [this] { composeName(); });
    connect(sgNK, &QTableWidget::cellClicked, this, [this](int row, int) { sgNKClick(row); });
    connect(sgNK, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { sgNKDblClick(row); });
    // Shows no menu while m_rows is empty. The moderation and signing entries appear only when
    // m_kind is "AL"; deleting a row is always offered.
    connect(sgNK, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_rows.isEmpty())
            return;
        QMenu menu(this);
        if (m_kind == QLatin1String("AL")) {
            menu.addAction(QStringLiteral("На модерацию"), this, &TNC_frm::pmModerateClick);
            menu.addAction(QStringLiteral("Подписать"), this, &TNC_frm::pmSignClick);
        }
        menu.addAction(QStringLiteral("Удалить строку"), this, &TNC_frm::pmDeleteRowClick);
        menu.exec(sgNK->viewport()->mapToGlobal(at));
    });

    // After the items are added the current index is already 0. Going through -1 first makes sure
    // currentIndexChanged fires, and with it edTNVEDChange, even when the default entry is item 0.
    // If kDefaultTnved is not in the list, indexOf gives -1 and the dependent combos stay empty.
    edTNVED->setCurrentIndex(-1);
    edTNVED->setCurrentIndex(kTnvedEntries.indexOf(kDefaultTnved));
    choose(ACcbCountry, kDefaultCountry);
    // Applies the sign-dependent state by hand for the initial index 0, because setting the items
    // fired no change that would reach the handler.
    cbTovarGtinChange(0);
    resize(1100, 800);
}

// ---------------------------------------------------------------------------------------------
// The form

void TNC_frm::edTNVEDChange(int index)
{
    // Index -1 (a cleared or unmatched combo) keeps the current dependent lists.
    if (index < 0)
        return;
    const TnvedRules r = tnvedRules(edTNVED->itemText(index).left(10));
    setItems(cbTipTNVed, r.kinds);
    setItems(cbAkciz, r.excise);
    setItems(cbEiVolume, r.volumeUnits);
    setItems(acOKPD, r.okpd);
    setItems(cbKodKat, r.categories);
    // Locked categories keep their list but cannot be changed by the user.
    cbKodKat->setEnabled(!r.categoriesLocked);
    lbVolume->setText(r.volumeLabel);
    cbAromat->setVisible(r.liquid);
    lbAromat->setVisible(r.liquid);
    edNicotin->setVisible(r.liquid);
    lbNicotin->setVisible(r.liquid);
    // Clears the hidden aroma and nicotine fields so their old values don't come back when a
    // liquid code is chosen again.
    if (!r.liquid) {
        cbAromat->setCurrentIndex(-1);
        edNicotin->clear();
    }
}

// Rebuilds the name from the current widgets only while the self-name box is unchecked. While it
// is checked, the typed name is left untouched.
void TNC_frm::composeName()
{
    if (!cbSelfName->isChecked())
        mmNK->setPlainText(composedName(card()));
}

// A technical card has no GTIN, so the GTIN box is emptied and locked. The set composition group
// is shown only for the Set sign.
void TNC_frm::cbTovarGtinChange(int index)
{
    const bool technical = index == int(CardSign::Technical);
    if (technical)
        acGtinBox->setCurrentText(QString());
    acGtinBox->setEnabled(!technical);
    sgNabor->parentWidget()->setVisible(index == int(CardSign::Set));
}

// qMax maps an unselected sign (-1) to 0. Aroma and nicotine are read only while they are visible
// within this window, whether or not the window itself is on screen, so values kept for a
// non-liquid code are dropped.
Card TNC_frm::card() const
{
    Card c;
    c.sign = CardSign(qMax(0, cbTovarGtin->currentIndex()));
    c.gtin = acGtinBox->currentText().trimmed();
    c.goodId = edGoodId->text();
    c.tnved = edTNVED->currentText();
    c.kind = cbTipTNVed->currentText();
    c.okpd2 = acOKPD->currentText();
    c.excise = cbAkciz->currentText();
    c.aroma = cbAromat->isVisibleTo(this) ? cbAromat->currentText() : QString();
    c.category = cbKodKat->currentText();
    c.volume = edVolume->text();
    c.volumeUnit = cbEiVolume->currentText();
    c.quantity = edKol->text();
    c.quantityUnit = cbEiKol->currentText();
    c.nicotine = edNicotin->isVisibleTo(this) ? edNicotin->text() : QString();
    c.brand = ACcbBrand->currentText();
    c.name = mmNK->toPlainText();
    c.country = ACcbCountry->currentText();
    c.sgr = edSGR->text();
    c.declaration = edDS->text();
    c.declarationDate = tDS->date();
    c.certificate = edSS->text();
    c.certificateDate = tSS->date();
    if (c.sign == CardSign::Set)
        for (int r = 0; r < sgNabor->rowCount(); ++r) {
            const QString gtin = sgNabor->item(r, 0) ? sgNabor->item(r, 0)->text().trimmed() : QString();
            const QString q = sgNabor->item(r, 1) ? sgNabor->item(r, 1)->text().trimmed() : QString();
            if (!gtin.isEmpty() || !q.isEmpty())
                c.set << SetItem{gtin, q};
        }
    return c;
}

// Order matters here. The TN VED entry is applied and edTNVEDChange is run directly, because the
// index signal does not fire when the index is unchanged. This refills the dependent combos before
// choose() picks the saved kind, OKPD2, excise and category. Values that are not in the refilled
// fixed lists end up blank.
void TNC_frm::setCard(const Card& c)
{
    cbTovarGtin->setCurrentIndex(int(c.sign));
    const int t = tnvedIndex(c.tnved);
    edTNVED->setCurrentIndex(t);
    edTNVEDChange(t);
    acGtinBox->setCurrentText(c.gtin);
    edGoodId->setText(c.goodId);
    choose(cbTipTNVed, c.kind);
    choose(acOKPD, c.okpd2);
    choose(cbAkciz, c.excise);
    choose(cbAromat, c.aroma);
    choose(cbKodKat, c.category);
    edVolume->setText(c.volume);
    choose(cbEiVolume, c.volumeUnit);
    edKol->setText(c.quantity);
    choose(cbEiKol, c.quantityUnit);
    edNicotin->setText(c.nicotine);
    ACcbBrand->setCurrentText(c.brand);
    mmNK->setPlainText(c.name);
    ACcbCountry->setCurrentText(c.country);
    edSGR->setText(c.sgr);
    edDS->setText(c.declaration);
    // An invalid date (for example one never filled) leaves the date field as it was instead of
    // setting it to an invalid value.
    if (c.declarationDate.isValid())
        tDS->setDate(c.declarationDate);
    edSS->setText(c.certificate);
    if (c.certificateDate.isValid())
        tSS->setDate(c.certificateDate);
    sgNabor->clearContents();
    // Keeps at least 5 rows; a set of 7 items gets 7 rows, and a set of 2 gets 5 rows with 3
    // empty.
    sgNabor->setRowCount(qMax(5, int(c.set.size())));
    for (int i = 0; i < c.set.size(); ++i) {
        sgNabor->setItem(i, 0, new QTableWidgetItem(c.set[i].gtin));
        sgNabor->setItem(i, 1, new QTableWidgetItem(c.set[i].quantity));
    }
    // Applied again after the GTIN text is set: for a technical card this clears the GTIN that
    // setCard just wrote, and it shows or hides the set group even when the sign index did not
    // change.
    cbTovarGtinChange(int(c.sign));
}

// Each time the window is shown, it covers the main window's area, opens on the first tab and
// reloads the settings for the current INN.
void TNC_frm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (parentWidget())
        setGeometry(parentWidget()->window()->geometry());
    pcMain->setCurrentIndex(0);
    readSettings();
}

// Without an INN nothing is read, and the dates and API key fields keep their previous values. The
// "use API key" box is ticked exactly when a stored key was found.
void TNC_frm::readSettings()
{
    const QString inn = m_links.participantInn ? m_links.participantInn().trimmed() : QString();
    if (inn.isEmpty())
        return;
    const CatalogueSettings s(IniFile(m_links.iniPath), inn);
    dtStart->setDate(s.dateStart());
    dtStop->setDate(s.dateStop(m_clock.now().date()));
    m_apiKey = m_links.secrets ? storedApiKey(*m_links.secrets, inn) : QString();
    cbUseApiKey->setChecked(!m_apiKey.isEmpty());
    edApiKey->setText(m_apiKey);
}

// An error dialog appears only if the callback gave a message. The API key is attached only while
// the box is ticked; otherwise an empty key goes out even if one is stored.
std::optional<NkLink> TNC_frm::link()
{
    QString error;
    std::optional<NkLink> l = m_links.link ? m_links.link(&error) : std::nullopt;
    if (!l) {
        if (!error.isEmpty())
            m_dialogs.error(error);
        return l;
    }
    l->apiKey = cbUseApiKey->isChecked() ? m_apiKey : QString();
    return l;
}

// ---------------------------------------------------------------------------------------------
// GTINs and single cards

void TNC_frm::btnGenGtinClick()
{
    // The good id is cleared even on the technical path, so the next card is not tied to the
    // previous card's good id.
    edGoodId->clear();
    if (cbTovarGtin->currentIndex() == int(CardSign::Technical)) {
        acGtinBox->setCurrentText(QString());
        return;
    }
    const auto l = link();
    if (!l)
        return;
    // Asks for exactly one GTIN; an empty result is treated as failure and g.error is shown.
    const Gtins g = generateGtins(*l, 1);
    if (g.gtins.isEmpty()) {
        m_dialogs.error(g.error);
        return;
    }
    acGtinBox->setCurrentText(g.gtins.first());
}

void TNC_frm::btnFreeGtinClick()
{
    const auto l = link();
    if (!l)
        return;
    // Fills the GTIN box's drop-down list, but keeps the text the user had typed.
    Gtins g = freeGtins(*l);
    if (!g.error.isEmpty()) {
        m_dialogs.error(g.error);
        return;
    }
    // In "TK" mode, GTINs that already appear in the first column of the table rows are taken out
    // of the offered list.
    if (m_kind == QLatin1String("TK"))
        for (const QStringList& r : m_rows)
            g.gtins.removeAll(r.value(0));
    const QString current = acGtinBox->currentText();
    acGtinBox->clear();
    acGtinBox->addItems(g.gtins);
    acGtinBox->setCurrentText(current);
}

// moderation is 0 for a draft and 1 for moderation, as the two buttons below pass. After sending,
// the GTIN box takes c.gtin when the two differ, except for technical cards. The feed id is shown
// only when the result reports it as taken.
void TNC_frm::sendOne(int moderation)
{
    const auto l = link();
    if (!l)
        return;
    NkEnv env{*l, m_dialogs, m_clock, FeedLog(m_links.feedFile)};
    Card c = card();
    const FeedSent sent = sendCard(env, c, moderation);
    if (c.gtin != acGtinBox->currentText().trimmed() && c.sign != CardSign::Technical)
        acGtinBox->setCurrentText(c.gtin);
    if (sent.taken)
        edFeedId->setText(sent.feedId);
}

void TNC_frm::btnDraftOneClick()
{
    sendOne(0);
}

void TNC_frm::btnModerateOneClick()
{
    sendOne(1);
}

// An empty GTIN is rejected before any connection attempt. On success the loaded card replaces the
// whole form through setCard.
void TNC_frm::btnLoadGs1Click()
{
    const QString gtin = acGtinBox->currentText().trimmed();
    if (gtin.isEmpty()) {
        m_dialogs.error(QStringLiteral("Вы не заполнили код товара, по которому хотите получить информацию"));
        return;
    }
    const auto l = link();
    if (!l)
        return;
    const LoadedCard loaded = loadCard(*l, gtin, false, m_clock.now().date());
    if (!loaded.ok) {
        m_dialogs.error(loaded.message);
        return;
    }
    setCard(loaded.card);
}

// Resolves a product GTIN from the given code and loads its card. The card is then turned into a
// technical card with no GTIN and no good id, shown in the form, and the window is opened. Returns
// false, after an error dialog where a message exists, on any failed step.
bool TNC_frm::createSimilar(const QString& code)
{
    QString error;
    const QString gtin = similarProductGtin(code, &error);
    if (gtin.isEmpty()) {
        m_dialogs.error(error);
        return false;
    }
    const auto l = link();
    if (!l)
        return false;
    const LoadedCard loaded = loadCard(*l, gtin, false, m_clock.now().date());
    if (!loaded.ok) {
        m_dialogs.error(loaded.message);
        return false;
    }
    Card c = loaded.card;
    c.sign = CardSign::Technical;
    c.gtin.clear();
    c.goodId.clear();
    setCard(c);
    show();
    return true;
}

void TNC_frm::btnTnvedRefClick()
{
    openTnvedReference();
}

void TNC_frm::openTnvedReference()
{
    // The reference window is created on first use and then reused, so the tnvedChosen connection
    // is made only once. A choice sets this form's TN VED entry and is passed on through this
    // window's own tnvedChosen signal with the hint.
    if (!m_reference) {
        m_reference = new TOpisanieFRM(this);
        connect(m_reference, &TOpisanieFRM::tnvedChosen, this,
                [this](const QString& code, const QString& node, const QString& hint) {
                    chooseTnved(code, node);
                    emit tnvedChosen(code, hint);
                });
    }
    // The reference window opens over this window's current position and size.
    m_reference->setGeometry(geometry());
    m_reference->show();
    m_reference->raise();
}

void TNC_frm::chooseTnved(const QString& code, const QString& node)
{
    // If the code has no entry, the index is -1 and the TN VED combo goes blank without refilling
    // the dependent combos. The node text becomes the tooltip.
    edTNVED->setCurrentIndex(tnvedEntryForCode(code));
    edTNVED->setToolTip(node);
}

// ---------------------------------------------------------------------------------------------
// Settings

void TNC_frm::btnSettingsClick()
{
    // The settings page becomes a tab only when it is not one already, so repeated clicks do not
    // add duplicate tabs.
    if (pcMain->indexOf(tsSettings) < 0)
        pcMain->addTab(tsSettings, QStringLiteral("Настройки"));
    pcMain->setCurrentWidget(tsSettings);
}

// Needs a valid participant INN. A key is stored only when it is non-empty and differs from the
// INN; an empty field leaves any stored key in place. The dates are always written, and the
// settings tab is removed afterwards.
void TNC_frm::btnSaveSettingsClick()
{
    const QString inn = m_links.participantInn ? m_links.participantInn().trimmed() : QString();
    if (inn.isEmpty()) {
        m_dialogs.error(QStringLiteral("Вы не указали ИНН участника оборота!"));
        return;
    }
    if (!codes::checkInn(inn)) {
        m_dialogs.error(QStringLiteral("Введен некорректный ИНН участника оборота"));
        return;
    }
    const QString key = edApiKey->text().trimmed();
    if (!key.isEmpty() && key != inn && m_links.secrets) {
        m_links.secrets->write(apiKeySecret(inn), key);
        m_apiKey = key;
        cbUseApiKey->setChecked(true);
    }
    CatalogueSettings s(IniFile(m_links.iniPath), inn);
    s.setDateStart(dtStart->date());
    s.setDateStop(dtStop->date());
    pcMain->removeTab(pcMain->indexOf(tsSettings));
}

// The fields and the in-memory key are always reset. The stored key and the ini settings are
// removed only when an INN is known.
void TNC_frm::btnDefaultSettingsClick()
{
    dtStart->setDate(QDate(2020, 1, 1));
    dtStop->setDate(m_clock.now().date());
    edApiKey->clear();
    cbUseApiKey->setChecked(false);
    m_apiKey.clear();
    const QString inn = m_links.participantInn ? m_links.participantInn().trimmed() : QString();
    if (inn.isEmpty())
        return;
    if (m_links.secrets)
        m_links.secrets->remove(apiKeySecret(inn));
    CatalogueSettings(IniFile(m_links.iniPath), inn).reset();
}
