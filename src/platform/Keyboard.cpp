#include "platform/Keyboard.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef TARVENKOL_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace {

class NoKeyboard final : public Keyboard
{
public:
    bool typeText(const QString&) override { return false; }
};

#ifdef TARVENKOL_HAVE_XTEST
// Each character becomes the key that carries its keysym in the first group, with Shift when
// it is the shifted symbol. A character no key carries is typed through a spare key code that
// is mapped to it for the moment, so the active layout (Cyrillic or not) does not matter.
class XTestKeyboard final : public Keyboard
{
public:
    explicit XTestKeyboard(Display* display) : m_display(display)
    {
        XDisplayKeycodes(m_display, &m_minCode, &m_maxCode);
    }
    ~XTestKeyboard() override { XCloseDisplay(m_display); }

    bool typeText(const QString& text) override
    {
        bool all = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A line break written CR LF is one Return.
            if (text[i] == QLatin1Char('\n') && i > 0 && text[i - 1] == QLatin1Char('\r'))
                continue;
            all = typeChar(text[i]) && all;
        }
        XFlush(m_display);
        return all;
    }

private:
    KeySym keysymOf(QChar c) const
    {
        switch (c.unicode()) {
        case '\r':
        case '\n':
            return XK_Return;
        case '\t':
            return XK_Tab;
        default:
            break;
        }
        if (c.unicode() < 0x20)
            return NoSymbol;
        if (c.unicode() < 0x100)
            return KeySym(c.unicode());
        return KeySym(0x01000000 | c.unicode());
    }

    void press(KeyCode code, bool shift)
    {
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    }

    bool typeChar(QChar c)
    {
        const KeySym sym = keysymOf(c);
        if (sym == NoSymbol)
            return false;
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (code != 0) {
            const KeySym plain = XkbKeycodeToKeysymCompat(code, 0);
            const KeySym shifted = XkbKeycodeToKeysymCompat(code, 1);
            if (plain == sym || shifted == sym) {
                press(code, plain != sym);
                return true;
            }
        }
        return typeThroughSpareKey(sym);
    }

    KeySym XkbKeycodeToKeysymCompat(KeyCode code, int index) const
    {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(m_display, code, 1, &perCode);
        const KeySym s = syms && index < perCode ? syms[index] : NoSymbol;
        if (syms)
            XFree(syms);
        return s;
    }

    bool typeThroughSpareKey(KeySym sym)
    {
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(m_display, KeyCode(m_minCode), m_maxCode - m_minCode + 1, &perCode);
        if (!map)
            return false;
        int spare = 0;
        for (int code = m_maxCode; code >= m_minCode && spare == 0; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - m_minCode) * perCode + i] == NoSymbol;
            if (empty)
                spare = code;
        }
        XFree(map);
        if (spare == 0)
            return false;
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(m_display, spare, 2, both, 1);
        XSync(m_display, False);
        press(KeyCode(spare), false);
        XSync(m_display, False);
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(m_display, spare, 2, none, 1);
        XSync(m_display, False);
        return true;
    }

    Display* m_display;
    int m_minCode = 8;
    int m_maxCode = 255;
};
#endif

} // namespace

std::unique_ptr<Keyboard> makeSystemKeyboard()
{
#ifdef TARVENKOL_HAVE_XTEST
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (Display* d = XOpenDisplay(nullptr)) {
            int event = 0, error = 0, major = 0, minor = 0;
            if (XTestQueryExtension(d, &event, &error, &major, &minor))
                return std::make_unique<XTestKeyboard>(d);
            XCloseDisplay(d);
        }
    }
#endif
    return std::make_unique<NoKeyboard>();
}
