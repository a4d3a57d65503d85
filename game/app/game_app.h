// The client's application object: it builds the program-wide managers and
// the one game world when the engine has made its window and root, runs the
// world once per pass of the message loop, turns window messages into world
// state and UI input, and shuts everything down in order.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/engine_app.h"
#include "game/app/program_context.h"
#include "ui/ui_input.h"

// The client always runs full screen; BeFullScreen is still carried by the
// settings file and the settings tool.
constexpr bool kForceFullScreen = true;

// Width and height of a display resolution code (1 1024x768, 2 800x600,
// 3 640x480); false for other codes.
bool DisplaySizeForCode(int code, int* width, int* height);

class GameApp;
class GameWorld;
class NetGameWorld;
class WorldChatCommands;
struct ChatLineSettings;

// Looks on after each world frame, on the main thread: whoever makes a
// GameApp may hand it one (a recorder, a scripted player); the client's own
// `main` hands none. It sees the world as the frame left it and may ask the
// app to close.
class GameFrameObserver {
  public:
    virtual ~GameFrameObserver() = default;
    virtual void AfterWorldFrame(GameApp& app, GameWorld& world) = 0;
};

class GameApp : public EngineApp {
  public:
    GameApp();
    ~GameApp() override;

    // What the program holds once: the display keys (RunClient reads them
    // from "vhconfig.ini" before the window exists), and from OnInit until
    // the release the managers and the network glue it hands the world.
    ProgramContext& Context() { return context_; }
    const ProgramContext& Context() const { return context_; }

    // Managers, the world and its open. Negative when the world cannot run
    // (the reason is logged and kept in StartupError()).
    int OnInit() override;
    // 0, or negative when no world exists (the loop then closes the window).
    int OnFrame() override;
    // Until the world's next step: nothing else runs between steps.
    double IdleSeconds() override;
    plat::LResult WndProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                          plat::LParam lParam) override;

    // Stops the local server, deletes the managers, closes and deletes the
    // world and releases the engine root. Only while ready. (The engine's
    // own clean-up, which runs after it on a close, is left as it is.)
    int ShutdownGame();
    // Where keyboard and pad navigation put the pointer (a client-area
    // point): the world's drawn cursor goes there at once and the system
    // pointer is warped after it, so both stay on the UI's point.
    void MoveCursorTo(int x, int y);
    // Where the window messages' clicks and keys for the windows go, here and
    // in the world this makes: the UI toolkit's input unless a test hands a
    // recorder before OnInit. It outlives the application.
    void SetUiInput(UiInputHooks& input) { uiInput_ = &input; }
    // The world the window messages go to when this app made none: a test
    // hands one of its own. Not owned: it must outlive the app or be taken
    // away (null) first. OnInit replaces it with the app's own world.
    void UseWorld(GameWorld* world) { world_ = world; }
    // The world the app drives: its own from OnInit until the release, or
    // the one a test handed; null otherwise.
    GameWorld* World() const { return world_; }
    // The network's side of the app's own world (null without one).
    NetGameWorld* NetWorld() const { return netWorld_.get(); }
    // The network glue OnInit made (null before it and after release).
    netglue::NetGlue* Glue() const { return context_.Glue(); }

    const char* StartupError() const { return startupError_[0] ? startupError_ : nullptr; }
    // The observer told after each world frame; null for none. Not owned: it
    // must outlive the app or be taken away first.
    void SetFrameObserver(GameFrameObserver* observer) { frameObserver_ = observer; }
    // Queues a close request to the window, as its close button does: the
    // game shuts down in order once the loop takes it. Once only.
    void RequestClose();

  private:
    void ToggleChatTyping();
    // Escape in the open chat line: it closes and what was typed is dropped.
    void CancelChatTyping();
    void ReleaseAll();

    // The program's UI manager's input unless a test hands another.
    UiInputHooks* uiInput_;
    // The managers, the glue and the display keys: made before the world
    // and handed to it in parts.
    ProgramContext context_;
    // The world OnInit makes (from then until ReleaseAll) and the one the
    // app drives: that world, or one a test handed.
    std::unique_ptr<GameWorld> ownedWorld_;
    // What the network applies to the app's own world; goes before it.
    std::unique_ptr<NetGameWorld> netWorld_;
    GameWorld* world_ = nullptr;
    char startupError_[256] = {};
    // What the chat line's developer commands do to the running game.
    std::unique_ptr<WorldChatCommands> chatCommands_;
    // What unlocks developer mode and the build number on the chat line.
    std::unique_ptr<ChatLineSettings> chatSettings_;
    GameFrameObserver* frameObserver_ = nullptr;
    int closeRequested_ = 0;
    int menuReported_ = 0;
};
