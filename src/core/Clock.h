#pragma once
#include <QDateTime>

// The program's notion of "now". Windows and logic take a Clock so that token expiry,
// waits and polling are tested without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Waits the given time; the production clock keeps the event loop running meanwhile.
    virtual void sleep(int milliseconds) = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    void sleep(int milliseconds) override;
};

// A clock that only moves when told to; sleep() advances it at once.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 0))) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void sleep(int milliseconds) override { m_now = m_now.addMSecs(milliseconds); }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void set(const QDateTime& t) { m_now = t; }

private:
    QDateTime m_now;
};
