#pragma once
#include "fiscal/CrptReader.h"

#include <QWidget>

#include <functional>

class CodeTable;
class Dialogs;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// "Просмотр файла выгрузки из ККТ": the report of a cash-register export file (left, fixed
// pitch), a tree of its documents (right), saving and printing the report. Opening a file puts
// the codes sold into the main code table; tableChanged then refreshes the main window.
class TCrpt_Form : public QWidget
{
    Q_OBJECT
public:
    TCrpt_Form(Dialogs& dialogs, CodeTable& table, QString iniPath, std::function<void()> tableChanged,
               QWidget* parent = nullptr);

    // The menu command: asks for a file (folder remembered as Application/PathCrpt) and opens it.
    void OpenCrpt();
    // Reads the file and shows the window; a file that cannot be read leaves everything as it
    // was, shows the message and returns false.
    bool openFile(const QString& path);

    const fiscal::ReportLines& reportLines() const { return m_lines; }

    // Chooses the printer before printing; the default shows the print dialog. Tests replace it.
    std::function<bool(QPrinter&)> choosePrinter;

public slots:
    void btnSaveClick();
    void btnPrintClick();
    void btnCloseClick();
    void tmTreeTimer();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool buildTree();
    void fillChildren(QTreeWidgetItem* item);

    Dialogs& m_dialogs;
    CodeTable& m_table;
    QString m_iniPath;
    std::function<void()> m_tableChanged;
    fiscal::ReportLines m_lines;
    QVector<fiscal::TreeNode> m_nodes;

    QPlainTextEdit* mmReport = nullptr;
    QTreeWidget* tvReport = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* tmTree = nullptr;
};
