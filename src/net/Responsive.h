#pragma once
#include <functional>

class QObject;

namespace net {

// Runs work on a worker thread while the calling (window) thread keeps painting and serving
// timers in a local event loop. User input that arrives meanwhile is dropped, not queued, so a
// click made during a long wait does not fire a command afterwards; only controls let through
// with allowInputDuringWait (an abort button) take input. Without an application object, or off
// the application's thread, work simply runs here.
void runKeepingWindowAlive(const std::function<void()>& work);

// Spins the same kind of local loop until done() holds.
void waitKeepingWindowAlive(const std::function<bool()>& done);

// A control (and its children) that keeps taking input during a wait; forgotten when destroyed.
void allowInputDuringWait(QObject* control);

} // namespace net
