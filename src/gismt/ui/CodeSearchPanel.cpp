#include "gismt/ui/CodeSearchPanel.h"

#include "codes/CodeTable.h"
#include "core/Clock.h"
#include "gismt/CodeInfo.h"
#include "gismt/Endpoints.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "platform/Dialogs.h"
#include "signature/ui/CertificatePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

CodeSearchPanel::CodeSearchPanel(TSUZ_Form& form) : QObject(&form), m_form(form)
{
    pOtbor = named(new QGroupBox(QStringLiteral("Отбор кодов маркировки")), "pOtbor");
    auto* lay = new QFormLayout(pOtbor);
    cbStatusKM = named(new QComboBox, "cbStatusKM");
    for (int i = 0; i < 8; ++i)
        cbStatusKM->addItem(gismt::statusFilterText(i));
    lay->addRow(QStringLiteral("Статус КМ"), cbStatusKM);
    cbEmisType = named(new QComboBox, "cbEmisType");
    cbEmisType->addItems({QStringLiteral("Любой тип"), QStringLiteral("Производство РФ"),
                          QStringLiteral("Ввезен в РФ"), QStringLiteral("Маркировка остатков"),
                          QStringLiteral("Ввезен из стран ЕАЭС"), QStringLiteral("Перемаркировка"),
                          QStringLiteral("Принят на комиссию"), QStringLiteral("Повторное нанесение")});
    lay->addRow(QStringLiteral("Тип эмиссии"), cbEmisType);
    GtEdit = named(new QLineEdit, "GtEdit");
    GtEdit->setMaxLength(14);
    lay->addRow(QStringLiteral("GTIN"), GtEdit);
    cbOnlyPack = named(new QCheckBox(QStringLiteral("Только упаковки")), "cbOnlyPack");
    lay->addRow(cbOnlyPack);
    cbAgregat = named(new QComboBox, "cbAgregat");
    cbAgregat->addItems(
        {QStringLiteral("Все"), QStringLiteral("В агрегате"), QStringLiteral("Не в агрегате")});
    lay->addRow(QStringLiteral("Агрегация"), cbAgregat);
    cbDateEmis = named(new QCheckBox(QStringLiteral("Учитывать дату эмиссии")), "cbDateEmis");
    lay->addRow(cbDateEmis);
    pDateEmis = named(new QWidget, "pDateEmis");
    auto* dates = new QHBoxLayout(pDateEmis);
    dates->setContentsMargins(0, 0, 0, 0);
    dtEmisN = named(new QDateEdit(m_form.session().clock().now().date()), "dtEmisN");
    dtEmisE = named(new QDateEdit(m_form.session().clock().now().date()), "dtEmisE");
    dates->addWidget(new QLabel(QStringLiteral("С даты:")));
    dates->addWidget(dtEmisN);
    dates->addWidget(new QLabel(QStringLiteral("по дату:")));
    dates->addWidget(dtEmisE);
    pDateEmis->hide();
    lay->addRow(pDateEmis);
    connect(cbDateEmis, &QCheckBox::toggled, pDateEmis, &QWidget::setVisible);
    cbOwnerProd = named(new QComboBox, "cbOwnerProd");
    cbOwnerProd->addItems({QStringLiteral("ИНН собственника"), QStringLiteral("ИНН производителя")});
    edInnOtbor = named(new QLineEdit, "edInnOtbor");
    edInnOtbor->setMaxLength(12);
    lay->addRow(cbOwnerProd, edInnOtbor);
    btnSearchCodes = named(new QPushButton(QStringLiteral("Запросить доступные коды")), "btnSearchCodes");
    connect(btnSearchCodes, &QPushButton::clicked, this, &CodeSearchPanel::SearchCodes);
    m_form.gisArea()->addWidget(pOtbor);
    m_form.gisArea()->addWidget(btnSearchCodes);
}

void CodeSearchPanel::enableControls(bool on)
{
    btnSearchCodes->setEnabled(on);
    pOtbor->setEnabled(on);
    if (m_form.certificates())
        m_form.certificates()->setEnabled(on);
    // The document and card buttons get back the state they had.
    for (QWidget* w : m_form.listCommands()) {
        if (!on) {
            w->setProperty("enabledBeforeSearch", w->isEnabled());
            w->setEnabled(false);
        } else {
            w->setEnabled(w->property("enabledBeforeSearch").toBool());
        }
    }
}

void CodeSearchPanel::SearchCodes()
{
    gismt::GisSession& session = m_form.session();
    CodeTable& table = m_form.codes();
    m_form.setError({});
    table.setKind(QStringLiteral("CZ"));
    enableControls(false);
    struct Restore
    {
        CodeSearchPanel* p;
        ~Restore() { p->enableControls(true); }
    } restore{this};

    gismt::SearchFilter f;
    f.status = cbStatusKM->currentIndex();
    f.emissionType = cbEmisType->currentIndex();
    QString gtin = GtEdit->text().trimmed().left(14);
    if (!gtin.isEmpty()) {
        gtin = gtin.rightJustified(14, QLatin1Char('0'));
        GtEdit->setText(gtin);
    }
    f.gtin = gtin;
    f.onlyPackages = cbOnlyPack->isChecked();
    f.aggregated = cbAgregat->currentIndex();
    f.byEmissionDate = cbDateEmis->isChecked();
    f.from = dtEmisN->date();
    f.to = dtEmisE->date();
    f.byProducer = cbOwnerProd->currentIndex() == 1;
    f.inn = edInnOtbor->text().trimmed();
    f.productGroup = session.productGroup();

    gismt::SearchHooks hooks;
    std::optional<Dialogs::Busy> busy;
    hooks.busy = [&busy, &session](bool on) {
        if (!on)
            busy.reset();
        else if (!busy)
            busy.emplace(session.dialogs());
    };
    hooks.started = [this](int count) { m_form.startWait(0, QString::number(count)); };
    hooks.stepped = [this](int count) { m_form.stepWait(QString::number(count)); };
    hooks.aborted = [this] { return m_form.waitAborted(); };
    hooks.finished = [this] { m_form.endWait(); };
    bool loaded = false;
    const QString error =
        gismt::searchCodes(gismt::GisLink::of(session), table, f, session.dialogs(), hooks, &loaded);
    if (!error.isEmpty())
        m_form.setError(error);
    if (!loaded)
        return;
    if (codesLoaded)
        codesLoaded();
    // The table they went to is the main window's, out of sight behind this window.
    m_form.session().dialogs().info(QStringLiteral("В таблицу главного окна загружено кодов маркировки: ") +
                                    QString::number(table.rowCount()));
}

CodeSearchPanel* installCodeSearch(TSUZ_Form& form)
{
    return new CodeSearchPanel(form);
}
