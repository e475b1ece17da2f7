#pragma once
// Application and dropout reports to the order station: the bodies built from the code table,
// the table checks before sending, the register of sent reports "reports.ini", the receipt
// document read back into the table, and the FIAS identifier of an address suggestion.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class AppPaths;
class CodeTable;

namespace circulation {

enum class ReportKind { Application = 0, Dropout = 1 };
inline const QStringList kReportKinds = {QStringLiteral("Нанесение"), QStringLiteral("Отбраковка")};
// Captions of the dropout reasons, in the order of their values (suz::DropoutReason).
extern const QStringList kDropoutReasons;

constexpr int kMaxReportRows = 30000;
inline const QString kMsgTooManyRows = QStringLiteral(
    "Количество кодов в отчете не должно превышать 30000\r\nРазделите коды на части и попробуйте снова");
inline const QString kMsgNoAddress = QStringLiteral("Необходимо указать адрес выбытия");
inline const QString kMsgIdLength = QStringLiteral("Номер отчета должен содержать 36 символов");
inline const QString kMsgNoDocument =
    QStringLiteral("Не удалось получить отчет по идентификатору, попробуйте позже");
inline const QString kMsgNoContent = QStringLiteral("Не удалось разобрать ответ от ЧЗ, попробуйте позже");
inline const QString kMsgNoCodesInReceipt =
    QStringLiteral("В ответе от ЧЗ отсутствуют коды, попробуйте позже");
inline const QString kMsgNoAddressForFias = QStringLiteral("Необходимо ввести корректный адрес");
inline const QString kMsgFiasNotFound =
    QStringLiteral(" Не удалось получить ФИАС ID по указанному адресу\r\nУточните адрес или сократите его "
                   "вплоть до региона");
inline const QString kTrayTitle = QStringLiteral("Tarvenkol сообщение!");

// The key and code of every row as the report sends it: identification part and key joined.
QStringList reportCodes(const CodeTable& table);

// Bodies, members in the station's order, every string fully JSON-escaped. The application
// report carries kpp for a participant INN of at most 10 characters, fiasId otherwise.
QByteArray applicationBody(const QString& groupCode, const QStringList& codes, const QString& participantInn,
                           const QString& kpp, const QString& fiasId);
QByteArray dropoutBody(const QString& groupCode, int reason, const QStringList& codes, const QString& address,
                       const QString& participantInn, bool withChild);

// Rows whose identification part is not 21 or 25 characters or whose key is not 7, 8 or 18
// characters get "ERROR" in column 3 (header "Статус"); the number of such rows.
int markMalformedRows(CodeTable& table);
QString malformedRowsText(int count);

// The report's first 36 characters of the list text when it has them; empty otherwise.
QString reportIdOf(const QString& listText);
// A report identifier as the register keeps it: 36 hexadecimal digits and "-".
bool plainReportId(const QString& id);
// Report statuses after which the station says nothing new.
bool finalReportStatus(const QString& status);

// "reports.ini" in the program folder: one section "active report", one line per sent report
// (identifier=dd.mm.yyyy_hh:nn:ss), Windows-1251, CR LF, in sending order; never pruned.
class ReportRegister
{
public:
    explicit ReportRegister(const AppPaths& paths);
    QString path() const { return m_path; }
    // The list items: every line after the section header; empty when the file is missing.
    QStringList items() const;
    bool exists() const;
    // Adds the report; false (nothing written) for an identifier that is not plain or when the
    // file cannot be written.
    bool add(const QString& reportId, const QDateTime& sent);
    static QString item(const QString& reportId, const QDateTime& sent);

private:
    QString m_path;
};

// One code's result in a receipt document.
struct CisResult
{
    QString cis;
    QString description;
};
struct ReceiptCodes
{
    enum State { Read, NoDocument, NoContent, NoCodes };
    State state = NoDocument;
    QList<CisResult> codes;
    bool malformed = false; // the list broke off; codes holds those before
    QString message() const;
};
// Reads the receipt document: its `content` member is JSON text with the array `cisList`.
ReceiptCodes readReceiptDocument(const QString& document);

// Writes each result's description into column 4 ("Статус обработки") of the first row whose
// code equals the result's code.
// progress steps every 1000 results (maximum 0 hides the bar).
void putResults(CodeTable& table, const QList<CisResult>& results,
                const std::function<void(int value, int maximum)>& progress = {});
// Replaces the table by the receipt's codes, split into identification part and key.
void fillFromReceipt(CodeTable& table, const QList<CisResult>& results);

// The FIAS identifier of the first suggestion of an address answer (XML); empty when none.
QString fiasOfSuggestion(const QString& xml);

} // namespace circulation
