#pragma once
#include "core/Clock.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "platform/Dialogs.h"
#include "signature/CertificateStore.h"

#include <functional>

struct CliContext;

// The window's dialogs for a headless run: messages go where the verb wants them (standard
// error unless told otherwise), questions get one fixed answer, a key password comes from
// standard input without echo (asked once, again only after a wrong one, wiped at the end).
class CliDialogs final : public Dialogs
{
public:
    ~CliDialogs() override;

    std::function<void(MessageKind kind, const QString& text)> shown;
    Answer questionAnswer = Answer::Cancel; // what a question with a choice gets
    QString saveAnswer;                     // what a save dialog gets (empty: cancelled)
    // When set, decides each question with a choice by its text instead of questionAnswer.
    std::function<Answer(const QString& text, Buttons buttons)> decide;

    Answer message(MessageKind kind, const QString& title, const QString& text, Buttons buttons) override;
    OpenResult openFiles(const FileDialogSpec&) override { return {}; }
    QString saveFile(const FileDialogSpec&) override { return saveAnswer; }
    // Tray notifications reach the verb only when it asks for them.
    std::function<void(const QString& text)> tray;
    void showBalloon(MessageKind, const QString&, const QString& text, int) override
    {
        if (tray)
            tray(text);
    }
    void errorSound() override {}
    QString password(const QString& title, const QString& prompt, bool* ok) override;

private:
    QString m_last;
    bool m_haveLast = false;
};

// Messages of the run go to standard error in the order the window would show them.
void showOnStderr(CliContext& ctx, CliDialogs& dialogs);

// The answers of a run nobody watches that goes on with every question: yes, OK, and every
// repeated code deleted.
Answer goOnWithEverything(const QString& text, Buttons buttons);

// A GIS MT connection for a verb, with the settings the window reads at start-up.
struct CliGis
{
    explicit CliGis(const CliContext& ctx);
    CliDialogs dialogs;
    SystemClock clock;
    net::Network net;
    CertificateStore certificates;
    gismt::GisSession session;
};
