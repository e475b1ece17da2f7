#pragma once
#include "codes/ui/TabPage.h"

class QPushButton;

// "Списание": the write-off file and its sending.
class TWriteOffTab : public TabPage
{
    Q_OBJECT
public:
    explicit TWriteOffTab(TabHost& host, QWidget* parent = nullptr);
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

private:
    QPushButton* sbVibitieXML;
    QPushButton* sbVibitie;
};
