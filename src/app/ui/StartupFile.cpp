#include "app/ui/StartupFile.h"

#include "app/ui/TMarkirovka.h"
#include "fiscal/ui/TCrpt_Form.h"

#include <QFileInfo>

QString takeStartupFile(QStringList& args)
{
    if (args.size() != 1 || !args.first().endsWith(QLatin1String(".crpt"), Qt::CaseInsensitive))
        return {};
    const QFileInfo file(args.first());
    if (!file.isFile())
        return {};
    args.clear();
    return file.absoluteFilePath();
}

void openStartupFile(TMarkirovka& window, const QString& path)
{
    if (!path.isEmpty())
        window.crptForm()->openFile(path);
}
