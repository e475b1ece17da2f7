#include "app/ui/MainUpd.h"

#include "app/ui/TMarkirovka.h"
#include "catalogue/ui/TGtin_Frm.h"
#include "circulation/ui/TShipmentTab.h"
#include "edo/EdoJournal.h"
#include "edo/EdoLite.h"
#include "edo/UpdServices.h"
#include "edo/ui/TEDO_OutForm.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

void openUpd(TMarkirovka& w, gismt::GisSession& session, TShipmentTab& tab)
{
    if (!w.table().isFilled())
        return;
    const edo::ShipmentFields f{tab.recipientInn(), tab.recipientName(), tab.number(), tab.date(), tab.mrp()};
    IniFile ini = w.ini();
    edo::Field bad = edo::Field::None;
    if (!edo::checkShipment(w.participantInn(), f, w.dialogs(), ini, &bad)) {
        if (bad == edo::Field::Number)
            tab.markField(QStringLiteral("DocNamber"));
        else if (bad == edo::Field::RecipientInn)
            tab.markField(QStringLiteral("INN_Resiv"));
        else
            w.focusParticipantInn(false);
        return;
    }
    const bool go = edo::checkStatuses(w.table(), w.dialogs(), [&w, &session] {
        {
            const Dialogs::Busy busy(w.dialogs());
            gismt::checkWholeTable(gismt::GisLink::of(session), w.table(), w.dialogs());
        }
        w.fitColumns();
        w.EnableButton();
    });
    if (!go)
        return;
    TEDO_OutForm* form = updWindow(w, session);
    form->setGeometry(w.geometry());
    form->newDocument(w.table(), f);
    form->exec();
}

} // namespace

TEDO_OutForm* updWindow(TMarkirovka& window, gismt::GisSession& session)
{
    if (auto* form = window.findChild<TEDO_OutForm*>())
        return form;
    auto* form = new TEDO_OutForm(window.dialogs(), window.paths().programDir(), &window);
    form->services = [&session] { return edo::servicesOf(session); };
    form->participantInn = [&window] { return window.participantInn(); };
    form->edoSession = &session;
    form->codeTable = &window.table();
    form->sendToEdo = [&window, &session](TEDO_OutForm& f, const edo::UpdFile& file, bool draft) {
        QString id;
        {
            const Dialogs::Busy busy(window.dialogs());
            id = edo::sendUpd(session, file, draft, window.dialogs());
        }
        // A signed send is no longer a draft: a second press must not sign it again.
        if (!id.isEmpty())
            f.setEdoId(id,
                       draft ? QString() : edo::statusText(QStringLiteral("1"), edo::Direction::Outgoing));
    };
    form->editGtin = [&window, form](const QString& gtin) {
        QDialog host(form);
        host.setWindowTitle(QStringLiteral("Карточка GTIN"));
        auto* card = new TGtin_Frm(
            window.dialogs(), window.paths().programDir(), [&window] { return window.participantInn(); },
            [&window](const QString& inn) {
                return window.companyLookup ? window.companyLookup(inn) : QString();
            },
            &host);
        (new QVBoxLayout(&host))->addWidget(card);
        host.setGeometry(window.geometry());
        card->showGtin(gtin);
        host.exec();
    };
    return form;
}

void connectUpd(TMarkirovka& window, gismt::GisSession& session)
{
    if (auto* tab = window.findChild<TShipmentTab*>())
        tab->createUpd = [&window, &session, tab] { openUpd(window, session, *tab); };
}
