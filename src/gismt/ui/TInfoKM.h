#pragma once
#include "gismt/CodeInfo.h"

#include <QDialog>

#include <functional>

class Dialogs;
class QLabel;
class QLineEdit;
class QTextEdit;

// The code information window: the printed information (RichEdit1), the DataMatrix of the
// current code (Image1) and the EAN-13 of its EAN field (BarCode1, edEAN).
class TInfoKM : public QDialog
{
    Q_OBJECT
public:
    explicit TInfoKM(Dialogs& dialogs, QWidget* parent = nullptr);

    void clearText();
    void addLines(const gismt::InfoLines& lines);
    QString text() const;                           // plain text
    QList<QPair<QString, QColor>> coloured() const; // each line with its colour
    void setEan(const QString& ean);
    QString ean() const;
    void setDataMatrix(const QString& data);
    QString dataMatrix() const { return m_data; }

    // The scanned-code information (InfoOneCIS) in place of what the window held.
    void showScanned(const gismt::ScannedInfo& info);

    // Shows the window modally; tests replace it.
    std::function<void(TInfoKM&)> showModal;
    void showInfo();

    // "Распечатать": the label engine prints TextRE, Picture1 and BarCode1 once it exists.
    std::function<void(TInfoKM&)> print;

    void SaveClick();

private:
    Dialogs& m_dialogs;
    QTextEdit* RichEdit1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* BarCode1 = nullptr;
    QLineEdit* edEAN = nullptr;
    QString m_data;
};
