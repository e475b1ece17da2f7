#include "circulation/ui/TSetsTab.h"

#include <QPushButton>

TSetsTab::TSetsTab(TabHost& host, QWidget* parent) : TabPage(host, QStringLiteral("tsNabor"), parent)
{
    setRow({named(new QPushButton(QStringLiteral("Открыть файл с кодами наборов")),
                  QStringLiteral("sbOpenKIN"))});
}
