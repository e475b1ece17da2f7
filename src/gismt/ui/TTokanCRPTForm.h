#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// "Получение временного токена для \"Честный знак\"": for a computer without the certificate.
// The challenge goes to the owner of the certificate, who signs it on the signing page and
// sends the signature back; it is pasted here and delivered on "Сохранить".
class TTokanCRPTForm : public QDialog
{
    Q_OBJECT
public:
    TTokanCRPTForm(const QString& uuid, const QString& data, const QString& signPage,
                   QWidget* parent = nullptr);
    // The pasted signature with every CR LF removed; empty unless saved.
    QString signature() const { return m_signature; }

private:
    QLineEdit* edStr;
    QLineEdit* edUIID;
    QPlainTextEdit* Memo1;
    QString m_signature;
};
