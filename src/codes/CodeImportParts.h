#pragma once
// Pieces the importers of the code-file kinds share; not for callers outside codes/.
#include "codes/CodeImport.h"

#include <QByteArrayView>

#include <algorithm>
#include <vector>

namespace codes::importparts {

// Longer than any record of a code file; such a line means the file is not one.
constexpr int kMaxLineLength = 1 << 20;

ImportedTable threeColumns();
ImportedTable fiveColumns();
QString withoutTrailingQuote(QString s);
// Column 2 would be narrower than 50 pixels in the table's monospace font: at most four characters.
bool keyTooNarrow(const CodeRows& rows);
void removeTrailingEmptyRows(CodeRows& rows);

bool isAscii(QByteArrayView bytes);
// QString's left() and mid() for bytes: positions past the end give less, not an error.
inline QByteArrayView leftOf(QByteArrayView v, qsizetype n)
{
    return v.first(std::clamp<qsizetype>(n, 0, v.size()));
}
inline QByteArrayView midOf(QByteArrayView v, qsizetype pos, qsizetype n = -1)
{
    if (pos >= v.size())
        return {};
    const QByteArrayView rest = v.sliced(pos);
    return n < 0 ? rest : leftOf(rest, n);
}
// Length in UTF-16 units of UTF-8 text.
qsizetype utf16Length(QByteArrayView utf8);
// A line of a file, decoded: UTF-8, or Windows-1251 when its file is not UTF-8.
QString decodeLine(QByteArrayView bytes, bool utf8);
// The same line as UTF-8 for the table (broken UTF-8 sequences become U+FFFD, as decoding does).
QByteArrayView asUtf8(QByteArrayView bytes, bool utf8, QByteArray& scratch);

// Lines given as text, as UTF-8 for KeptLines::fromList.
QList<QByteArray> utf8Lines(const QStringList& lines);

// Appends a row of three columns: nothing, `id`, `key`.
void appendIdKey(CodeRows& rows, QByteArrayView id, QByteArrayView key);
void appendIdKey(CodeRows& rows, const QString& id, const QString& key);

// The kept lines of the chosen files (trimmed, longer than 12 characters), walked as often as an
// importer needs without copying them: each line is a view into its file's bytes.
class KeptLines
{
public:
    // From files (their bytes are checked already); fails on a line no code file has.
    static bool fromFiles(const QVector<CodeFile>& files, KeptLines& out);
    // From lines that are kept already.
    static KeptLines fromList(const QList<QByteArray>& lines, bool utf8);

    qsizetype count() const { return m_count; }
    qsizetype bytes() const { return m_bytes; }
    QByteArrayView first() const { return m_first; }

    // f(QByteArrayView line, bool fileIsUtf8) for each kept line, in order.
    template <class F> void forEach(F&& f) const
    {
        if (m_list) {
            for (const QByteArray& l : *m_list)
                f(QByteArrayView(l), m_listUtf8);
            return;
        }
        for (qsizetype i = 0; i < m_files->size(); ++i) {
            const QByteArray& b = (*m_files)[i].bytes;
            if (b.isEmpty())
                continue;
            const bool utf8 = m_utf8[size_t(i)];
            walkLines(b, [&](QByteArrayView line) {
                const QByteArrayView t = line.trimmed();
                if (t.size() > 12 && (!utf8 || characters(t) > 12))
                    f(t, utf8);
            });
        }
    }

    // Lines of a text as a list editor shows them (CR, LF and CR LF end a line), a leading
    // byte-order mark left out.
    template <class F> static void walkLines(QByteArrayView bytes, F&& f)
    {
        const char* p = bytes.data();
        const qsizetype n = bytes.size();
        qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        for (qsizetype i = start; i < n; ++i) {
            if (p[i] == '\r' || p[i] == '\n') {
                f(QByteArrayView(p + start, i - start));
                if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < n)
            f(QByteArrayView(p + start, n - start));
    }

    // Characters of a line that is UTF-8 or Windows-1251: bytes that do not continue a character.
    static qsizetype characters(QByteArrayView line);

private:
    const QVector<CodeFile>* m_files = nullptr;
    std::vector<bool> m_utf8;
    const QList<QByteArray>* m_list = nullptr;
    bool m_listUtf8 = true;
    qsizetype m_count = 0;
    qsizetype m_bytes = 0;
    QByteArrayView m_first;
};

// The kinds of a code file, on kept lines.
TextDialect detectDialect(const KeptLines& lines);
ImportedTable importPlain(const KeptLines& lines, const QString& participantInn);
ImportedTable importAccount(const KeptLines& lines, const Progress& progress);
ImportedTable importKontur(const KeptLines& lines);
ImportedTable import1C(const KeptLines& lines);
ImportedTable importOfd(const KeptLines& lines);
ImportedTable importExcel(const KeptLines& lines);

} // namespace codes::importparts
