#pragma once
#include "net/Hosts.h"
#include "net/HttpTexts.h"
#include "net/Transport.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CodeTable;
class Dialogs;

namespace gismt {

using namespace net;

class GisSession;

// What a code information exchange takes from the session: the transport, the endpoint bases
// read at the start of the command, the bearer line, the product group and the participant.
struct GisLink
{
    Transport* transport = nullptr;
    Hosts hosts;
    QString bearer;       // "Authorization: Bearer ..."
    QString productGroup; // tobacco / otp / ncp
    QString participantInn;
    std::function<void(const ApiResult&)> shown; // the exchange panel, when the window has one
    // The session the link came from: its requests go through it, so a token the service no
    // longer knows is renewed once.
    GisSession* session = nullptr;

    static GisLink of(GisSession& session);
    ApiResult post(const QString& url, const QByteArray& body, int keepAlive = kKeepAliveDefault) const;
    ApiResult get(const QString& url, int keepAlive = kKeepAliveDefault, const QStringList& extra = {}) const;
};

inline const QString kMsgServerDown =
    QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет");
inline const QString kNotFound = QStringLiteral("НЕ НАЙДЕН");
constexpr int kCheckBatch = 1000;

// ---- Code information request bodies and answers

// A code as it goes into a body: trimmed, an 18-character pack number gets "00" in front,
// double quotes escaped.
QString codeForBody(const QString& code);
QByteArray codeInfoBody(const QStringList& codes); // ["c1","c2"]

// A cises/info answer: an array of {cisInfo, errorMessage}. Anything else reads as no results.
struct InfoAnswer
{
    bool json = false;    // the text was JSON at all
    QJsonArray results;   // elements that are objects (others dropped)
    QString errorMessage; // top-level error_message of an error answer
};
InfoAnswer readInfoAnswer(const QString& body);

// GetInfoCIS: POST cises/info with a ready JSON array body (the sets flow builds its own).
ApiResult GetInfoCIS(const GisLink& link, const QByteArray& body);

// The 25 status columns and their captions.
extern const QStringList kStatusCaptions;
// Columns 3.. of one result, written into the row (the row gets 25 cells).
void fillStatusCells(QStringList& row, const QJsonObject& result);

// Finds the first row of a range whose code contains a returned code, fast for large batches.
class RowMatcher
{
public:
    RowMatcher(const CodeTable& table, int first, int last);
    int find(const QString& code) const; // -1 when no row holds it
    // A returned code and its variant without AI brackets: (01)GTIN(21)serial.
    static QString withoutBrackets(const QString& code);

private:
    int m_first = 0;
    QStringList m_codes; // the codes of rows first..last
    QHash<QString, int> m_exact;
    QVector<QPair<int, QVector<int>>> m_byLength; // code length -> rows, ascending
};

// ---- The status check of the code table

struct RangeResult
{
    bool ok = false;
    int status = 0;        // 998: an empty answer, 999: an answer without results
    bool reported = false; // the service's own error text was already shown
};
// What the check says when a batch fails with status (998 and 999 are no HTTP statuses).
QString checkFailureText(int status);
// Checks rows first..last; messages of the error answer go to dialogs.
RangeResult InfoRangeCISTrueApi(const GisLink& link, CodeTable& table, int first, int last, Dialogs& dialogs);

struct CheckHooks
{
    std::function<void(int value, int maximum)> progress; // maximum 0 hides the bar
    std::function<void(int row)> selectRow;
    std::function<void()> between;     // lets pending window messages run
    std::function<void(int ms)> pause; // the short wait before the bar goes
};
// The whole-table check (btnCheckClick without the toolbar and cursor handling).
void checkWholeTable(const GisLink& link, CodeTable& table, Dialogs& dialogs, const CheckHooks& hooks = {});

// Product names of the table's rows by a status check, for labels that print them. Returns
// false when the check could not run; names land in column 5.
bool fillProductNames(const GisLink& link, CodeTable& table, Dialogs& dialogs);

// ---- Printed information (the code information window)

enum class Ink { Black, Red, Green, Maroon };
struct InfoLine
{
    QString text;
    Ink ink = Ink::Black;
};
using InfoLines = QVector<InfoLine>;

QString padLabel(const QString& label, int width = 40);
// A labelled value, wrapped in lines of `wrap` characters continued after 40 blanks.
void addLabelled(InfoLines& out, const QString& label, const QString& value, bool wrapped = false,
                 Ink ink = Ink::Black, int width = 40);

QString eanOfCode(const QString& code); // 13 digits for the window's EAN field
QString encodeHistoryCode(const QString& code);

InfoLines codeInfoLines(const QString& answer);
// History entries sorted oldest first; documentType gives the Russian name of a document id's
// type (empty when unknown).
InfoLines historyLines(const QString& answer,
                       const std::function<QString(const QString& docId)>& documentType);

struct SingleInfo
{
    bool shown = false; // false: a message was given instead
    InfoLines lines;
    QString ean;
};
// btnInfoOneKMClick without the window: information, then history.
SingleInfo InfoOneKM(const GisLink& link, const QString& code, Dialogs& dialogs,
                     const std::function<QString(const QString&)>& typeDocument = {});

// InfoOneCIS: the scanned-code information with the product information after it.
struct ScannedInfo
{
    InfoLines lines;
    QString ean;
};
InfoLines scannedInfoLines(const QString& answer);
QString gtinOfScannedCode(const QString& code);
ScannedInfo InfoOneCIS(const GisLink& link, const QString& code, Dialogs& dialogs);

// GS1 RUS product information.
QString nkProductUrl(const Hosts& hosts, const QString& gtin);
using net::retryAfterSeconds;
struct ProductInfo
{
    bool ok = false;
    bool clearFirst = false; // with a row number the window starts empty
    InfoLines lines;
    QString ean;     // empty: leave the EAN field as it is
    QString message; // error message box text (the caller shows it)
};
ProductInfo productInfoLines(int status, const QString& answer, const QString& headers, const QString& gtin,
                             bool withRow);
ProductInfo InfoOneTovarGS1(const GisLink& link, const QString& gtin, int row, Dialogs& dialogs);
QString GetNameTovarGS1(const GisLink& link, const QString& gtin);
// "Проверить в ГС1 RUS": the GTIN to ask for a table code, or the refusal message.
QString gtinForGs1Check(const QString& code, QString* refusal);

// ---- Code search

struct SearchFilter
{
    int status = 0;       // 0 any, 1..7
    int emissionType = 0; // 0 any, 1..7
    QString gtin;         // padded to 14 by the caller's entry
    bool onlyPackages = false;
    int aggregated = 0; // 0 any, 1 in an aggregate, 2 not
    bool byEmissionDate = false;
    QDate from, to;
    bool byProducer = false; // ownerInns otherwise
    QString inn;
    QString productGroup;
};
QString statusFilterText(int index);
QByteArray searchBody(const SearchFilter& f, const QString& lastEmissionDate, const QString& sgtin);
struct SearchPage
{
    bool ok = false;
    bool last = true;
    QVector<QStringList> rows; // 10 cells each, number empty
    QString firstEmissionDate, firstSgtin;
};
SearchPage readSearchPage(const QString& answer);
extern const QStringList kSearchCaptions;

struct SearchHooks
{
    std::function<void(bool on)> busy;      // the wait cursor around the first request
    std::function<void(int count)> started; // the first page came: the wait panel shows
    std::function<void(int count)> stepped; // another page came
    std::function<bool()> aborted;          // the user stopped the reading
    std::function<void()> finished;         // the wait panel goes
};
// The code search: the first page, then the following ones until the last, an abort or an
// error; the table then holds every code found (*loaded). Returns the text for the window's
// error line, empty when none; a failed later page is told through dialogs.
QString searchCodes(const GisLink& link, CodeTable& table, const SearchFilter& filter, Dialogs& dialogs,
                    const SearchHooks& hooks, bool* loaded);

// ---- Packages and aggregates

QString LoadPackageChildren(const GisLink& link, CodeTable& table, const QString& code); // message or empty
QString InfoOneAgregat(const GisLink& link, CodeTable& table, const QString& code);      // message or empty
// Pack codes of the participant's checked aggregation documents.
QStringList aggregateList(const GisLink& link, QString* error);

// ---- Export tasks

struct TaskRequest
{
    bool unit = false, level1 = false, level2 = false;
    QString gtin; // as entered
    bool byApplied = false;
    QDate from, to;
    int status = 0; // 0..6
};
int numericGroup(const QString& productGroup); // tobacco 3, otp 12, ncp 16
// Validates and builds the dispenser/tasks body; on refusal returns empty with the message
// (and *clearGtin when the entry must be emptied).
QByteArray taskBody(const TaskRequest& t, const QString& inn, const QString& productGroup, QString* message,
                    bool* clearGtin);
extern const QStringList kTaskCaptions;
QStringList taskRow(const QString& answer);
struct TaskList
{
    QStringList captions;
    QList<QStringList> rows;
};
TaskList readTaskList(const QString& answer, bool all);
// "Task_<id>.zip" with the id reduced to safe characters; empty when nothing is left.
QString taskArchiveName(const QString& id);

} // namespace gismt
