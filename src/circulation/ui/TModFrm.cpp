/*
 * A dialog that registers a place of activity in two steps. First the address is checked with the
 * address suggestion service to obtain a FIAS identifier, and then an add-place request goes to
 * GIS MT. The participant's INN chooses which group is shown: a ten-character INN gets the KPP
 * group with its own FIAS field, any other INN gets the FIAS-only group. withKpp is evaluated
 * again on each step. prepare resets the form, and after a successful add the user may start again
 * for another place.
 */
#include "circulation/ui/TModFrm.h"

#include "circulation/Withdrawal.h"
#include "gismt/GisSession.h"
#include "gismt/Suggestions.h"
#include "net/Hosts.h"
#include "net/SecretStore.h"
#include "platform/Dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace circulation;

TModFrm::TModFrm(gismt::GisSession& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TModFrm"));
    setWindowTitle(QStringLiteral("Добавление МОД (мест осуществления деятельности)"));
    auto edit = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto* gbAdres = new QGroupBox(
        QStringLiteral("Введите адрес места осуществления деятельности и нажмите кнопку \"Проверить\""));
    edAdres = edit("edAdres");
    auto* btnCheck = new QPushButton(QStringLiteral("Проверить"));
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    auto* adresLay = new QHBoxLayout(gbAdres);
    adresLay->addWidget(new QLabel(QStringLiteral("Адрес:")));
    adresLay->addWidget(edAdres, 1);
    adresLay->addWidget(btnCheck);

    gbKpp = new QGroupBox(QStringLiteral("Укажите КПП для выбранного адреса и нажмите \"Добавить МОД\""));
    gbKpp->setObjectName(QStringLiteral("gbKpp"));
    edKpp = edit("edKpp");
    edKpp->setMaxLength(9);
    // The pattern accepts up to nine digits, including partial input; whether the KPP is complete
    // is judged by addPlaceProblem.
    edKpp->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edKpp));
    edFiasKpp = edit("edFiasKpp");
    auto* kppLay = new QFormLayout(gbKpp);
    kppLay->addRow(QStringLiteral("КПП:"), edKpp);
    kppLay->addRow(QStringLiteral("Код ФИАС:"), edFiasKpp);

    gbFias = new QGroupBox(QStringLiteral("Проверьте адрес еще раз и нажмите кнопку \"Добавить МОД\""));
    gbFias->setObjectName(QStringLiteral("gbFias"));
    edFias = edit("edFias");
    auto* fiasLay = new QFormLayout(gbFias);
    fiasLay->addRow(QStringLiteral("Код ФИАС:"), edFias);

    btnAddMod = new QPushButton(QStringLiteral("Добавить МОД"));
    btnAddMod->setObjectName(QStringLiteral("btnAddMod"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(gbAdres);
    lay->addWidget(gbKpp);
    lay->addWidget(gbFias);
    lay->addWidget(btnAddMod);
    connect(btnCheck, &QPushButton::clicked, this, &TModFrm::btnCheckClick);
    connect(btnAddMod, &QPushButton::clicked, this, &TModFrm::btnAddModClick);
}

bool TModFrm::withKpp() const
{
    // The length is taken after trimming, so a ten-character INN with surrounding blanks still
    // selects the KPP group.
    return m_session.participantInn().trimmed().size() == 10;
}

void TModFrm::prepare(const QString& address, const QString& sign, const QString& productGroup)
{
    (void)sign; // the only sign this program registers places for is "CZ"
    m_group = productGroup;
    edAdres->setText(address.trimmed());
    for (QLineEdit* e : {edKpp, edFiasKpp, edFias})
        e->clear();
    // Both groups stay hidden and the add button disabled until a check succeeds, so an add cannot
    // run without a FIAS identifier.
    gbKpp->setVisible(false);
    gbFias->setVisible(false);
    btnAddMod->setEnabled(false);
}

void TModFrm::btnCheckClick()
{
    Dialogs& dialogs = m_session.dialogs();
    const QString address = edAdres->text().trimmed();
    if (address.isEmpty()) {
        dialogs.error(QStringLiteral("Введите адрес, по которому хотите получить идентификатор ФИАС"));
        edAdres->setFocus();
        return;
    }
    net::ApiResult answer;
    {
        // The busy indicator covers only the request, so it ends before any error message appears.
        Dialogs::Busy busy(dialogs);
        gismt::SuggestionClient client(m_session.transport(), m_session.hosts().dadata,
                                       m_session.secrets().read(net::kDadataApiKey));
        answer = client.SuggestAddress(address);
    }
    QString error;
    // An empty identifier means failure, and error then holds the message to show.
    const QString fias = fiasOfAddressAnswer(answer, &error);
    if (fias.isEmpty()) {
        dialogs.error(error);
        return;
    }
    // The identifier goes into both fields so that whichever group is visible shows it; the user
    // may still edit it before adding.
    edFias->setText(fias);
    edFiasKpp->setText(fias);
    gbKpp->setVisible(withKpp());
    gbFias->setVisible(!withKpp());
    btnAddMod->setEnabled(true);
}

void TModFrm::btnAddModClick()
{
    Dialogs& dialogs = m_session.dialogs();
    const bool kppGroup = withKpp();
    // The FIAS value is read from the visible group's field, because the user may have changed it
    // after the check.
    const QString fias = (kppGroup ? edFiasKpp : edFias)->text().trimmed();
    const QString kpp = edKpp->text().trimmed();
    if (const QString problem = addPlaceProblem(fias, kpp, kppGroup); !problem.isEmpty()) {
        dialogs.error(problem);
        return;
    }
    // A group passed to prepare takes precedence; only a blank one falls back to the session's
    // product group.
    const QString group = m_group.trimmed().isEmpty() ? m_session.productGroup() : m_group.trimmed();
    net::ApiResult answer;
    {
        Dialogs::Busy busy(dialogs);
        answer = requestAddPlace(m_session, addPlaceBody(group, kpp, kppGroup, fias));
    }
    const AddedPlace added = readAddedPlace(answer);
    if (!added.added) {
        dialogs.error(added.message);
        return;
    }
    if (placeAdded)
        placeAdded(edAdres->text().trimmed(), fias, kppGroup ? kpp : QString());
    // Any answer other than Ok closes the dialog as accepted. Ok clears the form for a new address
    // in the same group.
    if (dialogs.message(MessageKind::Warning, {},
                        QStringLiteral("Место осуществления деятельности успешно добавлено\r\n\r\n"
                                       "Добавить еще одно МОД?"),
                        Buttons::OkCancel) != Answer::Ok) {
        accept();
        return;
    }
    prepare(QString(), QStringLiteral("CZ"), m_group);
}
