#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// The configuration file Tarvenkol.ini: Windows INI syntax in Windows-1251, section and key
// names without regard to case, opened, read or written and closed at each call (nothing is
// cached, so what one window writes the next reader sees at once). Writes go through a
// temporary file and a rename, each read-modify-write under an advisory lock on
// the file's name + ".lock" (concurrent programs lose no key); the file is readable by its owner only.
class IniFile
{
public:
    // The main window reads values in full up to this length; every other window reads at
    // most kWindowReadLimit characters of a value.
    static constexpr int kMainWindowReadLimit = 32768;
    static constexpr int kWindowReadLimit = 2047;

    explicit IniFile(QString path, int readLimit = kWindowReadLimit);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal (or $/0x hexadecimal) integer; a missing or unparsable value gives def.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    bool readBool(const QString& section, const QString& key, bool def = false) const;
    // Short Russian date dd.mm.yyyy; anything else gives def.
    QDate readDate(const QString& section, const QString& key, const QDate& def = {}) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Writers return false when the file could not be written; the file then keeps what it had.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool writeDate(const QString& section, const QString& key, const QDate& value);
    bool deleteKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

private:
    QStringList readLines() const;
    bool writeLines(const QStringList& lines);
    // Reads the lines, lets change edit them and writes them back when it returns true, all
    // under the file's lock.
    bool update(const std::function<bool(QStringList&)>& change);
    bool readRaw(const QString& section, const QString& key, QString* value) const;

    QString m_path;
    int m_readLimit;
};
