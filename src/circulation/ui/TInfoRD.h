#pragma once
#include <QDialog>

#include <functional>

class Dialogs;
class QTextEdit;

// The permit document viewer: the register's answer laid out as text, to print, save or copy.
class TInfoRD : public QDialog
{
    Q_OBJECT
public:
    TInfoRD(Dialogs& dialogs, QWidget* parent = nullptr);
    void showAnswer(const QString& answer);
    QString plainText() const;
    // "Распечатать": the text as a one-page report of the label engine (set by the program).
    std::function<void(const QString& text)> print;

private:
    void save();

    Dialogs& m_dialogs;
    QTextEdit* reInfo;
};
