#pragma once
#include "platform/Dialogs.h"

#include <QString>
#include <QWidget>

#include <initializer_list>

class AppPaths;
class Clock;
class CodeTable;
class IniFile;
class QDateEdit;
class QLineEdit;
namespace gismt {
class GisSession;
}

// What the main window offers the pages of its tabs: the code table, the session line, the
// status line, progress bar and tray, and the refresh of its commands. Pages ask the window
// through this and never look up its controls.
class TabHost
{
public:
    virtual CodeTable& table() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual const AppPaths& paths() const = 0;
    virtual Clock& clock() = 0;
    // The session line: participant INN, company name, product group.
    virtual QString participantInn() const = 0;
    virtual QString companyName() const = 0;
    virtual int productGroup() const = 0;
    // The file the table was loaded from, empty when none.
    virtual QString loadedFile() const = 0;
    // The status line: a caption ("Загружен файл: ") and the file it names, which becomes the
    // loaded file.
    virtual void setLoadedFile(const QString& caption, const QString& path) = 0;
    // The window's progress bar at value of maximum; a maximum of 0 hides it.
    virtual void setProgress(int value, int maximum) = 0;
    // A notice by the tray icon for `msec`; a newer notice replaces it.
    void trayNotice(MessageKind kind, const QString& title, const QString& text,
                    int msec = Dialogs::kBalloonMsec)
    {
        dialogs().trayBalloon(kind, title, text, msec);
    }
    // The selected row of the code table (0 when none is selected).
    virtual int currentCodeRow() const = 0;
    // The code shown in the DataMatrix preview beside the table.
    virtual QString previewData() const = 0;
    virtual void setTailIgnored(bool ignored) = 0;
    // Selects a row of the code table (a check points at the row it refused).
    virtual void selectCodeRow(int row) = 0;
    // A check refused the participant INN: its field gets the focus, tinted pink when `tint`.
    virtual void focusParticipantInn(bool tint) = 0;

    // Recomputes the enabled and visible state of every command from the code table.
    virtual void EnableButton() = 0;
    // EnableButton and the token-dependent commands.
    virtual void refreshCommands() = 0;
    // Rows came from elsewhere: columns fitted, print range end, EnableButton.
    virtual void tableFilled() = 0;
    // The window's range deletion with the first row proposed; false when cancelled.
    virtual bool deleteRange(int presetFirst) = 0;
    // The window's file split; the number of parts written, 0 when cancelled.
    virtual int splitFile() = 0;
    // The GIS MT window brought forward on its SUZ connection settings.
    virtual void openSuzSettings() = 0;

protected:
    ~TabHost() = default;
};

// A tab page of the main window. The window calls the page's hooks at its own moments; a page
// touches only its own controls.
class TabPage : public QWidget
{
    Q_OBJECT
public:
    TabPage(TabHost& host, const QString& name, QWidget* parent = nullptr);

    // Start-up: the settings file into the page; required fields coloured.
    virtual void startUp(const IniFile&) {}
    // Commands that follow the table (EnableButton).
    virtual void followTable(bool /*filled*/) {}
    // Commands that follow the token; `on` is a token and a filled table together.
    virtual void followToken(bool /*on*/, bool /*haveToken*/) {}
    // The GIS MT connection of the run, for pages that send documents (null until there is one).
    virtual void setGisSession(gismt::GisSession* session) { m_gis = session; }

protected:
    // The page as one row of controls, left-aligned.
    void setRow(std::initializer_list<QWidget*> controls);
    // The page as rows of controls, each left-aligned, for pages too wide for one row.
    void setRows(std::initializer_list<std::initializer_list<QWidget*>> rows);
    // Where the send button is hidden, the file button beside it takes the whole row.
    static void fileAndSend(QWidget* file, QWidget* send, bool on);

    TabHost& m_host;
    gismt::GisSession* m_gis = nullptr;
};

// Required fields are pink until filled correctly; `required` tells tests and checks the same.
void paintRequired(QLineEdit* edit, bool ok);

// A control with its program name as objectName.
template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Controls side by side on one line without margins, left-aligned (or spread over the line);
// name becomes the line's objectName when given.
QWidget* controlRow(std::initializer_list<QWidget*> controls, const QString& name = QString(),
                    bool leftAligned = true);
// A date field "dd.mm.yyyy" with a calendar drop-down.
QDateEdit* dateEdit(const QString& name);
