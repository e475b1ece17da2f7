#pragma once
// What is done with one document of EDO Lite: downloads (XML, printable PDF, the whole exchange
// as ZIP) and the buyer's acceptance of an incoming document.
#include "edo/EdoJournal.h"
#include "signature/Signatory.h"

class Dialogs;

namespace edo {

enum class Format { Xml, Pdf, Zip };

QString extension(Format format); // ".xml", ".pdf", ".zip"
// The request for the document in this format.
net::ApiResult download(const EdoLink& link, Direction direction, const QString& id, Format format);
// The name a save proposes (ИдФайл for XML when known, else the EDO id), reduced to a plain
// base name so that a server-given text never leads outside the chosen folder.
QString proposedName(Format format, const QString& fileId, const QString& edoId);
// Where a download goes: inside a folder under the proposal, else the path itself; the extension
// is added when missing.
QString targetPath(const QString& chosen, const QString& proposal, Format format);

// The save dialog's title and filter for the format.
QString saveTitle(Format format);
QString saveFilter(Format format);

// Downloads and writes the bytes unchanged, atomically; every outcome through dialogs.
// Returns the written path, empty on failure.
QString saveDownload(const EdoLink& link, Direction direction, const QString& id, Format format,
                     const QString& path, Dialogs& dialogs);
// "Просмотр pdf": the printable form written to path without a message of success.
QString savePrintable(const EdoLink& link, Direction direction, const QString& id, const QString& path,
                      Dialogs& dialogs);
// Writes fetched bytes to path with the format's messages; false when it could not.
bool writeDownload(const QByteArray& bytes, Format format, const QString& path, Dialogs& dialogs);

// The acceptance event of an incoming document, members in the order EDO Lite expects.
QByteArray acceptanceBody(const QString& type, const Signatory& signer, const QString& organisation,
                          const QString& inn, qint64 now);

struct Acceptance
{
    QString type;         // the raw type of the journal
    Signatory signer;     // from the signer dialog
    QString organisation; // the participant's name
    QString inn;          // the participant's INN
};

// An incoming document as the journal lists it.
struct IncomingDocument
{
    QString id;
    QString type;     // raw, as received
    QString typeText; // through the type table
    QString status;   // status text
};

// The participant's default signer (contact person, Post) and organisation, for the acceptance
// that only marks a document as seen.
Acceptance defaultAcceptance(gismt::GisSession& session, const QString& type, const QString& organisation);

// "Просмотр pdf": the printable form written into the program's folder as the EDO id + ".pdf";
// for an incoming document the silent acceptance event then marks it as seen. The path written,
// empty on failure (reported).
QString viewPrintable(gismt::GisSession& session, Direction direction, const QString& id,
                      const Acceptance& seen);

// Creates the acceptance event; its id, empty on failure (reported when messages are wanted).
QString createEvent(const EdoLink& link, const QString& id, const QByteArray& body, Dialogs* messages);
// "Подписать документ": the event, its content (the buyer's title) signed, the signature posted.
bool signIncoming(gismt::GisSession& session, const QString& id, const Acceptance& acceptance,
                  Dialogs& dialogs);

} // namespace edo
