#pragma once
#include "codes/ui/TabPage.h"

class QComboBox;
class QPushButton;

// "Ввод в оборот": the kind of introduction, the upload file and its sending.
class TIntroductionTab : public TabPage
{
    Q_OBJECT
public:
    explicit TIntroductionTab(TabHost& host, QWidget* parent = nullptr);
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

private:
    QComboBox* cbVvodVid;
    QPushButton* btnVvodOborotXML;
    QPushButton* btnGisSendVvod;
};
