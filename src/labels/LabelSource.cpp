/*
 * Supplies per-record values to the renderer from a table of string rows and the print options.
 * Column 0 holds the label number, columns 1 and 2 join into the full code, and higher columns are
 * reached as Pr variables. substitute expands [Name] markers through variable, while
 * dataMatrixData and barcodeText choose the symbol contents, the latter by eanMode when the user
 * layout is in use. Counted EANs are computed once in the constructor, so barcodeText only looks
 * them up and eanFieldAfterRun can return the last one.
 */
#include "labels/LabelSource.h"

#include "codes/CodeRules.h"

namespace labels {

// Drops the last (check) character, adds one to the number before it and recomputes the check
// digit over the 12-digit zero-padded result. A body 460000000001 becomes 460000000002 plus its
// new check digit. A non-numeric body, or one whose check digit cannot be computed, returns the
// input unchanged.
QString nextEan(const QString& ean)
{
    const QString body = ean.left(ean.size() - 1);
    bool ok = false;
    const qulonglong n = body.toULongLong(&ok);
    if (!ok)
        return ean;
    const QString twelve = QStringLiteral("%1").arg(n + 1, 12, 10, QLatin1Char('0'));
    const int check = codes::ean13CheckDigit(twelve);
    return check < 0 ? ean : twelve + QString::number(check);
}

// Takes the first two characters of prefix and the serial padded to ten digits; a non-numeric
// serial counts as 0. When no check digit can be computed, the result is an empty QString.
QString composeEan(const QString& prefix, const QString& serial)
{
    bool ok = false;
    const qulonglong n = serial.toULongLong(&ok);
    const QString twelve = prefix.left(2) + QStringLiteral("%1").arg(ok ? n : 0, 10, 10, QLatin1Char('0'));
    const int check = codes::ean13CheckDigit(twelve);
    return check < 0 ? QString() : twelve + QString::number(check);
}

LabelSource::LabelSource(QVector<QStringList> rows, LabelOptions options)
    : m_rows(std::move(rows)), m_opt(std::move(options))
{
    // Only the user layout in Counted mode fills m_counted, with one entry per row; every other
    // mode leaves it empty.
    if (m_opt.userLayout && m_opt.eanMode == EanMode::Counted) {
        // The first label uses the field as it is; each following one the next number.
        QString ean = m_opt.eanField;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (i > 0)
                ean = nextEan(ean);
            m_counted << ean;
        }
    }
}

QString LabelSource::cell(int record, int col) const
{
    // A record or column out of range gives an empty string instead of failing.
    if (record < 0 || record >= m_rows.size())
        return {};
    return m_rows[record].value(col);
}

QString LabelSource::fullCode(int record) const
{
    // Column 1 is trimmed, and column 2 is appended as it stands.
    return cell(record, 1).trimmed() + cell(record, 2);
}

QString LabelSource::variable(int record, const QString& name) const
{
    // Names found in options.extra override every built-in name, so a caller can supply its own
    // [GTIN]. Names that match nothing expand to an empty string.
    if (const auto it = m_opt.extra.constFind(name); it != m_opt.extra.constEnd())
        return *it;
    const QString full = fullCode(record);
    if (name == QLatin1String("GTIN"))
        return codes::labelGtin(full);
    if (name == QLatin1String("KM"))
        return codes::labelSerial(full);
    if (name == QLatin1String("Nm"))
        return m_opt.numbering ? cell(record, 0) : QString();
    if (name == QLatin1String("Vid"))
        return m_opt.vid;
    if (name == QLatin1String("Prz"))
        return m_opt.prz;
    if (name == QLatin1String("INN"))
        return m_opt.inn;
    if (name == QLatin1String("User"))
        return m_opt.company;
    if (name == QLatin1String("Ost"))
        return m_opt.remains ? QStringLiteral("МАРКИРОВКА ОСТАТКОВ") : QString();
    // The W variables cut column 1 at fixed offsets: GTINW joins characters 2..15 with 18..19, KMW
    // takes 20..28 and KW takes 29..30. Shorter values give shorter or empty pieces.
    const QString c1 = cell(record, 1);
    // A 20-character value loses its first two characters, keeping 18; a value of any other length
    // is returned whole.
    if (name == QLatin1String("SSCC"))
        return c1.size() == 20 ? c1.mid(2, 18) : c1;
    if (name == QLatin1String("GTINW"))
        return c1.mid(2, 14) + c1.mid(18, 2);
    if (name == QLatin1String("KMW"))
        return c1.mid(20, 9);
    if (name == QLatin1String("KW"))
        return c1.mid(29, 2);
    if (name.startsWith(QLatin1String("Pr"))) {
        // PrN: column N + 2, so the requisites columns after a three-column table are Pr1, Pr2, ...
        bool ok = false;
        // Pr3 reads column 5; a name whose suffix is not a number, such as PrX, falls back to
        // column 2. Prz never gets here because it is matched earlier.
        const int n = name.mid(2).toInt(&ok);
        return cell(record, (ok ? n : 0) + 2);
    }
    return {};
}

// Each [ with a later ] is replaced by the value of the trimmed name, so [ GTIN ] works like
// [GTIN], and a [ with no ] after it is copied as it is. Markers do not nest: in [a[b] the name
// read is a[b.
QString LabelSource::substitute(int record, const QString& text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('[')) {
            const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close > i) {
                out += variable(record, text.mid(i + 1, close - i - 1).trimmed());
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString LabelSource::dataMatrixData(int record) const
{
    // A fixed DataMatrix text takes precedence over every row. In user-layout SSCC mode, an
    // 18-character value gets 00 in front to make 20; otherwise the full code goes through the
    // code rules.
    if (!m_opt.fixedDataMatrix.isEmpty())
        return m_opt.fixedDataMatrix;
    if (m_opt.userLayout && m_opt.eanMode == EanMode::Sscc) {
        const QString v = cell(record, 1);
        return v.size() == 18 ? QStringLiteral("00") + v : v;
    }
    return codes::dataMatrixData(fullCode(record));
}

QString LabelSource::barcodeText(int record) const
{
    // Outside the user layout, the EAN-13 comes from the full code; in the user layout, eanMode
    // picks it. FromGtin takes 13 characters from offset 3 of column 1, and Column reads the
    // chosen column. Sscc puts 00 before 18 characters, keeps 20 and gives 0 for any other length.
    // Counted looks in the list built by the constructor and gives an empty string for a record
    // beyond it.
    if (!m_opt.userLayout)
        return codes::labelEan13(fullCode(record));
    const QString c1 = cell(record, 1);
    switch (m_opt.eanMode) {
    case EanMode::FromGtin:
        return c1.mid(3, 13);
    case EanMode::Fixed:
        return m_opt.eanField;
    case EanMode::Counted:
        return m_counted.value(record);
    case EanMode::Column:
        return cell(record, m_opt.eanColumn);
    case EanMode::Sscc:
        if (c1.size() == 18)
            return QStringLiteral("00") + c1;
        return c1.size() == 20 ? c1 : QStringLiteral("0");
    }
    return {};
}

QString LabelSource::eanFieldAfterRun() const
{
    // Returns the EAN that the last counted label used; with no counted values, the option's field
    // comes back unchanged.
    return m_counted.isEmpty() ? m_opt.eanField : m_counted.last();
}

// Options for a text sheet: no numbering or logo, user-layout rules, and the given text as the
// [TextRE] variable, which variable finds in extra before any built-in name.
LabelOptions textSheetOptions(const QString& text)
{
    LabelOptions o;
    o.numbering = false;
    o.logo = false;
    o.userLayout = true;
    o.extra.insert(QStringLiteral("TextRE"), text);
    return o;
}

} // namespace labels
