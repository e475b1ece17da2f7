#include "circulation/ui/TIntroductionTab.h"

#include "core/ShellSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TIntroductionTab::TIntroductionTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsVvod"), parent)
{
    cbVvodVid = named(new QComboBox, QStringLiteral("cbVvodVid"));
    cbVvodVid->addItems({QStringLiteral("Производство РФ"), QStringLiteral("Контрактное производство РФ"),
                         QStringLiteral("Получение от физических лиц"),
                         QStringLiteral("Трансграничная торговля"), QStringLiteral("Импорт с ФТС"),
                         QStringLiteral("Маркировка остатков")});
    btnVvodOborotXML = named(new QPushButton(QStringLiteral("Создать файл для ввода в оборот")),
                             QStringLiteral("btnVvodOborotXML"));
    btnGisSendVvod =
        named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("btnGisSendVvod"));
    setRow({new QLabel(QStringLiteral("Вид документа: ")), cbVvodVid, btnVvodOborotXML, btnGisSendVvod});
}

void TIntroductionTab::startUp(const IniFile& ini)
{
    // The remains marking is not offered at start-up.
    int vvod = EnteringSettings(ini).kind();
    if (vvod == 5)
        vvod = 0;
    cbVvodVid->setCurrentIndex(vvod >= 0 && vvod < cbVvodVid->count() ? vvod : -1);
}

void TIntroductionTab::followTable(bool filled)
{
    btnVvodOborotXML->setEnabled(filled);
}

void TIntroductionTab::followToken(bool on, bool)
{
    btnGisSendVvod->setVisible(on);
    fileAndSend(btnVvodOborotXML, btnGisSendVvod, on);
}
