#pragma once
#include <QMap>
#include <QStringList>
#include <QVector>

// What the program hands to each label of a run: the variables asked by name, the data of the
// DataMatrix picture and the text of the linear barcode.
namespace labels {

// Where the EAN-13 of BarCode1 comes from on user layouts.
enum class EanMode { FromGtin = 0, Fixed = 1, Counted = 2, Column = 3, Sscc = 4 };

struct LabelOptions
{
    bool numbering = true;
    QString vid; // "Доп.строка 1"
    QString prz; // "Доп.строка 2"
    QString inn;
    QString company;
    bool remains = false; // "МАРКИРОВКА ОСТАТКОВ"
    bool logo = true;
    bool userLayout = false;
    bool printEan = false;
    EanMode eanMode = EanMode::FromGtin;
    QString eanField;
    int eanColumn = -1;
    QMap<QString, QString> extra; // further variables of one-off prints (TextRE of the code information)
    QString fixedDataMatrix;      // when set, the DataMatrix of every label holds exactly this
};

class LabelSource
{
public:
    // `rows` are table rows (column 0 the number, 1 the identification part, 2 the key, ...).
    LabelSource(QVector<QStringList> rows, LabelOptions options);

    int count() const { return int(m_rows.size()); }
    const LabelOptions& options() const { return m_opt; }

    QString fullCode(int record) const;
    // A value by its case-sensitive name; names the program does not know give an empty text.
    QString variable(int record, const QString& name) const;
    // "[GTIN] [KM]" -> the values; brackets around unknown names give an empty text.
    QString substitute(int record, const QString& text) const;
    QString dataMatrixData(int record) const;
    QString barcodeText(int record) const;
    bool barcodeVisible() const { return !m_opt.userLayout || m_opt.printEan; }
    // The EAN field after the run (counted mode moves it on per label).
    QString eanFieldAfterRun() const;

private:
    QString cell(int record, int col) const;

    QVector<QStringList> m_rows;
    LabelOptions m_opt;
    QStringList m_counted; // counted EANs, one per record
};

// A one-off text report (code information, permit document): no numbering or logo, a user
// layout, TextRE the text.
LabelOptions textSheetOptions(const QString& text);

QString nextEan(const QString& ean);
QString composeEan(const QString& prefix, const QString& serial);

} // namespace labels
