/*
 * Turns key numbers, screen positions and text into events on an X display. Open comes first: it
 * sets the connection the other methods share, and without one they do nothing or return false.
 * Key, Button, MoveTo and Type inject through XTEST, so the server delivers the events by focus
 * and pointer position, not to a named window. Keys therefore reach the client once
 * FocusClientWindow has given its window the focus. That method and CloseClientWindow both take
 * their window from ClientWindow, which searches afresh on each call.
 */
#include "tests/e2e/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace e2e {

unsigned long KeySymForKeyNumber(int key) {
    // The letter rows of the stored numbers, as a keyboard lays them out.
    static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // The number of each row's first letter; the rest follow without gaps. Key 18 is in the first
    // row at index 2, so it gives 'e', while 26 is one past its ten letters and falls through.
    static const int kRowStart[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        const int n = static_cast<int>(std::char_traits<char>::length(kRows[r]));
        // X key symbols of Latin letters equal their character codes, so the cast is the whole
        // conversion.
        if (key >= kRowStart[r] && key < kRowStart[r] + n)
            return static_cast<unsigned long>(kRows[r][key - kRowStart[r]]);
    }
    // The digits 1 to 9 are shifted by one: key 5 gives XK_4. Zero follows nine on the keyboard
    // but precedes one among the symbols, so it has its own case.
    if (key >= 2 && key <= 10) return XK_1 + static_cast<unsigned long>(key - 2);
    switch (key) {
        case 1:
            return XK_Escape;
        case 11:
            return XK_0;
        case 12:
            return XK_minus;
        case 13:
            return XK_equal;
        case 14:
            return XK_BackSpace;
        case 15:
            return XK_Tab;
        case 28:
            return XK_Return;
        case 29:
            return XK_Control_L;
        case 42:
            return XK_Shift_L;
        case 54:
            return XK_Shift_R;
        case 56:
            return XK_Alt_L;
        case 57:
            return XK_space;
        case 157:
            return XK_Control_R;
        case 199:
            return XK_Home;
        case 200:
            return XK_Up;
        case 201:
            return XK_Page_Up;
        case 203:
            return XK_Left;
        case 205:
            return XK_Right;
        case 207:
            return XK_End;
        case 208:
            return XK_Down;
        case 209:
            return XK_Page_Down;
        case 210:
            return XK_Insert;
        case 211:
            return XK_Delete;
        default:
            break;
    }
    if (key >= 59 && key <= 68) return XK_F1 + static_cast<unsigned long>(key - 59);
    return 0;
}

XInput::~XInput() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool XInput::Open() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        error_ = "DISPLAY is not set: run the test under Xvfb (scripts/xvfb-test.sh)";
        return false;
    }
    display_ = XOpenDisplay(name);
    if (display_ == nullptr) {
        error_ = std::string("cannot open the X display ") + name;
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // On this failure the connection stays in display_, and the destructor closes it.
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        error_ = "the X server has no XTEST extension: input cannot be injected";
        return false;
    }
    return true;
}

unsigned long XInput::ClientWindow() {
    if (display_ == nullptr) return 0;
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists direct children of the root, so windows nested inside another one are not
    // considered.
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    Window best = 0;
    long bestArea = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, children[i], &a)) continue;
        // Unmapped windows cannot take the focus (the server answers with an error), and
        // input-only ones show no picture.
        if (a.map_state != IsViewable || a.c_class != InputOutput) continue;
        const long area = static_cast<long>(a.width) * a.height;
        // The list runs from the bottom of the stack to the top, so of two equal areas the lower
        // window wins.
        if (area > bestArea) {
            best = children[i];
            bestArea = area;
        }
    }
    if (children != nullptr) XFree(children);
    return best;
}

bool XInput::FocusClientWindow() {
    const Window w = ClientWindow();
    if (w == 0) return false;
    XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    XFlush(display_);
    return true;
}

bool XInput::CloseClientWindow() {
    const Window w = ClientWindow();
    if (w == 0) return false;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // Format 32 makes the receiver read the data as longs, which is how the protocol atom and the
    // time are stored below.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events it has selected.
    XSendEvent(display_, w, False, NoEventMask, &e);
    XFlush(display_);
    return true;
}

bool XInput::Key(int keyNumber, bool down) {
    const unsigned long sym = KeySymForKeyNumber(keyNumber);
    if (display_ == nullptr || sym == 0) return false;
    // The code depends on the server's keyboard map; 0 means that no key carries the symbol. A
    // press stays down until the caller sends the matching release.
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
    return true;
}

void XInput::MoveTo(int x, int y) {
    if (display_ == nullptr) return;
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void XInput::Button(int button, bool down) {
    if (display_ == nullptr) return;
    XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), down ? True : False, CurrentTime);
    XSync(display_, False);
}

void XInput::Type(const char* text) {
    if (display_ == nullptr) return;
    for (const char* p = text; *p; ++p) {
        const char c[2] = {*p, '\0'};
        // Looks a symbol up by name. A letter or digit is its own name, but a blank is called
        // "space", so it is not found and is skipped. No Shift is pressed either, so 'A' would
        // arrive as 'a'.
        const KeySym sym = XStringToKeysym(c);
        const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(display_, sym) : 0;
        if (code == 0) continue;
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    }
    XSync(display_, False);
}

void XInput::Flush() {
    if (display_ != nullptr) XFlush(display_);
}

}  // namespace e2e
