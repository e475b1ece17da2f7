#pragma once
// The participant's own descriptions of the GTINs it ships: one file per participant beside
// the program ("GTINTarvenkol_" + INN + ".ini", Windows-1251, CR LF), one section per GTIN.
// The UPD and the order lines read names and prices from it.
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace catalogue {

struct GtinDescription
{
    QString name;                       // name
    QString kind;                       // productTypeDesc
    QString brand;                      // brand
    QString model;                      // model
    QString color;                      // color
    QString size;                       // productSize
    QString country;                    // country
    QString material;                   // materialUpper
    QString producerInn;                // inn
    QString producerName;               // inn_produser
    QString tnved;                      // tnVedCode10
    QString tnvedName;                  // NametnVedCode10
    QString price;                      // Price, "12,50"
    QString picture;                    // Picture
    QString sno;                        // sno (read only: the UPD's VAT rate text)
    QStringList text;                   // Deskription_0, Deskription_1, ...
    QDate made;                         // DateMade
    std::array<QString, 5> extraNames;  // edDp1Name ... edDp5Name
    std::array<QString, 5> extraValues; // edDp1Value ... edDp5Value
};

// The prompts a field shows when it holds no value; a prompt is never stored.
inline const QString kKindPrompt = QStringLiteral("Укажите вид изделия");
inline const QString kBrandPrompt = QStringLiteral("Укажите брэнд изделия");
inline const QString kColorPrompt = QStringLiteral("Укажите цвет изделия");
inline const QString kSizePrompt = QStringLiteral("Размер изделия");
inline const QString kCountryPrompt = QStringLiteral("Укажите страну производства");
// DateMade's initial value, which stands for no date.
inline const QDate kNoMadeDate{2020, 1, 1};

// "12.5" -> "12,50"; a value that is not a number stays as typed.
QString normalPrice(const QString& typed);

class GtinDescriptions
{
public:
    // programDir: the program folder; inn: the participant.
    GtinDescriptions(const QString& programDir, const QString& inn);
    static QString fileName(const QString& inn);
    const QString& path() const { return m_path; }

    QStringList gtins() const; // the described GTINs, in file order
    std::optional<GtinDescription> find(const QString& gtin) const;
    QString name(const QString& gtin) const;  // empty when none
    QString price(const QString& gtin) const; // as stored ("12,50"), empty when none

    // "Записать": the checks in the window's order (the message of the first failure, nothing
    // written), then every field holding a value is written; keys of fields without one keep
    // what they had, except the free-text lines, which follow the text. Returns the message,
    // empty on success.
    QString save(const QString& gtin, const GtinDescription& d);
    // "Удалить": the GTIN's section goes.
    bool erase(const QString& gtin);

    // The first failing check of "Записать", empty when all pass; *field names the field
    // ("gtin", "name", "inn").
    static QString problem(const QString& gtin, const GtinDescription& d, QString* field = nullptr);

private:
    QString m_path;
};

} // namespace catalogue
