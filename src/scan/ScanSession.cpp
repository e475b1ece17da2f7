#include "scan/ScanSession.h"

#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "platform/Dialogs.h"
#include "platform/Keyboard.h"

#include <QCoreApplication>
#include <QThread>

namespace scan {

Mode modeFromIndex(int index)
{
    return index >= 0 && index <= 3 ? Mode(index) : Mode::Add;
}

ScanSession::ScanSession(CodeTable& table, Dialogs& dialogs) : m_table(table), m_dialogs(dialogs) {}

void ScanSession::warn(const QString& text, bool sound, int msec)
{
    if (sound)
        m_dialogs.errorSound();
    m_dialogs.trayBalloon(MessageKind::Warning, kTitleWarning, text, msec);
}

int ScanSession::findRow(const QString& key, bool exact) const
{
    for (int r = 0; r < m_table.rowCount(); ++r) {
        const QString id = m_table.cell(r, CodeTable::Id);
        if (id.isEmpty())
            continue;
        if ((exact || id.size() <= 25 ? id : codes::normaliseBracketed(id)) == key)
            return r;
    }
    return -1;
}

void ScanSession::apply(const QString& read, const QString& key, bool sscc, bool checkDuplicate)
{
    switch (mode) {
    case Mode::Add: {
        if (checkDuplicate && findRow(key, sscc) >= 0) {
            warn(kMsgDuplicate, true);
            return;
        }
        const codes::SplitCode c = sscc ? codes::SplitCode{read, {}} : codes::splitScannedCode(read);
        m_table.appendRow({QString(), c.id, c.key});
        if (hooks.selectRow)
            hooks.selectRow(m_table.rowCount() - 1);
        return;
    }
    case Mode::Delete: {
        const int row = findRow(key, sscc);
        if (row < 0) {
            warn(kMsgNotFoundDelete, true);
            return;
        }
        if (hooks.selectRow)
            hooks.selectRow(row);
        const int next = m_table.deleteRow(row);
        if (hooks.selectRow)
            hooks.selectRow(next);
        return;
    }
    case Mode::Verify: {
        const int row = findRow(key, sscc);
        if (row < 0) {
            m_dialogs.error(kMsgNotFoundVerify);
            return;
        }
        if (hooks.selectRow)
            hooks.selectRow(row);
        m_table.setCell(row, CodeTable::Status, kFound);
        return;
    }
    case Mode::Information:
        if (hooks.information)
            hooks.information(sscc ? read : key, sscc ? QString() : read.mid(3, 13));
        return;
    }
}

Outcome ScanSession::ProcessComRead(const QByteArray& bytes)
{
    QByteArray kept;
    kept.reserve(bytes.size());
    for (const char b : bytes) {
        switch (uchar(b)) {
        case 0x00:
        case 0x02:
        case 0x03:
        case 0x0A:
        case 0x0D:
        case 0x1D:
        case 0xE8:
            break;
        default:
            kept += b;
        }
    }
    if (kept.isEmpty())
        return Outcome::Ignored;
    // A new read takes down the previous read's balloon.
    m_dialogs.hideBalloon();
    const QString read = QString::fromLatin1(kept);
    bool markingCode = false;
    switch (codes::classifyScan(int(read.size()), codes::ScanSource::SerialScanner)) {
    case codes::ScanClass::Ean:
        warn(kMsgEan, true, kEanBalloonMsec);
        return Outcome::Read;
    case codes::ScanClass::TooShort:
        warn(kMsgShortSerial, false);
        break;
    case codes::ScanClass::Sscc:
        apply(read, read, true, true);
        break;
    case codes::ScanClass::MarkingCode:
        markingCode = true;
        apply(read, codes::matchKey(read), false, true);
        break;
    }
    if (hooks.afterRead)
        hooks.afterRead(markingCode);
    return Outcome::Read;
}

Outcome ScanSession::ProcessScan(QString text)
{
    if (text.isEmpty())
        return Outcome::Ignored;
    m_dialogs.hideBalloon();
    text = codes::dropLeadingFnc1(text);
    if (text.startsWith(codes::GS))
        text.remove(0, 1);
    if (!m_batch && (text.size() == 13 || text.size() == 8)) {
        warn(kMsgEan, true);
        return Outcome::Read;
    }
    if (text.contains(kPhoneGreeting)) {
        m_dialogs.errorSound();
        m_dialogs.trayBalloon(MessageKind::Information, kTitleInfo, kMsgPhoneConnected);
        return Outcome::Greeting;
    }
    bool markingCode = false;
    if (text.size() == 20 || text.size() == 18) {
        apply(text, text, true, true);
    } else if (text.size() > 20) {
        markingCode = true;
        apply(text, codes::matchKey(text), false, !m_batch);
    } else if (!m_batch) {
        warn(kMsgShortWindow, false);
    }
    m_table.setKind(QStringLiteral("CZ"));
    if (hooks.afterRead)
        hooks.afterRead(markingCode);
    return Outcome::Read;
}

Outcome ScanSession::phoneMessage(QString text)
{
    text = codes::dropLeadingFnc1(text);
    if (text.startsWith(codes::GS))
        text.remove(0, 1);
    if (text.isEmpty())
        return Outcome::Ignored;
    if (text.startsWith(kTask)) {
        const QString rest = text.mid(kTask.size());
        if (rest == QLatin1String("END")) {
            m_batch = false;
            m_batchPosition = m_batchSize = 0;
            if (hooks.progress)
                hooks.progress(0, 0);
            return Outcome::Task;
        }
        bool number = false;
        const int n = rest.toInt(&number);
        m_batch = true;
        m_batchSize = number && n > 0 ? n : 2;
        m_batchPosition = 1;
        if (hooks.progress)
            hooks.progress(m_batchPosition, m_batchSize);
        return Outcome::Task;
    }
    // The greeting is never typed into another program: it says the phone is there.
    if (keyboardEmulation && keyboard && !text.contains(kPhoneGreeting)) {
        keyboard->typeText(text);
        QCoreApplication::processEvents();
        QThread::msleep(20);
        return Outcome::Read;
    }
    for (const QChar c : {QChar(u'\r'), QChar(u'\n'), codes::GS, codes::FNC1})
        text.remove(c);
    const Outcome o = ProcessScan(text);
    if (m_batch && o == Outcome::Read) {
        ++m_batchPosition;
        if (hooks.progress)
            hooks.progress(m_batchPosition, m_batchSize);
    }
    return o;
}

void ScanSession::prepareVerify()
{
    if (m_table.columnCount() < 4)
        m_table.setColumnCount(4);
    for (int r = 0; r < m_table.rowCount(); ++r)
        if (!m_table.cell(r, CodeTable::Status).isEmpty())
            m_table.setCell(r, CodeTable::Status, QString());
    m_table.setHeader(CodeTable::Status, QString());
    m_table.setWidth(CodeTable::Status, 0);
}

} // namespace scan
