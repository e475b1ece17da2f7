#include "edo/ui/EdoSigner.h"

#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "gismt/GisSession.h"
#include "signature/ui/TSignForm.h"

#include <QDesktopServices>
#include <QUrl>

bool askSignatory(gismt::GisSession& session, QWidget* parent, const std::function<bool(Signatory&)>& hook,
                  Signatory* out)
{
    if (hook)
        return hook(*out);
    TSignForm form(session.dialogs(), session.iniPath(), parent);
    form.prepare(session.participantInn(), OwnerSettings(IniFile(session.iniPath())).person(), true);
    if (form.exec() != TSignForm::Ok)
        return false;
    *out = form.signatory();
    return true;
}

void openPdfFile(const QString& path, const std::function<void(const QString&)>& hook)
{
    if (hook)
        hook(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
