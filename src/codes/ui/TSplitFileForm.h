#pragma once
#include <QDialog>

#include <functional>

class Dialogs;
class QLineEdit;

// "Дробление файла csv": splits a large code file into blocks written beside it.
class TSplitFileForm : public QDialog
{
    Q_OBJECT
public:
    TSplitFileForm(Dialogs& dialogs, const QString& presetFile, QWidget* parent = nullptr);

    // Main window's progress bar: (value, maximum); maximum 0 hides it.
    std::function<void(int, int)> progress;
    int partsWritten() const { return m_parts; }

public slots:
    void pickFile();
    void split();

private:
    Dialogs& m_dialogs;
    QLineEdit* edFile;
    QLineEdit* edSize;
    int m_parts = 0;
};
