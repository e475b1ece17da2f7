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
