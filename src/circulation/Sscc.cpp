/*
 * Builds 20-digit SSCC codes from a participant's stored prefix, extension and serial, and
 * validates the SSCC panel's inputs. It also classifies table rows after a GIS MT status check and
 * writes code lists into an SSCC folder beside the program. ssccRange calls buildSscc once per
 * serial. saveInSsccFolder writes nothing unless ssccFolder yields a folder. classifySsccRows
 * counts rows by columns 3 to 5, and ssccCheckText turns those counts into one message.
 */
#include "circulation/Sscc.h"

#include "codes/CodeRules.h"
#include "core/AtomicFile.h"
#include "core/Cp1251.h"

#include <QDir>

namespace circulation {

int SsccSettings::extension() const
{
    // A stored extension outside 0..9 reads as 0.
    const int v = integer(QStringLiteral("SRN"), 0);
    return v >= 0 && v <= 9 ? v : 0;
}

qint64 SsccSettings::nextNumber() const
{
    bool ok = false;
    // A missing key gives "1"; unreadable, zero or negative text also gives 1.
    const qint64 v = text(QStringLiteral("Namber"), QStringLiteral("1")).trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : 1;
}

QString buildSscc(const QString& prefix, int extension, qint64 serial)
{
    // The prefix is padded on the right. Extension 3, prefix "46012345" and serial 42 give "3" +
    // "4601234500" + "000042", which is 17 digits. The result is "00", those 17 and the check
    // digit: 20 in all. Neither padding shortens a longer value.
    const QString data = QString::number(extension) + prefix.trimmed().leftJustified(10, QLatin1Char('0')) +
                         QString::number(serial).rightJustified(6, QLatin1Char('0'));
    return QStringLiteral("00") + data + QString::number(codes::ssccCheckDigit(data));
}

QString completeSscc(const QString& code)
{
    // Anything else is returned unchanged, including a 20-digit code or 18 characters that are not
    // all digits.
    return code.size() == 18 && codes::isDigits(code) ? QStringLiteral("00") + code : code;
}

bool isValidSscc(const QString& code)
{
    if (!codes::isDigits(code) || (code.size() != 18 && code.size() != 20))
        return false;
    // A 20-digit code is judged by its last 18 digits: the check digit is recomputed from the
    // first 17 and compared with the 18th.
    const QString digits = code.right(18);
    return codes::ssccCheckDigit(digits.left(17)) == digits.at(17).digitValue();
}

namespace {

bool positiveNumber(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Any whole number other than zero passes; empty or non-numeric text fails.
    return ok && v != 0;
}

} // namespace

QString prefixProblem(const QString& prefix)
{
    const QString p = prefix.trimmed();
    if (p.size() < 8 || p.size() > 10)
        return QStringLiteral("Номер GCP должен содержать от 8 до 10 цифр");
    // The size is already 8 to 10, so padding with zeros adds only digits and this tests just the
    // typed characters.
    if (!codes::isDigits(p.leftJustified(10, QLatin1Char('0'))))
        return QStringLiteral("Номер GCP должен состоять только из цифр");
    return {};
}

QString startNumberProblem(const QString& number)
{
    return positiveNumber(number) ? QString()
                                  : QStringLiteral("Введите номер, с которого пойдет нумерация SSCC");
}

QString countProblem(const QString& count)
{
    return positiveNumber(count) ? QString()
                                 : QStringLiteral("Введите количество кодов, которые нужно сгенерировать");
}

QString perPackProblem(const QString& count)
{
    return positiveNumber(count) ? QString()
                                 : QStringLiteral("Введите количество, которое будет в каждой упаковке");
}

QStringList ssccRange(const QString& prefix, int extension, qint64 start, int count, QString* problem)
{
    // Six places hold the serial: a larger one would make a code of the wrong length.
    if (start < 1 || count < 1 || start + count - 1 > kMaxSsccSerial) {
        *problem = QStringLiteral("Порядковый номер SSCC не может быть больше 999999");
        return {};
    }
    // Start 999990 with count 10 ends at 999999 and passes; count 11 is refused above.
    QStringList out;
    out.reserve(count);
    for (qint64 n = start; n < start + count; ++n)
        out << buildSscc(prefix, extension, n);
    return out;
}

QString fileStamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("dd.MM.yyyy_hh.mm.ss"));
}

QString ssccListName(int count, const QDateTime& at)
{
    return QStringLiteral("SSCC_") + QString::number(count) + QStringLiteral("шт_") + fileStamp(at) +
           QStringLiteral(".txt");
}

QString ssccFolder(const QString& programDir)
{
    const QString dir = QDir(programDir).filePath(QStringLiteral("SSCC"));
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(dir) ? dir : QString();
}

QString saveInSsccFolder(const QString& programDir, const QString& name, const QStringList& lines)
{
    const QString dir = ssccFolder(programDir);
    if (dir.isEmpty())
        return {};
    QByteArray bytes;
    // Every line, the last included, is Windows-1251 bytes followed by CR LF.
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    const QString path = QDir(dir).filePath(name);
    return writeFileAtomically(path, bytes).ok ? QDir::toNativeSeparators(path) : QString();
}

} // namespace circulation

#include "codes/CodeTable.h"

namespace circulation {

namespace {
const QString kNotFoundWord = QStringLiteral("НЕ НАЙДЕН");
const QString kNotFoundText = QStringLiteral("КМ/КИ не найден");
} // namespace

SsccCheck classifySsccRows(const CodeTable& table)
{
    SsccCheck c;
    if (!table.isFilled())
        return c;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString status = table.cell(r, 3);
        // Free means status НЕ НАЙДЕН with the not-found text in column 5, or ERROR with it in
        // column 4. Unknown means НЕ НАЙДЕН with column 5 empty. Any other row counts as used; an
        // unfilled table gives all zeros.
        if ((status == kNotFoundWord && table.cell(r, 5) == kNotFoundText) ||
            (status == QLatin1String("ERROR") && table.cell(r, 4) == kNotFoundText))
            ++c.free;
        else if (status == kNotFoundWord && table.cell(r, 5).isEmpty())
            ++c.unknown; // no answer at all about this code
        else
            ++c.used;
    }
    return c;
}

QString ssccCheckText(const SsccCheck& check)
{
    // Used codes come first: a table with both used and unanswered codes reports only the used
    // count.
    if (check.used > 0)
        return QStringLiteral("В таблице присутствую коды, которые уже использованы\r\nВсего ") +
               QString::number(check.used) +
               QStringLiteral(" шт. Удалите эти коды из таблицы и добавьте новые");
    if (check.unknown > 0)
        return QStringLiteral("ГИС МТ не ответил о ") + QString::number(check.unknown) +
               QStringLiteral(" шт. кодов: их статус неизвестен, проверьте их еще раз");
    return QStringLiteral("Все коды доступны для создания упаковок");
}

void completeSsccColumn(CodeTable& table)
{
    if (!table.isFilled())
        return;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString code = table.cell(r, 1).trimmed();
        // Matching cells are written back trimmed and prefixed; all other cells stay as they were.
        if (code.size() == 18 && codes::isDigits(code))
            table.setCell(r, 1, completeSscc(code));
    }
}

} // namespace circulation
