/*
 * Renders an OpenSSL X509 name as the subject text the Windows store shows, and reads attribute
 * values back out of such text. renderSubject maps each entry's dotted OID through attributeName,
 * quotes its value through quoteValue, groups entries by relative name and reverses the groups.
 * parseSubject undoes that splitting and quoting. subjectValue and the owner, person and INN
 * helpers build on parseSubject. Nothing is kept between calls except constant lookup tables.
 */
#include "signature/CertificateSubject.h"

#include <QHash>

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

namespace cert {

QString attributeName(const QString& oid)
{
    // The short names of the Windows store, with those that CryptoPro registers for the
    // Russian qualified certificate attributes.
    static const QHash<QString, QString> names = {
        {QStringLiteral("2.5.4.3"), QStringLiteral("CN")},
        {QStringLiteral("2.5.4.4"), QStringLiteral("SN")},
        {QStringLiteral("2.5.4.5"), QStringLiteral("SERIALNUMBER")},
        {QStringLiteral("2.5.4.6"), QStringLiteral("C")},
        {QStringLiteral("2.5.4.7"), QStringLiteral("L")},
        {QStringLiteral("2.5.4.8"), QStringLiteral("S")},
        {QStringLiteral("2.5.4.9"), QStringLiteral("STREET")},
        {QStringLiteral("2.5.4.10"), QStringLiteral("O")},
        {QStringLiteral("2.5.4.11"), QStringLiteral("OU")},
        {QStringLiteral("2.5.4.12"), QStringLiteral("T")},
        {QStringLiteral("2.5.4.13"), QStringLiteral("Description")},
        {QStringLiteral("2.5.4.17"), QStringLiteral("PostalCode")},
        {QStringLiteral("2.5.4.18"), QStringLiteral("POBox")},
        {QStringLiteral("2.5.4.20"), QStringLiteral("Phone")},
        {QStringLiteral("2.5.4.42"), QStringLiteral("G")},
        {QStringLiteral("2.5.4.43"), QStringLiteral("I")},
        {QStringLiteral("2.5.4.46"), QStringLiteral("dnQualifier")},
        {QStringLiteral("1.2.840.113549.1.9.1"), QStringLiteral("E")},
        {QStringLiteral("0.9.2342.19200300.100.1.25"), QStringLiteral("DC")},
        {QStringLiteral("1.2.643.3.131.1.1"), QStringLiteral("INN")},
        {QStringLiteral("1.2.643.100.1"), QStringLiteral("OGRN")},
        {QStringLiteral("1.2.643.100.3"), QStringLiteral("SNILS")},
        {QStringLiteral("1.2.643.100.5"), QStringLiteral("OGRNIP")},
    };
    const auto it = names.constFind(oid);
    // Unknown OIDs keep their dotted form behind "OID.". An empty OID, which oidText returns on
    // failure, renders as just "OID.".
    return it != names.cend() ? *it : QStringLiteral("OID.") + oid;
}

QString quoteValue(const QString& value)
{
    static const QString special = QStringLiteral(",+=\"<>#;\n\r");
    // An empty value is quoted so it renders as "" rather than vanishing. Blanks at either end are
    // quoted because parseSubject trims unquoted values and would lose them.
    bool quote = value.isEmpty() || value.front().isSpace() || value.back().isSpace();
    for (int i = 0; !quote && i < value.size(); ++i)
        quote = special.contains(value[i]);
    if (!quote)
        return value;
    QString v = value;
    // Example: a"b,c becomes "a""b,c".
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

namespace {

QString oidText(const ASN1_OBJECT* obj)
{
    char buf[128];
    // With the last argument 1, OBJ_obj2txt always writes the dotted number, never a short name,
    // which is the form the names table is keyed by. It returns the full length needed, so n >=
    // sizeof buf means the text was cut and is dropped.
    const int n = OBJ_obj2txt(buf, sizeof buf, obj, 1);
    return n > 0 && n < int(sizeof buf) ? QString::fromLatin1(buf, n) : QString();
}

QString entryValue(const X509_NAME_ENTRY* e)
{
    unsigned char* utf8 = nullptr;
    // The call converts any ASN.1 string type to UTF-8 in a buffer it allocates, which is released
    // with OPENSSL_free. A negative length means failure and gives an empty value.
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
    if (n < 0)
        return {};
    QString v = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
    OPENSSL_free(utf8);
    return v;
}

} // namespace

QString renderSubject(const X509_NAME* name)
{
    if (!name)
        return {};
    // Group the entries by relative name, keeping the encoded order inside each group.
    QList<QStringList> rdns;
    int lastSet = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
        // Entries with the same set index belong to one multi-valued relative name. Example: sets
        // 0, 1, 1 for C, O, OU give the groups [C] and [O, OU], rendered as "O=.. + OU=.., C=..".
        const int set = X509_NAME_ENTRY_set(e);
        if (rdns.isEmpty() || set != lastSet)
            rdns.append(QStringList());
        lastSet = set;
        rdns.last() << attributeName(oidText(X509_NAME_ENTRY_get_object(e))) + QLatin1Char('=') +
                           quoteValue(entryValue(e));
    }
    QStringList parts;
    // The reversed walk puts the most specific relative name first.
    for (auto it = rdns.crbegin(); it != rdns.crend(); ++it)
        parts << it->join(QLatin1String(" + "));
    return parts.join(QLatin1String(", "));
}

QList<SubjectAttribute> parseSubject(const QString& subject)
{
    QList<SubjectAttribute> out;
    int i = 0;
    const int n = int(subject.size());
    while (i < n) {
        // Skips the blank that follows ", " and " + ".
        while (i < n && subject[i] == QLatin1Char(' '))
            ++i;
        const int eq = int(subject.indexOf(QLatin1Char('='), i));
        // Text after the last attribute that holds no '=' is dropped.
        if (eq < 0)
            break;
        SubjectAttribute a;
        a.type = subject.mid(i, eq - i).trimmed();
        i = eq + 1;
        if (i < n && subject[i] == QLatin1Char('"')) {
            // Quoted: up to the quote that is not doubled.
            ++i;
            while (i < n) {
                if (subject[i] == QLatin1Char('"')) {
                    // A doubled quote inside a quoted value stands for one quote character.
                    if (i + 1 < n && subject[i + 1] == QLatin1Char('"')) {
                        a.value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                a.value += subject[i++];
            }
            // Anything between the closing quote and the separator is kept, as Windows would.
            while (i < n && subject[i] != QLatin1Char(',') && subject[i] != QLatin1Char('+'))
                a.value += subject[i++];
        } else {
            const int start = i;
            // Unquoted values hold neither separator: Windows quotes those.
            while (i < n && subject[i] != QLatin1Char(',') && subject[i] != QLatin1Char('+'))
                ++i;
            a.value = subject.mid(start, i - start).trimmed();
        }
        out.append(a);
        // ',' and '+' are treated alike, so the result is a flat list and the relative-name
        // grouping is lost.
        if (i < n)
            ++i; // the separator
    }
    return out;
}

QString subjectValue(const QString& subject, const QString& type)
{
    // The subject is parsed again on every call, and the first match wins.
    for (const SubjectAttribute& a : parseSubject(subject))
        if (a.type.compare(type, Qt::CaseInsensitive) == 0)
            return a.value;
    return {};
}

QString ownerText(const QString& subject)
{
    return subjectValue(subject, QStringLiteral("CN"));
}

QString personText(const QString& subject)
{
    // A missing SN or G still leaves the blank: with neither, the result is " ".
    return subjectValue(subject, QStringLiteral("SN")) + QLatin1Char(' ') +
           subjectValue(subject, QStringLiteral("G"));
}

QString innText(const QString& subject)
{
    // Types are tried in this order. Present but empty values are skipped, so a later type can
    // still supply the INN.
    static const QStringList types = {QStringLiteral("OID.1.2.643.100.4"), QStringLiteral("INNLE"),
                                      QStringLiteral("ИНН ЮЛ"), QStringLiteral("ИНН"), QStringLiteral("INN")};
    for (const QString& t : types) {
        QString inn = subjectValue(subject, t);
        if (inn.isEmpty())
            continue;
        // A legal entity's 10-digit INN written in 12 digits.
        if (inn.size() == 12 && inn.startsWith(QLatin1String("00")))
            inn.remove(0, 2);
        return inn;
    }
    // None of the types holds a value, so the fixed kNoInn text is returned.
    return QString::fromLatin1(kNoInn);
}

} // namespace cert
