// Managing the stand: faults to inject, the journal of requests, an echo.
#include "Stand.h"

#include "CmsVerifier.h"

#include <QJsonDocument>

// Registers the stand's control routes. Every handler captures the stand by reference, so the
// stand must outlive the server's handling of requests.
void registerControl(Stand& stand)
{
    auto& srv = stand.server();

    // POST {"path": "/dadata", "delayMs": 0, "status": 0, "body": "", "truncate": false,
    //       "close": false, "trickle": 0, "hugeBytes": 0, "chunked": false,
    //       "times": 1}
    srv.Post("/control/fault", [&stand](const httplib::Request& req, httplib::Response& res) {
        // A body that is not a JSON object gives an empty object. Every field below then falls
        // back to its zero default instead of the request being refused.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        Fault f;
        f.pathPrefix = o.value(QStringLiteral("path")).toString().toStdString();
        f.delayMs = o.value(QStringLiteral("delayMs")).toInt();
        f.status = o.value(QStringLiteral("status")).toInt();
        f.body = o.value(QStringLiteral("body")).toString().toStdString();
        f.truncate = o.value(QStringLiteral("truncate")).toBool();
        f.close = o.value(QStringLiteral("close")).toBool();
        f.trickle = o.value(QStringLiteral("trickle")).toInt();
        // hugeBytes is read as a double and then converted, so sizes beyond the int range survive;
        // a plain toInt would not keep them.
        f.hugeBytes = qint64(o.value(QStringLiteral("hugeBytes")).toDouble());
        f.chunked = o.value(QStringLiteral("chunked")).toBool();
        // When times is absent it defaults to 1, not 0, unlike every other numeric field here.
        f.times = o.value(QStringLiteral("times")).toInt(1);
        stand.addFault(f);
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Delete("/control/fault", [&stand](const httplib::Request&, httplib::Response& res) {
        stand.clearFaults();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Get("/control/requests", [&stand](const httplib::Request&, httplib::Response& res) {
        // The journal is serialised here as indented JSON, not through replyJson.
        res.set_content(QJsonDocument(stand.journal()).toJson(QJsonDocument::Indented).toStdString(),
                        "application/json; charset=utf-8");
    });
    srv.Delete("/control/requests", [&stand](const httplib::Request&, httplib::Response& res) {
        stand.clearJournal();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // What arrived, answered back; ?reply=TEXT answers TEXT instead (UTF-8).
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
        // reply takes precedence over the echo. When it is present, even as an empty value, the
        // request is not described back.
        if (req.has_param("reply")) {
            res.set_content(req.get_param_value("reply"), "text/plain; charset=utf-8");
            return;
        }
        replyJson(res, requestAsJson(req));
    };
    // Checks a signature the way the services will: POST {"signature": Base64,
    // "content": Base64 of the content of a detached signature, absent for an attached one}.
    srv.Post("/control/verify-cms", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const std::string signature = o.value(QStringLiteral("signature")).toString().toStdString();
        // Whether the signature is detached depends on the key being present, not on its value.
        // "content": "" still passes a pointer to an empty string. Leaving the key out passes
        // null, so the verifier works with attached content.
        const bool detached = o.contains(QStringLiteral("content"));
        const std::string content =
            QByteArray::fromBase64(o.value(QStringLiteral("content")).toString().toLatin1()).toStdString();
        const CmsResult r = stand.verifier().verifyBase64(signature, detached ? &content : nullptr);
        // The verifier's content is re-encoded to Base64 so that binary data survives JSON. The
        // signer subject is taken as UTF-8.
        replyJson(res, QJsonObject{{QStringLiteral("ok"), r.ok},
                                   {QStringLiteral("error"), QString::fromStdString(r.error)},
                                   {QStringLiteral("signer"), QString::fromUtf8(r.signerSubject.c_str())},
                                   {QStringLiteral("content"),
                                    QString::fromLatin1(QByteArray::fromStdString(r.content).toBase64())}});
    });
    // One handler serves both GET and POST, so an echo works with or without a body.
    srv.Get("/control/echo", echo);
    srv.Post("/control/echo", echo);
}
