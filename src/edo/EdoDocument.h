#pragma once
// A UPD read back from its text (a document of EDO Lite or a file from another EDO): the
// header, both parties, the goods lines and the marking codes under each line.
#include "edo/Upd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CodeTable;

namespace edo {

struct ViewParty
{
    QString name;
    QString innKpp; // "ИННЮЛ/КПП", or ИННФЛ
    QString address;
    Party details; // the requisites one by one, as the UPD window holds them
};

struct ViewLine
{
    QString number; // НомСтр
    QString name;
    QString okei;
    QString quantity;
    QString price;
    QString cost; // without VAT
    QString rate;
    QString vat;   // "0,00" when there is none
    QString total; // with VAT
    QStringList codes;
};

// One marking code of the document with the line it belongs to.
struct CodeEntry
{
    int line = 0;
    QString code;
    QString name;
    QString price;
};

struct ViewDocument
{
    QString fileId;   // ИдФайл: the name proposed when the document is saved
    QString version;  // ВерсФорм
    QString function; // Функция
    QString number;
    QString date;
    QString currency; // "Валюта: российский рубль, 643" for roubles
    QString senderId, receiverId;
    ViewParty seller, buyer;
    QString turnoverCode;                      // СпОбстФДОП (5.03) or ОбстФормСЧФ (5.01)
    QString withdrawal;                        // Значен of СвВыбытияМАРК
    QString basisName, basisNumber, basisDate; // ОснПер
    QString transferDate;                      // ДатаПер
    Signer signer;
    QList<ViewLine> lines;
    bool invoice() const { return function == QStringLiteral("СЧФДОП"); }
    // "  Счет-фактура № " or the given default, then the number and " от " date.
    QString caption(bool invoiceByType) const;
    QList<CodeEntry> codes() const;
    int codeCount() const;
};

// The text of the document's bytes: Windows-1251 when its declaration says so, else UTF-8.
QString documentText(const QByteArray& bytes);
// Reads the UPD; a text that is not XML gives what was read before the fault.
ViewDocument parseDocument(const QByteArray& bytes);
// The same for a text already decoded (a GIS MT document's content).
ViewDocument parseDocumentText(const QString& text);

// Region names of composed addresses; "Не известный регион" outside the table.
QString viewRegionName(int code);
// An amount "%9.2f"; the text when it is not a number.
QString amountCell(const QString& text);

// The viewer's grid rows (11 columns) and its footer.
QStringList lineCells(const ViewLine& line);
QString footerText(const QList<ViewLine>& lines);

// Where the codes are going: the viewer's check, or the sent document's "Просмотр кодов".
enum class CodeSplit { Viewer, Sent };
// A code as the table shows it: the part kept in column 1 and the rest for column 2.
QPair<QString, QString> splitCode(const QString& code, CodeSplit split);
// The entries of one line ("Позиция"); line 0 keeps all.
QList<CodeEntry> entriesOfLine(const QList<CodeEntry>& entries, int line);
// The code table filled with the entries: kind CZ, six columns (number, code, its rest, name,
// price, line number).
void loadCodes(CodeTable& table, const QList<CodeEntry>& entries, CodeSplit split);

inline const QString kNoCodesInDocument = QStringLiteral("В выбранном документе отсутствуют коды маркировки");

} // namespace edo
