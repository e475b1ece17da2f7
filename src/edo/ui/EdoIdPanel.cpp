#include "edo/ui/EdoIdPanel.h"

#include "edo/EdoLite.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "platform/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

void installEdoId(TSUZ_Form& form)
{
    QWidget* page = form.edoPage();
    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("pEdoId"));
    auto* row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(QStringLiteral("Идентификатор ЭДО Lite: "), panel));
    auto* value = new QLabel(panel);
    value->setObjectName(QStringLiteral("lbEdoId"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    panel->hide();
    form.setEdoIdPanel(panel);
    if (page->layout())
        page->layout()->addWidget(panel);
    std::function<void()> before = form.edoOpened;
    form.edoOpened = [&form, panel, value, before] {
        gismt::GisSession& session = form.session();
        if (session.haveToken() && !session.participantInn().trimmed().isEmpty()) {
            const QString id = [&] {
                const Dialogs::Busy busy(session.dialogs());
                return edo::ownEdoId(session);
            }();
            value->setText(id);
            panel->setVisible(!id.isEmpty());
        }
        if (before)
            before();
    };
}
