#include "catalogue/CardFile.h"

#include "core/AtomicFile.h"

#include <QFile>

namespace catalogue {

namespace {

QStringList fileLines(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QStringList lines = QString::fromUtf8(b).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace

CardFile readCardFile(const QByteArray& bytes, const QDate& today)
{
    CardFile f;
    f.card = Card::opened(today);
    Card& c = f.card;
    QList<std::pair<QString, QString>> pairs;
    for (const QString& line : fileLines(bytes)) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            f.error = QStringLiteral("Строка файла карточки не имеет вида ключ=значение: ") + line;
            return f;
        }
        pairs.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1)});
    }
    const auto pick = [&f](const QString& key, const QString& value, const QStringList& list, bool byCode,
                           QString& field) {
        if (value.trimmed().isEmpty()) {
            field.clear();
            return true;
        }
        const int i = listIndex(list, value, byCode);
        if (i < 0) {
            f.error = QStringLiteral("Значения \"") + value.trimmed() +
                      QStringLiteral("\" нет в списке поля ") + key;
            return false;
        }
        field = list[i];
        return true;
    };
    const auto date = [&f](const QString& key, const QString& value, QDate& field) {
        const QDate d = QDate::fromString(value.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid() && !value.trimmed().isEmpty()) {
            f.error = QStringLiteral("Дата ") + key + QStringLiteral(" должна иметь вид ДД.ММ.ГГГГ: ") +
                      value.trimmed();
            return false;
        }
        field = d;
        return true;
    };
    // The sign and the TN VED first: the TN VED resets the lists the other keys name entries of.
    for (const auto& [key, value] : pairs) {
        if (key == QLatin1String("sign")) {
            QString s;
            if (!pick(key, value, kSignTexts, false, s))
                return f;
            c.sign = CardSign(qMax(0, kSignTexts.indexOf(s)));
        } else if (key == QLatin1String("tnved")) {
            if (value.trimmed().isEmpty()) {
                c.tnved.clear();
                continue;
            }
            const int i = tnvedIndex(value);
            if (i < 0) {
                f.error = QStringLiteral("Значения \"") + value.trimmed() +
                          QStringLiteral("\" нет в списке поля tnved");
                return f;
            }
            c.chooseTnved(kTnvedEntries[i]);
        }
    }
    const TnvedRules rules = tnvedRules(c.tnvedCode());
    for (const auto& [key, value] : pairs) {
        const QString v = value.trimmed();
        bool ok = true;
        if (key == QLatin1String("sign") || key == QLatin1String("tnved"))
            continue;
        else if (key == QLatin1String("gtin"))
            c.gtin = v;
        else if (key == QLatin1String("good_id"))
            c.goodId = v;
        else if (key == QLatin1String("kind"))
            ok = pick(key, value, rules.kinds, false, c.kind);
        else if (key == QLatin1String("okpd2"))
            ok = pick(key, value, rules.okpd, true, c.okpd2);
        else if (key == QLatin1String("excise"))
            ok = pick(key, value, rules.excise, true, c.excise);
        else if (key == QLatin1String("aroma"))
            ok = pick(key, value, kAromas, false, c.aroma);
        else if (key == QLatin1String("category"))
            ok = pick(key, value, rules.categories, false, c.category);
        else if (key == QLatin1String("volume"))
            c.volume = v;
        else if (key == QLatin1String("volume_unit"))
            ok = pick(key, value, rules.volumeUnits, false, c.volumeUnit);
        else if (key == QLatin1String("quantity"))
            c.quantity = v;
        else if (key == QLatin1String("quantity_unit"))
            ok = pick(key, value, kQuantityUnits, false, c.quantityUnit);
        else if (key == QLatin1String("nicotine"))
            c.nicotine = v;
        else if (key == QLatin1String("brand"))
            c.brand = v;
        else if (key == QLatin1String("name"))
            c.name = v;
        else if (key == QLatin1String("country"))
            c.country = v;
        else if (key == QLatin1String("sgr"))
            c.sgr = v;
        else if (key == QLatin1String("declaration"))
            c.declaration = v;
        else if (key == QLatin1String("declaration_date"))
            ok = date(key, value, c.declarationDate);
        else if (key == QLatin1String("certificate"))
            c.certificate = v;
        else if (key == QLatin1String("certificate_date"))
            ok = date(key, value, c.certificateDate);
        else if (key == QLatin1String("set")) {
            const qsizetype semi = v.indexOf(QLatin1Char(';'));
            if (semi < 0) {
                f.error = QStringLiteral("Строка состава набора должна иметь вид set=GTIN;КОЛИЧЕСТВО: ") + v;
                return f;
            }
            c.set << SetItem{v.left(semi).trimmed(), v.mid(semi + 1).trimmed()};
        } else {
            f.error = QStringLiteral("Неизвестный ключ в файле карточки: ") + key;
            return f;
        }
        if (!ok)
            return f;
    }
    return f;
}

bool writeCardGtin(const QString& path, const QString& gtin, QString* error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл ") + path;
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const bool crlf = bytes.contains("\r\n");
    QStringList lines = fileLines(bytes);
    bool replaced = false;
    for (QString& l : lines) {
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).trimmed().compare(QLatin1String("gtin"), Qt::CaseInsensitive) == 0) {
            l = QStringLiteral("gtin=") + gtin;
            replaced = true;
        }
    }
    if (!replaced) {
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.last() = QStringLiteral("gtin=") + gtin, lines << QString();
        else
            lines << QStringLiteral("gtin=") + gtin;
    }
    QByteArray out = lines.join(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")).toUtf8();
    if (bom)
        out.prepend("\xEF\xBB\xBF");
    const WriteResult w = writeFileAtomically(path, out);
    if (!w.ok && error)
        *error = QStringLiteral("Не удалось записать файл ") + path;
    return w.ok;
}

} // namespace catalogue
