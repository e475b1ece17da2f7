#include "app/ui/MainGis.h"

#include "app/ui/MainCatalogue.h"
#include "app/ui/MainUpd.h"
#include "app/ui/TMarkirovka.h"
#include "circulation/ui/TIntroductionTab.h"
#include "circulation/ui/TReportTab.h"
#include "circulation/ui/TfrmDoc_info.h"
#include "edo/ui/EdoIdPanel.h"
#include "edo/ui/EdoPage.h"
#include "edo/ui/TEDO_OutForm.h"
#include "edo/ui/Tfrm_EDO.h"
#include "gismt/GisSession.h"
#include "gismt/ui/BalancePanel.h"
#include "gismt/ui/CodeSearchPanel.h"
#include "gismt/ui/DocumentRegistry.h"
#include "gismt/ui/ExportsPanel.h"
#include "gismt/ui/TSUZ_Form.h"
#include "suz/ui/SuzPage.h"

#include <QPointer>

namespace {

// The report tab reaches the order station through the GIS MT window's client; both document
// tabs send through the session.
void connectCirculation(TMarkirovka& window, gismt::GisSession& session)
{
    auto* report = window.findChild<TReportTab*>();
    if (!report)
        return;
    report->setConnection(&session, [&window]() -> suz::SuzClient* {
        auto* page = gisWindow(window)->findChild<SuzPage*>();
        return page ? &page->client() : nullptr;
    });
    report->innRefused = [&window](const QString&) { window.focusParticipantInn(true); };
    if (auto* introduction = window.findChild<TIntroductionTab*>()) {
        introduction->setGisSession(&session);
        introduction->innRefused = [&window](bool tint) { window.focusParticipantInn(tint); };
        report->tnvedFound = [introduction](const QString& code) { introduction->setTnved(code); };
    }
}

// Codes that arrived in the main window's table from the GIS MT window: columns fitted, print
// range, commands.
void codesArrived(TMarkirovka& window)
{
    window.fitColumns();
    window.setPrintRangeEnd(window.table().rowCount());
    window.EnableButton();
    window.SetTokenCommands(window.haveToken());
}

// Each part of the GIS MT window adds its controls here.
void installParts(TSUZ_Form& form)
{
    installDocumentRegistry(form);
    installCodeSearch(form);
    installBalance(form);
    installExports(form);
    installSuz(form);
    installEdoId(form);
    installEdoPage(form);
}

} // namespace

void connectGis(TMarkirovka& window, gismt::GisSession& session)
{
    session.participantInnSource = [&window] { return window.participantInn(); };
    session.productGroupSource = [&window] { return TMarkirovka::groupCode(window.productGroup()); };
    session.productGroupIndexSource = [&window] { return window.productGroup(); };
    session.tokenChanged = [&window](bool have) {
        window.SetTokenCommands(have);
        if (TSUZ_Form* form = window.findChild<TSUZ_Form*>())
            form->showTokenState();
    };
    // A refusal of the silent sign-in goes to the GIS MT window's status line.
    auto showRefusal = [&window, &session] {
        TSUZ_Form* form = window.findChild<TSUZ_Form*>();
        if (form && !session.lastError().isEmpty())
            form->setError(session.lastError());
    };
    window.restoreToken = [&window, &session, showRefusal] {
        window.SetTokenCommands(session.activate());
        showRefusal();
    };
    window.renewToken = [&window, &session, showRefusal] {
        window.SetTokenCommands(session.timerTick());
        showRefusal();
    };
    window.openGisWindow = [&window] {
        TSUZ_Form* form = gisWindow(window);
        form->setGeometry(window.geometry());
        form->show();
        form->raise();
        form->activateWindow();
    };
    window.sessionShown = [&window](const QString& name, const QString& innCaption) {
        if (TSUZ_Form* form = window.findChild<TSUZ_Form*>()) {
            form->setSession(TMarkirovka::kGroupCaptions.value(window.productGroup()),
                             window.participantInn(), name);
            // Leaving the INN field shows the INN alone, the button "ИНН: " and the INN.
            form->setInnCaption(innCaption);
        }
    };
    window.productGroupChanged = [&window](int group) {
        if (auto* report = window.findChild<TReportTab*>())
            report->groupChanged();
        if (TSUZ_Form* form = window.findChild<TSUZ_Form*>())
            form->setSession(TMarkirovka::kGroupCaptions.value(group), window.participantInn(),
                             window.companyName());
    };
    window.setGisSession(&session);
    connectCatalogue(window, session);
    connectCirculation(window, session);
    // Made now, not on first use: a refused silent sign-in at start-up is shown in its lbErr.
    gisWindow(window);
    connectUpd(window, session);
}

void TMarkirovka::openSuzSettings()
{
    if (gisSession())
        gisWindow(*this)->showSuzPage();
}

TSUZ_Form* gisWindow(TMarkirovka& window)
{
    if (auto* form = window.findChild<TSUZ_Form*>())
        return form;
    gismt::GisSession& session = *window.gisSession();
    auto* form = new TSUZ_Form(session, window.table(), &window);
    form->setSession(TMarkirovka::kGroupCaptions.value(window.productGroup()), window.participantInn(),
                     window.companyName());
    form->companyLookup = [&window](const QString& inn) {
        return window.companyLookup ? window.companyLookup(inn) : QString();
    };
    form->participantChanged = [&window](const QString& inn, const QString& name, const QString&) {
        window.setParticipant(inn, name);
    };
    form->tokenChanged = [&window](bool have) { window.SetTokenCommands(have); };
    installParts(*form);
    // Codes found by the search land in the main window's table.
    if (auto* search = form->findChild<CodeSearchPanel*>())
        search->codesLoaded = [&window] { codesArrived(window); };
    // A document fetched from the registry opens in the document information window.
    if (auto* registry = form->findChild<DocumentRegistry*>())
        registry->showDocumentInfo = [&window, &session, form](const QString& answer) {
            auto* viewer = window.findChild<TfrmDoc_info*>();
            if (!viewer) {
                viewer = new TfrmDoc_info(session, window.table(), &window);
                viewer->codesTransferred = [&window, form] {
                    codesArrived(window);
                    form->close();
                };
            }
            viewer->showDocument(answer, form->isVisible() ? form->geometry() : QRect());
        };
    // A document's codes from the EDO journal are checked in the main window.
    if (auto* edoPage = form->findChild<EdoPage*>()) {
        edoPage->organisation = [&window] { return window.companyName(); };
        edoPage->codesLoaded = [&window, form] {
            codesArrived(window);
            form->close();
        };
        // Incoming documents and UPD files open in the document viewer.
        auto viewer = [&window, &session, form]() {
            auto* v = window.findChild<Tfrm_EDO*>();
            if (!v) {
                v = new Tfrm_EDO(session, window.table(), &window);
                v->organisation = [&window] { return window.companyName(); };
                v->codesTransferred = [&window, form] {
                    codesArrived(window);
                    form->close();
                };
            }
            return v;
        };
        edoPage->openIncoming = [viewer](const edo::IncomingDocument& d) { viewer()->showIncoming(d); };
        edoPage->openFile = [viewer](const QString&, const QByteArray& bytes) { viewer()->showText(bytes); };
        // A sent document opens in the UPD window; its codes are checked in the main window.
        edoPage->openOutgoing = [&window, &session](const QString& id, const QString& status) {
            TEDO_OutForm* upd = updWindow(window, session);
            upd->codesLoaded = [&window] { codesArrived(window); };
            upd->showSent(id, status);
        };
        // A UPD found in the GIS MT document registry shows in the same viewer.
        if (auto* registry = form->findChild<DocumentRegistry*>())
            registry->showEdoDocument = [viewer](const QString& content) { viewer()->showText(content); };
    }
    // Codes downloaded from the order station land in the main window's table for printing.
    if (auto* suzPage = form->findChild<SuzPage*>()) {
        suzPage->codesLoaded = [&window](const QString& path) {
            window.fitColumns();
            window.setPrintRangeEnd(window.table().rowCount());
            window.setLoadedFile(QStringLiteral("Загружен файл: "), path);
            window.EnableButton();
            window.SetTokenCommands(window.haveToken());
        };
        suzPage->progress = [&window](int value, int maximum) { window.setProgress(value, maximum); };
        // "Просмотр" of the order list shows the row's id as the registry shows a document.
        if (auto* registry = form->findChild<DocumentRegistry*>())
            suzPage->viewDocument = [registry](const QString& id) { registry->viewDocument(id); };
    }
    return form;
}
