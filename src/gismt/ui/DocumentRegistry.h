#pragma once
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QDateEdit;
class QDialog;
class QPlainTextEdit;
class QPushButton;
class TSUZ_Form;

// The registry of documents and cash receipts on the ГИС МТ tab: the kind list cbTipDoc, the
// period pickers dtDokN/dtDokE and the button sbAllDok; the result goes to the shared table
// (mode DOKUMENT or VOUCHER). A double click on a row, or "Просмотр" in the table's menu,
// shows that document or receipt.
class DocumentRegistry : public QObject
{
    Q_OBJECT
public:
    explicit DocumentRegistry(TSUZ_Form& form);

    void sbAllDokClick();
    // One page of the receipt registry into the table; returns the next page token.
    QString SearchReceipts(int offset, const QString& pageToken);
    // The document or receipt of the selected row.
    void nViewDocClick();
    void viewDocument(const QString& id);

    // Where a fetched document goes. The document information window and the EDO viewer plug
    // in here; until they do, the answer is shown as text in a read-only window.
    std::function<void(const QString& answer)> showDocumentInfo;
    std::function<void(const QString& content)> showEdoDocument;

    QComboBox* kinds() const { return cbTipDoc; }
    QDateEdit* from() const { return dtDokN; }
    QDateEdit* to() const { return dtDokE; }
    QPushButton* button() const { return sbAllDok; }

private:
    void readDocuments(int kind);
    void readReceipts(int kind);
    void showOnlyExport();
    void showAnswerText(const QString& answer);

    TSUZ_Form& m_form;
    QComboBox* cbTipDoc = nullptr;
    QDateEdit* dtDokN = nullptr;
    QDateEdit* dtDokE = nullptr;
    QPushButton* sbAllDok = nullptr;
    // The window that shows a document's raw answer, made on first use.
    QDialog* m_answerView = nullptr;
    QPlainTextEdit* m_answerText = nullptr;
    int m_receiptKind = 1;
};

// Adds the registry to the form's ГИС МТ tab; the form owns it.
DocumentRegistry* installDocumentRegistry(TSUZ_Form& form);
