#include "circulation/ui/TCorrectionTab.h"

#include <QPushButton>

TCorrectionTab::TCorrectionTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsKorrekt"), parent)
{
    cbCisChange = named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("cbCisChange"));
    setRow({cbCisChange});
}

void TCorrectionTab::followToken(bool on, bool)
{
    cbCisChange->setEnabled(on);
}
