/*
 * Runs the scan window. The input field feeds keyboard-scanner reads into the ScanLinks session,
 * while the mode, serial and phone sections open or close the links held by ScanLinks and write
 * the user's choices to ScanSettings in the shared ini. showEvent reloads every control from those
 * settings each time the window appears, and refreshButtons derives the captions from whether the
 * links are actually open. Connecting a port, pairing a phone or a successful terminal comparison
 * accepts the window, after which done calls the closed hook.
 */
#include "scan/ui/TScanForm.h"

#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/ShellSettings.h"
#include "net/Hosts.h"
#include "platform/Dialogs.h"
#include "scan/PhoneLink.h"
#include "scan/ScanLinks.h"
#include "scan/ScanSettings.h"
#include "scan/SerialScanner.h"
#include "scan/TsdCompare.h"
#include "scan/ui/TAndroidForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same widget, so creation, naming and assignment fit in one
// expression.
template <typename T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

const QString kConnect = QStringLiteral("Подключить");
const QString kDisconnect = QStringLiteral("Отключить");

} // namespace

TScanForm::TScanForm(scan::ScanLinks& links, CodeTable& table, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_links(links), m_table(table), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TScanForm"));
    setWindowTitle(QStringLiteral("Сканируем Data Matrix"));
    auto* layout = new QVBoxLayout(this);

    edScan = named(new QLineEdit(this), "edScan");
    layout->addWidget(edScan);
    connect(edScan, &QLineEdit::returnPressed, this, &TScanForm::edScanEnter);
    // Enter emits both returnPressed and editingFinished. The handler of the first empties the
    // field, so this check keeps a read from being processed twice. A leaving focus with text
    // still in the field submits it as a read.
    connect(edScan, &QLineEdit::editingFinished, this, [this] {
        if (!edScan->text().isEmpty())
            edScanEnter();
    });

    rgMode = named(new QGroupBox(QStringLiteral("Режим работы сканера"), this), "rgMode");
    auto* modes = new QVBoxLayout(rgMode);
    const char* names[4] = {"rbAdd", "rbVerify", "rbDelete", "rbInfo"};
    const QString captions[4] = {
        QStringLiteral("Добавление кодов в таблицу"), QStringLiteral("Сверка кодов в таблице с оригиналом"),
        QStringLiteral("Удаление кодов при совпадении"), QStringLiteral("Получение информации о коде")};
    // Button i stands for mode index i; checkedMode, showEvent and scan::modeFromIndex rely on
    // this order.
    for (int i = 0; i < 4; ++i) {
        rbMode[i] = named(new QRadioButton(captions[i], rgMode), names[i]);
        modes->addWidget(rbMode[i]);
    }
    rbMode[0]->setToolTip(
        QStringLiteral("Каждый отсканированный код будет добавляться в последнюю строчку таблицы"));
    rbMode[2]->setToolTip(
        QStringLiteral("При совпадении кода в таблице с отсканированным, он будет удален в таблице"));
    // Choosing verify mode prepares the table at once.
    connect(rbMode[1], &QRadioButton::clicked, this, &TScanForm::btnSaveClick);
    layout->addWidget(rgMode);

    auto* save = named(new QPushButton(QStringLiteral("Сохранить настройки"), this), "btnSave");
    connect(save, &QPushButton::clicked, this, &TScanForm::btnSaveClick);
    layout->addWidget(save);

    cbCOM = named(new QCheckBox(QStringLiteral("СОМ-сканер"), this), "cbCOM");
    connect(cbCOM, &QCheckBox::clicked, this, &TScanForm::cbCOMClick);
    layout->addWidget(cbCOM);
    pCOM = named(new QWidget(this), "pCOM");
    auto* com = new QHBoxLayout(pCOM);
    cbPorts = named(new QComboBox(pCOM), "cbPorts");
    btnCOM = named(new QPushButton(kConnect, pCOM), "btnCOM");
    connect(btnCOM, &QPushButton::clicked, this, &TScanForm::btnCOMClick);
    com->addWidget(cbPorts, 1);
    com->addWidget(btnCOM);
    layout->addWidget(pCOM);

    cbAndroid = named(new QCheckBox(QStringLiteral("Android-сканер"), this), "cbAndroid");
    connect(cbAndroid, &QCheckBox::clicked, this, &TScanForm::cbAndroidClick);
    layout->addWidget(cbAndroid);
    pAndroid = named(new QWidget(this), "pAndroid");
    auto* android = new QHBoxLayout(pAndroid);
    cbIP = named(new QComboBox(pAndroid), "cbIP");
    edPort = named(new QLineEdit(pAndroid), "edPort");
    edPort->setMaxLength(5);
    edPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), edPort));
    btnAndroid = named(new QPushButton(kConnect, pAndroid), "btnAndroid");
    connect(btnAndroid, &QPushButton::clicked, this, &TScanForm::btnAndroidClick);
    android->addWidget(cbIP, 1);
    android->addWidget(edPort);
    android->addWidget(btnAndroid);
    layout->addWidget(pAndroid);

    auto* tsd = named(new QPushButton(QStringLiteral("Сравнить с выгрузкой из ТСД"), this), "btnTSD");
    connect(tsd, &QPushButton::clicked, this, &TScanForm::btnTSDClick);
    layout->addWidget(tsd);

    // Enter in the field is a scanner's read, never a press of one of the buttons.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    runPairing = [](TAndroidForm& f) { return f.exec(); };
}

void TScanForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On X11 the keyboard layout is left as it is: a keyboard scanner sends key codes that the
    // field reads in the active layout, and switching the user's layout is not ours to do.
    edScan->clear();
    edScan->setFocus();
    const ScanSettings s(m_links.ini());
    rbMode[s.mode()]->setChecked(true);
    // An already open port keeps the box checked even if the settings say otherwise, so it is
    // shown with its Disconnect caption.
    cbCOM->setChecked(s.useSerial() || m_links.serial().isOpen());
    pCOM->setVisible(cbCOM->isChecked());
    listPorts();
    cbAndroid->setChecked(s.usePhone());
    pAndroid->setVisible(cbAndroid->isChecked());
    edPort->setText(s.phonePort());
    listAddresses();
    // If the stored address is no longer a local one, listAddresses' preferred choice stays
    // selected.
    const int stored = cbIP->findText(s.phoneAddress());
    if (stored >= 0)
        cbIP->setCurrentIndex(stored);
    refreshButtons();
}

void TScanForm::done(int result)
{
    QDialog::done(result);
    // The hook runs after the base done has hidden the window, on accept and reject alike.
    if (closed)
        closed();
}

int TScanForm::checkedMode() const
{
    for (int i = 0; i < 4; ++i)
        if (rbMode[i]->isChecked())
            return i;
    return 0;
}

void TScanForm::listPorts()
{
    cbPorts->clear();
    const QString stored = ScanSettings(m_links.ini()).serialPort();
    const QList<scan::SerialPortEntry> ports = scan::serialPorts();
    // If the saved entry's port still exists, only that saved text is listed, so the selection
    // reappears exactly as saved. Otherwise every present port is listed with its description.
    for (const scan::SerialPortEntry& p : ports)
        if (!stored.isEmpty() && p.name == scan::portNameOf(stored)) {
            cbPorts->addItem(stored);
            return;
        }
    for (const scan::SerialPortEntry& p : ports)
        cbPorts->addItem(p.listed());
}

void TScanForm::listAddresses()
{
    cbIP->clear();
    const QStringList addresses = scan::localIpv4Addresses();
    cbIP->addItems(addresses);
    // indexOf gives -1 when the preferred address is absent, which leaves the combo without a
    // current item.
    cbIP->setCurrentIndex(int(addresses.indexOf(scan::preferredAddress(addresses))));
}

void TScanForm::refreshButtons()
{
    btnCOM->setText(m_links.serial().isOpen() ? kDisconnect : kConnect);
    btnAndroid->setText(m_links.phone().isListening() ? kDisconnect : kConnect);
}

void TScanForm::edScanEnter()
{
    const QString text = edScan->text();
    // The field is emptied first: a message box of the read must not read it a second time.
    edScan->clear();
    m_links.session().ProcessScan(text);
    if (isVisible())
        edScan->setFocus();
}

void TScanForm::btnSaveClick()
{
    ScanSettings s(m_links.ini());
    const int mode = checkedMode();
    s.setMode(mode);
    // The session's mode changes at once, not just in the settings. Verify also prepares the
    // session, which is why clicking rbVerify runs this whole handler.
    m_links.session().mode = scan::modeFromIndex(mode);
    if (mode == int(scan::Mode::Verify))
        m_links.session().prepareVerify();
    // An unchecked box closes the port and forgets the saved one. A checked box with an open port
    // saves its text and closes the window. A checked box without an open port changes nothing
    // here.
    if (!cbCOM->isChecked()) {
        m_links.closeSerial();
        s.setUseSerial(false);
        s.removeSerialPort();
    } else if (m_links.serial().isOpen()) {
        s.setUseSerial(true);
        s.setSerialPort(cbPorts->currentText());
        accept();
    }
}

void TScanForm::cbCOMClick()
{
    pCOM->setVisible(cbCOM->isChecked());
    if (cbCOM->isChecked()) {
        listPorts();
        cbPorts->setCurrentIndex(cbPorts->count() > 0 ? 0 : -1);
    }
}

void TScanForm::btnCOMClick()
{
    if (m_links.serial().isOpen()) {
        m_links.closeSerial();
        listPorts();
        refreshButtons();
        return;
    }
    QString error;
    if (!m_links.openSerial(cbPorts->currentText(), &error)) {
        m_dialogs.error(error);
        return;
    }
    ScanSettings s(m_links.ini());
    // Settings are written only after the port opened, so a port that fails to open is never
    // remembered.
    s.setUseSerial(true);
    s.setSerialPort(cbPorts->currentText());
    refreshButtons();
    accept();
}

void TScanForm::cbAndroidClick()
{
    pAndroid->setVisible(cbAndroid->isChecked());
    if (!cbAndroid->isChecked())
        return;
    listAddresses();
    if (cbIP->count() == 0)
        m_dialogs.error(scan::kMsgNoInterfaces);
}

void TScanForm::btnAndroidClick()
{
    if (m_links.phone().isListening()) {
        m_links.stopPhone();
        refreshButtons();
        return;
    }
    // An empty field falls back to the default port, which is then both listened on and saved.
    const QString port = edPort->text().isEmpty() ? ScanSettings::kDefaultPort : edPort->text();
    const QString address = cbIP->currentText();
    // A failure to listen is not reported: the phone then never connects.
    m_links.startPhone(address, port);
    ScanSettings s(m_links.ini());
    TAndroidForm pairing(scan::pairingText(port, scan::computerName(), address), m_links.phone(),
                         s.keyboardEmulation(), this);
    pairing.appUrl = TAndroidForm::appPage(net::Hosts::read(m_links.ini()).vendor);
    // Any result but Accepted, including closing the window, stops the listener, so no unpaired
    // listener stays open.
    if (runPairing(pairing) != QDialog::Accepted) {
        m_links.stopPhone();
        refreshButtons();
        return;
    }
    // Settings change only after a successful pairing; a cancelled attempt keeps the previous
    // choices.
    s.setUsePhone(true);
    s.setKeyboardEmulation(pairing.keyboardEmulation());
    s.setPhoneAddress(address);
    s.setPhonePort(port);
    // The checkbox value is both saved and applied to the running links immediately.
    m_links.setKeyboardEmulation(pairing.keyboardEmulation());
    refreshButtons();
    accept();
}

void TScanForm::btnTSDClick()
{
    ApplicationSettings app(m_links.ini());
    FileDialogSpec spec;
    spec.title = codes::kTsdTitle;
    spec.filter = codes::kTsdFilter;
    spec.directory = app.folder(ApplicationSettings::Folder::Terminal);
    const OpenResult chosen = m_dialogs.openFiles(spec);
    if (chosen.files.isEmpty())
        return;
    // Only the first chosen file is compared. Its folder is remembered before comparing, so the
    // next dialog opens there even when this file turns out unreadable.
    app.setFolder(ApplicationSettings::Folder::Terminal, QFileInfo(chosen.files.first()).absolutePath());
    const scan::TsdComparison c = scan::compareWithTsdFile(m_table, chosen.files.first());
    if (!c.ok) {
        m_dialogs.error(c.message);
        return;
    }
    // The window closes only on success; after an error it stays open and the table is unchanged.
    m_dialogs.info(c.message);
    accept();
}
