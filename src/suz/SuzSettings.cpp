#include "suz/SuzSettings.h"

namespace suz {

bool SuzRenameSettings::setAll(bool rename, bool name, bool pack, bool weight, bool fat)
{
    return setFlag(QStringLiteral("NewNameFile"), rename) && setFlag(QStringLiteral("Name_File"), name) &&
           setFlag(QStringLiteral("P_one"), pack) && setFlag(QStringLiteral("P_two"), weight) &&
           setFlag(QStringLiteral("P_tree"), fat);
}

bool SuzRenameSettings::erase()
{
    IniFile file = ini();
    return file.eraseSection(section());
}

} // namespace suz
