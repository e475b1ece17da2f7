#pragma once
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace scan {

// "_ACS_CFG_ " + port + "," + computer name in lower case + "," + address: what the phone
// reads from the pairing QR code.
QString pairingText(const QString& port, const QString& hostName, const QString& address);
QString computerName();
// The IPv4 addresses of every network adapter, and the one offered first: the first, or the
// last that begins "192.168.".
QStringList localIpv4Addresses();
QString preferredAddress(const QStringList& addresses);

inline const QString kMsgNoInterfaces = QStringLiteral("Сетевые интерфейсы на компьютере не обнаружены") +
                                        QStringLiteral("\r\n") +
                                        QStringLiteral("Ипользовать смартфон не получится");

// The phone link: a TCP server on the address the user chose. It serves the first phone that
// connects; while that connection lasts any other is closed unread. Each arrival of data is one
// message; a message over kMaxMessage bytes is dropped whole and its connection closed.
class PhoneLink : public QObject
{
    Q_OBJECT
public:
    explicit PhoneLink(QObject* parent = nullptr);
    ~PhoneLink() override;

    static constexpr qint64 kMaxMessage = 4096;

    bool listen(const QHostAddress& address, quint16 port);
    void stop();
    bool isListening() const;
    quint16 port() const;
    bool hasPhone() const { return !m_phone.isNull(); }

signals:
    void phoneConnected();
    void message(const QString& text);
    void phoneGone();

private:
    void accept();
    void receive();

    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_phone;
};

} // namespace scan
