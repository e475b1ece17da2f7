#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QThread;

namespace scan {

// A serial port of this computer as the scanning window lists it.
struct SerialPortEntry
{
    QString name;        // ttyUSB0
    QString description; // what the driver calls the device
    QString listed() const { return description.isEmpty() ? name : name + QLatin1Char(' ') + description; }
};
// The machine's serial ports: ttyS*, ttyUSB* and ttyACM*.
QList<SerialPortEntry> serialPorts();
// The port name of a listed text: the text before the first blank.
QString portNameOf(const QString& listed);
// The device a port name or path opens: "ttyUSB0" is /dev/ttyUSB0, a path stays as it is.
QString devicePath(const QString& nameOrPath);

class SerialReader;

// A serial scanner at 9600 baud, 8N1, read on a thread of its own. Bytes that arrive with gaps
// shorter than the quiet gap are one read, so a code the driver hands over in two pieces is
// not stored cut; each read reaches the owner's thread through the `read` signal.
class SerialScanner : public QObject
{
    Q_OBJECT
public:
    explicit SerialScanner(QObject* parent = nullptr);
    ~SerialScanner() override;

    static constexpr int kQuietGapMs = 100;
    static constexpr int kMaxRead = 4096; // a read never holds more; the rest is the next one

    // Opens the device (a path, or a name under /dev) with both buffers purged. False with the
    // port layer's message ("Error opening port " + device, ...) when it cannot be used.
    bool open(const QString& device, QString* error);
    void close();
    bool isOpen() const { return m_thread != nullptr; }
    QString device() const { return m_device; }

signals:
    void read(const QByteArray& bytes);
    // The port went away (the device was unplugged or the other end closed).
    void lost(const QString& message);

private:
    QThread* m_thread = nullptr;
    SerialReader* m_reader = nullptr;
    QString m_device;
};

} // namespace scan
