#pragma once
// The commands of the application and dropout report tab on the code table, shared by the tab
// and the report verb: the send with its checks, the status polling step, the receipt into the
// table, status and receipt on demand, places of activity and the FIAS lookup by address.
#include "circulation/PlacesOfActivity.h"
#include "circulation/Reports.h"

#include <functional>
#include <optional>

class AppPaths;
class Clock;
class CodeTable;
class Dialogs;
namespace gismt {
class GisSession;
}
namespace suz {
class SuzClient;
}

namespace circulation {

struct ReportRequest
{
    ReportKind kind = ReportKind::Application;
    int reason = 0; // dropout reason index
    QString kpp;
    QString fiasId;
    QString address;
    bool withChild = false;
    QString participantInn;
    int groupIndex = 0;
};

class ReportDesk
{
public:
    ReportDesk(gismt::GisSession& gis, suz::SuzClient& suz, CodeTable& table, const AppPaths& paths);

    // The window's part: the INN field tinted and focused after a refusal, the table shown anew,
    // the address field focused, the progress bar (maximum 0 hides it), the code grid's current
    // row (it follows the status check's blocks), the TN VED found for the introduction tab, the
    // station settings opened.
    std::function<void(const QString& message)> innRefused;
    std::function<void()> tableChanged;
    std::function<void()> addressWanted;
    std::function<void(int value, int maximum)> progress;
    std::function<void(int row)> selectRow;
    std::function<void(const QString& tnved)> tnvedFound;
    std::function<void()> openSuzSettings;

    struct Sent
    {
        QString reportId; // empty: nothing was sent
        QString item;     // the report list item "id=dd.mm.yyyy_hh:nn:ss"
        QString status;   // the status word asked after sending
        QDateTime sentAt;
        bool follow = false;
    };
    // "Отправить отчет о ...": readiness, sort and repeats, the row limit and formats, the status
    // check, the questions, the body, the post, the register entry and the first status.
    Sent send(const ReportRequest& request);

    struct Poll
    {
        QString status; // the status word
        bool final = false;
        bool failed = false; // the status request failed (its message was shown)
    };
    // One polling step: the status word and its tray notification.
    Poll poll(const QString& reportId, ReportKind kind);
    // After a final word: each code's result into column 4, column 3 checked again.
    bool receiptIntoTable(const QString& reportId);

    // "Статус": the status text of the list's report (empty when refused or failed).
    QString statusOnDemand(const QString& listText, const QString& participantInn);
    // "Квитанция": the receipt's codes replace the table. False when refused or failed.
    bool receiptOnDemand(const QString& listText, const QString& participantInn);

    // "Запросить места осуществления деятельности": readiness and the request, messages shown.
    Places places(const QString& participantInn, int groupIndex);
    // "Запросить ФИАС ID по адресу": empty (message shown) when none was found.
    QString fiasByAddress(const QString& address);

    bool ready(const QString& participantInn);

private:
    void dropRepeats();
    // The status check of column 3 only; the rest of the table stays as it is.
    void checkStatusColumn(bool longPause);
    void changed();
    // The codes of the receipt document docId of a report; nothing (the message shown) when
    // there is no document yet or it cannot be read.
    std::optional<ReceiptCodes> receiptCodes(const QString& reportId, const QString& docId);

    gismt::GisSession& m_gis;
    suz::SuzClient& m_suz;
    CodeTable& m_table;
    const AppPaths& m_paths;
};

// Status words of the code status check the report looks at.
inline const QString kStatusEmitted = QStringLiteral("ВЫПУЩЕН");
inline const QString kStatusApplied = QStringLiteral("НАНЕСЕН");
inline const QString kStatusIntroduced = QStringLiteral("В ОБОРОТЕ");

} // namespace circulation
