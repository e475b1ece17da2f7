#pragma once
#include <QDialog>

class QLineEdit;

// "Удаление диапазона кодов маркировки": asks for the first and last row number.
// Accepts only 1 <= first <= last <= row count; otherwise the fields are reset and it stays open.
class TDelDiapForm : public QDialog
{
    Q_OBJECT
public:
    TDelDiapForm(int rowCount, int presetFirst, QWidget* parent = nullptr);
    int first() const;
    int last() const;

public slots:
    void accept() override;

private:
    int m_rows;
    QLineEdit* edS;
    QLineEdit* edPo;
};
