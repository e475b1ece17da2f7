#pragma once
#include "codes/ui/TabPage.h"

class QPushButton;

// "Корректировка": correction of code attributes.
class TCorrectionTab : public TabPage
{
    Q_OBJECT
public:
    explicit TCorrectionTab(TabHost& host, QWidget* parent = nullptr);
    void followToken(bool on, bool haveToken) override;

private:
    QPushButton* cbCisChange;
};
