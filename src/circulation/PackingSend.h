#pragma once
#include "circulation/AggregationDocuments.h"
#include "gismt/DocumentApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class CodeTable;

namespace gismt {
class GisSession;
}

// Sending the packing tab's documents. Aggregation goes as a signed multipart upload of its own
// (the signature in X-Signature); transformation and disaggregation go to the legacy host in the
// document envelope. Every message goes through the session's dialogs, as the window shows it.
namespace circulation {

inline const QByteArray kAggregationBoundary = "----WebKitFormBoundary7MA4YWxkTrZu0gW";
// The multipart body around the UTF-8 JSON of an aggregation document.
QByteArray aggregationMultipart(const QByteArray& json);

// What the tab's fields hold when "Отправить в ГИС МТ" is pressed.
struct PackingRequest
{
    PackDocument document = PackDocument::Aggregation;
    PackKind kind = PackKind::Sscc;
    QString pack; // the SSCC field (aggregation) or the chosen pack (transformation, disaggregation)
    bool adding = true;
    bool oneDocument = false; // "Единый документ на все агрегации"
    QString inn;
};

struct PackingSent
{
    enum class Field { None, Inn, InnTint, Pack, PackList, Table };
    Field failed = Field::None; // the field a refused check points at
    int row = -1;               // Table: the first row with a wrong pack
    QString packField;          // the SSCC field after the check (18 digits completed)
    QStringList ids;            // documents created, in order
    bool asked = false;         // the confirmation was answered with Cancel
    bool allCreated = false;    // every document was created
    bool followedOk = true;     // no followed-up document came back other than CHECKED_OK
    bool multiPack = false;
};

// btnAgregatClick: the checks, the confirmation, the documents and their messages.
PackingSent sendPacking(gismt::GisSession& session, const CodeTable& table, const PackingRequest& request,
                        const std::function<void(int done, int total)>& progress = {});

// One aggregation document posted; 200 (or 201) carries {"id"}.
struct AggregationPost
{
    bool signedOk = false;
    net::ApiResult answer;
    QString id;
    bool accepted() const { return answer.status == 200 || answer.status == 201; }
};
// query ("?pg=...") goes after the path as it is.
AggregationPost postAggregation(gismt::GisSession& session, const QByteArray& json,
                                const QString& query = {});
// The follow-up of a created aggregation document after waitMs: its processing result told with
// doneHead + id + " успешно обработан" or the status and errors. False unless CHECKED_OK.
bool followAggregation(gismt::GisSession& session, const QString& id, int waitMs, const QString& doneHead);

// An upload file of the tab: what the save dialog shows and what goes into the file.
struct UploadFile
{
    QString problem; // a refused check; nothing else is set
    QString title, filter, proposedName, doneText;
    QByteArray bytes;
};
UploadFile packingUploadFile(const CodeTable& table, const PackingRequest& request);

} // namespace circulation
