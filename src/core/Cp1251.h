#pragma once
#include <QByteArray>
#include <QString>

// Windows-1251 is the program's text encoding at file boundaries (the INI file, code files,
// the request log). Characters that have no Windows-1251 byte are written as '?'.
namespace cp1251 {
QString decode(const QByteArray& bytes);
QByteArray encode(const QString& text);
} // namespace cp1251
