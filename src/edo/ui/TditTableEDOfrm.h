#pragma once
#include "edo/UpdLines.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// "Редактирование данных табличной части УПД": one edit for every line of the document.
class TditTableEDOfrm : public QDialog
{
    Q_OBJECT
public:
    explicit TditTableEDOfrm(QWidget* parent = nullptr);

    // The choices as "Применить" applies them.
    edo::BulkEdit choices() const;
    // Price files from this window: the UPD window opens them and closes this one on success.
    std::function<void()> openPriceFile;
    std::function<void()> saveTemplate;

    void btnApplyClick();

private:
    QCheckBox* cbPrice;
    QLineEdit* edPrice;
    QCheckBox* cbZeroOnly;
    QCheckBox* cbDiscount;
    QSpinBox* sePercent;
    QCheckBox* cbRate;
    QComboBox* cbRateList;
};
