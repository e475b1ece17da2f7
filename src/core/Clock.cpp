/*
 * Supplies the real current time and a wait that keeps the event loop running while it waits.
 */
#include "core/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleep(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    // Without an application object there is no event loop to serve, so the wait is a plain
    // blocking sleep.
    if (!QCoreApplication::instance()) {
        QThread::msleep(milliseconds);
        return;
    }
    while (!deadline.hasExpired()) {
        // Events are handled for up to 20 ms, then the thread sleeps at most 10 ms. This repeats
        // until the deadline, so windows keep repainting during a long wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(qMin<qint64>(10, deadline.remainingTime()));
    }
}
