// The UPD window's commands: new document, lookups, line edits, price files, save and send.
#include "edo/ui/TEDO_OutForm.h"

#include "catalogue/GtinDescriptions.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "core/ShellSettings.h"
#include "edo/EdoLite.h"
#include "edo/UpdLines.h"
#include "edo/ui/TditTableEDOfrm.h"
#include "platform/Dialogs.h"
#include "signature/ui/TSignForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace edo;

UpdServices TEDO_OutForm::servicesNow() const
{
    return services ? services() : UpdServices{};
}

void TEDO_OutForm::newDocument(CodeTable& table, const ShipmentFields& fields)
{
    const BuiltLines built = buildLines(table, fields.mrp);
    UpdDocument d;
    d.lines = built.lines;
    d.header.basisDate = fields.date;
    IniFile ini(iniPath());
    const QString inn = participantInn ? participantInn() : QString();
    {
        const Dialogs::Busy busy(m_dialogs);
        fillRequisites(d, inn, fields, ini, servicesNow(), m_dialogs);
    }
    d.signer = defaultSigner(ini, inn);
    m_sentCodes.clear();
    setDocument(d);
    cbFormatSF->setCurrentText(QStringLiteral("5.03"));
    btnSend->setEnabled(true);
    if (!fillNames(m_lines, m_dialogs, servicesNow()))
        m_dialogs.warning(kNamesMissing);
    showLines();
}

void TEDO_OutForm::focusField(Field f)
{
    QWidget* w = nullptr;
    switch (f) {
    case Field::SellerEdoId:
        w = m_seller.edo;
        break;
    case Field::BuyerEdoId:
        w = m_buyer.edo;
        break;
    case Field::SellerAddress:
        w = m_seller.address;
        break;
    case Field::BuyerAddress:
        w = m_buyer.address;
        break;
    case Field::Lines:
        w = sgEDO;
        break;
    default:
        break;
    }
    if (w)
        w->setFocus();
}

bool TEDO_OutForm::prepareBuild(UpdDocument& d, int* choice, bool sending)
{
    IniFile ini(iniPath());
    Field bad = Field::None;
    const bool valid = [&] {
        const Dialogs::Busy busy(m_dialogs);
        return validateUpd(d, m_dialogs, servicesNow(), ini, &bad);
    }();
    // What validation looked up or cleared shows in the fields.
    loadParty(m_seller, d.seller);
    loadParty(m_buyer, d.buyer);
    if (!valid) {
        focusField(bad);
        return false;
    }
    if (sending && !ensureLiteSellerId(d.seller, m_dialogs, servicesNow(), ini)) {
        m_seller.edo->setStyleSheet(QStringLiteral("background-color: red"));
        m_seller.edo->setFocus();
        return false;
    }
    m_seller.edo->setStyleSheet(QString());
    m_seller.edo->setText(d.seller.edoId);
    *choice = askSigner ? askSigner(d) : [&] {
        TSignForm form(m_dialogs, iniPath(), this);
        form.setWindowTitle(QStringLiteral("Подписание исходящего документа"));
        const bool v501 = d.header.format == QLatin1String("5.01");
        const bool twelve = d.seller.entrepreneur();
        const bool showPost = !(v501 && twelve && d.seller.ogrn.trimmed().size() == 15);
        const QString inn = participantInn ? participantInn() : QString();
        const QString person = OwnerSettings(ini).person();
        form.prepare(inn, person, showPost,
                     v501 && twelve ? TSignForm::kOgrnCaption : TSignForm::kPostCaption);
        const int r = form.exec();
        const Signatory s = form.signatory();
        d.signer.surname = s.surname;
        d.signer.name = s.name;
        d.signer.patronymic = s.patronymic;
        if (!(v501 && twelve))
            d.signer.post = s.post;
        if (!form.ogrnIp().isEmpty())
            d.seller.ogrn = form.ogrnIp();
        return r == TSignForm::Ok ? 1 : r == TSignForm::Ignore ? 2 : 0;
    }();
    edPost->setText(d.signer.post);
    edSurnameP->setText(d.signer.surname);
    edNameP->setText(d.signer.name);
    edPatronymicP->setText(d.signer.patronymic);
    if (m_seller.ogrn)
        m_seller.ogrn->setText(d.seller.ogrn);
    return *choice != 0;
}

void TEDO_OutForm::btnSaveXmlClick()
{
    if (!m_edoId.isEmpty())
        return; // a document shown from EDO is not saved
    UpdDocument d = document();
    int choice = 0;
    if (!prepareBuild(d, &choice, false))
        return;
    const UpdFile file = buildUpdXml(d, QDateTime::currentDateTime(), newFileGuid());
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("XML-данные (*.xml)|*.xml");
    fileDialog.defaultExt = QStringLiteral("xml");
    fileDialog.proposedName = file.fileName;
    fileDialog.overwritePrompt = true;
    const QString path = m_dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    writeDraft(file, path, m_dialogs);
}

void TEDO_OutForm::btnSendClick()
{
    // Already in EDO Lite (a draft): only the signature is missing.
    if (!m_edoId.isEmpty()) {
        signDraft();
        return;
    }
    UpdDocument d = document();
    int choice = 0;
    if (!prepareBuild(d, &choice, true))
        return;
    const UpdFile file = buildUpdXml(d, QDateTime::currentDateTime(), newFileGuid());
    if (sendToEdo)
        sendToEdo(*this, file, choice == 2);
    else
        m_dialogs.error(QStringLiteral("Отправка через ЭДО лайт недоступна"));
}

void TEDO_OutForm::btnEditClick()
{
    TditTableEDOfrm bulk(this);
    bulk.openPriceFile = [this, &bulk] {
        if (openPriceFile())
            bulk.reject();
    };
    bulk.saveTemplate = [this] { saveTemplate(); };
    if (bulk.exec() == QDialog::Accepted)
        applyBulkEdit(m_lines, bulk.choices());
    showLines();
}

bool TEDO_OutForm::openPriceFile()
{
    IniFile ini(iniPath());
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Выбор файла с ценами для УПД");
    fileDialog.filter =
        QStringLiteral("Файл c ценами Excel(*.xlsx)|*.xlsx|Текстовый файл c ценами (*.txt)|*.txt|"
                       "CSV-значения разделенные запятыми с ценами (*.csv)|*.csv");
    ApplicationSettings app(ini);
    fileDialog.directory = app.folder(ApplicationSettings::Folder::Upd);
    const OpenResult r = m_dialogs.openFiles(fileDialog);
    if (r.files.isEmpty())
        return false;
    const QString path = r.files.first();
    app.setFolder(ApplicationSettings::Folder::Upd, QFileInfo(path).absolutePath());
    QString error;
    if (!applyPriceFile(m_lines, path, &error)) {
        m_dialogs.error(error);
        return false;
    }
    showLines();
    return true;
}

void TEDO_OutForm::saveTemplate()
{
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Таблица в формате Excel (*.xlsx)|*.xlsx|Текстовый файл (*.txt)|*.txt|"
                                       "CSV-значения разделенные запятыми (*.csv)|*.csv");
    fileDialog.proposedName = QStringLiteral("Шаблон для загрузки цен в УПД");
    fileDialog.defaultExt = QStringLiteral("xlsx");
    const QString path = m_dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    QString error;
    if (!savePriceTemplate(m_lines, path, &error)) {
        m_dialogs.error(error);
        return;
    }
    m_dialogs.info(QStringLiteral("Шаблон для заполнения сохранен в файл  ") + path);
}

void TEDO_OutForm::editLineClick(int row)
{
    if (row < 0 || row >= m_lines.size() || !m_edoId.isEmpty())
        return;
    UpdLine& l = m_lines[row];
    if (editGtin)
        editGtin(l.key);
    // Read back from the description file, as the description window stores it.
    const QString inn = participantInn ? participantInn() : QString();
    const IniFile file(catalogue::GtinDescriptions(m_programDir, inn).path());
    DescriptionValues v;
    v.name = file.readString(l.key, QStringLiteral("name"));
    v.price = file.readString(l.key, QStringLiteral("price"), QStringLiteral("0"));
    v.sno = file.readString(l.key, QStringLiteral("sno"), QStringLiteral("без НДС"));
    applyDescription(l, v);
    showLines();
}

void TEDO_OutForm::bbInfoSellerClick()
{
    Party p = readParty(m_seller);
    IniFile ini(iniPath());
    const Dialogs::Busy busy(m_dialogs);
    if (lookUpCompany(p, true, servicesNow(), ini, m_dialogs))
        loadParty(m_seller, p);
    m_seller.address->setFocus();
}

void TEDO_OutForm::bbInfoClientClick()
{
    for (QLineEdit* e : {m_buyer.surname, m_buyer.firstName, m_buyer.patronymic})
        e->clear();
    Party p = readParty(m_buyer);
    IniFile ini(iniPath());
    const Dialogs::Busy busy(m_dialogs);
    if (lookUpCompany(p, false, servicesNow(), ini, m_dialogs))
        loadParty(m_buyer, p);
    m_buyer.address->setFocus();
}

void TEDO_OutForm::btnEdoSellerClick()
{
    IniFile ini(iniPath());
    m_seller.edo->setText(lookUpEdoId(m_seller.inn->text(), servicesNow(), ini, m_dialogs));
}

void TEDO_OutForm::btnEdoClientClick()
{
    IniFile ini(iniPath());
    m_buyer.edo->setText(lookUpEdoId(m_buyer.inn->text(), servicesNow(), ini, m_dialogs));
}
