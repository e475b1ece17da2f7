#include "platform/Dialogs.h"

QString Dialogs::defaultTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("Информация");
    case MessageKind::Warning:
        return QStringLiteral("Предупреждение");
    case MessageKind::Error:
        return QStringLiteral("Ошибка");
    case MessageKind::Confirmation:
        return QStringLiteral("Подтверждение");
    }
    return {};
}

QList<Dialogs::Filter> Dialogs::parseFilter(const QString& filter)
{
    QList<Filter> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return out;
}

QString Dialogs::password(const QString&, const QString&, bool* ok)
{
    if (ok)
        *ok = false;
    return {};
}
