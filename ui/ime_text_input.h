// The text input console: the one object that polls the input devices each
// frame and holds the chat line, a one-line field drawn as a 2-D image near
// the bottom of the screen, with the input-method panel beside it (the name
// of the active input method, the composition being typed and up to ten
// candidate rows). Neither is a widget: both draw straight into the world's
// main 2-D layer. Text is Big5: a byte of 0x80 or above starts a two-byte
// character, and the line never holds half of one. Main thread only.
#pragma once

#include <platform/ime.h>

#include <cstdint>

class ImeTextInput;

// The result a window message gets when the console leaves it to the
// default handling (the system failure code).
constexpr intptr_t kImeDefault = static_cast<intptr_t>(static_cast<int32_t>(0x80004005u));

// Window messages the console and the panel take.
enum ImeMessage : uint32_t {
    kImeMsgInputLangRequest = 0x50,
    kImeMsgInputLangChange = 0x51,
    kImeMsgChar = 0x102,
    kImeMsgStartComposition = 0x10D,
    kImeMsgEndComposition = 0x10E,
    kImeMsgComposition = 0x10F,
    kImeMsgSetContext = 0x281,
    kImeMsgNotify = 0x282,
};

// Redraw masks of the panel.
enum ImeRedraw : int {
    kImeRedrawComposition = 1,
    kImeRedrawName = 2,
    kImeRedrawCandidates = 4,
    kImeRedrawResult = 8,
};

class ImePanel {
  public:
    static constexpr int kMaxCandidateRows = 10;
    static constexpr int kCandidateRowBytes = 24;

    virtual ~ImePanel();

    // Lays the panel out beside `parentImage` for a screen size; a panel
    // already laid out for that size stays, one for another size is rebuilt.
    int Layout(uint32_t parentImage, int width, int height);
    void Release();
    // Empties the panel text (the only form in use: null text, clear).
    void SetCompositionText(const char* text, int clear, int caret);
    void SetVisible(int on);
    void MakeTransparent();
    intptr_t HandleImeMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void Redraw(int mask);

    // The candidate list split at tabs into at most ten rows of at most 24
    // bytes; a row that reaches 24 bytes is cut there and ends the list.
    static int SplitCandidates(const char* list, char rows[kMaxCandidateRows][kCandidateRowBytes + 1]);

    uint32_t layer = 0, inputDevices = 0;
    int screenWidth = 640, screenHeight = 480;
    ImeTextInput* owner = nullptr;
    uint32_t nameImage = 0;
    int nameX = 0, nameY = 0, nameTextX = 1, nameTextY = 19, nameWidth = 64, nameHeight = 40;
    uint32_t parentImage = 0;
    uint32_t compositionImage = 0;
    int compositionWidth = 340, compositionHeight = 40, compositionX = 0, compositionY = 0;
    int compositionTextX = 1, compositionTextY = 19;
    uint32_t candidateImage = 0;
    int candidateWidth = 120, candidateHeight = 176, candidateX = 40, candidateY = -176;
    int candidateTextX = 1, candidateLineStep = 19;
    int glyphWidth = 16, glyphHeight = 16;
    char face[64] = {};
    char text[512] = {};
    int textLength = 0, caret = 0;
    int laidOut = 0;
    int redrawPending = 0;
    // What the last redraw showed, for tests and the overlay.
    int candidateRowsShown = 0;
    char shownComposition[512] = {};
    char shownName[64] = {};
};

class ImeTextInput {
  public:
    static constexpr int kLineCapacity = 512;
    static constexpr int kMaxLineBytes = kLineCapacity - 1;
    static constexpr int kControllerCount = 4;

    ImeTextInput();
    ~ImeTextInput();
    ImeTextInput(const ImeTextInput&) = delete;
    ImeTextInput& operator=(const ImeTextInput&) = delete;

    // Before Init: the input devices the world created and its main layer.
    void SetInputDevices(uint32_t devices);
    void SetLayer(uint32_t mainLayer);
    // The face of the line and the panel (string table entry 8); before Init.
    void SetFace(const char* faceName);
    int Init();
    // What the world does right after Init: empty panel, line and panel
    // hidden, chat line closed.
    void ClearAndHide();
    void SetScreenSize(int width, int height);
    intptr_t HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // 0 for a null or empty text or a full line, else 1. A two-byte
    // character that does not fit whole is dropped with the rest.
    int AppendText(const char* text);
    void Backspace();
    void Shutdown();

    // Opening and closing the chat line (Enter in play).
    void OpenLine();
    // The console under a front-end text field: input active on an empty
    // text with the input method's panel shown, but the chat line's own strip
    // hidden, as the field shows what is typed. CloseLine ends it.
    void OpenForTextField();
    // Closes the line and copies its text, cut to `maxBytes` without
    // splitting a two-byte character, into `out` (capacity maxBytes + 1).
    void CloseLine(char* out, int maxBytes);
    // The typed text as it stands (also written directly by tests).
    void ClearText();
    int Length() const;

    // The largest prefix of `text` of at most `maxBytes` bytes that ends on
    // a character boundary.
    static int CutAtCharacter(const char* text, int length, int maxBytes);
    // Where the last character of `text` starts.
    static int LastCharacterStart(const char* text, int length);

    void LayoutLine(int width, int height);
    void PlaceLine();
    void RedrawLine();

    int keyboardOpened = 0, mouseOpened = 0, allOpened = 0, controllerCount = 0;
    int imeActive = 0;
    int textWidth = 0;
    char text[kLineCapacity] = {};
    int lineX = 0, lineY = 0, textX = 1, textY = 19, lineWidth = 0, lineHeight = 0;
    int glyphWidth = 16, glyphHeight = 16;
    char face[64] = {};
    int screenWidth = 800, screenHeight = 600;
    int baseWidth = 800, baseHeight = 600;
    float scaleX = 1.0f, scaleY = 1.0f;
    ImePanel panel;
    uint32_t inputDevices = 0, layer = 0, lineImage = 0;
    // Characters and input-method results reach the line only while set;
    // the front end clears it while one of its own text fields is in use.
    int typing = 1;
    // The lead byte of a two-byte character typed as two character messages.
    uint8_t pendingLead = 0;
};
