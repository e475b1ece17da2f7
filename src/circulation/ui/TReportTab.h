#pragma once
#include "codes/ui/TabPage.h"

class QPushButton;

// "Нанесение/Отбраковка": the application or rejection report.
class TReportTab : public TabPage
{
    Q_OBJECT
public:
    explicit TReportTab(TabHost& host, QWidget* parent = nullptr);
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

private:
    QPushButton* sbOtchet;
};
