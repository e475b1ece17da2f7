#pragma once
#include <QString>

// The tag dictionary of fiscal documents: value type letter and caption of each known tag.
namespace fiscal {

enum class ValueType : char {
    Integer = 'I',   // unsigned, 1, 2 or 4 bytes
    Money = 'R',     // unsigned kopecks, 1 to 5 bytes
    Decimal = 'E',   // point position byte, then unsigned 1 to 5 bytes
    UnixTime = 'U',  // 4 bytes, seconds since 1970, shown without a time-zone shift
    Text = 'S',      // code page 866
    Structure = 'T', // nested TLV records
};

struct TagInfo
{
    ValueType type;
    QString caption;
    bool known;
};

// A tag missing from the dictionary is text captioned "Неизвестный ТЕГ (tag)".
TagInfo tagInfo(int tag);
// The dictionary's entry of a known tag, nullptr for any other.
const TagInfo* knownTag(int tag);
// Number of tags the dictionary knows.
int knownTagCount();

// " Кассовый чек" and so on (each name begins with a space); codes 101..141 as 1..41.
QString documentTypeName(int type);

} // namespace fiscal
