/*
 * Reads and writes the print tab's settings and the participant's EAN-13 settings in the INI file,
 * and builds the checks and messages shown before a print run. PrintSettings keeps its keys in the
 * fixed print section. The EAN keys go to the section that eanSection picks from the INN, so the
 * read, write, storedEan and storeNextEan calls for one participant all meet in the same section.
 * The row checks return either a message or 1-based row numbers, which the print texts then list.
 */
#include "labels/PrintSettings.h"

#include "codes/CodeRules.h"
#include "core/IniFile.h"

namespace labels {

namespace {

const QString crlf = QStringLiteral("\r\n");

// Accepts only a whole number from 0 to last after trimming; anything else gives def. Example: "7"
// with last 6 gives def, and " 3 " gives 3.
int indexIn(const QString& text, int last, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 0 && v <= last && !text.trimmed().isEmpty() ? v : def;
}

// A blank value becomes "1"; any other text is returned untrimmed.
QString orOne(const QString& v)
{
    return v.trimmed().isEmpty() ? QStringLiteral("1") : v;
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

PrintSettings PrintSettings::read(const IniFile& ini)
{
    const QString s = kPrintSection;
    PrintSettings p;
    p.printer = ini.readString(s, QStringLiteral("Printer"));
    p.tipLabel = indexIn(ini.readString(s, QStringLiteral("TipLabel"), QStringLiteral("0")), 6, 0);
    p.tnved = indexIn(ini.readString(s, QStringLiteral("TNVED"), QStringLiteral("2")), 3, 2);
    p.purpose = ini.readString(s, QStringLiteral("Purpose"));
    p.manufacture = ini.readString(s, QStringLiteral("Manufacture"));
    p.printStart = orOne(ini.readString(s, QStringLiteral("PrintStart"), QStringLiteral("1")));
    p.printStop = orOne(ini.readString(s, QStringLiteral("PrintStop"), QStringLiteral("1")));
    // Flags are true only for exactly "1", so "true" or " 1" read as false.
    p.printCz = ini.readString(s, QStringLiteral("PrintCZ"), QStringLiteral("1")) == QLatin1String("1");
    p.printNom = ini.readString(s, QStringLiteral("PrintNom"), QStringLiteral("1")) == QLatin1String("1");
    p.preview = ini.readString(s, QStringLiteral("Preview"), QStringLiteral("1")) == QLatin1String("1");
    p.path = ini.readString(s, QStringLiteral("Path"));
    p.pathDir = ini.readString(s, QStringLiteral("PathDir"));
    return p;
}

bool PrintSettings::write(IniFile& ini) const
{
    const QString s = kPrintSection;
    // Each write is evaluated before "&& ok", so every key is still written after an earlier
    // failure, and the result is false if any write failed.
    bool ok = ini.writeString(s, QStringLiteral("Printer"), printer);
    ok = ini.writeString(s, QStringLiteral("TipLabel"), QString::number(tipLabel)) && ok;
    ok = ini.writeString(s, QStringLiteral("TNVED"), QString::number(tnved)) && ok;
    ok = ini.writeString(s, QStringLiteral("Purpose"), purpose) && ok;
    ok = ini.writeString(s, QStringLiteral("Manufacture"), manufacture) && ok;
    ok = ini.writeString(s, QStringLiteral("PrintStart"), printStart) && ok;
    ok = ini.writeString(s, QStringLiteral("PrintStop"), printStop) && ok;
    ok = ini.writeString(s, QStringLiteral("PrintCZ"), flag(printCz)) && ok;
    ok = ini.writeString(s, QStringLiteral("PrintNom"), flag(printNom)) && ok;
    ok = ini.writeString(s, QStringLiteral("Preview"), flag(preview)) && ok;
    ok = ini.writeString(s, QStringLiteral("Path"), path) && ok;
    ok = ini.writeString(s, QStringLiteral("PathDir"), pathDir) && ok;
    return ok;
}

QString eanSection(const QString& inn)
{
    // Example: " 7701 " gives section "7701"; an empty or blank INN shares the print section.
    return inn.trimmed().isEmpty() ? kPrintSection : inn.trimmed();
}

EanSettings EanSettings::read(const IniFile& ini, const QString& inn)
{
    const QString s = eanSection(inn);
    EanSettings e;
    e.ean = storedEan(ini, inn);
    if (e.ean.size() < 3)
        e.ean = kDefaultEan;
    // An absent key reads as "0" and gives mode 0, but a stored value outside 0..3 falls back to
    // mode 3.
    e.mode = indexIn(ini.readString(s, QStringLiteral("PriznakEAN"), QStringLiteral("0")), 3, 3);
    e.notEan = ini.readBool(s, QStringLiteral("NotEan"), false);
    e.column = ini.readInteger(s, QStringLiteral("EAN_Col"), -1);
    return e;
}

QString EanSettings::storedEan(const IniFile& ini, const QString& inn)
{
    const QString ean = ini.readString(eanSection(inn), QStringLiteral("EAN13"), kDefaultEan);
    return ean.size() < 3 ? kDefaultEan : ean; // "29" would go onto labels
}

bool EanSettings::write(IniFile& ini, const QString& inn) const
{
    const QString s = eanSection(inn);
    bool ok = ini.writeString(s, QStringLiteral("EAN13"), ean);
    ok = ini.writeBool(s, QStringLiteral("NotEan"), notEan) && ok;
    // Modes above 3 are stored as 3 and modes below 0 as 0. The column is written only for mode 3,
    // so other modes leave a stored column as it was.
    ok = ini.writeString(s, QStringLiteral("PriznakEAN"), QString::number(std::clamp(mode, 0, 3))) && ok;
    if (mode == 3)
        ok = ini.writeString(s, QStringLiteral("EAN_Col"), QString::number(column)) && ok;
    return ok;
}

bool storeNextEan(IniFile& ini, const QString& inn, const QString& eanField)
{
    // The next number with its check digit, so the next run starts on a valid EAN-13.
    const QString next = nextEan(eanField.trimmed());
    // When nextEan gives the field back unchanged, nothing is stored and the result is false.
    if (next == eanField.trimmed())
        return false;
    return ini.writeString(eanSection(inn), QStringLiteral("EAN13"), next);
}

QString checkEanColumn(const QVector<QStringList>& rows, int column)
{
    const QString tail = crlf + QStringLiteral("Попробуйте выбрать другую или исправьте ошибки");
    // Lengths are checked over all rows before digits, so a column with both faults reports the
    // length. A missing cell counts as empty with length 0, cells of 13 or 15 characters pass, and
    // an empty table passes.
    for (const QStringList& r : rows) {
        const int n = int(r.value(column).size());
        if (n != 13 && n != 15)
            return QStringLiteral("Не все данные в выбранной Вами колонке равны 13 символам") + tail;
    }
    for (const QStringList& r : rows)
        if (!codes::isDigits(r.value(column)))
            return QStringLiteral("Выбранная Вами колонка содержит не числовые данные") + tail;
    return {};
}

QList<int> unprintableRows(const QVector<QStringList>& rows)
{
    QList<int> bad;
    // A row needs at least three cells, with cells 1 and 2 accepted by isPrintable. Row numbers
    // are 1-based, so the first row is reported as 1.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].size() < 3 || !codes::isPrintable(rows[i][1], rows[i][2]))
            bad << i + 1;
    return bad;
}

QString printImpossibleText(const QList<int>& rows)
{
    QString list;
    for (int n : rows)
        list += QString::number(n) + QStringLiteral(", ");
    // Each number adds "n, " to the list. Past 50 characters the list is cut to its first 49,
    // possibly mid-number, and the total count is appended.
    if (list.size() > 50)
        list = list.left(49) + QStringLiteral(" ... и других (всего ") + QString::number(rows.size()) +
               QStringLiteral(")");
    return QStringLiteral("ПЕЧАТЬ НЕ ВОЗМОЖНА!") + crlf + crlf + QStringLiteral("В кодах  ") + list +
           QStringLiteral(" обнаружены ошибки") + crlf +
           QStringLiteral("Такие этикетки не будут соответствовать стандартам GS1 Data Matrix") + crlf +
           QStringLiteral("Удалите ошибочные коды (выделены красным цветом в таблице) и попробуйте "
                          "рапечатать этикетки еще раз") +
           crlf + crlf;
}

QString largeFileQuestion(int rows)
{
    // PrintLabels asks this for runs from a loaded file that exceed kLargeRun.
    return QStringLiteral("ВНИМАНИЕ!!!") + crlf + QStringLiteral("Вы выбрали файл с ") +
           QString::number(rows) + QStringLiteral(" кодами маркировки") + crlf +
           QStringLiteral("Рекомендуется распечатывать не более 5000 кодов.") + crlf +
           QStringLiteral("Разделить исходный файл на насколько частей?");
}

QString largeTableQuestion(int rows)
{
    return QStringLiteral("ВНИМАНИЕ! Количество кодов в таблице ") + QString::number(rows) + crlf +
           QStringLiteral("Рекомендуется распечатывать не более 5000") + crlf + crlf +
           QStringLiteral("     Уменьшить количество кодов?");
}

QString namesQuestion()
{
    return QStringLiteral("ВНИМАНИЕ! Для выбранного макета требуется запрос к честному знаку") + crlf +
           QStringLiteral("Это может занять значительное время и требует наличия ЭЦП") + crlf + crlf +
           QStringLiteral("============                 ВЫ УВЕРЕНЫ, ЧТО ХОТИТЕ ЗАПРОСИТЬ НАИМЕНОВАНИЯ?       "
                          "           ==============");
}

} // namespace labels
