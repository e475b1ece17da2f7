#include "gismt/ui/TSUZ_Form.h"

#include "codes/CodeTable.h"
#include "codes/ui/TabPage.h"
#include "core/SessionSettings.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TDoverForm.h"
#include "gismt/ui/TTokanCRPTForm.h"
#include "net/Network.h"
#include "net/RequestLog.h"
#include "net/Responsive.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"
#include "signature/ui/CertificatePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSUZ_Form

TSUZ_Form::TSUZ_Form(gismt::GisSession& session, CodeTable& codes, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_codes(codes)
{
    setObjectName(QStringLiteral("TSUZ_Form"));
    setWindowTitle(
        QStringLiteral("Государственная информационная система мониторинга за оборотом товаров (ГИС МТ)"));
    build();
    m_session.signatures().setSelectedThumbprintSource([this] { return m_certs->selectedThumbprint(); });
    m_session.answerShown = [this](const net::ApiResult& r) { showExchange(r.body, r.headers); };
    manualToken = [this](const QString& uuid, const QString& data) {
        TTokanCRPTForm form(uuid, data, m_session.hosts().cadesSignPage, this);
        form.exec();
        return form.signature();
    };
    chooseOrganisation = [this](const QStringList& lines, const QString& current) {
        TDoverForm form(lines, this);
        return form.exec() == QDialog::Accepted ? form.chosenInn() : current;
    };
}

TSUZ_Form::~TSUZ_Form()
{
    m_session.signatures().setSelectedThumbprintSource({});
    m_session.answerShown = {};
}

void TSUZ_Form::build()
{
    auto* root = new QVBoxLayout(this);

    // Top line.
    auto* top = new QHBoxLayout;
    pMyPg = named(new QLabel(this), "pMyPg");
    pInnUser = named(new QLabel(this), "pInnUser");
    pUser = named(new QLabel(this), "pUser");
    for (QLabel* l : {pMyPg, pInnUser, pUser}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        top->addWidget(l, l == pUser ? 1 : 0);
    }
    root->addLayout(top);

    // gbSUZ, shown on the СУЗ tab.
    gbSUZ = named(
        new QGroupBox(
            QStringLiteral("Данные УОТ (участника оборота торговли) в личном кабинете ЧЗ (честного знака) "),
            this),
        "gbSUZ");
    auto* suzRow = new QHBoxLayout(gbSUZ);
    suzRow->addWidget(new QLabel(QStringLiteral("ID соединения: "), gbSUZ));
    edIdConnect = named(new QLineEdit(gbSUZ), "edIdConnect");
    suzRow->addWidget(edIdConnect, 1);
    btnCheckConnect = named(new QPushButton(QStringLiteral("Проверить"), gbSUZ), "btnCheckConnect");
    btnCheckConnect->setEnabled(false);
    suzRow->addWidget(btnCheckConnect);
    connect(btnCheckConnect, &QPushButton::clicked, this, [this] {
        if (connectionCheck)
            connectionCheck();
    });
    // A corrected id loses the tint of the last check.
    connect(edIdConnect, &QLineEdit::textEdited, edIdConnect,
            [this] { edIdConnect->setStyleSheet(QString()); });
    edOMS_ID = named(new QLineEdit(gbSUZ), "edOMS_ID");
    edToken = named(new QLineEdit(gbSUZ), "edToken");
    edOMS_ID->hide();
    edToken->hide();
    pBalans = named(new QWidget(gbSUZ), "pBalans");
    new QHBoxLayout(pBalans);
    pBalans->layout()->setContentsMargins(0, 0, 0, 0);
    pBalans->hide();
    suzRow->addWidget(pBalans);
    gbSUZ->hide();
    root->addWidget(gbSUZ);

    auto* errRow = new QHBoxLayout;
    lbErr = named(new QLabel(this), "lbErr");
    lbErr->setStyleSheet(QStringLiteral("color: red;"));
    lbErr->setWordWrap(true);
    errRow->addWidget(lbErr, 1);
    cb1 = named(new QCheckBox(QStringLiteral("Показывать протокол обмена"), this), "cb1");
    cb1->setChecked(m_session.net().log.enabled());
    errRow->addWidget(cb1);
    root->addLayout(errRow);

    Panel4 = named(new QWidget(this), "Panel4");
    auto* memos = new QHBoxLayout(Panel4);
    memos->setContentsMargins(0, 0, 0, 0);
    Memo1 = named(new QPlainTextEdit(Panel4), "Memo1");
    Memo2 = named(new QPlainTextEdit(Panel4), "Memo2");
    for (QPlainTextEdit* m : {Memo1, Memo2}) {
        m->setReadOnly(true);
        m->setMaximumHeight(120);
        memos->addWidget(m);
    }
    Panel4->setVisible(cb1->isChecked());
    root->addWidget(Panel4);
    connect(cb1, &QCheckBox::toggled, this, [this](bool on) {
        m_session.net().log.setEnabled(on);
        Panel4->setVisible(on);
    });

    // Wait panel for paged reading.
    pWait = named(new QWidget(this), "pWait");
    auto* waitRow = new QHBoxLayout(pWait);
    m_gauge = named(new QProgressBar(pWait), "Gauge1");
    m_gauge->setRange(0, 100);
    lbKolW = named(new QLabel(pWait), "lbKolW");
    auto* btnStop = named(new QPushButton(QStringLiteral("ПРЕРВАТЬ"), pWait), "btnStop");
    connect(btnStop, &QPushButton::clicked, this, [this] { m_aborted = true; });
    // Paged reading keeps the window's other input waiting; the abort button takes its clicks.
    net::allowInputDuringWait(btnStop);
    waitRow->addWidget(m_gauge, 1);
    waitRow->addWidget(lbKolW);
    waitRow->addWidget(btnStop);
    pWait->hide();
    root->addWidget(pWait);

    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);

    // Left: the tabs.
    PageControl1 = named(new QTabWidget(split), "PageControl1");
    tsGis = named(new QWidget, "tsGis");
    tsSuz = named(new QWidget, "tsSuz");
    tsEdo = named(new QWidget, "tsEdo");
    tsTask = named(new QWidget, "tsTask");
    PageControl1->addTab(tsGis, QStringLiteral("ГИС МТ"));
    PageControl1->addTab(tsSuz, QStringLiteral("  СУЗ  "));
    PageControl1->addTab(tsEdo, QStringLiteral("  ЭДО"));
    PageControl1->addTab(tsTask, QStringLiteral("Выгрузки"));
    PageControl1->setTabVisible(2, false);

    m_gisArea = new QVBoxLayout(tsGis);
    m_certs = new CertificatePanel(m_session.certificates(), m_session.dialogs(), m_session.clock(),
                                   m_session.iniPath(), tsGis);
    m_gisArea->addWidget(m_certs);
    auto* fio = new QHBoxLayout;
    fio->addWidget(new QLabel(QStringLiteral("Контактное лицо:"), tsGis));
    edFIO = named(new QLineEdit(tsGis), "edFIO");
    fio->addWidget(edFIO, 1);
    // The contact person is required: pink while empty.
    paintRequired(edFIO, false);
    connect(edFIO, &QLineEdit::textChanged, edFIO,
            [this](const QString& text) { paintRequired(edFIO, !text.trimmed().isEmpty()); });
    m_gisArea->addLayout(fio);
    btnToken = named(new QPushButton(QStringLiteral("Обмен с ГИС МТ доступен"), tsGis), "btnToken");
    btnToken->setStyleSheet(QStringLiteral("color: green;"));
    btnGetToken = named(new QPushButton(QStringLiteral("Настроить обмен с ГИС МТ"), tsGis), "btnGetToken");
    m_gisArea->addWidget(btnToken);
    m_gisArea->addWidget(btnGetToken);
    btnGetCards =
        named(new QPushButton(QStringLiteral("Запросить опубликованные карточки"), tsGis), "btnGetCards");
    btnGetCards->setEnabled(false);
    connect(btnGetCards, &QPushButton::clicked, this, [this] {
        if (cardsRequested)
            cardsRequested();
    });
    m_gisArea->addWidget(btnGetCards);
    addListCommand(btnGetCards);
    connect(btnGetToken, &QPushButton::clicked, this, &TSUZ_Form::btnGetTokenClick);
    connect(m_certs, &CertificatePanel::certificateChanged, this, [this] {
        // Another certificate: exchange has to be set up again with it.
        btnGetToken->show();
        btnGetToken->setEnabled(true);
        btnToken->hide();
    });

    m_exportsArea = new QVBoxLayout(tsTask);
    new QVBoxLayout(tsSuz);
    new QVBoxLayout(tsEdo);

    // Right: the result table with its search.
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    auto* searchRow = new QHBoxLayout;
    edSearchZ = named(new QLineEdit(right), "edSearchZ");
    edSearchZ->setPlaceholderText(QStringLiteral("Поиск в таблице"));
    auto* btnSearchZ = named(new QPushButton(QStringLiteral("Найти"), right), "btnSearchZ");
    searchRow->addWidget(edSearchZ, 1);
    searchRow->addWidget(btnSearchZ);
    rl->addLayout(searchRow);
    m_grid = new ResultGrid(right);
    rl->addWidget(m_grid, 1);
    m_resultButtons = new QHBoxLayout;
    rl->addLayout(m_resultButtons);
    sgNew = named(new QTableWidget(right), "sgNew");
    sgNew->hide();
    rl->addWidget(sgNew);
    auto search = [this] { m_grid->searchNext(edSearchZ->text()); };
    connect(btnSearchZ, &QPushButton::clicked, this, search);
    connect(edSearchZ, &QLineEdit::returnPressed, this, search);
    split->setStretchFactor(1, 1);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TSUZ_Form::tabChanged);
    showTokenState();
}

void TSUZ_Form::setError(const QString& text)
{
    lbErr->setText(text);
}

QString TSUZ_Form::error() const
{
    return lbErr->text();
}

void TSUZ_Form::setStatus(const QString& text, bool good)
{
    lbErr->setText(text);
    lbErr->setStyleSheet(good ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

QString TSUZ_Form::connectionId() const
{
    return edIdConnect->text();
}

void TSUZ_Form::setConnectionId(const QString& id)
{
    edIdConnect->setText(id);
}

QString TSUZ_Form::omsId() const
{
    return edOMS_ID->text();
}

void TSUZ_Form::setOmsId(const QString& id)
{
    edOMS_ID->setText(id);
}

void TSUZ_Form::setClientTokenHeld(bool held)
{
    edToken->setText(held ? QStringLiteral("********") : QString());
}

void TSUZ_Form::markConnection(bool ok)
{
    for (QLineEdit* e : {edIdConnect, edOMS_ID})
        e->setStyleSheet(ok ? QStringLiteral("background: #CCFFCC;")
                            : QStringLiteral("background: #FFDDDD;"));
    if (!ok)
        edIdConnect->setFocus();
}

void TSUZ_Form::setConnectionCheckEnabled(bool on)
{
    btnCheckConnect->setEnabled(on);
}

bool TSUZ_Form::logChecked() const
{
    return cb1->isChecked();
}

void TSUZ_Form::showExchange(const QString& body, const QString& headers)
{
    Memo1->setPlainText(net::maskSecrets(body));
    Memo2->setPlainText(net::maskSecrets(headers));
}

void TSUZ_Form::setSession(const QString& group, const QString& inn, const QString& name)
{
    pMyPg->setText(group);
    pInnUser->setText(QStringLiteral("ИНН: ") + inn);
    pUser->setText(name);
}

void TSUZ_Form::setInnCaption(const QString& text)
{
    pInnUser->setText(text);
}

void TSUZ_Form::showSuzPage()
{
    PageControl1->setCurrentWidget(tsSuz);
    show();
    raise();
}

void TSUZ_Form::startWait(int gauge, const QString& count)
{
    m_aborted = false;
    m_red = false;
    m_gauge->setValue(gauge);
    m_gauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: green; }"));
    lbKolW->setText(count);
    pWait->show();
    QApplication::processEvents();
}

void TSUZ_Form::stepWait(const QString& count)
{
    int v = m_gauge->value() + 10;
    if (v >= 100) {
        v = 0;
        m_red = !m_red;
        m_gauge->setStyleSheet(m_red ? QStringLiteral("QProgressBar::chunk { background: red; }")
                                     : QStringLiteral("QProgressBar::chunk { background: green; }"));
    }
    m_gauge->setValue(v);
    lbKolW->setText(count);
    QApplication::processEvents();
}

void TSUZ_Form::endWait()
{
    pWait->hide();
}

bool TSUZ_Form::waitShown() const
{
    return !pWait->isHidden();
}

void TSUZ_Form::tabChanged(int index)
{
    lbErr->clear();
    QWidget* page = PageControl1->widget(index);
    if (page == tsGis) {
        gbSUZ->hide();
        m_grid->clearTable();
        m_grid->setMode(ResultGrid::Mode::GTIN);
    } else if (page == tsSuz) {
        gbSUZ->show();
        m_grid->setMode(ResultGrid::Mode::GTIN);
        if (savedGtinsRequested)
            savedGtinsRequested();
        if (m_session.haveToken() && balanceRequested)
            balanceRequested();
    } else if (page == tsEdo) {
        gbSUZ->hide();
        m_grid->setMode(ResultGrid::Mode::EDO_IN);
        if (edoOpened)
            edoOpened();
    } else if (page == tsTask) {
        gbSUZ->hide();
        m_grid->clearTable();
        m_grid->setMode(ResultGrid::Mode::TACK);
        if (tasksRequested)
            tasksRequested();
    }
}

void TSUZ_Form::showTokenState()
{
    const bool have = m_session.haveToken();
    btnToken->setVisible(have);
    btnGetToken->setVisible(!have);
    btnGetToken->setEnabled(true);
    PageControl1->setTabVisible(PageControl1->indexOf(tsEdo), have);
    btnGetCards->setEnabled(have);
}

// The interactive setup with the selected certificate (or the manual token form); the session
// does the exchange and keeps what it settles, the window shows it.
void TSUZ_Form::btnGetTokenClick()
{
    // Busy while the exchange runs; lifted for the questions and the manual token form.
    std::optional<Dialogs::Busy> busy;

    lbErr->clear();
    btnGetToken->setEnabled(false);
    pBalans->hide();
    edOMS_ID->clear();
    edIdConnect->clear();
    edOMS_ID->setPalette(QPalette());
    edIdConnect->setPalette(QPalette());

    gismt::GisSession::SetupChoices choices;
    choices.thumbprint = m_certs->selectedThumbprint();
    choices.certificateInn = m_certs->selectedInn();
    choices.certificateText = m_certs->selectedText();
    choices.certificatePerson = m_certs->selectedPerson();
    choices.manualSignature = [this](const QString& uuid, const QString& data) {
        btnGetToken->setEnabled(true);
        return manualToken ? manualToken(uuid, data) : QString();
    };
    choices.chooseOrganisation = chooseOrganisation;
    choices.companyLookup = companyLookup;
    choices.busy = [this, &busy](bool on) {
        if (!on)
            busy.reset();
        else if (!busy)
            busy.emplace(m_session.dialogs());
    };
    const gismt::GisSession::Setup setup = m_session.setUpExchange(choices);
    busy.reset();

    if (setup.answered())
        btnCheckConnect->setEnabled(true);
    if (setup.outcome != gismt::GisSession::Setup::Outcome::Signed) {
        lbErr->setText(setup.error);
        if (!setup.message.isEmpty())
            m_session.dialogs().error(setup.message);
        if (setup.outcome == gismt::GisSession::Setup::Outcome::Refused) {
            btnToken->hide();
            btnGetToken->show();
        }
        btnGetToken->setEnabled(true);
        return;
    }

    pInnUser->setText(QStringLiteral("ИНН: ") + setup.inn);
    pUser->setText(setup.name);
    edFIO->setText(setup.person);
    if (participantChanged)
        participantChanged(setup.inn, setup.name, setup.person);
    showTokenState();
    if (tokenChanged)
        tokenChanged(true);

    if (!setup.inn.isEmpty()) {
        const ParticipantSettings participant(m_session.ini(), setup.inn);
        edOMS_ID->setText(participant.omsId());
        // The client token itself stays in the secret store.
        setClientTokenHeld(!m_session.suzToken(setup.inn).isEmpty());
        edIdConnect->setText(participant.idConnect());
        if (m_edoIdPanel)
            m_edoIdPanel->setVisible(!participant.edoId().isEmpty());
    }
    if (!edIdConnect->text().isEmpty()) {
        const QString client = GetSuzClientToken(setup.proxyInn);
        m_session.storeSuzToken(setup.inn, client);
        setClientTokenHeld(!client.isEmpty());
    }
    pBalans->setVisible(true);
}

QString TSUZ_Form::GetSuzClientToken(const QString& proxyInn)
{
    lbErr->clear();
    const gismt::GisSession::SuzSignIn r =
        m_session.requestSuzClientToken(edIdConnect->text().trimmed(), proxyInn);
    lbErr->setText(r.error);
    return r.token;
}

void TSUZ_Form::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_certs->fill())
        edFIO->setText(OwnerSettings(m_session.ini()).person());
    showTokenState();
}
