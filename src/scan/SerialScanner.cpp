#include "scan/SerialScanner.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <QTimer>

namespace scan {

QList<SerialPortEntry> serialPorts()
{
    QList<SerialPortEntry> out;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        const QString n = p.portName();
        if (n.startsWith(QLatin1String("ttyS")) || n.startsWith(QLatin1String("ttyUSB")) ||
            n.startsWith(QLatin1String("ttyACM")))
            out.append({n, p.description().trimmed()});
    }
    return out;
}

QString portNameOf(const QString& listed)
{
    const QString t = listed.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    return blank < 0 ? t : t.left(blank);
}

QString devicePath(const QString& nameOrPath)
{
    return nameOrPath.contains(QLatin1Char('/')) ? nameOrPath : QStringLiteral("/dev/") + nameOrPath;
}

// Lives on the scanner's thread: owns the port, joins bytes until the line goes quiet.
class SerialReader : public QObject
{
    Q_OBJECT
public:
    QString open(const QString& device)
    {
        m_port = new QSerialPort(this);
        m_port->setPortName(device);
        if (!m_port->open(QIODevice::ReadWrite))
            return QStringLiteral("Error opening port ") + device;
        if (!m_port->setBaudRate(QSerialPort::Baud9600) || !m_port->setDataBits(QSerialPort::Data8) ||
            !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop) ||
            !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
            m_port->close();
            return QStringLiteral("Error setting port ") + device + QStringLiteral(" state");
        }
        if (!m_port->clear(QSerialPort::AllDirections)) {
            m_port->close();
            return QStringLiteral("Error purging port ") + device;
        }
        m_quiet = new QTimer(this);
        m_quiet->setSingleShot(true);
        m_quiet->setInterval(SerialScanner::kQuietGapMs);
        connect(m_quiet, &QTimer::timeout, this, &SerialReader::flush);
        connect(m_port, &QSerialPort::readyRead, this, &SerialReader::take);
        connect(m_port, &QSerialPort::errorOccurred, this, [this, device](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || m_gone)
                return;
            // Closing a port that went away reports errors of its own: take only the first.
            m_gone = true;
            flush();
            m_port->close();
            emit lost(QStringLiteral("Error waiting port ") + device + QStringLiteral(" event"));
        });
        return {};
    }
    void shut()
    {
        m_gone = true;
        if (m_quiet)
            m_quiet->stop();
        if (m_port)
            m_port->close();
    }

signals:
    void read(const QByteArray& bytes);
    void lost(const QString& message);

private:
    void take()
    {
        while (m_port->bytesAvailable() > 0) {
            m_pending += m_port->read(SerialScanner::kMaxRead - m_pending.size());
            if (m_pending.size() >= SerialScanner::kMaxRead)
                flush();
        }
        if (!m_pending.isEmpty())
            m_quiet->start();
    }
    void flush()
    {
        m_quiet->stop();
        if (!m_pending.isEmpty())
            emit read(std::exchange(m_pending, QByteArray()));
    }

    QSerialPort* m_port = nullptr;
    QTimer* m_quiet = nullptr;
    QByteArray m_pending;
    bool m_gone = false;
};

SerialScanner::SerialScanner(QObject* parent) : QObject(parent) {}

SerialScanner::~SerialScanner()
{
    close();
}

bool SerialScanner::open(const QString& device, QString* error)
{
    close();
    auto* thread = new QThread;
    auto* reader = new SerialReader;
    reader->moveToThread(thread);
    connect(thread, &QThread::finished, reader, &QObject::deleteLater);
    thread->start();
    QString failure;
    QMetaObject::invokeMethod(
        reader, [reader, device] { return reader->open(device); }, Qt::BlockingQueuedConnection, &failure);
    if (!failure.isEmpty()) {
        thread->quit();
        thread->wait();
        delete thread;
        *error = failure;
        return false;
    }
    // Queued: the reader never waits for this thread, so closing can never deadlock on it.
    connect(reader, &SerialReader::read, this, &SerialScanner::read, Qt::QueuedConnection);
    connect(reader, &SerialReader::lost, this, &SerialScanner::lost, Qt::QueuedConnection);
    m_thread = thread;
    m_reader = reader;
    m_device = device;
    return true;
}

void SerialScanner::close()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader] { r->shut(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_reader = nullptr;
    m_device.clear();
}

} // namespace scan

#include "SerialScanner.moc"
