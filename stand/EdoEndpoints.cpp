// EDO participant ids by INN (the GIS MT lookup the UPD asks before it names the parties). A
// small register of test participants; /control/edo-ids adds or replaces entries.
#include "Stand.h"

#include <QJsonDocument>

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
    srv.Get(R"(/gismt/api/v4/true-api/edo/inn/(\d+))",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                answer(stand, req.matches[1].str(), res);
            });
}
