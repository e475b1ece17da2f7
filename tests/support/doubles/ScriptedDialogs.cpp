#include "doubles/ScriptedDialogs.h"

Answer ScriptedDialogs::message(MessageKind kind, const QString& title, const QString& text, Buttons buttons)
{
    messages.append({kind, title.isEmpty() ? defaultTitle(kind) : title, text, buttons});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    if (m_default == Answer::Ok &&
        (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel || buttons == Buttons::Duplicate))
        return Answer::Yes;
    return m_default;
}

OpenResult ScriptedDialogs::openFiles(const FileDialogSpec& fileDialog)
{
    fileDialogs.append(fileDialog);
    return m_opens.isEmpty() ? OpenResult{} : m_opens.dequeue();
}

QString ScriptedDialogs::saveFile(const FileDialogSpec& fileDialog)
{
    fileDialogs.append(fileDialog);
    return m_saves.isEmpty() ? QString() : m_saves.dequeue();
}

void ScriptedDialogs::showBalloon(MessageKind kind, const QString& title, const QString& text, int msec)
{
    balloons.append({kind, title, text, msec});
    m_balloonUp = true;
}

QString ScriptedDialogs::password(const QString&, const QString& prompt, bool* ok)
{
    passwordPrompts.append(prompt);
    const auto answer = m_passwords.isEmpty() ? QPair<QString, bool>() : m_passwords.dequeue();
    if (ok)
        *ok = answer.second;
    return answer.first;
}
