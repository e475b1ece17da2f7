#pragma once
#include "labels/LabelSource.h"

#include <QString>
#include <QVector>

class IniFile;

namespace labels {

inline const QString kPrintSection = QStringLiteral("Lembrovitsa");
inline const QString kDefaultEan = QStringLiteral("2900000000018");

// The print tab's settings kept in section Lembrovitsa.
struct PrintSettings
{
    QString printer;
    int tipLabel = 0;
    int tnved = 2;
    QString purpose;     // "Доп.строка 1"
    QString manufacture; // "Доп.строка 2"
    QString printStart = QStringLiteral("1");
    QString printStop = QStringLiteral("1");
    bool printCz = true;
    bool printNom = true;
    bool preview = true;
    QString path;
    QString pathDir;

    static PrintSettings read(const IniFile& ini);
    bool write(IniFile& ini) const;
};

// EAN-13 settings live in the participant's section. Without an INN the settings window, the
// start-up and the after-print store all use Lembrovitsa, so what one writes the others see.
QString eanSection(const QString& inn);

struct EanSettings
{
    QString ean = kDefaultEan;
    int mode = 0;
    bool notEan = false;
    int column = -1;

    static EanSettings read(const IniFile& ini, const QString& inn);
    // EAN13 as stored; the default when absent or empty.
    static QString storedEan(const IniFile& ini, const QString& inn);
    bool write(IniFile& ini, const QString& inn) const;
};

// The counted mode's store after a run: the EAN that follows the field.
bool storeNextEan(IniFile& ini, const QString& inn, const QString& eanField);

// Checks a table column for mode 3; returns the message to show, empty when it fits.
QString checkEanColumn(const QVector<QStringList>& rows, int column);

// The validity check before printing: 1-based numbers of rows that cannot be printed.
QList<int> unprintableRows(const QVector<QStringList>& rows);
// "ПЕЧАТЬ НЕ ВОЗМОЖНА!..." for those rows.
QString printImpossibleText(const QList<int>& rows);
inline constexpr int kLargeRun = 6000;
QString largeFileQuestion(int rows);
QString largeTableQuestion(int rows);
QString namesQuestion();

} // namespace labels
