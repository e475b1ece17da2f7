#pragma once
#include "codes/ui/TabPage.h"

// "Наборы": the codes of sets (nicotine products only).
class TSetsTab : public TabPage
{
    Q_OBJECT
public:
    explicit TSetsTab(TabHost& host, QWidget* parent = nullptr);
};
