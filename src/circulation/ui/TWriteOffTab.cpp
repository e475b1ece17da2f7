#include "circulation/ui/TWriteOffTab.h"

#include <QPushButton>

TWriteOffTab::TWriteOffTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsSpisanie"), parent)
{
    sbVibitieXML = named(new QPushButton(QStringLiteral("Создать xlsx-файл для списания")),
                         QStringLiteral("sbVibitieXML"));
    sbVibitie = named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("sbVibitie"));
    setRow({sbVibitieXML, sbVibitie});
}

void TWriteOffTab::followTable(bool filled)
{
    sbVibitieXML->setEnabled(filled);
}

void TWriteOffTab::followToken(bool on, bool)
{
    sbVibitie->setVisible(on);
    fileAndSend(sbVibitieXML, sbVibitie, on);
}
