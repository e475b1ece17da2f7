#include "app/ui/MainCatalogue.h"

#include "app/ui/TMarkirovka.h"
#include "catalogue/ui/TNC_frm.h"
#include "circulation/ui/TIntroductionTab.h"

#include <QAction>

void connectCatalogue(TMarkirovka& window, gismt::GisSession& session)
{
    auto* form = new TNC_frm(
        window.dialogs(), window.clock(),
        CatalogueWindowLinks::of(session, window.paths().file(QStringLiteral("feed.ini"))), &window);
    if (QAction* nk = window.command(TMarkirovka::Command::Catalogue))
        QObject::connect(nk, &QAction::triggered, form, [form] {
            form->show();
            form->raise();
            form->activateWindow();
        });
    if (QAction* similar = window.command(TMarkirovka::Command::SimilarProduct))
        QObject::connect(similar, &QAction::triggered, form, [&window, form] {
            if (window.table().isFilled())
                form->createSimilar(window.table().cell(window.currentCodeRow(), 1).trimmed());
        });
    // One TN VED reference for the catalogue window and the introduction tab: a pick fills both.
    if (TIntroductionTab* intro = window.introduction()) {
        intro->openTnvedPicker = [form] { form->openTnvedReference(); };
        QObject::connect(form, &TNC_frm::tnvedChosen, intro, &TIntroductionTab::setTnvedChoice);
    }
}
