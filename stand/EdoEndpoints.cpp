// EDO participant ids by INN (the GIS MT lookup the UPD asks before it names the parties), from
// a small register of test participants (/control/edo-ids adds or replaces entries), and EDO
// Lite's outgoing documents: upload, stored content, signature checked against those bytes.
#include "CmsVerifier.h"
#include "Stand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <map>

namespace {

struct EdoEntry
{
    std::string id;    // empty: the lookup is refused with `error`
    std::string error; // error_message of a refusal
    int status = 200;
};

std::map<std::string, EdoEntry>& registry()
{
    static std::map<std::string, EdoEntry> r = {
        {"7700000000", {"2LT-7700000000-770001001-202401010000000000001", "", 200}},
        {"7707083893", {"2LT-7707083893-770701001-202401010000000000002", "", 200}},
        {"7720123457", {"2LT-7720123457-772001001-202401010000000000003", "", 200}},
        {"500100732259", {"2LT-500100732259-202401010000000000004", "", 200}},
        {"5406123450", {"2BK-5406123450-540601001-202401010000000000005", "", 200}},
        {"7810001238", {"", "УОТ использует другого оператора ЭДО", 400}},
    };
    return r;
}

struct Outgoing
{
    std::string inn;
    std::string fileName;
    std::string content; // as stored: EDO Lite keeps its own copy, not the uploaded bytes
    std::string signature;
    int status = 0; // 0 draft, 1 sent
};

std::map<std::string, Outgoing>& outgoing()
{
    static std::map<std::string, Outgoing> docs;
    return docs;
}

void edoError(httplib::Response& res, int status, const QString& message)
{
    replyJson(res,
              QJsonObject{{QStringLiteral("errors"),
                           QJsonArray{QJsonObject{{QStringLiteral("error_message"), message}}}}},
              status);
}

void answer(Stand& stand, const std::string& inn, httplib::Response& res)
{
    EdoEntry e;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        const auto it = registry().find(inn);
        e = it == registry().end() ? EdoEntry{"", "Организация не зарегистрирована", 404} : it->second;
    }
    if (e.id.empty()) {
        replyJson(res, QJsonObject{{QStringLiteral("error_message"), QString::fromStdString(e.error)}},
                  e.status);
        return;
    }
    replyJson(res, QJsonObject{{QStringLiteral("id"), QString::fromStdString(e.id)},
                               {QStringLiteral("inn"), QString::fromStdString(inn)}});
}

} // namespace

void registerEdo(Stand& stand)
{
    auto& srv = stand.server();
    // {"INN": "id"} or {"INN": {"error": "...", "status": 404}}
    srv.Post("/control/edo-ids", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        std::lock_guard<std::mutex> g(stand.lock());
        for (auto it = o.begin(); it != o.end(); ++it) {
            EdoEntry e;
            if (it.value().isString()) {
                e.id = it.value().toString().toStdString();
            } else {
                const QJsonObject v = it.value().toObject();
                e.error = v.value(QStringLiteral("error")).toString().toStdString();
                e.status = v.value(QStringLiteral("status")).toInt(404);
            }
            registry()[it.key().toStdString()] = e;
        }
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // The participant's own id: with the access token, answered as plain text.
    srv.Get(R"(/gismt/api/v3/true-api/edo/inn/(\d+))",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                if (stand.requireBearer(req, res).empty())
                    return;
                std::lock_guard<std::mutex> g(stand.lock());
                const auto it = registry().find(req.matches[1].str());
                if (it == registry().end() || it->second.id.empty()) {
                    replyJson(res,
                              QJsonObject{{QStringLiteral("error_message"),
                                           QStringLiteral("Организация не зарегистрирована")}},
                              404);
                    return;
                }
                res.set_content(it->second.id, "text/plain");
            });
    srv.Get(R"(/gismt/api/v4/true-api/edo/inn/(\d+))",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                answer(stand, req.matches[1].str(), res);
            });

    srv.Post("/edo/api/v1/outgoing-documents", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        if (!req.has_file("content")) {
            replyText(res, R"([{"err_message":"Не передан файл документа"}])", "application/json", 400);
            return;
        }
        const httplib::MultipartFormData file = req.get_file_value("content");
        if (file.content.rfind("<?xml", 0) != 0) {
            edoError(res, 422, QStringLiteral("Файл не является документом XML"));
            return;
        }
        Outgoing doc;
        doc.inn = inn;
        doc.fileName = file.filename;
        // Stored with a line end of its own, as the operator re-saves what it receives.
        doc.content = file.content + "\r\n";
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        {
            std::lock_guard<std::mutex> g(stand.lock());
            outgoing()[id] = doc;
        }
        replyJson(res, QJsonObject{{QStringLiteral("id"), QString::fromStdString(id)}}, 201);
    });
    srv.Get(R"(/edo/api/v1/outgoing-documents/([^/]+)/content)",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                if (stand.requireBearer(req, res).empty())
                    return;
                std::lock_guard<std::mutex> g(stand.lock());
                const auto it = outgoing().find(req.matches[1].str());
                if (it == outgoing().end()) {
                    edoError(res, 404, QStringLiteral("Документ не найден"));
                    return;
                }
                res.set_content(it->second.content, "application/xml");
            });
    srv.Post(R"(/edo/api/v1/outgoing-documents/([^/]+)/signature)", [&stand](const httplib::Request& req,
                                                                             httplib::Response& res) {
        if (stand.requireBearer(req, res).empty())
            return;
        std::string content;
        {
            std::lock_guard<std::mutex> g(stand.lock());
            const auto it = outgoing().find(req.matches[1].str());
            if (it == outgoing().end()) {
                edoError(res, 404, QStringLiteral("Документ не найден"));
                return;
            }
            content = it->second.content;
        }
        const CmsResult check = stand.verifier().verifyBase64(req.body, &content);
        if (!check.ok) {
            edoError(res, 400,
                     QStringLiteral("Ошибка при проверке подписи: ") + QString::fromStdString(check.error));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        Outgoing& doc = outgoing()[req.matches[1].str()];
        doc.signature = req.body;
        doc.status = 1;
        res.status = 201;
    });
    // What the stand keeps: [{"id", "fileName", "status", "signature", "content"}].
    srv.Get("/control/edo/outgoing", [&stand](const httplib::Request&, httplib::Response& res) {
        QJsonArray docs;
        std::lock_guard<std::mutex> g(stand.lock());
        for (const auto& [id, d] : outgoing())
            docs.append(QJsonObject{{QStringLiteral("id"), QString::fromStdString(id)},
                                    {QStringLiteral("fileName"), QString::fromStdString(d.fileName)},
                                    {QStringLiteral("status"), d.status},
                                    {QStringLiteral("signature"), QString::fromStdString(d.signature)},
                                    {QStringLiteral("content"),
                                     QString::fromLatin1(QByteArray::fromStdString(d.content).toBase64())}});
        replyJson(res, QJsonObject{{QStringLiteral("documents"), docs}});
    });
}
