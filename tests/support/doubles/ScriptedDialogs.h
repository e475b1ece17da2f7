#pragma once
#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>

// Dialogs for tests and headless runs: answers are queued in advance and everything shown is
// recorded. A message with no queued answer gets the default answer (Ok/Yes unless set).
class ScriptedDialogs final : public Dialogs
{
public:
    struct Shown
    {
        MessageKind kind;
        QString title;
        QString text;
        Buttons buttons;
    };
    struct Balloon
    {
        MessageKind kind;
        QString title;
        QString text;
        int msec;
    };

    void queueAnswer(Answer a) { m_answers.enqueue(a); }
    void queueOpen(QStringList files, int filterIndex = 1)
    {
        m_opens.enqueue({std::move(files), filterIndex});
    }
    void queueSave(QString path) { m_saves.enqueue(std::move(path)); }
    void setDefaultAnswer(Answer a) { m_default = a; }
    // Password prompts take queued texts in order; with none queued the prompt is cancelled.
    void queuePassword(QString text) { m_passwords.enqueue({std::move(text), true}); }
    void queuePasswordCancel() { m_passwords.enqueue({QString(), false}); }

    Answer message(MessageKind kind, const QString& title, const QString& text, Buttons buttons) override;
    OpenResult openFiles(const FileDialogSpec& fileDialog) override;
    QString saveFile(const FileDialogSpec& fileDialog) override;
    void hideBalloon() override { m_balloonUp = false; }
    void errorSound() override { ++m_sounds; }
    QString password(const QString& title, const QString& prompt, bool* ok) override;

    QList<Shown> messages;
    QList<FileDialogSpec> fileDialogs;
    QList<Balloon> balloons; // every balloon shown, in order
    // The balloon still up: the last one shown, unless it was taken down after.
    const Balloon* shownBalloon() const { return m_balloonUp ? &balloons.last() : nullptr; }
    QStringList passwordPrompts; // the prompt texts, never the answers
    int sounds() const { return m_sounds; }
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    int pendingAnswers() const { return int(m_answers.size()); }

protected:
    void showBalloon(MessageKind kind, const QString& title, const QString& text, int msec) override;

private:
    QQueue<Answer> m_answers;
    QQueue<OpenResult> m_opens;
    QQueue<QString> m_saves;
    QQueue<QPair<QString, bool>> m_passwords;
    Answer m_default = Answer::Ok;
    int m_sounds = 0;
    bool m_balloonUp = false;
};
