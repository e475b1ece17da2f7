#include "catalogue/GtinDescriptions.h"

#include "codes/CodeRules.h"
#include "core/IniFile.h"

#include <QDir>

namespace catalogue {

namespace {

QString extraKey(int i, const char* part)
{
    return QStringLiteral("edDp") + QString::number(i + 1) + QLatin1String(part);
}

bool realValue(const QString& v, const QString& prompt = {})
{
    const QString t = v.trimmed();
    return !t.isEmpty() && (prompt.isEmpty() || t != prompt);
}

} // namespace

QString normalPrice(const QString& typed)
{
    QString t = typed.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return typed.trimmed();
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

GtinDescriptions::GtinDescriptions(const QString& programDir, const QString& inn)
    : m_path(QDir(programDir).filePath(fileName(inn)))
{
}

QString GtinDescriptions::fileName(const QString& inn)
{
    return QStringLiteral("GTINTarvenkol_") + inn.trimmed() + QStringLiteral(".ini");
}

QStringList GtinDescriptions::gtins() const
{
    return IniFile(m_path).sections();
}

std::optional<GtinDescription> GtinDescriptions::find(const QString& gtin) const
{
    const IniFile ini(m_path);
    const QString s = gtin.trimmed();
    if (s.isEmpty() || !ini.sections().contains(s, Qt::CaseInsensitive))
        return std::nullopt;
    const auto get = [&](const QString& key) { return ini.readString(s, key); };
    GtinDescription d;
    d.name = get(QStringLiteral("name"));
    d.kind = get(QStringLiteral("productTypeDesc"));
    d.brand = get(QStringLiteral("brand"));
    d.model = get(QStringLiteral("model"));
    d.color = get(QStringLiteral("color"));
    d.size = get(QStringLiteral("productSize"));
    d.country = get(QStringLiteral("country"));
    d.material = get(QStringLiteral("materialUpper"));
    d.producerInn = get(QStringLiteral("inn"));
    d.producerName = get(QStringLiteral("inn_produser"));
    d.tnved = get(QStringLiteral("tnVedCode10"));
    d.tnvedName = get(QStringLiteral("NametnVedCode10"));
    d.price = get(QStringLiteral("Price"));
    d.picture = get(QStringLiteral("Picture"));
    d.sno = ini.readString(s, QStringLiteral("sno"), QStringLiteral("без НДС"));
    for (int i = 0; ini.hasKey(s, QStringLiteral("Deskription_") + QString::number(i)); ++i)
        d.text << get(QStringLiteral("Deskription_") + QString::number(i));
    d.made = QDate::fromString(get(QStringLiteral("DateMade")), QStringLiteral("dd.MM.yyyy"));
    for (int i = 0; i < 5; ++i) {
        d.extraNames[size_t(i)] = get(extraKey(i, "Name"));
        d.extraValues[size_t(i)] = get(extraKey(i, "Value"));
    }
    return d;
}

QString GtinDescriptions::name(const QString& gtin) const
{
    const auto d = find(gtin);
    return d ? d->name : QString();
}

QString GtinDescriptions::price(const QString& gtin) const
{
    const auto d = find(gtin);
    return d ? d->price : QString();
}

QString GtinDescriptions::problem(const QString& gtin, const GtinDescription& d, QString* field)
{
    const auto fail = [field](const char* f, const QString& text) {
        if (field)
            *field = QLatin1String(f);
        return text;
    };
    const QString g = gtin.trimmed();
    if (g.isEmpty())
        return fail("gtin", QStringLiteral("Ошибка! Вы не указали GTIN"));
    if (g.size() != 14)
        return fail("gtin", QStringLiteral("Ошибка! Длина GTIN должна быть равна 14 символам"));
    for (const QChar c : g)
        if (!c.isDigit() || c.unicode() > '9')
            return fail("gtin", QStringLiteral("Ошибка! GTIN должен состоять только из цифр"));
    if (d.name.trimmed().isEmpty())
        return fail("name", QStringLiteral("Ошибка! Вы не указали наименование товара"));
    if (!codes::checkInn(d.producerInn.trimmed()))
        return fail("inn", QStringLiteral("Ошибка! Вы указали некорректный ИНН производителя/импортера"));
    return {};
}

QString GtinDescriptions::save(const QString& gtin, const GtinDescription& d)
{
    if (const QString p = problem(gtin, d); !p.isEmpty())
        return p;
    const QString s = gtin.trimmed();
    IniFile ini(m_path);
    bool ok = true;
    const auto put = [&](const QString& key, const QString& value) { ok &= ini.writeString(s, key, value); };

    put(QStringLiteral("name"), d.name.trimmed());
    if (realValue(d.kind, kKindPrompt)) {
        const QString k = d.kind.trimmed();
        const qsizetype cut = k.indexOf(QLatin1String(" ("));
        put(QStringLiteral("productTypeDesc"), cut >= 0 ? k.left(cut) : k);
    }
    if (realValue(d.brand, kBrandPrompt))
        put(QStringLiteral("brand"), d.brand.trimmed());
    if (realValue(d.model))
        put(QStringLiteral("model"), d.model.trimmed());
    if (realValue(d.color, kColorPrompt))
        put(QStringLiteral("color"), d.color.trimmed());
    if (realValue(d.size, kSizePrompt)) {
        const QString v = d.size.trimmed();
        put(QStringLiteral("productSize"), v.contains(QLatin1String("> ")) ? v.mid(12) : v);
    }
    if (realValue(d.country, kCountryPrompt)) {
        QString v = d.country.trimmed();
        if (v.contains(QLatin1String(": ")))
            v = v.mid(5);
        const qsizetype cut = v.indexOf(QLatin1String(" ("));
        put(QStringLiteral("country"), cut >= 0 ? v.left(cut) : v);
    }
    if (realValue(d.material))
        put(QStringLiteral("materialUpper"), d.material.trimmed());
    put(QStringLiteral("inn"), d.producerInn.trimmed());
    if (realValue(d.producerName))
        put(QStringLiteral("inn_produser"), d.producerName.trimmed());
    if (realValue(d.tnved))
        put(QStringLiteral("tnVedCode10"), d.tnved.trimmed());
    if (realValue(d.tnvedName))
        put(QStringLiteral("NametnVedCode10"), d.tnvedName.trimmed());
    const QString price = normalPrice(d.price);
    if (realValue(price) && price != QLatin1String("0,00"))
        put(QStringLiteral("Price"), price);
    if (realValue(d.picture))
        put(QStringLiteral("Picture"), d.picture.trimmed());
    for (int i = 0; i < d.text.size(); ++i)
        put(QStringLiteral("Deskription_") + QString::number(i), d.text[i]);
    // A shorter text leaves no stale lines behind.
    for (const QString& key : ini.keys(s))
        if (key.startsWith(QLatin1String("Deskription_"), Qt::CaseInsensitive)) {
            bool isNumber = false;
            const int n = key.mid(12).toInt(&isNumber);
            if (isNumber && n >= d.text.size())
                ok &= ini.deleteKey(s, key);
        }
    if (d.made.isValid() && d.made != kNoMadeDate)
        put(QStringLiteral("DateMade"), d.made.toString(QStringLiteral("dd.MM.yyyy")));
    for (int i = 0; i < 5; ++i) {
        if (realValue(d.extraNames[size_t(i)]))
            put(extraKey(i, "Name"), d.extraNames[size_t(i)].trimmed());
        if (realValue(d.extraValues[size_t(i)]))
            put(extraKey(i, "Value"), d.extraValues[size_t(i)].trimmed());
    }
    return ok ? QString() : QStringLiteral("Не удалось записать файл ") + m_path;
}

bool GtinDescriptions::erase(const QString& gtin)
{
    return IniFile(m_path).eraseSection(gtin.trimmed());
}

} // namespace catalogue
