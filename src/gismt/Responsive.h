#pragma once
#include <functional>

namespace gismt {

// Runs work on a worker thread while the calling (window) thread keeps painting and serving
// timers in a local event loop that ignores user input. Without an application object, or off
// the application's thread, work simply runs here.
void runKeepingWindowAlive(const std::function<void()>& work);

// Spins the same kind of local loop until done() holds.
void waitKeepingWindowAlive(const std::function<bool()>& done);

} // namespace gismt
