#pragma once
#include <QString>

// Rules of marking codes: how a code read from a file, a PDF or a scanner is recognised,
// split into identification part and key, checked and encoded.
namespace codes {

inline constexpr QChar GS = QChar(0x1D);
// As the first character handed to the DataMatrix encoder it asks for FNC1 in first position.
inline constexpr QChar FNC1 = QChar(0xE8);

struct SplitCode
{
    QString id;  // identification part (table column 1)
    QString key; // key, the crypto tail (column 2); keeps its leading GS
    bool operator==(const SplitCode&) const = default;
};

// Which file rule a split follows.
enum class SplitSource {
    File,  // code files: brackets removed, the two 25-character rows apply
    Excel, // codes saved from Excel: no brackets, 25 kept whole, 54 not split
    Pdf,   // PDF reads: no brackets, everything but 29 split 25 + rest
};

SplitCode splitFileCode(const QString& line, const QString& participantInn,
                        SplitSource source = SplitSource::File);
// A scanner delivers the code without GS; they are put back in front of AI 8005 and AI 93.
SplitCode splitScannedCode(const QString& read);

// What a scanned read is, by its length after the separators are removed.
enum class ScanClass { Ean, Sscc, MarkingCode, TooShort };
enum class ScanSource { SerialScanner, Window };
ScanClass classifyScan(int length, ScanSource source);

QString matchKey(const QString& fullCode);
QString normaliseBracketed(const QString& text);
bool isBracketed(const QString& text);
// A leading FNC1 (0xE8, or the letter it becomes in Windows-1251) of a read is dropped.
QString dropLeadingFnc1(const QString& read);
QString replaceGsSubstitutes(const QString& text); // "\u001d"/"\u001D" -> GS

bool isGs1Character(QChar c);
bool hasValidCharset(const QString& id);
bool isDigits(const QString& text);

int ean13CheckDigit(const QString& twelveDigits);   // -1 when not 12 digits
int ssccCheckDigit(const QString& seventeenDigits); // -1 when not 17 digits
bool checkInn(const QString& inn);
// The participant INN check of the documents: the message to show, or empty when the INN
// (trimmed) has 10 or 12 characters and passes checkInn.
QString participantInnProblem(const QString& inn);
bool checkGtin(const QString& gtin14or13);

QString labelGtin(const QString& fullCode);
QString labelSerial(const QString& fullCode);
QString labelEan13(const QString& fullCode);
QString dataMatrixData(const QString& fullCode);
// The code preview beside the table: what the selected row shows.
QString previewData(const QString& col1, const QString& col2, bool ignoreTail);
// What the preview shows right after the crypto-tail option is toggled.
QString previewDataOnToggle(const QString& col1, const QString& col2, bool tailIgnored, bool hasKeyColumn);

// A row can be printed when its key suits its identification part.
bool isPrintable(const QString& col1, const QString& col2);

QString xmlUnescapeCode(QString text);

} // namespace codes
