#pragma once
// How the values of a fiscal document's records are shown in the export report. Values are
// written straight into the report's text: a large export has millions of lines, and a string
// per value would cost an allocation each.
#include "fiscal/CrptTags.h"

#include <QString>
#include <QStringView>

namespace fiscal::crpt {

// A value in the file.
struct Bytes
{
    const uchar* p = nullptr;
    qsizetype n = 0;
};

inline quint64 littleEndian(const uchar* p, qsizetype n)
{
    quint64 v = 0;
    for (qsizetype i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline quint64 bigEndian(const uchar* p, qsizetype n)
{
    quint64 v = 0;
    for (qsizetype i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}
// "0A 1B ..."; at most limit bytes (then " …"), all of them when limit is negative.
QString hexBytes(Bytes v, qsizetype limit = -1);

// Text bytes as the program shows them (code page 866, control bytes and characters the
// Windows code page cannot hold as '?'), up to the first zero byte.
void appendText(QString& out, Bytes v);
QString textValue(Bytes v);
// The same, keeping the GS separators of a marking code.
QString codeText(Bytes v);
// What stands for a value whose length does not suit its type.
QString notShown(ValueType type, Bytes v);
// The decimal digits of value, at least width of them (zero-padded).
void appendNumber(QString& out, quint64 value, int width = 1);

// Whether a value of the type has a length it can be shown with.
bool fits(ValueType type, qsizetype n);
// The value as its type shows it, or the "not shown" text when it does not fit.
void appendValue(QString& out, ValueType type, Bytes v);

// The caption of a tag whose numbers are shown in words; nullptr for every other tag.
const char16_t* translatedCaption(int tag);
// The value of such a tag in words; false when it could not be decoded.
bool appendTranslated(QString& out, int tag, Bytes v);

} // namespace fiscal::crpt
