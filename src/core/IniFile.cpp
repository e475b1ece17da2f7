/*
 * Reads and edits an INI file as lines of Windows-1251 text, matching section and key names
 * without regard to case. Every read loads the whole file again. Every write goes through update,
 * which holds a FileLock while it reads the lines, changes them and writes them back atomically,
 * owner-only, with CRLF endings. findSection finds the first section of a name and the end of its
 * body, and both reads and writes scan only that range. Values read are cut to the read limit.
 */
#include "core/IniFile.h"

#include "core/AtomicFile.h"
#include "core/Cp1251.h"
#include "core/FileLock.h"
#include "core/WriteFailures.h"

#include <QFile>

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Returns the section name when the line is a section header.
bool sectionHeader(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    // "[ Main ] ; x" gives "Main": text after the first ']' is ignored, and a line with no ']' is
    // not a header.
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyLine(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    // Blank lines and lines starting with ';' are skipped. eq <= 0 rejects a line with no '=' and
    // one with an empty key such as "=x".
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

// Range [begin, end) of the lines of a section's body; begin = -1 when the section is absent.
struct SectionRange
{
    // The index of the header line, so the body starts at header + 1. end is the next header line,
    // or the line count; both stay -1 when the section is absent.
    int header = -1;
    int end = -1;
};

SectionRange findSection(const QStringList& lines, const QString& section)
{
    SectionRange r;
    QString name;
    for (int i = 0; i < lines.size(); ++i) {
        if (!sectionHeader(lines[i], &name))
            continue;
        // The first header after the match ends the body, so a second section with the same name
        // is never seen.
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(name, section))
            r.header = i;
    }
    // The matched section is the last one, so its body runs to the end of the file.
    if (r.header >= 0)
        r.end = int(lines.size());
    return r;
}

} // namespace

IniFile::IniFile(QString path, int readLimit) : m_path(std::move(path)), m_readLimit(readLimit) {}

QStringList IniFile::readLines() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // A UTF-8 byte-order mark is dropped, but the rest of the file is still decoded as
    // Windows-1251.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Splitting on '\n' and then removing a trailing '\r' reads both LF and CRLF files.
    QStringList lines = cp1251::decode(bytes).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The empty line left by the final newline is dropped, so a rewrite does not add one more
    // blank line each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IniFile::writeLines(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return writeFileAtomically(m_path, cp1251::encode(text), true).ok;
}

bool IniFile::readRaw(const QString& section, const QString& key, QString* value) const
{
    const QStringList lines = readLines();
    const SectionRange r = findSection(lines, section);
    if (r.header < 0)
        return false;
    QString k, v;
    for (int i = r.header + 1; i < r.end; ++i) {
        // The first matching key in the section wins. A value of "\"abc\"" reads as abc, while
        // "'x\"" keeps its quotes.
        if (keyLine(lines[i], &k, &v) && sameName(k, key)) {
            // Windows drops one pair of enclosing quotes.
            if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
                v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            *value = v.left(m_readLimit);
            return true;
        }
    }
    return false;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    QString v;
    // The default is cut to the same limit as a value read from the file.
    return readRaw(section, key, &v) ? v : def.left(m_readLimit);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    QString v;
    if (!readRaw(section, key, &v))
        return def;
    bool ok = false;
    int n;
    // "$1F" and "0x1f" both give 31, and "12" gives 12. Text that does not parse, such as "abc",
    // gives def.
    if (v.startsWith(QLatin1Char('$')))
        n = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    else
        n = v.toInt(&ok, 10);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any non-zero integer is true. A value that does not parse gives the default.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QDate IniFile::readDate(const QString& section, const QString& key, const QDate& def) const
{
    QString v;
    if (!readRaw(section, key, &v))
        return def;
    // Only dd.MM.yyyy is accepted. Any other text gives def.
    const QDate d = QDate::fromString(v, QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d : def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    QString v;
    // A key that is present with an empty value still counts.
    return readRaw(section, key, &v);
}

QStringList IniFile::sections() const
{
    QStringList out;
    QString name;
    for (const QString& l : readLines())
        if (sectionHeader(l, &name))
            out << name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    const QStringList lines = readLines();
    const SectionRange r = findSection(lines, section);
    QStringList out;
    QString k;
    for (int i = r.header + 1; r.header >= 0 && i < r.end; ++i)
        if (keyLine(lines[i], &k, nullptr))
            out << k;
    return out;
}

bool IniFile::update(const std::function<bool(QStringList&)>& change)
{
    // Another program (a second window, a verb) may be updating the file at the same time:
    // read and write under one lock, or one of the two changes is lost.
    const FileLock lock(m_path);
    // If the lock cannot be taken, nothing is read or written, and the failure is recorded like a
    // failed write.
    bool ok = lock.locked();
    if (ok) {
        QStringList lines = readLines();
        // When change reports nothing to do, the file is not rewritten and no failure is recorded.
        if (!change(lines))
            return true; // nothing to change
        ok = writeLines(lines);
    }
    if (!ok)
        noteWriteFailure(m_path);
    return ok;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    return update([&](QStringList& lines) {
        const QString entry = key + QLatin1Char('=') + value;
        const SectionRange r = findSection(lines, section);
        if (r.header < 0) {
            // A new section goes at the end of the file, after one blank line unless the file
            // already ends with one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
            return true;
        }
        QString k;
        // Starting at the header, so a new key goes after the last key line of the section, ahead
        // of any trailing blank or comment lines. In an empty section it goes right after the
        // header.
        int lastKey = r.header;
        for (int i = r.header + 1; i < r.end; ++i) {
            if (!keyLine(lines[i], &k, nullptr))
                continue;
            if (sameName(k, key)) {
                // Rewriting the line also drops any spaces around '=' and any comment text that
                // followed the old value.
                lines[i] = k + QLatin1Char('=') + value; // keep the spelling already in the file
                return true;
            }
            lastKey = i;
        }
        lines.insert(lastKey + 1, entry);
        return true;
    });
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeDate(const QString& section, const QString& key, const QDate& value)
{
    return writeString(section, key, value.toString(QStringLiteral("dd.MM.yyyy")));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    return update([&](QStringList& lines) {
        const SectionRange r = findSection(lines, section);
        QString k;
        for (int i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
            if (keyLine(lines[i], &k, nullptr) && sameName(k, key)) {
                // Only the first matching line is removed.
                lines.removeAt(i);
                return true;
            }
        }
        // Returning false tells update that nothing changed, so the file is not rewritten.
        return false;
    });
}

bool IniFile::eraseSection(const QString& section)
{
    return update([&](QStringList& lines) {
        const SectionRange r = findSection(lines, section);
        if (r.header < 0)
            return false;
        // Removes the header and its body up to the next header, including any blank lines just
        // before it.
        lines.remove(r.header, r.end - r.header);
        return true;
    });
}
