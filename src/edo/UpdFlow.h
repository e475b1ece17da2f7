#pragma once
// The commands of the UPD window as logic: the checks before opening, the requisites and names
// of a new document, the validation before saving or sending, the draft file. The window and the
// `upd` verb run the same steps.
#include "edo/Counterparty.h"
#include "edo/UpdXml.h"

class CodeTable;
class Dialogs;
class IniFile;

namespace edo {

// The main window's shipment fields ("Отгрузка").
struct ShipmentFields
{
    QString recipientInn;
    QString recipientName;
    QString number;
    QDate date;
    bool mrp = false; // "Заполнять цены МРЦ"
};

// The field a refusal points at.
enum class Field {
    None,
    ParticipantInn,
    Number,
    RecipientInn,
    SellerEdoId,
    BuyerEdoId,
    SellerAddress,
    BuyerAddress,
    Lines
};

// "Создать УПД для отгрузки", step 1: the shipment fields checked and stored (section Shipment).
bool checkShipment(const QString& participantInn, const ShipmentFields& f, Dialogs& dialogs, IniFile& ini,
                   Field* bad);
// Step 2: unless the table is a task file, the status check runs and codes that cannot be
// shipped are announced. False when the user stopped.
bool checkStatuses(CodeTable& table, Dialogs& dialogs, const std::function<void()>& runStatusCheck);

// Requisites of a new document from the settings file and, where an address is missing, from
// the suggestion service; number and date from the shipment fields.
void fillRequisites(UpdDocument& doc, const QString& participantInn, const ShipmentFields& f, IniFile& ini,
                    const UpdServices& services, Dialogs& dialogs);
// Names of lines without one from the catalogue, after asking. True when every line has one.
bool fillNames(QVector<UpdLine>& lines, Dialogs& dialogs, const UpdServices& services,
               const std::function<void(int, int)>& progress = {});
inline const QString kNamesMissing =
    QStringLiteral("Не удалось получить все наименования. Заполните их в ручную!");

// Validation before saving or sending; the requisites are stored when it passes the checks.
bool validateUpd(UpdDocument& doc, Dialogs& dialogs, const UpdServices& services, IniFile& ini, Field* bad);

// The signer's name and post from the contact person and the participant's Post.
Signer defaultSigner(const IniFile& ini, const QString& participantInn);

// "Сохранить черновик в xml" after the signer: the file written atomically. False with the
// message shown when writing fails.
bool writeDraft(const UpdFile& file, const QString& path, Dialogs& dialogs);
inline const QString kDraftSaved = QStringLiteral("Черновик УПД успешно записан в файл ");

} // namespace edo
