#pragma once
#include "circulation/Sets.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class CodeTable;
class Dialogs;

namespace gismt {
class GisSession;
}

// The commands of the tab "Наборы" with their messages and questions, shared by the window and
// the `sets` verb: set codes identified in the National Catalogue, the assembly with its GIS MT
// checks and print run, and the SETS_AGGREGATION upload.
namespace circulation {

// What the window does around the commands.
struct SetsHooks
{
    std::function<void()> openTokenDialog;  // no token when the checks need one
    std::function<void()> showIntroduction; // every item is only applied
    std::function<void()> showPrintTab;     // the print run is ready to print
};

// sbOpenKINClick after the file dialog: the grid is refilled from the files and, with a token,
// identified. Unreadable files or no codes leave the grid as it was; codes without any set
// empty it.
enum class SetCodesLoaded { Unread, NoSets, Loaded };
SetCodesLoaded loadSetCodes(const QStringList& files, SetGrid& grid, gismt::GisSession* session,
                            Dialogs& dialogs);

struct SetsAssembly
{
    bool filesReady = false; // the XML and XLSX buttons are shown
    bool printReady = false; // the print run replaced the table: send shown, XML enabled
    QString unusedFile;      // the codes left over, when there were any
    QString printFile;       // the print run beside the program (empty when not written)
};
// "Создать наборы": matching, the partial question, leftovers saved, the optional GIS MT checks
// and the print run.
SetsAssembly assembleSets(SetGrid& grid, CodeTable& table, gismt::GisSession* session, Dialogs& dialogs,
                          const QString& programDir, const QDateTime& now, const SetsHooks& hooks = {});

// The set codes' answers of GIS MT in blocks of 1000; false after a refusal message.
bool checkSetCodes(gismt::GisSession& session, const SetGrid& grid, Dialogs& dialogs);

struct SetsSent
{
    bool refusedInn = false; // the INN check stopped it (the window focuses the field)
    bool asked = false;      // the confirmation was answered with Cancel
    QString id;              // the document created
    bool followedOk = true;  // no follow-up came back other than CHECKED_OK
};
// "Отправить в ГИС МТ": SETS_AGGREGATION of the complete sets through the aggregation upload.
SetsSent sendSets(gismt::GisSession& session, const QString& inn, const SetGrid& grid, CodeTable& table,
                  const SetsHooks& hooks = {});

// The INN checks of the send and the upload file; the message, or empty.
QString setsInnProblem(const QString& inn, bool* tint);

} // namespace circulation
