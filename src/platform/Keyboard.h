#pragma once
#include <QString>

#include <memory>

// Typing into whatever window has the keyboard focus, in this program or another one (the
// phone link's keyboard emulation). Where the platform offers no way to do it, nothing is
// typed and typeText answers false.
class Keyboard
{
public:
    virtual ~Keyboard() = default;
    virtual bool typeText(const QString& text) = 0;
};

// The desktop's keyboard: X11 through the XTEST extension when a display is there.
std::unique_ptr<Keyboard> makeSystemKeyboard();
