#pragma once
#include "signature/Signatory.h"

#include <QDialog>

class Dialogs;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "Подписание документа ЭДО": who signs the outgoing UPD. Closes with Ok (sign and send),
// Ignore (save a draft) or No (cancel); the caller copies signatory() to the UPD window.
class TSignForm : public QDialog
{
    Q_OBJECT
public:
    enum Result { No = 0, Ok = 1, Ignore = 2 };
    static inline const QString kPostCaption = QStringLiteral("Должность:");
    static inline const QString kOgrnCaption = QStringLiteral("ОГРН ИП:");

    TSignForm(Dialogs& dialogs, QString iniPath, QWidget* parent = nullptr);

    // Before showing: the participant INN (its section keeps Post), the contact person text
    // (edFIO of the GIS MT window), and whether and how the position panel shows.
    void prepare(const QString& participantInn, const QString& contactPerson, bool showPost,
                 const QString& postCaption = kPostCaption);

    Signatory signatory() const;
    // The OGRN IP when the caption asks for it and it has 15 characters, else empty.
    QString ogrnIp() const;

    void bbSignClick();
    void BitBtn2Click();
    void BitBtn3Click();

private:
    bool postMissing(); // shows the message when the visible position field is empty
    void storePost();

    Dialogs& m_dialogs;
    QString m_iniPath;
    QString m_inn;
    QLineEdit* edFam;
    QLineEdit* edName;
    QLineEdit* edOtch;
    QWidget* pPost;
    QLabel* lbPost_OGRN;
    QLineEdit* edPost;
    QPushButton* bbSign;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
};
