#pragma once
#include "core/IniFile.h"
#include "update/Update.h"

#include <QDialog>

#include <functional>

class Dialogs;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace net {
class Transport;
}

// The offer of a newer version ("Обновление Tarvenkol"): both versions, the change list and
// "Обновить Tarvenkol", which downloads the program on a worker thread (ThreadHTTP), checks its
// signature and puts it in place of the running program.
class TNewVers : public QDialog
{
    Q_OBJECT
public:
    TNewVers(Dialogs& dialogs, IniFile ini, QWidget* parent = nullptr);
    ~TNewVers() override;

    void setVersions(const QString& own, const QString& published);

    // The executable that an update replaces; the running program unless a test sets another.
    QString programPath;
    // After a successful replacement: the program ends (tests replace it).
    std::function<void()> quit;

    void btnUpdateClick();
    bool downloading() const { return m_thread != nullptr; }

signals:
    void finished(bool ok);

private:
    void downloaded(const update::Fetched& fetched);

    Dialogs& m_dialogs;
    IniFile m_ini;
    QLabel* lbOwn = nullptr;
    QLabel* lbNew = nullptr;
    QLabel* lbLink = nullptr;
    QProgressBar* pbDownload = nullptr;
    QPushButton* btnUpdate = nullptr;
    QThread* m_thread = nullptr;
};

// "Помощь" → "Проверить обновления": the version check against the maker's server. Equal
// versions give the message, different ones show the window; no answer shows nothing.
void checkForUpdates(net::Transport& transport, Dialogs& dialogs, const IniFile& ini, TNewVers& window);
