#pragma once
#include "edo/EdoExchange.h"

#include <QWidget>

#include <functional>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TSUZ_Form;

// The "  ЭДО" tab of the GIS MT window: the journals "Входящие ЭДО Лайт" / "Исходящие ЭДО Лайт"
// shown in sgZakaz, the commands on the selected document and "Открыть xml из файла".
class EdoPage : public QWidget
{
    Q_OBJECT
public:
    explicit EdoPage(TSUZ_Form& form);

    void loadJournal(edo::Direction direction);
    edo::Direction direction() const { return m_direction; }

    // Commands on the selected row of the journal.
    void signSelected();
    void viewSelected();
    void viewPdfSelected();
    void saveSelected(edo::Format format);
    void checkCodesSelected();
    void openXmlFile();

    // The signer dialog: fills the signatory, false when cancelled. Unset: TSignForm.
    std::function<bool(Signatory& signer)> askSigner;
    // The participant's organisation name (the main window's session line).
    std::function<QString()> organisation;
    // Opens a saved PDF with the system's viewer.
    std::function<void(const QString& path)> openPdf;
    // The viewer for an incoming document (id, type text, status text) or a file's bytes.
    std::function<void(const edo::IncomingDocument& document)> openIncoming;
    std::function<void(const QString& path, const QByteArray& bytes)> openFile;
    // The UPD window for a sent document (EDO id, status text).
    std::function<void(const QString& id, const QString& status)> openOutgoing;
    // The document's codes are in the code table now.
    std::function<void()> codesLoaded;

private:
    void build();
    void showJournal(const QStringList& captions, const QList<QStringList>& rows);
    void selectionChanged();
    int selectedRow() const; // -1 when none
    QString selectedCell(int col) const;
    class ResultGrid* table() const;
    edo::EdoLink link();
    QString organisationName() const; // null when the main window does not say

    TSUZ_Form& m_form;
    edo::Direction m_direction = edo::Direction::Incoming;
    QDateEdit* dtEdoFrom = nullptr;
    QDateEdit* dtEdoTo = nullptr;
    QLineEdit* edEdoCount = nullptr;
    QGroupBox* gbEdoDoc = nullptr;
    QPushButton* btnEdoSign = nullptr;
};

// Adds the page to the form's ЭДО tab; opening the tab loads the incoming journal (after the own
// EDO id) unless GIS MT is out of reach.
EdoPage* installEdoPage(TSUZ_Form& form);
