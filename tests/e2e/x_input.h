// Real keyboard and mouse input for a client on an X display: key presses,
// pointer moves and clicks go through the X server's test extension, so the
// client's own SDL backends see them exactly as they see a user's hands.
// Keys are named by the stored key numbers the settings file uses.
#pragma once

#include <string>

struct _XDisplay;

namespace e2e {

class XInput {
  public:
    XInput() = default;
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // Connects to $DISPLAY and checks for the test extension; false with the
    // reason in Error().
    bool Open();
    const std::string& Error() const { return error_; }

    // Gives the keyboard focus to the largest mapped top-level window (the
    // client's, on a display of its own). False when there is none yet.
    bool FocusClientWindow();

    // Asks the client window to close, as a window manager's close button
    // does (WM_DELETE_WINDOW). False when there is no window.
    bool CloseClientWindow();

    // The input calls return once the X server has taken the event (a round
    // trip, not just a flush), so a busy server cannot hold it back while the
    // driver counts the client's frames.
    // A stored key number (1 Escape, 28 Enter, 200 up arrow, ...) down or up;
    // false for a key this table does not name.
    bool Key(int keyNumber, bool down);
    // Moves the pointer to (x, y) of the screen.
    void MoveTo(int x, int y);
    // Button 1 left, 3 right.
    void Button(int button, bool down);
    // Presses and releases each character's key (lower-case letters, digits).
    void Type(const char* text);
    void Flush();

  private:
    // The largest mapped top-level window, 0 when none.
    unsigned long ClientWindow();

    _XDisplay* display_ = nullptr;
    std::string error_;
};

// The X key symbol of a stored key number, 0 when the table has none.
unsigned long KeySymForKeyNumber(int keyNumber);

}  // namespace e2e
