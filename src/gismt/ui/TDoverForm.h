#pragma once
#include <QDialog>
#include <QStringList>

class QButtonGroup;

// "Доступные доверенности": the organisations a user may work for under powers of attorney,
// one radio line each ("name ИНН inn"), the first checked.
class TDoverForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDoverForm(const QStringList& lines, QWidget* parent = nullptr);
    // The text after " ИНН " of the checked line, once "ОК" was pressed.
    QString chosenInn() const { return m_inn; }
    static int listHeight(int lines);
    static int formHeight(int lines);

private:
    QButtonGroup* m_group;
    QStringList m_lines;
    QString m_inn;
};
