#pragma once
#include "core/IniFile.h"

#include <QString>

// Base of the typed settings of one section of Tarvenkol.ini. It keeps only where the file is
// and which section it means: every getter reads the file afresh and every setter writes it at
// once, because the windows and the command-line verbs share the file.
class IniSection
{
public:
    const QString& section() const { return m_section; }
    const IniFile& ini() const { return m_ini; }

protected:
    IniSection(IniFile ini, QString section) : m_ini(std::move(ini)), m_section(std::move(section)) {}

    QString text(const QString& key, const QString& def = {}) const
    {
        return m_ini.readString(m_section, key, def);
    }
    int integer(const QString& key, int def = 0) const { return m_ini.readInteger(m_section, key, def); }
    bool flag(const QString& key, bool def = false) const { return m_ini.readBool(m_section, key, def); }
    bool setText(const QString& key, const QString& value)
    {
        return m_ini.writeString(m_section, key, value);
    }
    bool setInteger(const QString& key, int value) { return m_ini.writeInteger(m_section, key, value); }
    bool setFlag(const QString& key, bool value) { return m_ini.writeBool(m_section, key, value); }
    bool remove(const QString& key) { return m_ini.deleteKey(m_section, key); }

private:
    IniFile m_ini;
    QString m_section;
};
