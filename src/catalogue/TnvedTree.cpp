#include "catalogue/TnvedTree.h"

#include "catalogue/CardLists.h"

namespace catalogue {

const QList<TnvedHeading> kTnvedTree{
    {QStringLiteral("2403: Прочий табак и промышленные заменители табака, промышленного изготовления; "
                    "табак «гомогенизированный» или «восстановленный»; табачные экстракты и эссенции"),
     {kTnvedEntries[0], kTnvedEntries[1]}},
    {QStringLiteral(
         "2404: Продукция, содержащая табак, восстановленный табак, никотин или заменители табака "
         "или никотина, предназначенная для вдыхания без горения; прочая никотинсодержащая продукция"),
     {kTnvedEntries[2], kTnvedEntries[3], kTnvedEntries[4], kTnvedEntries[5], kTnvedEntries[6],
      QStringLiteral(
          "2404910000: Прочая никотинсодержащая продукция, предназначенная для употребления внутрь")}},
};

const QString kTnvedReferenceText =
    QStringLiteral("\nКОДЫ ТОВАРНОЙ НОМЕНКЛАТУРЫ НСП, ПОДЛЕЖАЩИЕ МАРКИРОВКЕ.\n\n") + kTnvedTree[0].text +
    QStringLiteral("\n") + kTnvedTree[1].text +
    QStringLiteral("\n\nДЛЯ СПРАВКИ!!!\n"
                   "Классификатор ТН ВЭД (Товарная Номенклатура Внешне-Экономической Деятельности)");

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
