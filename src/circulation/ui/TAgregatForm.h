#pragma once
#include <QDialog>

class CodeTable;
class QRadioButton;

// "Задание для печати этикеток": turns the multi-pack table into one print run of pack and item
// labels, packs before their items or after them.
class TAgregatForm : public QDialog
{
    Q_OBJECT
public:
    TAgregatForm(CodeTable& table, QWidget* parent = nullptr);

private:
    void prepare();

    CodeTable& m_table;
    QRadioButton* m_packsFirst;
};
