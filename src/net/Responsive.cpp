#include "net/Responsive.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <thread>

namespace net {

namespace {

bool onApplicationThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QList<QPointer<QObject>>& allowedControls()
{
    static QList<QPointer<QObject>> controls;
    return controls;
}

bool isUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Drops user input for everything but the allowed controls while installed.
class InputGuard final : public QObject
{
public:
    InputGuard() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputGuard() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event->type()))
            return false;
        for (const QPointer<QObject>& allowed : allowedControls())
            for (QObject* o = watched; o; o = o->parent())
                if (o == allowed)
                    return false;
        return true;
    }
};

// One guard for nested waits: the outermost installs it.
struct GuardScope
{
    GuardScope()
    {
        if (depth()++ == 0)
            guard() = new InputGuard;
    }
    ~GuardScope()
    {
        if (--depth() == 0) {
            delete guard();
            guard() = nullptr;
        }
    }
    static int& depth()
    {
        static int d = 0;
        return d;
    }
    static InputGuard*& guard()
    {
        static InputGuard* g = nullptr;
        return g;
    }
};

} // namespace

void runKeepingWindowAlive(const std::function<void()>& work)
{
    if (!onApplicationThread()) {
        work();
        return;
    }
    GuardScope guard;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    while (!done)
        loop.exec();
    worker.join();
}

void waitKeepingWindowAlive(const std::function<bool()>& done)
{
    if (done())
        return;
    if (!onApplicationThread()) {
        while (!done())
            QThread::msleep(5);
        return;
    }
    GuardScope guard;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void allowInputDuringWait(QObject* control)
{
    QList<QPointer<QObject>>& list = allowedControls();
    list.removeAll(nullptr);
    list.append(control);
}

} // namespace net
