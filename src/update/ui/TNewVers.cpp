#include "update/ui/TNewVers.h"

#include "net/CurlTransport.h"
#include "net/Hosts.h"
#include "platform/Dialogs.h"
#include "update/UpdateSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

TNewVers::TNewVers(Dialogs& dialogs, IniFile ini, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_dialogs(dialogs), m_ini(std::move(ini))
{
    setObjectName(QStringLiteral("TNewVers"));
    setWindowTitle(QStringLiteral("Обновление ") + update::kProgram);
    auto* layout = new QVBoxLayout(this);
    lbOwn = new QLabel(this);
    lbOwn->setObjectName(QStringLiteral("lbOwn"));
    lbNew = new QLabel(this);
    lbNew->setObjectName(QStringLiteral("lbNew"));
    layout->addWidget(lbOwn);
    layout->addWidget(lbNew);
    auto* changes = new QHBoxLayout;
    changes->addWidget(new QLabel(QStringLiteral("Описание изменений: "), this));
    const QString url = update::changeListUrl(net::Hosts::read(m_ini));
    lbLink = new QLabel(
        QStringLiteral("<a href=\"%1\" style=\"text-decoration:none\">%1</a>").arg(url.toHtmlEscaped()),
        this);
    lbLink->setObjectName(QStringLiteral("lbLink"));
    lbLink->setAttribute(Qt::WA_Hover);
    connect(lbLink, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    connect(lbLink, &QLabel::linkHovered, this, [this, url](const QString& link) {
        // Underlined while the mouse is over the address.
        const QString style = link.isEmpty() ? QStringLiteral("none") : QStringLiteral("underline");
        lbLink->setText(QStringLiteral("<a href=\"%1\" style=\"text-decoration:%2\">%1</a>")
                            .arg(url.toHtmlEscaped(), style));
    });
    changes->addWidget(lbLink, 1);
    layout->addLayout(changes);
    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->hide();
    layout->addWidget(pbDownload);
    auto* buttons = new QHBoxLayout;
    btnUpdate = new QPushButton(QStringLiteral("Обновить ") + update::kProgram, this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnUpdate);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(btnUpdate, &QPushButton::clicked, this, &TNewVers::btnUpdateClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    programPath = QCoreApplication::applicationFilePath();
    quit = [] { QCoreApplication::exit(0); };
}

TNewVers::~TNewVers()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void TNewVers::setVersions(const QString& own, const QString& published)
{
    lbOwn->setText(update::kMsgOutdated + own);
    lbNew->setText(update::kMsgPublished + published);
}

void TNewVers::btnUpdateClick()
{
    if (m_thread)
        return; // one download at a time
    const net::Hosts hosts = net::Hosts::read(m_ini);
    const UpdateSettings settings(m_ini);
    QString error;
    const QByteArray key = update::trustedKey(settings.publicKeyFile(), &error);
    net::CurlTransport::Options options;
    options.readTimeoutSec = hosts.timeoutSec;
    options.extraCaFile = hosts.caFile;
    options.maxAnswerBytes = qint64(settings.maxDownloadMiB()) << 20;

    pbDownload->setValue(0);
    pbDownload->show();
    btnUpdate->setEnabled(false);
    // ThreadHTTP: the download and the signature check; the window changes on its own thread.
    m_thread = QThread::create([this, hosts, key, options] {
        update::Fetched fetched;
        if (!key.isEmpty()) {
            net::CurlTransport transport(options);
            fetched = update::fetchProgram(transport, hosts, key, [this](int value, int maximum) {
                QMetaObject::invokeMethod(this, [this, value, maximum] {
                    pbDownload->setMaximum(maximum);
                    pbDownload->setValue(value);
                });
            });
        }
        QMetaObject::invokeMethod(this, [this, fetched] { downloaded(fetched); });
    });
    m_thread->start();
}

void TNewVers::downloaded(const update::Fetched& fetched)
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    pbDownload->setValue(0);
    pbDownload->hide();
    btnUpdate->setEnabled(true);
    QString why;
    if (!fetched.ok || !update::installProgram(programPath, fetched.program, &why)) {
        m_dialogs.error(update::kMsgFailed);
        emit finished(false);
        return;
    }
    m_dialogs.info(update::kMsgWillClose);
    emit finished(true);
    if (quit)
        quit();
}

void checkForUpdates(net::Transport& transport, Dialogs& dialogs, const IniFile& ini, TNewVers& window)
{
    const update::VersionCheck c = update::checkVersion(transport, net::Hosts::read(ini));
    if (c.result == update::VersionCheck::Current) {
        dialogs.info(update::kMsgCurrent + c.own);
    } else if (c.result == update::VersionCheck::Differs) {
        window.setVersions(c.own, c.published);
        window.show();
    }
}
