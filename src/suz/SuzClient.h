#pragma once
#include "net/Transport.h"
#include "suz/OrderLines.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace gismt {
class GisSession;
}

namespace suz {

// Columns of the order list (one row per sub-order: a GTIN of an order).
namespace col {
enum {
    Number = 0,
    OrderId = 1, // hidden
    Time = 2,
    Gtin = 3,
    Quantity = 4,
    CodeType = 5,
    Status = 6,
    Ordered = 7,
    Passed = 8,
    Available = 9,
    Seconds = 10, // hidden: creation time, for sorting
    Release = 11,
    Name = 12,
    Reason = 13,
    Count = 14
};
}
extern const QStringList kOrderCaptions;

// How downloaded codes are taken: the selected sub-order, every sub-order of its order, or all.
enum class Take { SubOrder, Order, All };
inline const QStringList kTakeWords = {QStringLiteral("Заказ"), QStringLiteral("Подзаказ"),
                                       QStringLiteral("Все")};

// The order station client of one participant. Texts for the status line lbErr go to
// statusShown (a successful one with good = true), boxes and questions to the session's Dialogs.
class SuzClient
{
public:
    explicit SuzClient(gismt::GisSession& session);

    gismt::GisSession& session() { return m_session; }

    // The connection fields of the window (edIdConnect, edOMS_ID), read from the participant's
    // section by load(); the client token comes from the secret store.
    QString connectionId;
    QString omsId;
    void load();
    bool haveClientToken() const { return !m_token.isEmpty(); }

    std::function<void(const QString& text, bool good)> statusShown;
    // The station's transport and the client-token sign-in; the session's unless replaced
    // (tests script them).
    net::Transport* transport = nullptr;
    std::function<QPair<QString, QString>(const QString& connectionId, const QString& proxyInn)> signIn;
    std::function<void(bool ok)> checked; // the connection fields turn green or red
    // The window's progress bar over the orders of a creation run; a maximum of 0 hides it.
    std::function<void(int value, int maximum)> progress;
    // The sub-order registry and every file name use the participant INN of the session.
    QString participantInn() const;

    // "Проверить": the station id from the profile when missing, a client token when missing,
    // a ping (a refused one gets a new token and a second ping). True on a 200.
    bool check();
    // A station request with the client token. When the station refuses the token (401) a new
    // one is obtained once and the request repeated.
    net::ApiResult send(net::ApiCall call);

    // ---- Orders
    struct Created
    {
        QStringList ids; // created orders, in order, also those before a failure
        bool ok = false;
        qint64 expectedMs = 0;
        bool remind = false; // the user asked for a notice once the order should be ready
    };
    // "Создать заказ": checks, questions, one signed order per 10 lines. A 13-digit GTIN of the
    // lines is given its leading zero. Stores the requisites after a complete run.
    Created createOrders(QList<OrderLine>& lines, const OrderAttributes& attributes, const QString& mrp);

    struct OrderList
    {
        bool ok = false;         // the list was read (possibly without rows)
        QList<QStringList> rows; // newest first, numbered
    };
    // "Получить статус заказов": the sub-orders of the session's product group.
    OrderList readOrders();
    // "Проверить доступность КМ": asks the status of every row still in preparation.
    bool checkAvailability(QList<QStringList>& rows);

    // ---- Codes
    struct Downloaded
    {
        QStringList files;
        bool ok = false;
    };
    // "Скачать массив кодов": rows are updated for every sub-order taken. askSave answers the
    // save dialog where the settings ask for one.
    Downloaded downloadCodes(QList<QStringList>& rows, int selected, Take take);
    // "Скачать повторно массив кодов": every block of the sub-order, in block order, in one file.
    QString downloadAgain(const QStringList& row);
    // One download into folder (name empty: the name of the settings). Returns the path.
    QString GetKode(const QString& orderId, const QString& gtin, int quantity, const QString& folder,
                    const QString& name);
    // "Закрыть подзаказ": the row becomes "Закрыт" on success.
    bool closeSubOrder(QStringList& row);

    // ---- Reports of application and dropout
    struct Reply
    {
        QString value; // reportId, report status word, document text
        QString error; // the message, empty on success
    };
    Reply NewReportApplication(const QByteArray& body);
    Reply KillReportApplication(const QByteArray& body);
    Reply ReportInfo(const QString& reportId); // value: the reportStatus code
    struct Receipts
    {
        QString text;
        QString docId;
        QString error;
    };
    Receipts GetReceipts(const QString& reportId);
    Reply GetDocument(const QString& reportId, const QString& docId);
    // The TN VED of a code (with its tail) from GIS MT's code list; empty when it cannot tell.
    QString GetTnWedCis(const QString& code);

    // Where downloads go when the settings ask nobody: the program folder, or the sub-folder.
    // Empty (with the message shown) when the sub-folder cannot be made.
    QString codeFolder(const QString& base);

private:
    void status(const QString& text, bool good = false);
    bool renewToken();
    net::ApiResult exchange(const net::ApiCall& c);
    net::ApiCall call(const QString& method, const QString& path, int keepAlive = net::kKeepAliveDefault);
    // A POST of body, signed with the chosen certificate when there is one (X-Signature after
    // the extra headers).
    net::ApiCall signedPost(const QString& path, const QByteArray& body,
                            const QStringList& extraHeaders = {});
    bool ensureConnection();
    Reply postReport(const QByteArray& body, bool dropout);
    QString writeCodes(const QString& path, const QStringList& codes, QString* written);
    QString registryPath() const;

    gismt::GisSession& m_session;
    QString m_token;
};

// Splits a line of a downloaded code file for the code table: the code and its tail. The
// repeated download splits a few more lengths.
QPair<QString, QString> splitDownloadedCode(const QString& line, bool repeated);
// The codes of a code answer (JSON escapes decoded).
QStringList answerCodes(const QString& answer);
// Only plain identifiers go into file names: UUID characters for orders, 14 digits for GTINs.
bool plainOrderId(const QString& id);
bool plainGtin(const QString& gtin);
// The participant's name as part of a folder name: characters a file name cannot hold dropped.
QString folderSafe(const QString& name);
// The commodity code (TN VED) a GIS MT code-list answer gives for its code; empty when none.
QString tnvedOfCisList(const QString& answer);

} // namespace suz

namespace suz {
// Column widths of the order list in pixels (0: hidden), for the window and the workbook.
extern const QList<int> kOrderWidths;
} // namespace suz
