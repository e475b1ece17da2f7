#include "edo/UpdFlow.h"

#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "core/AtomicFile.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "core/ShellSettings.h"
#include "edo/UpdLines.h"
#include "platform/Dialogs.h"
#include "signature/Signatory.h"

namespace edo {

namespace {

const QString kOtherOperator = QStringLiteral("УОТ использует другого оператора ЭДО");
const QString kNotRegistered = QStringLiteral("Организация не зарегистрирована");

bool standardise(Party& p, const UpdServices& services)
{
    if (!services.suggestAddress || p.addressLine.trimmed().isEmpty())
        return false;
    const std::optional<net::XmlNode> root = services.suggestAddress(p.addressLine.trimmed());
    if (!root || !root->find(QStringLiteral("suggestions/data")))
        return false;
    applyAddressAnswer(p, *root);
    return true;
}

bool addressAccepted(Party& p, const UpdServices& services, Dialogs& dialogs, const QString& question)
{
    if (p.addressAsLine || !p.partsMissing())
        return true;
    standardise(p, services);
    if (!p.partsMissing())
        return true;
    return dialogs.message(MessageKind::Warning, {}, question, Buttons::OkCancel) == Answer::Ok;
}

} // namespace

bool checkShipment(const QString& participantInn, const ShipmentFields& f, Dialogs& dialogs, IniFile& ini,
                   Field* bad)
{
    *bad = Field::None;
    if (!codes::checkInn(participantInn.trimmed())) {
        dialogs.error(QStringLiteral("Введен некорректный ИНН участника оборота"));
        *bad = Field::ParticipantInn;
        return false;
    }
    if (f.number.trimmed().isEmpty()) {
        dialogs.error(QStringLiteral("Вы не указали номер первичного документа"));
        *bad = Field::Number;
        return false;
    }
    if (f.recipientInn.trimmed().isEmpty()) {
        dialogs.error(QStringLiteral("Вы не указали ИНН получателя"));
        *bad = Field::RecipientInn;
        return false;
    }
    if (!codes::checkInn(f.recipientInn.trimmed()) &&
        dialogs.message(MessageKind::Warning, {},
                        QStringLiteral("Внимание!!! Введен некорректный ИНН получателя, продолжаем?"),
                        Buttons::OkCancel) != Answer::Ok) {
        *bad = Field::RecipientInn;
        return false;
    }
    ShipmentSettings shipment(ini);
    shipment.setRecipient(f.recipientName);
    shipment.setRecipientInn(f.recipientInn);
    shipment.setDocumentNumber(f.number);
    return true;
}

bool checkStatuses(CodeTable& table, Dialogs& dialogs, const std::function<void()>& runStatusCheck)
{
    if (table.kind() == QLatin1String("TACK"))
        return true;
    dialogs.info(QStringLiteral("Для отгрузки все коды должны иметь статус В ОБОРОТЕ или НАНЕСЕН\r\nБудет "
                                "произведена проверка. Не закрывайте программу"));
    if (runStatusCheck)
        runStatusCheck();
    const int n = rowsNotShippable(table);
    if (n == 0)
        return true;
    const QString text =
        QStringLiteral("ВНИМАНИЕ!\r\nНе все коды маркировки в обороте или нанесены. Всего ") +
        QString::number(n) + QStringLiteral(" шт.") + QStringLiteral("\r\n") +
        QStringLiteral("Эти коды будут удалены из документа") + QStringLiteral("\r\n") +
        QStringLiteral("Вы уверены, что хотите создать УПД?");
    return dialogs.message(MessageKind::Warning, {}, text, Buttons::OkCancel) == Answer::Ok;
}

void fillRequisites(UpdDocument& doc, const QString& participantInn, const ShipmentFields& f, IniFile& ini,
                    const UpdServices& services, Dialogs& dialogs)
{
    doc.seller = readParty(ini, participantInn);
    doc.buyer = readParty(ini, f.recipientInn);
    doc.header.number = f.number;
    doc.header.date = f.date;
    const bool marketplace = doc.buyer.inn == kMarketplaceInn;
    if (marketplace)
        doc.buyer.edoId = kMarketplaceEdoId;
    if (doc.buyer.addressLine.trimmed().isEmpty() || doc.buyer.regionCode.trimmed().isEmpty() ||
        doc.buyer.region.trimmed().isEmpty())
        lookUpCompany(doc.buyer, false, services, ini, dialogs);
    if (doc.seller.addressLine.trimmed().isEmpty() || doc.seller.surname.trimmed().isEmpty() ||
        doc.seller.region.trimmed().isEmpty() || doc.seller.regionCode.trimmed().isEmpty())
        lookUpCompany(doc.seller, true, services, ini, dialogs);
    if (marketplace)
        doc.buyer.edoId = kMarketplaceEdoId;
}

bool fillNames(QVector<UpdLine>& lines, Dialogs& dialogs, const UpdServices& services,
               const std::function<void(int, int)>& progress)
{
    int empty = 0;
    for (const UpdLine& l : lines)
        if (l.name.trimmed().isEmpty())
            ++empty;
    if (empty == 0)
        return true;
    const QString question = QStringLiteral("Не все строки документа (") + QString::number(empty) +
                             QStringLiteral(") содержат наименование товара") + QStringLiteral("\r\n") +
                             QStringLiteral("Заполнить наименования из Национального каталога?");
    if (dialogs.confirm(question) && services.productName) {
        const Dialogs::Busy busy(dialogs);
        for (int i = 0; i < lines.size(); ++i) {
            UpdLine& l = lines[i];
            if (progress)
                progress(i + 1, int(lines.size()));
            if (l.name.trimmed().isEmpty() && !l.key.trimmed().isEmpty())
                l.name = services.productName(l.key.trimmed());
        }
        if (progress)
            progress(0, 0);
    }
    for (const UpdLine& l : lines)
        if (l.name.trimmed().isEmpty())
            return false;
    return true;
}

bool validateUpd(UpdDocument& doc, Dialogs& dialogs, const UpdServices& services, IniFile& ini, Field* bad)
{
    *bad = Field::None;
    if (doc.seller.edoId.trimmed().isEmpty())
        doc.seller.edoId = lookUpEdoId(doc.seller.inn, services, ini, dialogs);
    const QString sellerId = doc.seller.edoId.trimmed();
    if (sellerId.isEmpty() || sellerId == kOtherOperator) {
        dialogs.message(MessageKind::Error, {},
                        QStringLiteral("Не заполнен идентификатор ЭДО продавца. Создание УПД не возможно!"),
                        Buttons::OkCancel);
        doc.seller.edoId.clear();
        *bad = Field::SellerEdoId;
        return false;
    }
    const QString buyerId = doc.buyer.edoId.trimmed();
    if (buyerId.isEmpty() || buyerId == kOtherOperator || buyerId == kNotRegistered) {
        dialogs.message(MessageKind::Error, {},
                        QStringLiteral("Не заполнен идентификатор ЭДО покупателя. Создание УПД не возможно!"),
                        Buttons::OkCancel);
        doc.buyer.edoId.clear();
        *bad = Field::BuyerEdoId;
        return false;
    }
    if (!addressAccepted(
            doc.seller, services, dialogs,
            QStringLiteral("Адрес продавца заполнен не полностью. Вы уверены, что хотите оставить "
                           "его таким?"))) {
        *bad = Field::SellerAddress;
        return false;
    }
    if (!addressAccepted(doc.buyer, services, dialogs,
                         QStringLiteral("Адрес покупателя заполнен не полностью. Вы уверены, что хотите "
                                        "оставить его таким?"))) {
        *bad = Field::BuyerAddress;
        return false;
    }
    if (doc.seller.entrepreneur() && doc.seller.ogrn.trimmed().size() != 15)
        lookUpCompany(doc.seller, true, services, ini, dialogs);
    for (int i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines.at(i).name.trimmed().isEmpty()) {
            dialogs.error(QStringLiteral("Не во всех строках документа указано наименование (первая  ") +
                          QString::number(i + 1) + QLatin1Char(')'));
            *bad = Field::Lines;
            return false;
        }
    }
    writeParty(ini, doc.seller, true);
    writeParty(ini, doc.buyer, false);
    if (doc.buyer.inn.trimmed() == kMarketplaceInn) {
        for (const UpdLine& l : doc.lines) {
            if (l.packType.trimmed().isEmpty()) {
                dialogs.message(
                    MessageKind::Error, {},
                    QStringLiteral(
                        "ОШИБКА!!!\r\nВы отгружаете товар на OZON и в УПД необходимо указать ID каждого "
                        "товара\r\nПолучить эти данные можно выгрузив файл из личного кабинета OZON "
                        "или заполнить в ручную\r\nПопробуем заполнить из файла выгрузки от ОЗОНа?"),
                    Buttons::OkCancel);
                *bad = Field::Lines;
                return false;
            }
        }
    }
    return true;
}

Signer defaultSigner(const IniFile& ini, const QString& participantInn)
{
    QString person = OwnerSettings(ini).person();
    if (person.trimmed().isEmpty() && !participantInn.trimmed().isEmpty())
        person = ParticipantSettings(ini, participantInn.trimmed()).person();
    const Signatory s = splitPersonName(person);
    Signer out;
    out.surname = s.surname;
    out.name = s.name;
    out.patronymic = s.patronymic;
    if (!participantInn.trimmed().isEmpty())
        out.post = ParticipantSettings(ini, participantInn.trimmed()).post();
    return out;
}

bool writeDraft(const UpdFile& file, const QString& path, Dialogs& dialogs)
{
    const WriteResult r = writeFileAtomically(path, file.bytes);
    if (!r.ok) {
        dialogs.error(QStringLiteral("Не удалось записать файл ") + path);
        return false;
    }
    dialogs.info(kDraftSaved + path);
    return true;
}

} // namespace edo
