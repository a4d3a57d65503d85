// SDL2 windows. Native events become the engine's numbered messages: window
// events (move, size, minimise, focus, expose, close), keys with virtual-key
// numbers, typed text as 8-bit Big5 characters, and the mouse.
#include <SDL2/SDL.h>
#include <platform/key_numbers.h>
#include <platform/sys.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/ime_bus.h"
#include "platform/common/window_backend.h"

namespace plat::detail {
namespace {

// Virtual-key numbers for the keys the engine's messages carry.
uint32_t VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uint32_t>(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE:
            return 0x08;
        case SDLK_TAB:
            return 0x09;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 0x0D;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 0x11;
        case SDLK_LALT:
        case SDLK_RALT:
            return 0x12;
        case SDLK_PAUSE:
            return 0x13;
        case SDLK_CAPSLOCK:
            return 0x14;
        case SDLK_ESCAPE:
            return 0x1B;
        case SDLK_SPACE:
            return 0x20;
        case SDLK_PAGEUP:
            return 0x21;
        case SDLK_PAGEDOWN:
            return 0x22;
        case SDLK_END:
            return 0x23;
        case SDLK_HOME:
            return 0x24;
        case SDLK_LEFT:
            return 0x25;
        case SDLK_UP:
            return 0x26;
        case SDLK_RIGHT:
            return 0x27;
        case SDLK_DOWN:
            return 0x28;
        case SDLK_INSERT:
            return 0x2D;
        case SDLK_DELETE:
            return 0x2E;
        case SDLK_KP_0:
            return 0x60;
        case SDLK_KP_MULTIPLY:
            return 0x6A;
        case SDLK_KP_PLUS:
            return 0x6B;
        case SDLK_KP_MINUS:
            return 0x6D;
        case SDLK_KP_PERIOD:
            return 0x6E;
        case SDLK_KP_DIVIDE:
            return 0x6F;
        case SDLK_SEMICOLON:
            return 0xBA;
        case SDLK_EQUALS:
            return 0xBB;
        case SDLK_COMMA:
            return 0xBC;
        case SDLK_MINUS:
            return 0xBD;
        case SDLK_PERIOD:
            return 0xBE;
        case SDLK_SLASH:
            return 0xBF;
        case SDLK_BACKQUOTE:
            return 0xC0;
        case SDLK_LEFTBRACKET:
            return 0xDB;
        case SDLK_BACKSLASH:
            return 0xDC;
        case SDLK_RIGHTBRACKET:
            return 0xDD;
        case SDLK_QUOTE:
            return 0xDE;
        default:
            return 0;
    }
}

uint32_t MouseBits(uint32_t sdlButtons) {
    uint32_t bits = 0;
    if (sdlButtons & SDL_BUTTON_LMASK) bits |= kMouseLeft;
    if (sdlButtons & SDL_BUTTON_RMASK) bits |= kMouseRight;
    if (sdlButtons & SDL_BUTTON_MMASK) bits |= kMouseMiddle;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) bits |= kMouseShift;
    if (mod & KMOD_CTRL) bits |= kMouseControl;
    return bits;
}

class SdlWindowBackend final : public WindowBackend {
  public:
    ~SdlWindowBackend() override {
        // SDL's video stays up for the life of the process: quitting it
        // unloads the GL driver, whose allocations then look leaked at exit.
    }

    const char* Name() const override { return "sdl"; }

    bool Start(std::string* reason) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            imeBus_ = ConnectImeBus();
            if (!InitVideo(imeBus_ != nullptr)) {
                *reason = SDL_GetError();
                imeBus_.reset();
                return false;
            }
        }
        SDL_StartTextInput();
        wakeEvent_ = SDL_RegisterEvents(1);
        // Drivers without a desktop bring no events of their own: waiting on
        // them would only make SDL poll every millisecond.
        const char* driver = SDL_GetCurrentVideoDriver();
        nativeWait_ = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                      wakeEvent_ != static_cast<uint32_t>(-1);
        return true;
    }

    bool CreateNative(WindowImpl* window, const WindowDesc& desc) override {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        uint32_t flags = SDL_WINDOW_OPENGL | (desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        int x = desc.x, y = desc.y, w = desc.width, h = desc.height;
        if (desc.fullScreen) {
            // The desktop keeps its mode; the device renders at the chosen size and scales.
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
            x = y = SDL_WINDOWPOS_UNDEFINED;
            // The window is made the desktop's size at its corner: an X server
            // without a window manager ignores the request to fill the screen,
            // and a window of the chosen size would stay that size while the
            // picture is scaled for the whole desktop, its top cut off.
            SDL_Rect desktop{};
            if (SDL_GetDisplayBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
                x = desktop.x;
                y = desktop.y;
                w = desktop.w;
                h = desktop.h;
            }
        }
        SDL_Window* native = SDL_CreateWindow(desc.title ? desc.title : "", x, y, w, h, flags);
        if (!native) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
            native = SDL_CreateWindow(desc.title ? desc.title : "", x, y, w, h, flags);
        }
        if (!native) {
            DebugPrintf("window: SDL_CreateWindow failed: %s\n", SDL_GetError());
            return false;
        }
        // The smallest tracking size the engine allows a window.
        if (!desc.fullScreen) SDL_SetWindowMinimumSize(native, 100, 100);
        window->native = native;
        if (imeBus_ && !imeWindow_) {
            imeWindow_ = window;
            imeBus_->Attach(window);
        }
        return true;
    }

    void DestroyNative(WindowImpl* window) override {
        if (window == imeWindow_) {
            imeBus_->Attach(nullptr);
            imeWindow_ = nullptr;
        }
        if (window->native) SDL_DestroyWindow(static_cast<SDL_Window*>(window->native));
        window->native = nullptr;
    }

    void Pump() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
        if (imeBus_) imeBus_->Pump();
    }

    bool Wait(int ms) override {
        if (!nativeWait_) return false;
        SDL_WaitEventTimeout(nullptr, ms);
        return true;
    }

    // SDL_PushEvent may be called from any thread; the event itself is
    // dropped by Translate.
    void Wake() override {
        if (!nativeWait_) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    void SetPointerVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    void WarpPointer(WindowImpl* window, int x, int y) override {
        auto* native = static_cast<SDL_Window*>(window->native);
        int wx = x, wy = y;
        if (window->fullScreen) PictureToWindow(Shown(window), window->width, window->height, x, y, &wx, &wy);
        SDL_WarpMouseInWindow(native, wx, wy);
        // Without pointer focus (the headless drivers) SDL's own motion event
        // names no window and is dropped: post the move here instead.
        if (SDL_GetMouseFocus() != native) PostMessage(window, kMsgMouseMove, 0, MakeLParam(x, y));
    }

    bool SetTitle(WindowImpl* window, const char* title) override {
        // Titles are Big5 like all game text; SDL wants UTF-8.
        SDL_SetWindowTitle(static_cast<SDL_Window*>(window->native), title);
        return true;
    }

    bool Show(WindowImpl* window, bool show) override {
        auto* native = static_cast<SDL_Window*>(window->native);
        if (show)
            SDL_ShowWindow(native);
        else
            SDL_HideWindow(native);
        return true;
    }

  private:
    uint32_t wakeEvent_ = static_cast<uint32_t>(-1);
    std::unique_ptr<ImeBus> imeBus_;
    WindowImpl* imeWindow_ = nullptr;
    // The input bus took the key whose text SDL sends next.
    bool swallowText_ = false;

    // With our own bus client running, SDL's built-in one would take the
    // keys first: it finds its bus through an address file it cannot read
    // when the address variable names something else, and stays off.
    static bool InitVideo(bool ownBus) {
        if (!ownBus) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        const char* old = std::getenv("IBUS_ADDRESS");
        const std::string saved = old != nullptr ? old : "";
        setenv("IBUS_ADDRESS", "-", 1);
        const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (old != nullptr) {
            setenv("IBUS_ADDRESS", saved.c_str(), 1);
        } else {
            unsetenv("IBUS_ADDRESS");
        }
        return ok;
    }

    // Offers a key to the input bus while text input is on; true when taken.
    bool OfferToImeBus(const SDL_KeyboardEvent& k, uint32_t vk) {
        if (!imeBus_ || !SDL_IsTextInputActive()) return false;
        ImeKey key;
        key.virtualKey = vk;
        key.down = k.type == SDL_KEYDOWN;
        key.shift = (k.keysym.mod & KMOD_SHIFT) != 0;
        key.control = (k.keysym.mod & KMOD_CTRL) != 0;
        key.alt = (k.keysym.mod & KMOD_ALT) != 0;
        const SDL_Keycode sym = k.keysym.sym;
        if (sym >= 0x20 && sym < 0x7F) {
            key.character = static_cast<uint32_t>(sym);
            if (key.shift && sym >= 'a' && sym <= 'z') key.character -= 'a' - 'A';
        }
        return imeBus_->OfferKey(key);
    }
    bool nativeWait_ = false;

    static WindowImpl* Target(uint32_t windowId) {
        SDL_Window* native = SDL_GetWindowFromID(windowId);
        return native ? FindWindowByNative(native) : nullptr;
    }

    void Translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                // A signal or the last window going: ask every window to close.
                if (WindowImpl* w = FirstWindow()) PostMessage(w, kMsgClose, 0, 0);
                break;
            case SDL_WINDOWEVENT: {
                WindowImpl* w = Target(e.window.windowID);
                if (!w) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MOVED:
                        w->x = e.window.data1;
                        w->y = e.window.data2;
                        PostMessage(w, kMsgMove, 0, MakeLParam(e.window.data1, e.window.data2));
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        PostMessage(w, kMsgSize, kSizeMinimized, 0);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        PostMessage(w, kMsgSize, kSizeRestored, MakeLParam(w->width, w->height));
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (imeBus_ && w == imeWindow_) imeBus_->Focus(true);
                        PostMessage(w, kMsgActivateApp, 1, 0);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (imeBus_ && w == imeWindow_) imeBus_->Focus(false);
                        PostMessage(w, kMsgActivateApp, 0, 0);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        InvalidateWindow(w);
                        break;
                    case SDL_WINDOWEVENT_ENTER:
                        PostMessage(w, kMsgSetCursor, reinterpret_cast<WParam>(w),
                                    MakeLParam(1, kMsgMouseMove));
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        PostMessage(w, kMsgClose, 0, 0);
                        break;
                    default:
                        break;
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                WindowImpl* w = Target(e.key.windowID);
                const uint32_t vk = VirtualKey(e.key.keysym.sym);
                swallowText_ = false;
                if (w && w == imeWindow_ && OfferToImeBus(e.key, vk)) {
                    // The input method acts on it: no key message, and no text.
                    swallowText_ = e.type == SDL_KEYDOWN;
                    break;
                }
                if (!w || vk == 0) break;
                const bool down = e.type == SDL_KEYDOWN;
                const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                // Bits 16..23 carry the key's stored number, as the settings file names keys.
                uint32_t lp = static_cast<uint32_t>(KeyNumberFromScancode(e.key.keysym.scancode)) << 16 | 1u;
                if (!down) lp |= 0xC0000000u;
                if (down && e.key.repeat) lp |= 0x40000000u;
                PostMessage(w, down ? (alt ? kMsgSysKeyDown : kMsgKeyDown) : (alt ? kMsgSysKeyUp : kMsgKeyUp),
                            vk, static_cast<LParam>(lp));
                // Control keys that produce characters.
                if (down && (vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B))
                    PostMessage(w, kMsgChar, vk, 1);
                break;
            }
            case SDL_TEXTEDITING: {
                WindowImpl* w = Target(e.edit.windowID);
                if (!w) break;
                // The input method is composing: its text goes to the window's context.
                if (e.edit.text[0] != '\0' && !ImeIsActive(w)) ImeSetActive(w, true, ImeModuleName());
                composing_ = e.edit.text[0] != '\0';
                ImeSetComposition(w, e.edit.text, "", e.edit.start);
                PostMessage(w, kMsgImeComposition, 0, kImeCompStr | kImeCursor);
                break;
            }
            case SDL_TEXTINPUT: {
                WindowImpl* w = Target(e.text.windowID);
                if (!w) break;
                if (swallowText_) {
                    swallowText_ = false;
                    break;
                }
                if (composing_ || (ImeIsActive(w) && !IsAscii(e.text.text))) {
                    // Committed by the input method: the window takes it as a
                    // result string (unhandled, it becomes characters).
                    composing_ = false;
                    ImeSetResult(w, e.text.text);
                    PostMessage(w, kMsgImeComposition, 0, kImeCompStr | kImeCursor | kImeResult);
                    break;
                }
                PostText(w, e.text.text);
                break;
            }
            case SDL_MOUSEMOTION: {
                WindowImpl* w = Target(e.motion.windowID);
                if (!w) break;
                PostMessage(w, kMsgMouseMove, MouseBits(e.motion.state),
                            PointerLParam(w, e.motion.x, e.motion.y));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                WindowImpl* w = Target(e.button.windowID);
                if (!w) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                uint32_t msg = 0;
                // Every press is a button down, a quick second one too: the
                // client's window takes no double-click message, and a click
                // turned into one would be lost.
                if (e.button.button == SDL_BUTTON_LEFT)
                    msg = down ? kMsgLButtonDown : kMsgLButtonUp;
                else if (e.button.button == SDL_BUTTON_RIGHT)
                    msg = down ? kMsgRButtonDown : kMsgRButtonUp;
                else if (e.button.button == SDL_BUTTON_MIDDLE)
                    msg = down ? kMsgMButtonDown : kMsgMButtonUp;
                if (msg)
                    PostMessage(w, msg, MouseBits(SDL_GetMouseState(nullptr, nullptr)),
                                PointerLParam(w, e.button.x, e.button.y));
                break;
            }
            case SDL_MOUSEWHEEL: {
                WindowImpl* w = Target(e.wheel.windowID);
                if (!w) break;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                const int delta = e.wheel.y * 120;
                PostMessage(w, kMsgMouseWheel,
                            static_cast<WParam>(static_cast<uint32_t>(delta & 0xFFFF) << 16),
                            PointerLParam(w, x, y));
                break;
            }
            default:
                break;
        }
    }

    // Where a full-screen window shows its picture, which the device scales
    // to the desktop.
    static PictureRect Shown(WindowImpl* w) {
        int ww = 0, wh = 0;
        if (w->native) SDL_GetWindowSize(static_cast<SDL_Window*>(w->native), &ww, &wh);
        return FitPicture(w->width, w->height, ww, wh);
    }

    // A pointer position as the program reads it: in its picture's pixels.
    static LParam PointerLParam(WindowImpl* w, int x, int y) {
        if (w->fullScreen) WindowToPicture(Shown(w), w->width, w->height, x, y, &x, &y);
        return MakeLParam(x, y);
    }

    static bool IsAscii(const char* utf8) {
        for (const char* p = utf8; *p; ++p)
            if (static_cast<unsigned char>(*p) >= 0x80) return false;
        return true;
    }

    // The input method the desktop runs, named for the game's panel.
    static const char* ImeModuleName() {
        for (const char* var : {"SDL_IM_MODULE", "GTK_IM_MODULE", "QT_IM_MODULE"})
            if (const char* v = std::getenv(var); v && *v) return v;
        return "ime";
    }

    static void PostText(WindowImpl* w, const char* utf8) {
        for (char c : Utf8ToBig5(utf8)) PostMessage(w, kMsgChar, static_cast<unsigned char>(c), 1);
    }

    // Composition-message flags: composition string, cursor, result string.
    static constexpr LParam kImeCompStr = 0x8, kImeCursor = 0x80, kImeResult = 0x800;
    bool composing_ = false;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeSdlWindowBackend() {
    return std::make_unique<SdlWindowBackend>();
}

}  // namespace plat::detail
