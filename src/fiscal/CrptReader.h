#pragma once
#include "codes/CodeTableRows.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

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
} // namespace fiscal
Q_DECLARE_TYPEINFO(fiscal::SoldCode, Q_RELOCATABLE_TYPE);
namespace fiscal {

// The codes sold, kept as the rows of the code table they go into (column 0, the row number,
// stays empty): a year of receipts costs a few buffers, not a million strings.
class SoldCodes
{
public:
    enum Column { Code = 1, Date, Number, Price, Name, ColumnCount };

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    SoldCode operator[](qsizetype i) const;

    void append(const QString& code, const QString& price, const QString& name);
    // Room for about one code per document, so a large export does not grow step by step.
    void reserveForDocuments(qsizetype documents);
    // The codes from `first` on get the date and number of their document.
    void setDocument(qsizetype first, const QString& date, const QString& number);

    // The longest text of a column, in characters.
    int longest(int col) const { return m_chars[size_t(col)]; }
    CodeRows takeRows() { return std::exchange(m_rows, CodeRows(ColumnCount)); }

private:
    void put(qsizetype row, int col, const QString& text);

    CodeRows m_rows{ColumnCount};
    std::array<int, ColumnCount> m_chars{};
    std::array<QString, ColumnCount> m_last; // the price and name of the row above
};

// The lines of a report back to back in one buffer: a large export has millions of them.
class ReportLines
{
public:
    using Sink = std::function<void(QStringView)>;

    static ReportLines fromList(const QStringList& lines);

    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    QStringView at(qsizetype i) const;
    QStringView operator[](qsizetype i) const { return at(i); }
    QStringView last() const { return at(size() - 1); }
    QStringList toList() const;
    QString joined(QChar separator) const; // the lines with separator between them

    void append(QStringView line);
    ReportLines& operator<<(QStringView line)
    {
        append(line);
        return *this;
    }
    // Building a line in place: text() grows, endLine() closes the line.
    QString& text() { return m_text; }
    qsizetype chars() const { return m_text.size(); }
    void endLine()
    {
        m_ends.append(m_text.size());
        m_text += QLatin1Char('\n');
    }

    // Streaming: flush() hands every line so far, each followed by '\n', to the sink and forgets them.
    void setSink(Sink sink) { m_sink = std::move(sink); }
    void flush();

private:
    QString m_text;          // every line followed by '\n'
    QList<qsizetype> m_ends; // where each line ends in m_text (at its '\n')
    Sink m_sink;
};

struct CrptReport
{
    bool ok = false;
    QString error; // the message for the user when the file could not be read at all
    ReportLines lines;
    SoldCodes codes;
};

// With a sink the report lines go to it a block at a time, each followed by '\n', and
// CrptReport::lines stays empty; nothing is handed over when the file cannot be read at all.
CrptReport parseCrpt(QByteArrayView data, const ReportLines::Sink& sink = {});
CrptReport readCrptFile(const QString& path, const ReportLines::Sink& sink = {});

// The report as a text file: Windows-1251, CRLF after every line.
QByteArray reportFileBytes(const ReportLines& lines);

// One node per document: its heading (with the date and time of the document appended) and
// every further non-empty line of the document as children.
struct TreeNode
{
    QString text;
    QStringList children;
};
QVector<TreeNode> reportTree(const ReportLines& lines);

// Replaces the table with one row per sold code: number, code, date, number, price, name;
// the table kind becomes "CZ". Nothing changes when codes is empty.
void fillCodeTable(CodeTable& table, SoldCodes codes);

} // namespace fiscal
