#include "catalogue/TnvedTree.h"

#include "catalogue/CardLists.h"

namespace catalogue {

namespace {

const QString k2403 =
    QStringLiteral("2403: Прочий табак и промышленные заменители табака, промышленного изготовления; "
                   "табак «гомогенизированный» или «восстановленный»; табачные экстракты и эссенции");
const QString k2404 = QStringLiteral(
    "2404: Продукция, содержащая табак, восстановленный табак, никотин или заменители табака "
    "или никотина, предназначенная для вдыхания без горения; прочая никотинсодержащая продукция");

} // namespace

const QList<TnvedHeading>& tnvedTree()
{
    // Built on first use: the card form's entries live in another file.
    static const QList<TnvedHeading> tree{
        {QStringLiteral("2402: Сигары, сигары с обрезанными концами, сигариллы и сигареты из табака или его "
                        "заменителей"),
         {QStringLiteral("2402100000: Сигары, сигары с обрезанными концами и сигариллы, содержащие табак"),
          QStringLiteral("2402201000: Сигареты, содержащие табак, с гвоздикой"),
          QStringLiteral("2402209000: Сигареты, содержащие табак, прочие"),
          QStringLiteral("2402900000: Сигары, сигары с обрезанными концами, сигариллы и сигареты из "
                         "заменителей табака")}},
        {k2403,
         {QStringLiteral("2403110000: Табак для кальяна"),
          QStringLiteral("2403191000: Табак курительный в первичных упаковках нетто-массой не более 500 г"),
          QStringLiteral("2403199000: Табак курительный прочий"),
          QStringLiteral("2403910000: Табак «гомогенизированный» или «восстановленный»"),
          QStringLiteral("2403991000: Табак жевательный и нюхательный"),
          QStringLiteral("2403999000: Прочий табак и промышленные заменители табака"), kTnvedEntries[0],
          kTnvedEntries[1]}},
        {k2404,
         {QStringLiteral(
              "2404110000: Продукция, содержащая табак или восстановленный табак, для вдыхания без "
              "горения"),
          kTnvedEntries[2], kTnvedEntries[3], kTnvedEntries[4],
          QStringLiteral("2404190000: Прочая продукция для вдыхания без горения"), kTnvedEntries[5],
          kTnvedEntries[6],
          QStringLiteral("2404910000: Прочая никотинсодержащая продукция, предназначенная для употребления "
                         "внутрь")}},
    };
    return tree;
}

const QString& tnvedReferenceText()
{
    static const QString text =
        QStringLiteral("\nКОДЫ ТОВАРНОЙ НОМЕНКЛАТУРЫ НСП, ПОДЛЕЖАЩИЕ МАРКИРОВКЕ.\n\n") + k2403 +
        QStringLiteral("\n") + k2404 +
        QStringLiteral("\n\nДЛЯ СПРАВКИ!!!\n"
                       "Классификатор ТН ВЭД (Товарная Номенклатура Внешне-Экономической Деятельности)");
    return text;
}

QString tnvedNodeCode(const QString& nodeText)
{
    const QString code = nodeText.left(10);
    return code.contains(QLatin1Char(':')) ? QString() : code;
}

int tnvedEntryForCode(const QString& code10)
{
    for (int i = 0; i < 6; ++i)
        if (kTnvedEntries[i].startsWith(code10))
            return i;
    return 6;
}

} // namespace catalogue
