#pragma once
// Small UPD documents and code tables for the UPD tests.
#include "codes/CodeTable.h"
#include "edo/Upd.h"

namespace testutil {

inline const QString kGs = QString(QChar(0x1D));

// A status-checked table (kind CZ): two GTINs, five codes; one code carries its GS tail in
// column 1, one is written off. Columns: 1 code, 3 status, 5 name, 7 GTIN, 10 pack type.
inline void fillShipmentTable(CodeTable& t)
{
    QStringList headers;
    for (int c = 0; c < 25; ++c)
        headers << QString::number(c);
    auto row = [](const QString& code, const QString& status, const QString& name, const QString& gtin,
                  const QString& pack) {
        QStringList r(25);
        r[1] = code;
        r[3] = status;
        r[5] = name;
        r[7] = gtin;
        r[10] = pack;
        return r;
    };
    const QString unit = QStringLiteral("Единица товара (пачка) (UNIT)");
    const QString block = QStringLiteral("Упаковка 1-го уровня (блок) (LEVEL1)");
    t.reset(headers, QVector<int>(25, 64),
            {row("0104600000000017215abcDEF", "В ОБОРОТЕ", "Сигареты \"Ява\" & Co", "04600000000017", unit),
             row("0104600000000017215abcDEG" + kGs + "93dGVz", "НАНЕСЕН", "", "04600000000017", unit),
             row("0104600000000017215abcDEH", "ВЫБЫЛ", "Сигареты \"Ява\" & Co", "04600000000017", unit),
             row("0104600000000024215zzz001", "В ОБОРОТЕ", "Блок <10 пачек>", "04600000000024", block),
             row("0104600000000024215zzz002", "В ОБОРОТЕ", "Блок <10 пачек>", "04600000000024", block)});
    t.setKind(QStringLiteral("CZ"));
}

inline edo::Party legalParty(const QString& inn, const QString& name, const QString& edoId)
{
    edo::Party p;
    p.inn = inn;
    p.kpp = inn.left(4) + QStringLiteral("01001");
    p.name = name;
    p.edoId = edoId;
    p.addressLine = QStringLiteral("125009, г Москва, ул Тверская, д 7");
    p.index = QStringLiteral("125009");
    p.regionCode = QStringLiteral("77");
    p.city = QStringLiteral("Москва");
    p.street = QStringLiteral("ул Тверская");
    p.house = QStringLiteral("7");
    return p;
}

inline edo::UpdDocument sampleDocument()
{
    edo::UpdDocument d;
    d.header.number = QStringLiteral("15");
    d.header.date = QDate(2026, 12, 10);
    d.header.basisDate = QDate(2026, 12, 1);
    d.seller = legalParty(QStringLiteral("7707083893"), QStringLiteral("ООО \"РОМАШКА\""),
                          QStringLiteral("2LT-7707083893-770701001-202401010000000000002"));
    d.seller.ogrn = QStringLiteral("1027700132195");
    d.buyer = legalParty(QStringLiteral("7720123457"), QStringLiteral("АО \"СЕВЕРНАЯ\""),
                         QStringLiteral("2LT-7720123457-772001001-202401010000000000003"));
    d.signer = {QStringLiteral("Генеральный директор"), QStringLiteral("Иванов"), QStringLiteral("Иван"),
                QStringLiteral("Иванович")};
    edo::UpdLine a;
    a.key = QStringLiteral("04600000000017");
    a.name = QStringLiteral("Сигареты");
    a.quantity = 2000;
    a.price = 10000;
    a.rate = QStringLiteral("22%");
    a.packType = QStringLiteral("UNIT");
    a.codes = {QStringLiteral("0104600000000017215abcDEF"), QStringLiteral("0104600000000017215abcDEG")};
    edo::recalc(a);
    d.lines << a;
    return d;
}

} // namespace testutil
