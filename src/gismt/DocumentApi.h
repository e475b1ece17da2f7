#pragma once
#include "net/JsonText.h"
#include "net/Transport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace gismt {

using namespace net;

class GisSession;

// Russian names of True API document types; codes with _CSV/_XML get " (csv)"/" (xml)".
// An unknown code comes back as it is.
QString TypeDocument(const QString& code);
// Russian words of document statuses; other values as received.
QString StatusDocument(const QString& status);

// A JSON string literal (quotes included) with quotes, backslashes and control characters
// escaped: values from files and the user never break the text they are put in.
inline QString jsonText(const QString& value)
{
    return net::jsonString(value);
}

// The envelope every document travels in, members in this order: document_format,
// product_document (Base64 of the body bytes, one line), signature, type.
QByteArray documentEnvelope(const QByteArray& body, const QString& signature, const QString& type);

// The member error_message of a JSON error answer, empty when there is none.
QString errorMessage(const QString& body);
// The message members of the errors array, each followed by CR LF; empty without them.
QString joinedErrors(const QString& body);

// GET doc/{id}/info (or receipt/{id}/info) with the access token; with body and content when
// withBody is true.
ApiResult GetDocForIdTrueApi(GisSession& session, const QString& id, bool withBody, bool receipt = false);

struct CreatedDocument
{
    enum class Outcome {
        NotSigned,    // the signature could not be made
        NoAnswer,     // the creation request never reached GIS MT
        MayBeCreated, // it went out but its answer never came: the document may exist
        Refused,      // GIS MT answered something else than 201
        Created       // 201: id holds the new document
    };
    Outcome outcome = Outcome::NotSigned;
    int status = 0;    // of the creation request
    QString id;        // the new document's identifier
    QString docStatus; // status after the follow-up question, empty when not asked or not read
    bool created() const { return outcome == Outcome::Created; }
};

// What to say when a creation request went out and its answer never came.
QString mayBeCreatedText(const QString& typeName);

// Signs the UTF-8 document body (detached), wraps it, posts it for the session's product
// group and reports through the session's dialogs: the failure messages, and on creation the
// question whether to look up the processing result (asked after 5 seconds' wait).
CreatedDocument CreateDocTrueApi(GisSession& session, const QByteArray& body, const QString& type);

// A value of a document's XML inside CDATA; a "]]>" in it, which would end the section early,
// is split over two sections.
QString cdataSection(const QString& text);

// An answer about one document without the one-element array GIS MT sometimes wraps it in.
QString unwrappedAnswer(const QString& body);

// What a tab's send result keeps of a creation: whether it happened, the id and the status.
template <class Sent> Sent takeCreated(Sent& sent, const CreatedDocument& doc)
{
    sent.created = doc.created();
    sent.id = doc.id;
    sent.docStatus = doc.docStatus;
    return sent;
}

} // namespace gismt
