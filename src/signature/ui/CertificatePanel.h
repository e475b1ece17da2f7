#pragma once
#include <QWidget>

class CertificateStore;
class Clock;
class Dialogs;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The certificate choice of the GIS MT window: the visible list cmbCertificates with the hidden
// lists cmbThumbprint, cmbINN and cmbPerson kept index for index, the warning panel pWarn shown
// when signing cannot work, and a button to add a PKCS#12 container to the certificate folder.
class CertificatePanel : public QWidget
{
    Q_OBJECT
public:
    CertificatePanel(CertificateStore& store, Dialogs& dialogs, const Clock& clock, QString iniPath,
                     QWidget* parent = nullptr);

    // Fills the lists when the window is shown; false (warning shown, lists hidden) when the
    // certificate folder cannot be used. The caller puts Ovner/Person into edFIO itself.
    bool fill();

    QString selectedThumbprint() const;
    QString selectedInn() const;
    QString selectedPerson() const;
    QString selectedText() const;
    int count() const;

    // Asks for a PKCS#12 file, adds it to the folder and selects its certificate.
    void btnAddCertClick();

signals:
    // The user chose another certificate: exchange has to be set up again with it.
    void certificateChanged();

private:
    void cmbCertificatesChange(int index);
    void selectAll(int index);

    CertificateStore& m_store;
    Dialogs& m_dialogs;
    QString m_iniPath;
    const Clock& m_clock;
    QFrame* pWarn;
    QLabel* lbWarnDetail;
    QWidget* pCert;
    QComboBox* cmbCertificates;
    QComboBox* cmbThumbprint;
    QComboBox* cmbINN;
    QComboBox* cmbPerson;
    QPushButton* btnAddCert;
    QPushButton* btnAddCertWarn;
};
