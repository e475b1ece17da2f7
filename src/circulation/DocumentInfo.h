#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace gismt {
class GisSession;
}

// "Информация о документе": one GIS MT document as the viewer lays it out, and the follow-up
// documents it can send (cancelling a withdrawal, accepting a cross-border delivery).
namespace circulation {

struct DocumentView
{
    bool parsed = false; // the answer was JSON
    QString raw;         // the answer as received
    QString id;          // number, or documentId when number is empty
    QString type;
    QString status;
    QStringList head; // number, type with date, status
    bool statusGood = false;
    QStringList memo; // the errors first, then the content's head lines
    bool hasContent = false;
    QStringList headers; // grid header, column 0 "№"
    QList<QStringList> rows;
    QString packCode; // aggregation: the pack under "Серийный код транспортной упаковки (КИТУ):"
    QStringList oldCodes; // remarking: the previous codes, row by row

    // What the buttons offer.
    QString transferCaption = QStringLiteral("Перенести в главную таблицу");
    bool transferEnabled = false;
    bool cancelWithdrawal = false; // "Отменить вывод"
    bool acceptDelivery = false;   // "Принять поставку"
    bool remarkChoice = false;     // "Новые коды  " / "Старые коды  "
    bool gtinReturn() const { return type == QLatin1String("LK_GTIN_RECEIPT"); }
    bool receipt() const
    {
        return type == QLatin1String("RECEIPT") || type == QLatin1String("RECEIPT_RETURN");
    }

    QJsonObject content;  // the document content (body)
    QJsonObject document; // the whole answer (head members)
};

DocumentView readDocumentView(const QString& answer);

// Kopecks as text with a comma before the last two digits ("1250" -> "12,50").
QString kopecksText(const QString& kopecks);

// The body of LK_RECEIPT_CANCEL and of LK_GTIN_RECEIPT_CANCEL (version the number 1).
QByteArray receiptCancelBody(const QString& inn, const QString& receiptId);
QByteArray gtinReceiptCancelBody(const QString& inn, const QString& receiptId);

// LK_GTIN_RECEIPT_CANCEL on its own creation path; messages through the session's dialogs.
// Returns the new document's id, empty when it was not created.
QString sendGtinReceiptCancel(gismt::GisSession& session, const QString& receiptId);

// The acceptance of a cross-border delivery waiting for it (LP_ACCEPT_GOODS).
QByteArray acceptanceBody(const DocumentView& view, const QString& nowUtcIso);

// show-doc's text: the head, the memo, an empty line, then the grid (a document without
// content: its raw text).
QString documentViewText(const DocumentView& view);

} // namespace circulation
