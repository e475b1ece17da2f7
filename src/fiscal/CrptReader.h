#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

class CodeTable;

// Export files of cash registers (*.crpt): "CRPT", a count N, N offsets into the data area,
// then the fiscal documents, each a type, a length and TLV records. The reader turns them into
// the text report shown by the viewer and collects the marking codes sold in the receipts.
// Every offset and length comes from the file and is checked before it is used: a document
// that does not fit ends with an "ОШИБКА: ..." line in the report and the next one is read.
namespace fiscal {

extern const QString kNotExportMessage; // the file does not start with "CRPT"
extern const QString kStreamErrorPrefix; // "При работе с потоком произошла ошибка "

struct SoldCode
{
    QString code;
    QString date;   // dd.mm.yyyy of the document
    QString number; // fiscal document number
    QString price;  // price per unit, rubles
    QString name;
};

struct CrptReport
{
    bool ok = false;
    QString error; // the message for the user when the file could not be read at all
    QStringList lines;
    QVector<SoldCode> codes;
};

CrptReport parseCrpt(QByteArrayView data);
CrptReport readCrptFile(const QString& path);

// The report as a text file: Windows-1251, CRLF after every line.
QByteArray reportFileBytes(const QStringList& lines);

// One node per document: its heading (with the date and time of the document appended) and
// every further non-empty line of the document as children.
struct TreeNode
{
    QString text;
    QStringList children;
};
QVector<TreeNode> reportTree(const QStringList& lines);

// Replaces the table with one row per sold code: number, code, date, number, price, name;
// the table kind becomes "CZ". Nothing changes when codes is empty.
void fillCodeTable(CodeTable& table, const QVector<SoldCode>& codes);

} // namespace fiscal
