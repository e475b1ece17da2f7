#include "catalogue/GoodsLists.h"

namespace catalogue {

const QStringList& goodsGroups()
{
    static const QStringList groups{
        QStringLiteral(
            "4203: Предметы одежды и принадлежности к одежде, из натуральной кожи или композиционной "
            "кожи"),
        QStringLiteral(
            "6106: Блузки, блузы и блузоны трикотажные машинного или ручного вязания, женские или для "
            "девочек"),
        QStringLiteral(
            "6201: Пальто, полупальто, накидки, плащи, куртки (включая лыжные), ветровки, штормовки и "
            "аналогичные изделия мужские или для мальчиков, кроме изделий товарной позиции 6203"),
        QStringLiteral(
            "6202: Пальто, полупальто, накидки, плащи, куртки (включая лыжные), ветровки, штормовки и "
            "аналогичные изделия женские или для девочек, кроме изделий товарной позиции 6204"),
        QStringLiteral("6302: Белье постельное, столовое, туалетное и кухонное"),
    };
    return groups;
}

const QStringList& textileKinds()
{
    static const QStringList kinds{
        QStringLiteral("АЖУРНАЯ САЛФЕТКА/САЛФЕТКА ПОД ПРИБОРЫ"),
        QStringLiteral("ГОСТЕВОЕ ПОЛОТЕНЦЕ ДЛЯ РУК"),
        QStringLiteral("ДОРОЖКА"),
        QStringLiteral("ИЗДЕЛИЯ ДЛЯ САУНЫ"),
        QStringLiteral("КОВРИК"),
        QStringLiteral("КОМПЛЕКТ"),
        QStringLiteral("КОМПЛЕКТ СТОЛОВОГО БЕЛЬЯ"),
        QStringLiteral("НАВОЛОЧКА КВАДРАТНАЯ"),
        QStringLiteral("НАВОЛОЧКА ПРЯМОУГОЛЬНАЯ"),
        QStringLiteral("НАВОЛОЧКА ЦИЛИНДРИЧЕСКАЯ"),
        QStringLiteral("НАМАТРАСНИК"),
        QStringLiteral("ПОДЗОР"),
        QStringLiteral("ПОДОДЕЯЛЬНИК С ВЫРЕЗОМ"),
        QStringLiteral("ПОДОДЕЯЛЬНИК С КЛАПАНОМ"),
        QStringLiteral("ПОКРЫВАЛО"),
        QStringLiteral("ПОКРЫТИЕ ДЛЯ ПОДУШЕК"),
        QStringLiteral("ПОКРЫТИЕ ДЛЯ СТУЛА"),
        QStringLiteral("ПОКРЫТИЯ ДЛЯ ДИВАНОВ"),
        QStringLiteral("ПОЛОТЕНЦА ПЛЯЖНЫЕ"),
        QStringLiteral("ПОЛОТЕНЦЕ БАННОЕ/КУПАЛЬНОЕ ПОЛОТЕНЦЕ"),
        QStringLiteral("ПОЛОТЕНЦЕ ДЛЯ ПУТЕШЕСТВИЙ"),
        QStringLiteral("ПОЛОТЕНЦЕ ДЛЯ РУК"),
        QStringLiteral("ПОЛОТЕНЦЕ ДЛЯ ЧАЙНОЙ ПОСУДЫ"),
        QStringLiteral("ПОЛОТЕНЦЕ КУХОННОЕ ДЛЯ СУШКИ"),
        QStringLiteral("ПОЛОТЕНЦЕ ПЛЯЖНОЕ"),
        QStringLiteral("ПРОСТЫНЯ"),
        QStringLiteral("ПРОСТЫНЯ НА РЕЗИНКЕ"),
        QStringLiteral("САЛФЕТКА ПОД ПРИБОРЫ (МНОГОРАЗОВАЯ)"),
        QStringLiteral("САЛФЕТКИ (МНОГОРАЗОВЫЕ)"),
        QStringLiteral("САЛФЕТКИ ДЛЯ СТЕКЛЯННОЙ ПОСУДЫ"),
        QStringLiteral("СКАТЕРТЬ (МНОГОРАЗОВАЯ)"),
        QStringLiteral("ТРЯПКА ДЛЯ МЫТЬЯ ПОСУДЫ"),
        QStringLiteral("НЕТ В СПРАВОЧНИКЕ"),
    };
    return kinds;
}

const QStringList& leatherOkpd2()
{
    static const QStringList codes{
        QStringLiteral("14.11.10.111 Пальто и плащи мужские из кожи"),
        QStringLiteral("14.11.10.112 Куртки мужские из кожи"),
        QStringLiteral("14.11.10.113 Пиджаки мужские из кожи"),
        QStringLiteral("14.11.10.114 Жилеты мужские из кожи"),
        QStringLiteral("14.11.10.115 Брюки мужские из кожи"),
        QStringLiteral("14.11.10.116 Костюмы мужские из кожи"),
        QStringLiteral("14.11.10.121 Пальто и плащи женские из кожи"),
        QStringLiteral("14.11.10.122 Куртки женские из кожи"),
        QStringLiteral("14.11.10.123 Жакеты женские из кожи"),
        QStringLiteral("14.11.10.124 Жилеты женские из кожи"),
        QStringLiteral("14.11.10.125 Брюки женские из кожи"),
        QStringLiteral("14.11.10.126 Юбки женские из кожи"),
        QStringLiteral("14.11.10.127 Платья и сарафаны женские из кожи"),
        QStringLiteral("14.11.10.128 Костюмы женские из кожи"),
        QStringLiteral("14.11.10.190 Одежда прочая из кожи"),
    };
    return codes;
}

const QStringList& linenOkpd2()
{
    static const QStringList codes{
        QStringLiteral("13.92.12.111 Простыни из хлопчатобумажных тканей"),
        QStringLiteral("13.92.12.112 Пододеяльники из хлопчатобумажных тканей"),
        QStringLiteral("13.92.12.113 Наволочки из хлопчатобумажных тканей"),
        QStringLiteral("13.92.12.114 Комплекты постельного белья из хлопчатобумажных тканей"),
        QStringLiteral("13.92.12.121 Простыни из льняных тканей"),
        QStringLiteral("13.92.12.122 Пододеяльники из льняных тканей"),
        QStringLiteral("13.92.12.123 Наволочки из льняных тканей"),
        QStringLiteral("13.92.12.124 Комплекты постельного белья из льняных тканей"),
        QStringLiteral("13.92.12.131 Простыни из шелковых тканей"),
        QStringLiteral("13.92.12.132 Пододеяльники из шелковых тканей"),
        QStringLiteral("13.92.12.133 Наволочки из шелковых тканей"),
        QStringLiteral("13.92.12.134 Комплекты постельного белья из шелковых тканей"),
        QStringLiteral("13.92.12.141 Простыни из смешанных тканей"),
        QStringLiteral("13.92.12.142 Пододеяльники из смешанных тканей"),
        QStringLiteral("13.92.12.143 Наволочки из смешанных тканей"),
        QStringLiteral("13.92.12.144 Комплекты постельного белья из смешанных тканей"),
        QStringLiteral("13.92.12.151 Простыни из синтетических тканей"),
        QStringLiteral("13.92.12.152 Пододеяльники из синтетических тканей"),
        QStringLiteral("13.92.12.153 Наволочки из синтетических тканей"),
        QStringLiteral("13.92.12.154 Комплекты постельного белья из синтетических тканей"),
        QStringLiteral("13.92.12.191 Простыни из прочих тканей"),
        QStringLiteral("13.92.12.192 Пододеяльники из прочих тканей"),
        QStringLiteral("13.92.12.193 Наволочки из прочих тканей"),
        QStringLiteral("13.92.12.194 Комплекты постельного белья из прочих тканей"),
        QStringLiteral("13.92.13.111 Скатерти из хлопчатобумажных тканей"),
        QStringLiteral("13.92.13.112 Салфетки из хлопчатобумажных тканей"),
        QStringLiteral("13.92.13.113 Салфетки под приборы из хлопчатобумажных тканей"),
        QStringLiteral("13.92.13.114 Дорожки из хлопчатобумажных тканей"),
        QStringLiteral("13.92.13.115 Комплекты столового белья из хлопчатобумажных тканей"),
        QStringLiteral("13.92.13.121 Скатерти из льняных тканей"),
        QStringLiteral("13.92.13.122 Салфетки из льняных тканей"),
        QStringLiteral("13.92.13.123 Салфетки под приборы из льняных тканей"),
        QStringLiteral("13.92.13.124 Дорожки из льняных тканей"),
        QStringLiteral("13.92.13.125 Комплекты столового белья из льняных тканей"),
        QStringLiteral("13.92.13.131 Скатерти из шелковых тканей"),
        QStringLiteral("13.92.13.132 Салфетки из шелковых тканей"),
        QStringLiteral("13.92.13.133 Салфетки под приборы из шелковых тканей"),
        QStringLiteral("13.92.13.134 Дорожки из шелковых тканей"),
        QStringLiteral("13.92.13.135 Комплекты столового белья из шелковых тканей"),
        QStringLiteral("13.92.13.141 Скатерти из смешанных тканей"),
        QStringLiteral("13.92.13.142 Салфетки из смешанных тканей"),
        QStringLiteral("13.92.13.143 Салфетки под приборы из смешанных тканей"),
        QStringLiteral("13.92.13.144 Дорожки из смешанных тканей"),
        QStringLiteral("13.92.13.145 Комплекты столового белья из смешанных тканей"),
        QStringLiteral("13.92.13.151 Скатерти из синтетических тканей"),
        QStringLiteral("13.92.13.152 Салфетки из синтетических тканей"),
        QStringLiteral("13.92.13.153 Салфетки под приборы из синтетических тканей"),
        QStringLiteral("13.92.13.154 Дорожки из синтетических тканей"),
        QStringLiteral("13.92.13.155 Комплекты столового белья из синтетических тканей"),
        QStringLiteral("13.92.13.191 Скатерти из прочих тканей"),
        QStringLiteral("13.92.13.192 Салфетки из прочих тканей"),
        QStringLiteral("13.92.13.193 Салфетки под приборы из прочих тканей"),
        QStringLiteral("13.92.13.194 Дорожки из прочих тканей"),
        QStringLiteral("13.92.13.195 Комплекты столового белья из прочих тканей"),
        QStringLiteral("13.92.14.110 Белье туалетное и кухонное из махровых и аналогичных петельных "
                       "хлопчатобумажных тканей"),
        QStringLiteral("13.92.14.120 Белье туалетное и кухонное из прочих тканей"),
    };
    return codes;
}

const QStringList* okpd2ForGroup(int group)
{
    switch (group) {
    case 0:
        return &leatherOkpd2();
    case 4:
        return &linenOkpd2();
    default:
        return nullptr;
    }
}

const QStringList& goodsColours()
{
    static const QStringList colours{
        QStringLiteral("БЕЖЕВЫЙ"),      QStringLiteral("БЕЛЫЙ"),       QStringLiteral("БИРЮЗОВЫЙ"),
        QStringLiteral("БОРДОВЫЙ"),     QStringLiteral("БРОНЗОВЫЙ"),   QStringLiteral("ГОЛУБОЙ"),
        QStringLiteral("ГОРЧИЧНЫЙ"),    QStringLiteral("ЖЕЛТЫЙ"),      QStringLiteral("ЗЕЛЕНЫЙ"),
        QStringLiteral("ЗОЛОТИСТЫЙ"),   QStringLiteral("КОРАЛЛОВЫЙ"),  QStringLiteral("КОРИЧНЕВЫЙ"),
        QStringLiteral("КРАСНЫЙ"),      QStringLiteral("ЛИЛОВЫЙ"),     QStringLiteral("МНОГОЦВЕТНЫЙ"),
        QStringLiteral("МОЛОЧНЫЙ"),     QStringLiteral("МЯТНЫЙ"),      QStringLiteral("ОЛИВКОВЫЙ"),
        QStringLiteral("ОРАНЖЕВЫЙ"),    QStringLiteral("ПЕРСИКОВЫЙ"),  QStringLiteral("РОЗОВЫЙ"),
        QStringLiteral("САЛАТОВЫЙ"),    QStringLiteral("СЕРЕБРИСТЫЙ"), QStringLiteral("СЕРЫЙ"),
        QStringLiteral("СИНИЙ"),        QStringLiteral("СИРЕНЕВЫЙ"),   QStringLiteral("ТЕМНО-СИНИЙ"),
        QStringLiteral("ТЕРРАКОТОВЫЙ"), QStringLiteral("ФИОЛЕТОВЫЙ"),  QStringLiteral("ФУКСИЯ"),
        QStringLiteral("ХАКИ"),         QStringLiteral("ЧЕРНЫЙ"),
    };
    return colours;
}

const QStringList& goodsSizes()
{
    static const QStringList sizes = [] {
        // Children's and adult sizes by half chest girth, letter sizes, then bed linen sizes.
        QStringList plain;
        for (int s = 16; s <= 70; s += 2)
            plain << QString::number(s);
        plain << QStringLiteral("XXS") << QStringLiteral("XS") << QStringLiteral("S") << QStringLiteral("M")
              << QStringLiteral("L") << QStringLiteral("XL") << QStringLiteral("XXL") << QStringLiteral("3XL")
              << QStringLiteral("4XL") << QStringLiteral("5XL") << QStringLiteral("ДЕТСКИЙ")
              << QStringLiteral("1-СПАЛЬНЫЙ") << QStringLiteral("1,5-СПАЛЬНЫЙ")
              << QStringLiteral("2-СПАЛЬНЫЙ") << QStringLiteral("ЕВРО") << QStringLiteral("СЕМЕЙНЫЙ");
        QStringList numbered;
        for (int i = 0; i < plain.size(); ++i)
            numbered << QStringLiteral("<%1> %2").arg(390000071 + i).arg(plain[i]);
        return numbered;
    }();
    return sizes;
}

} // namespace catalogue
