#pragma once
#include "core/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The write-off of coded items (WRITE_OFF) and its table for upload in the personal account.
namespace circulation {

QStringList writeOffReasons(); // the captions of cbReason, in the list's order
// dropoutReason of a caption; "Иная" and any other typed text give OTHER.
QString writeOffReasonCode(const QString& reasonText);
// The two export reasons: nested codes always go, the place of activity is asked.
bool isExportWriteOff(const QString& reasonText);
bool isEaeuWriteOff(const QString& reasonText); // "Трансграничная продажа в страны ЕАЭС"
// The source document kinds the reason offers.
QStringList writeOffKinds(const QString& reasonText);
QStringList writeOffCountries(); // "Белоруссия", "Киргизия", "Казахстан", "Армения"

struct WriteOffFields
{
    QString inn;
    QString reason;  // the list's text, possibly typed
    int kind = 0;    // 0 act / declaration, 1 "Прочее"
    QString docName; // the name of a "Прочее" document
    QString docNumber;
    QString docDate; // dd.mm.yyyy
    bool withChild = true;
    int country = 0;
    QString buyerId;
    QString fias;
    QString kpp;
};

// The first check that refuses the fields, as the message to show; empty when all pass.
// focus names the field the window puts the cursor in (DocKill, edNamePD, cbAdres, cbKppVib,
// edINNexpVib), empty for the INN.
QString writeOffProblem(const WriteOffFields& f, QString* focus = nullptr);

QByteArray writeOffBody(const WriteOffFields& f, const QStringList& codes);

// The name the save dialog proposes (without extension) and the header of column A.
QString writeOffFileName(const QStringList& codes, const QString& inn);
QString writeOffHeader(const QStringList& codes);
// The sheet "Список кодов" with the header and the codes; columnPixels is the width of the
// table's code column. Written to a temporary file and renamed into place.
WriteResult saveWriteOffXlsx(const QStringList& codes, int columnPixels, const QString& path);

} // namespace circulation

namespace gismt {
class GisSession;
struct CreatedDocument;
} // namespace gismt

namespace circulation {

// "Отправить в ГИС МТ" of the write-off tab: the table check, the field checks, the
// confirmation and the hand-over to the document submission, every message through the
// session's dialogs. A refusal or a cancelled confirmation sends nothing (created() false,
// refused or cancelled set).
struct WriteOffSent
{
    QString refusal; // the check that stopped it
    QString focus;   // the field it concerns
    bool cancelled = false;
    bool created = false;
    QString id;
    QString docStatus;
};
WriteOffSent sendWriteOff(gismt::GisSession& session, const WriteOffFields& f, const QStringList& codes);

} // namespace circulation
