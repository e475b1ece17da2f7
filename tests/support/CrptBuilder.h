#pragma once
// Cash-register export files built byte by byte, for the reader's tests, its benchmark and
// the fuzzer's starting corpus.
#include <QByteArray>
#include <QList>
#include <QString>

namespace crptfix {

inline QByteArray le(quint64 v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray be(quint64 v, int n)
{
    QByteArray b;
    for (int i = n - 1; i >= 0; --i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int x : list)
        b += char(x);
    return b;
}

inline QByteArray tlv(int tag, const QByteArray& value)
{
    return le(quint64(tag), 2) + le(quint64(value.size()), 2) + value;
}

// Text as a register writes it: code page 866 (enough of it for Russian names).
inline QByteArray dos(const QString& text)
{
    QByteArray b;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x80)
            b += char(u);
        else if (u >= 0x0410 && u <= 0x043F)
            b += char(0x80 + (u - 0x0410));
        else if (u >= 0x0440 && u <= 0x044F)
            b += char(0xE0 + (u - 0x0440));
        else if (u == 0x0401)
            b += char(0xF0);
        else if (u == 0x0451)
            b += char(0xF1);
        else
            b += '?';
    }
    return b;
}

inline QByteArray document(int type, const QByteArray& records)
{
    return le(quint64(type), 2) + le(quint64(records.size()), 2) + records;
}

// A file with the given offsets (relative to the data area) and data area.
inline QByteArray fileWithOffsets(const QList<quint32>& offsets, const QByteArray& data)
{
    QByteArray f("CRPT");
    f += le(quint64(offsets.size()), 4);
    for (quint32 o : offsets)
        f += le(o, 4);
    return f + data;
}

// A well-formed file: N = documents + 1 offsets.
inline QByteArray file(const QList<QByteArray>& documents)
{
    QList<quint32> offsets{0};
    QByteArray data;
    for (const QByteArray& d : documents) {
        data += d;
        offsets << quint32(data.size());
    }
    return fileWithOffsets(offsets, data);
}

// Tag 1162: code type, 48-bit GTIN and serial.
inline QByteArray productCode(quint16 type, quint64 gtin, const QByteArray& serial)
{
    return be(type, 2) + be(gtin, 6) + serial;
}

// One item (tag 1059) of a receipt; code is the GS1 DataMatrix text under 1163/1305 when set.
inline QByteArray item(const QString& name, quint64 priceKopecks, const QByteArray& code)
{
    QByteArray r = tlv(1030, dos(name)) + tlv(1079, le(priceKopecks, 4)) + tlv(1023, bytes({3, 0xE8, 3}));
    if (!code.isEmpty())
        r += tlv(1163, tlv(1305, code));
    r += tlv(1043, le(priceKopecks, 4));
    return tlv(1059, r);
}

inline QByteArray receipt(quint32 unixTime, quint32 number, const QByteArray& items)
{
    return document(3, tlv(1012, le(unixTime, 4)) + tlv(1040, le(number, 4)) + tlv(1054, bytes({1})) + items +
                           tlv(1020, le(12345, 4)) + tlv(1077, bytes({0, 0, 0, 0, 4, 0xD2})));
}

} // namespace crptfix
