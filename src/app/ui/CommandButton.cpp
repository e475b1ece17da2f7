#include "app/ui/CommandButton.h"

#include <QAction>

CommandButton::CommandButton(QAction* command, QWidget* parent) : QToolButton(parent), m_command(command)
{
    setObjectName(command->objectName() + QStringLiteral("Button"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setText(twoLines(command->text()));
    connect(this, &QToolButton::clicked, command, &QAction::trigger);
    connect(command, &QAction::changed, this, &CommandButton::follow);
    follow();
}

void CommandButton::follow()
{
    // A hidden command is also a disabled one: the button greys out where it stands.
    setEnabled(m_command->isEnabled() && m_command->isVisible());
    setToolTip(m_command->text());
}

QString CommandButton::twoLines(const QString& text)
{
    const int middle = int(text.size()) / 2;
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    if (best < 0)
        return text;
    QString out = text;
    out[best] = QLatin1Char('\n');
    return out;
}
