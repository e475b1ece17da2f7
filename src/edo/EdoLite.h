#pragma once
// EDO Lite: the UPD sent (uploaded, then signed over the content EDO Lite stores) and drafts
// signed later.
#include "edo/Counterparty.h"
#include "edo/UpdXml.h"
#include "net/Transport.h"

class Dialogs;
class IniFile;

namespace gismt {
class GisSession;
}

namespace edo {

inline const QString kBoundary = QStringLiteral("----WebKitFormBoundary7MA4YWxkTrZu0gW");
inline const QString kUploadType = QStringLiteral("multipart/form-data; boundary=") + kBoundary;

// The upload's multipart body: the file part named "content" holding the XML bytes unchanged.
QByteArray uploadBody(const QString& fileName, const QByteArray& xml);
// The message of a refused upload: "Ошибка (" + status + ")! " and what the answer says.
QString uploadErrorText(const net::ApiResult& r);

// Requests to EDO_HOST with the GIS MT bearer.
struct EdoLink
{
    net::Transport* transport = nullptr;
    QString base;
    QString bearer; // "Authorization: Bearer ..."

    static EdoLink of(gismt::GisSession& session);
    net::ApiResult request(const QString& method, const QString& path, const QByteArray& body = {},
                           const QString& contentType = QStringLiteral("application/json"),
                           const QStringList& extra = {}) const;
    // A Base64 signature posted as EDO Lite takes it.
    net::ApiResult postSignature(const QString& path, const QByteArray& signature) const;
};

// The detached signature over the bytes, Base64 on one line; empty when signing failed.
QByteArray detachedSignature(gismt::GisSession& session, const QByteArray& bytes);

// Before a new document goes to EDO Lite: the seller's id must be an EDO Lite one ("2LT-"); on
// OK it is looked up. False when the send must stop (the field is then to be marked).
bool ensureLiteSellerId(Party& seller, Dialogs& dialogs, const UpdServices& services, IniFile& ini);

// Upload, then (unless draft) the signature over the stored content. Returns the EDO id of the
// uploaded document (empty when the upload failed); every outcome is shown through dialogs.
// *signedOk tells whether the signature was accepted.
QString sendUpd(gismt::GisSession& session, const UpdFile& file, bool draft, Dialogs& dialogs,
                bool* signedOk = nullptr);
// The participant's own EDO Lite id (GET …/api/v3/true-api/edo/inn/ + INN with the token): the
// plain-text answer when it holds "2LT-", stored as EDO_ID in the participant's section; empty
// otherwise.
QString ownEdoId(gismt::GisSession& session);

// A document already in EDO Lite: content fetched, signed, the signature posted.
bool signOutgoing(gismt::GisSession& session, const QString& id, Dialogs& dialogs);

} // namespace edo
