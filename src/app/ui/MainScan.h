#pragma once

class TMarkirovka;

namespace net {
class Transport;
}

// The scanner links and the update check in the main window: "Сканировать этикетки", the
// links opened at start-up and closed at shut-down, and "Помощь" → "Проверить обновления".
void connectScanners(TMarkirovka& window, net::Transport& transport);
