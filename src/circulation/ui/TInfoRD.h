#pragma once
#include <QDialog>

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

private:
    void save();
    void print();

    Dialogs& m_dialogs;
    QTextEdit* reInfo;
};
