#pragma once
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// "Описание кодов товарной номенклатуры": the TN VED reference tree. Double-clicking a code
// leaf hands the code on (tnvedChosen) and closes the window; heading nodes change nothing.
class TOpisanieFRM : public QWidget
{
    Q_OBJECT
public:
    explicit TOpisanieFRM(QWidget* parent = nullptr);
    QTreeWidget* tree() const { return tvTnved; }

signals:
    // code: the 10 digits; node: the leaf's whole text; hint: the parent's text, two spaces, the leaf's.
    void tnvedChosen(const QString& code, const QString& node, const QString& hint);

public slots:
    void tvTnvedDblClick(QTreeWidgetItem* item);

private:
    QTreeWidget* tvTnved = nullptr;
};
