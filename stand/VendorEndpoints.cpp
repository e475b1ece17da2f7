// The maker's server: the published version, the program file with its signature, the SSCC
// label layout and the change list. Files come from what a test put with POST
// /control/vendor/files/NAME, then from DATA/vendor/files/NAME, then from the built-in defaults
// below; DELETE /control/vendor/files/NAME makes the name answer 404 until it is put again.
#include "Stand.h"

#include <map>
#include <set>

namespace {

// Serves the maker's download files for the stand and lets tests replace or hide them while it
// runs. Two process-wide containers hold the files put by tests and the names removed by tests,
// and the POST and DELETE handlers keep them exclusive: a put clears the removal, and a delete
// drops the put copy and marks the name. The GET handler looks a name up among put files first,
// then through readDataFile under the data directory, then in the built-in table; a removed name
// skips the last two and answers 404. Both containers are read and changed only under
// stand.lock(), while the data file and built-in lookups run outside it.
std::map<std::string, std::string>& putFiles()
{
    // A function-local static, so the map exists before the first handler touches it and lives for
    // the whole process; every handler below locks stand.lock() around it.
    static std::map<std::string, std::string> files;
    return files;
}

// Names deleted by a test: a name here hides the data-directory and built-in copies, but a later
// put shows the put body again.
std::set<std::string>& removedFiles()
{
    static std::set<std::string> names;
    return names;
}

// Fills *body and returns true only for the three exact, case-sensitive names below; any other
// name returns false and leaves *body untouched.
bool builtIn(const std::string& name, std::string* body)
{
    if (name == "VersionTarvenkol.txt") {
        *body = "1.0.0.0";
        return true;
    }
    if (name == "Tarvenkol.exe") {
        *body = std::string("MZ") + std::string(248, '\0') + "Tarvenkol stand build";
        return true;
    }
    if (name == "SSCC.fr3") {
        // A 100 x 70 mm transport label: the SSCC as DataMatrix, as text and as a linear code.
        *body = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6"><TfrxDataPage Name="Data"/><TfrxReportPage Name="Page1" PaperWidth="100" PaperHeight="70" LeftMargin="0" TopMargin="0" RightMargin="0" BottomMargin="0" Columns="1"><TfrxMasterData Name="MasterData1" Top="0" Height="264" Width="377"><TfrxPictureView Name="Picture1" Left="10" Top="10" Width="120" Height="120"/><TfrxMemoView Name="Memo1" Left="140" Top="20" Width="230" Height="30" Font.Name="Arial" Font.Height="-16" Font.Style="1" HAlign="haCenter" VAlign="vaCenter" Text="SSCC [SSCC]"/><TfrxBarCodeView Name="BarCode1" Left="20" Top="150" Width="340" Height="90" BarType="bcCodeEAN13" Text="4601234567893"/></TfrxMasterData></TfrxReportPage></TfrxReport>
)";
        return true;
    }
    return false;
}

} // namespace

void registerVendor(Stand& stand)
{
    auto& srv = stand.server();
    // The pattern admits only letters, digits, dot, underscore and hyphen, so a request path with
    // a slash after files/ matches no route.
    srv.Post(R"(/control/vendor/files/([A-Za-z0-9._-]+))",
             [&stand](const httplib::Request& req, httplib::Response& res) {
                 std::lock_guard<std::mutex> g(stand.lock());
                 // A put replaces any earlier body for the name; an empty body is stored and later
                 // served as found, not as 404.
                 putFiles()[req.matches[1]] = req.body;
                 // Without this erase a name deleted earlier would stay hidden even after it is
                 // put again.
                 removedFiles().erase(req.matches[1]);
                 replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
             });
    srv.Delete(R"(/control/vendor/files/([A-Za-z0-9._-]+))",
               [&stand](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard<std::mutex> g(stand.lock());
                   putFiles().erase(req.matches[1]);
                   // The mark is what makes GET answer 404 even when a data file or built-in
                   // default exists for the name.
                   removedFiles().insert(req.matches[1]);
                   replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
               });
    srv.Get(R"(/vendor/files/([A-Za-z0-9._-]+))",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                const std::string name = req.matches[1];
                std::string body;
                bool found = false;
                bool removed = false;
                {
                    // The lock is held only long enough to copy the entry, so the disk read below
                    // does not block other handlers.
                    std::lock_guard<std::mutex> g(stand.lock());
                    removed = removedFiles().count(name) > 0;
                    auto it = putFiles().find(name);
                    if (it != putFiles().end()) {
                        body = it->second;
                        found = true;
                    }
                }
                if (!found && !removed) {
                    // readDataFile sets found when the file exists; a removed name never reaches
                    // here.
                    const QByteArray data = readDataFile(stand, "vendor/files/" + name, &found);
                    body = data.toStdString();
                }
                if (!found && !removed)
                    found = builtIn(name, &body);
                if (!found) {
                    res.status = 404;
                    res.set_content("Not found", "text/plain");
                    return;
                }
                // Only names longer than four characters that end in ".txt" count as text:
                // "VersionTarvenkol.txt" gets text/plain, while "SSCC.fr3" and a bare ".txt" get
                // application/octet-stream.
                const bool text = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
                res.set_content(body, text ? "text/plain; charset=utf-8" : "application/octet-stream");
            });
    // The change list page is fixed and ignores put files and removals.
    srv.Get("/vendor/changelog/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><h1>Tarvenkol</h1><p>Список изменений</p></body></html>",
                        "text/html; charset=utf-8");
    });
}
