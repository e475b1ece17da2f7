#include "scan/PhoneLink.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

namespace scan {

QString pairingText(const QString& port, const QString& hostName, const QString& address)
{
    return QStringLiteral("_ACS_CFG_ ") + port + QLatin1Char(',') + hostName.toLower() + QLatin1Char(',') +
           address;
}

QString computerName()
{
    return QHostInfo::localHostName().toLower();
}

QStringList localIpv4Addresses()
{
    QStringList out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                out.append(e.ip().toString());
    return out;
}

QString preferredAddress(const QStringList& addresses)
{
    QString chosen = addresses.value(0);
    for (const QString& a : addresses)
        if (a.startsWith(QLatin1String("192.168.")))
            chosen = a;
    return chosen;
}

PhoneLink::PhoneLink(QObject* parent) : QObject(parent) {}

PhoneLink::~PhoneLink()
{
    stop();
}

bool PhoneLink::listen(const QHostAddress& address, quint16 port)
{
    stop();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &PhoneLink::accept);
    if (!m_server->listen(address, port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void PhoneLink::stop()
{
    if (m_phone) {
        m_phone->disconnect(this);
        m_phone->abort();
        m_phone->deleteLater();
    }
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

bool PhoneLink::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 PhoneLink::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void PhoneLink::accept()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        if (m_phone) {
            // One phone at a time: a second connection is closed unread and leaves the first.
            s->abort();
            s->deleteLater();
            continue;
        }
        m_phone = s;
        s->setReadBufferSize(kMaxMessage + 1);
        connect(s, &QTcpSocket::readyRead, this, &PhoneLink::receive);
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            s->deleteLater();
            if (m_phone == s) {
                m_phone = nullptr;
                emit phoneGone();
            }
        });
        // Errors of the phone's connection end with its disconnection; nothing else to do.
        connect(s, &QTcpSocket::errorOccurred, this, [](QAbstractSocket::SocketError) {});
        emit phoneConnected();
    }
}

void PhoneLink::receive()
{
    QTcpSocket* s = m_phone;
    if (!s)
        return;
    if (s->bytesAvailable() > kMaxMessage) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
        m_phone = nullptr;
        emit phoneGone();
        return;
    }
    const QByteArray bytes = s->readAll();
    if (!bytes.isEmpty())
        emit message(QString::fromLatin1(bytes));
}

} // namespace scan
