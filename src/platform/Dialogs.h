#pragma once
#include <QString>
#include <QStringList>

// Everything the program asks or tells the user goes through Dialogs: message boxes with the
// program's button sets, open and save dialogs, tray balloons and the error sound. Windows get
// a Dialogs injected; tests answer it in advance (ScriptedDialogs).

enum class MessageKind { Information, Warning, Error, Confirmation };

enum class Buttons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    Duplicate, // "ДА", "ДА для всех", "НЕТ", "ОТМЕНА"
};

enum class Answer { Ok, Cancel, Yes, No, YesToAll };

struct FileDialogSpec
{
    QString title;
    QString filter;       // the program's form: "Caption (*.csv)|*.csv|Caption 2 (*.txt)|*.txt"
    int filterIndex = 1;  // 1-based, as the program counts its filters
    QString defaultExt;   // without the dot
    QString proposedName; // file name proposed in a save dialog
    QString directory;    // initial folder
    bool multiSelect = false;
    bool overwritePrompt = true;
};

struct OpenResult
{
    QStringList files; // empty when the user cancelled
    int filterIndex = 1;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual Answer message(MessageKind kind, const QString& title, const QString& text, Buttons buttons) = 0;
    virtual OpenResult openFiles(const FileDialogSpec& fileDialog) = 0;
    virtual QString saveFile(const FileDialogSpec& fileDialog) = 0; // empty when cancelled
    // How long a tray balloon stays unless its caller says otherwise.
    static constexpr int kBalloonMsec = 10000;
    // A balloon by the tray icon for `msec`; a newer balloon replaces one still shown.
    void trayBalloon(MessageKind kind, const QString& title, const QString& text, int msec = kBalloonMsec)
    {
        showBalloon(kind, title, text, msec);
    }
    // Takes down the balloon still shown, if any (a new scanner read hides the previous one's).
    virtual void hideBalloon() {}
    virtual void errorSound() = 0;
    // Asks for a secret such as a key container password; the typed text is hidden. *ok is false
    // when the user cancelled. Callers wipe the answer after use and never keep it.
    virtual QString password(const QString& title, const QString& prompt, bool* ok);

    // Shorthands for the program's usual boxes; the title is the kind's default caption.
    void info(const QString& text) { message(MessageKind::Information, {}, text, Buttons::Ok); }
    void warning(const QString& text) { message(MessageKind::Warning, {}, text, Buttons::Ok); }
    void error(const QString& text) { message(MessageKind::Error, {}, text, Buttons::Ok); }
    bool confirm(const QString& text)
    {
        return message(MessageKind::Confirmation, {}, text, Buttons::OkCancel) == Answer::Ok;
    }

    // A wait scope: the busy cursor for as long as it lives. Scopes nest; a message box shown
    // inside one comes up with the normal cursor.
    class Busy
    {
    public:
        explicit Busy(Dialogs& dialogs) : m_dialogs(dialogs)
        {
            if (m_dialogs.m_busy++ == 0)
                m_dialogs.showBusy(true);
        }
        ~Busy()
        {
            if (--m_dialogs.m_busy == 0)
                m_dialogs.showBusy(false);
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        Dialogs& m_dialogs;
    };
    bool busy() const { return m_busy > 0; }

    static QString defaultTitle(MessageKind kind);
    // "A (*.x)|*.x|B (*.y)|*.y" -> {"A (*.x)", "B (*.y)"} with patterns.
    struct Filter
    {
        QString caption;
        QStringList patterns;
    };
    static QList<Filter> parseFilter(const QString& filter);

protected:
    virtual void showBalloon(MessageKind kind, const QString& title, const QString& text, int msec) = 0;
    // Shows or hides the wait indication; headless dialogs have none.
    virtual void showBusy(bool on) { (void)on; }

private:
    int m_busy = 0;
};
