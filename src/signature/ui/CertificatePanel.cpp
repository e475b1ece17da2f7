/*
 * Builds the certificate row of the GIS MT window and keeps four combo boxes in step. The visible
 * certificate list and the hidden lists of thumbprints, INNs and persons are filled from one
 * CertificateLists, so one index means the same certificate in all four. fill chooses between the
 * warning panel and the lists from the store status and selects the index that
 * fillCertificateLists returns. Selection changes made in code run under signal blockers, so
 * certificateChanged comes only from a user choice or from adding a container that selects a
 * different entry.
 */
#include "signature/ui/CertificatePanel.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "platform/Dialogs.h"
#include "signature/CertificateList.h"
#include "signature/CertificateStore.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
QComboBox* list(const char* name, QWidget* parent, bool visible)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setVisible(visible);
    return c;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

CertificatePanel::CertificatePanel(CertificateStore& store, Dialogs& dialogs, const Clock& clock,
                                   QString iniPath, QWidget* parent)
    : QWidget(parent), m_store(store), m_dialogs(dialogs), m_iniPath(std::move(iniPath)), m_clock(clock)
{
    setObjectName(QStringLiteral("CertificatePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    pWarn = new QFrame(this);
    pWarn->setObjectName(QStringLiteral("pWarn"));
    pWarn->setFixedHeight(50);
    pWarn->setFrameShape(QFrame::StyledPanel);
    auto* warn = new QHBoxLayout(pWarn);
    auto* warnText = new QVBoxLayout;
    auto* title = label("lbWarn1", QStringLiteral("ВНИМАНИЕ!"), pWarn);
    title->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    warnText->addWidget(title);
    auto* line = new QHBoxLayout;
    lbWarnDetail = label("lbWarn2", QStringLiteral("На компьютере не установлен Крипто-ПРО SCP "), pWarn);
    line->addWidget(lbWarnDetail);
    line->addWidget(label("lbWarn3", QStringLiteral("Многие функции будут недоступны."), pWarn));
    line->addStretch();
    warnText->addLayout(line);
    warn->addLayout(warnText, 1);
    btnAddCertWarn = new QPushButton(QStringLiteral("Добавить сертификат..."), pWarn);
    btnAddCertWarn->setObjectName(QStringLiteral("btnAddCertWarn"));
    warn->addWidget(btnAddCertWarn);
    layout->addWidget(pWarn);

    pCert = new QWidget(this);
    pCert->setObjectName(QStringLiteral("pCert"));
    auto* row = new QHBoxLayout(pCert);
    row->setContentsMargins(0, 0, 0, 0);
    cmbCertificates = list("cmbCertificates", pCert, true);
    cmbThumbprint = list("cmbThumbprint", pCert, false);
    cmbINN = list("cmbINN", pCert, false);
    cmbPerson = list("cmbPerson", pCert, false);
    btnAddCert = new QPushButton(QStringLiteral("Добавить..."), pCert);
    btnAddCert->setObjectName(QStringLiteral("btnAddCert"));
    btnAddCert->setToolTip(QStringLiteral("Добавить сертификат из файла PKCS#12 (*.pfx, *.p12)"));
    row->addWidget(cmbCertificates, 1);
    row->addWidget(cmbThumbprint);
    row->addWidget(cmbINN);
    row->addWidget(cmbPerson);
    row->addWidget(btnAddCert);
    layout->addWidget(pCert);
    // The warning panel starts hidden; fill decides which of the two panels shows.
    pWarn->hide();

    // activated: only the user's choice, not the selection made by filling.
    connect(cmbCertificates, &QComboBox::activated, this, &CertificatePanel::cmbCertificatesChange);
    // Moves the visible list to the thumbprint's index. The blocker keeps that move from raising
    // cmbCertificates' own signals.
    connect(cmbThumbprint, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QSignalBlocker block(cmbCertificates);
        cmbCertificates->setCurrentIndex(i);
    });
    connect(btnAddCert, &QPushButton::clicked, this, &CertificatePanel::btnAddCertClick);
    connect(btnAddCertWarn, &QPushButton::clicked, this, &CertificatePanel::btnAddCertClick);
}

bool CertificatePanel::fill()
{
    const CertificateStore::Status status = m_store.status();
    if (status != CertificateStore::Status::Ready) {
        pWarn->setToolTip(m_store.statusText());
        lbWarnDetail->setToolTip(m_store.statusText());
        // A missing folder is made by adding the first certificate.
        btnAddCertWarn->setVisible(status == CertificateStore::Status::NoFolder);
        pWarn->show();
        pCert->hide();
        return false;
    }
    pWarn->hide();
    pCert->show();
    // The remembered thumbprint lets fillCertificateLists pick which entry to select, returned as
    // l.selected.
    const QString remembered = CrptSettings(IniFile(m_iniPath)).thumbprint();
    const CertificateLists l = fillCertificateLists(m_store.certificates(), remembered, m_clock.now());
    for (QComboBox* c : {cmbCertificates, cmbThumbprint, cmbINN, cmbPerson}) {
        // Clearing under a blocker emits no index change, so a refill does not trigger the
        // mirroring lambda.
        const QSignalBlocker block(c);
        c->clear();
    }
    cmbCertificates->addItems(l.certificates);
    cmbThumbprint->addItems(l.thumbprints);
    cmbINN->addItems(l.inns);
    cmbPerson->addItems(l.persons);
    selectAll(l.selected);
    cmbCertificates->setToolTip(cmbCertificates->currentText());
    return true;
}

void CertificatePanel::selectAll(int index)
{
    for (QComboBox* c : {cmbCertificates, cmbThumbprint, cmbINN, cmbPerson}) {
        const QSignalBlocker block(c);
        // Each box is moved under its own blocker, so selecting raises no signals; this is why
        // fill never emits certificateChanged.
        c->setCurrentIndex(index);
    }
}

void CertificatePanel::cmbCertificatesChange(int index)
{
    // All four lists take the chosen index, so the hidden thumbprint, INN and person match the
    // visible text.
    selectAll(index);
    cmbCertificates->setToolTip(cmbCertificates->currentText());
    emit certificateChanged();
}

QString CertificatePanel::selectedThumbprint() const
{
    // Empty when the list is empty, since currentText then has nothing to return.
    return cmbThumbprint->currentText();
}

QString CertificatePanel::selectedInn() const
{
    return cmbINN->currentText();
}

QString CertificatePanel::selectedPerson() const
{
    return cmbPerson->currentText();
}

QString CertificatePanel::selectedText() const
{
    return cmbCertificates->currentText();
}

int CertificatePanel::count() const
{
    return cmbCertificates->count();
}

void CertificatePanel::btnAddCertClick()
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Добавить сертификат");
    fileDialog.filter = QStringLiteral("Контейнер PKCS#12 (*.pfx;*.p12)|*.pfx;*.p12");
    // Only the first chosen file is added.
    const OpenResult chosen = m_dialogs.openFiles(fileDialog);
    if (chosen.files.isEmpty())
        return;
    QString error, thumbprint;
    bool cancelled = false;
    if (!m_store.addPkcs12(chosen.files.first(), &error, &thumbprint, &cancelled)) {
        // A cancelled password prompt ends silently; other failures show the store's error text.
        if (!cancelled)
            m_dialogs.error(error);
        return;
    }
    // The lists are rebuilt so that the new thumbprint can be looked up in cmbThumbprint.
    fill();
    const int at = int(cmbThumbprint->findText(thumbprint));
    // A thumbprint missing from the refreshed lists is reported to the user as an expired
    // certificate.
    if (at < 0) {
        m_dialogs.warning(QStringLiteral("Сертификат добавлен, но срок его действия истек"));
        return;
    }
    // If fill already selected the new certificate, nothing is emitted. Otherwise it is selected
    // as if the user chose it, which emits certificateChanged.
    if (at != cmbThumbprint->currentIndex())
        cmbCertificatesChange(at);
}
