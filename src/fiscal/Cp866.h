#pragma once
#include <QByteArrayView>
#include <QString>

// DOS Cyrillic (code page 866): the text encoding of cash-register fiscal data.
namespace cp866 {
QChar toUnicode(uchar byte);
QString decode(QByteArrayView bytes);
} // namespace cp866
