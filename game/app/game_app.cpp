/*
 * Ties one game world to the engine's window, message loop and shutdown. OnInit builds the world
 * and connects it to the managers and the network glue; after that OnFrame pumps the network and
 * runs the world, while WndProc turns window messages into pointer, key and chat input for it.
 * They share world_, whose null value means there is nothing to drive. Closing by a window
 * message, by the world or by destruction meets in ShutdownGame, which does nothing once ready is
 * cleared.
 */
#include "game/app/game_app.h"

#include <platform/key_numbers.h>
#include <platform/memory.h>
#include <platform/sys.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/engine_root.h"
#include "engine/video/movie_handle.h"
#include "game/app/world_chat_commands.h"
#include "game/net/net_game_world.h"
#include "game/net/net_glue.h"
#include "game/script/chat_line.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "game/world/program_managers.h"
#include "game/world/world_engine.h"
#include "link/net_config.h"
#include "screens/front_end.h"
#include "talk/talk_session.h"
#include "ui/ime_text_input.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"

namespace {

// The loop's turn while a hosted game's handshake runs.
constexpr double kHostedStartPumpSeconds = 0.001;

void LogDeleted(const char* name) {
    plat::DebugPrintf("GameApp::ShutdownGame(): deleted %s\n", plat::EscapeLogText(name).c_str());
}

}  // namespace

bool DisplaySizeForCode(int code, int* w, int* h) {
    switch (code) {
        case 1:
            *w = 1024, *h = 768;
            return true;
        case 2:
            *w = 800, *h = 600;
            return true;
        case 3:
            *w = 640, *h = 480;
            return true;
        default:
            return false;
    }
}

GameApp::GameApp() : uiInput_(nullptr), chatCommands_(std::make_unique<WorldChatCommands>()) {
    // uiInput_ is declared before context_ and so initialised first; it can be pointed into
    // context_ only here, once that exists.
    uiInput_ = &context_.Ui().Input();
}

GameApp::~GameApp() {
    ShutdownGame();
    // A world made by an OnInit the engine never saw through still goes in order.
    if (ownedWorld_) ReleaseAll();
}

int GameApp::OnInit() {
    // The world's link and the front end's reach the network glue.
    context_.Open();
    netglue::NetGlue& glue = *context_.Glue();
    ownedWorld_ = std::make_unique<GameWorld>();
    GameWorld& world = *ownedWorld_;
    netWorld_ = std::make_unique<NetGameWorld>(world);
    // Set before Open, because ReleaseAll closes and deletes the world only when world_ is set; a
    // failed open is cleaned up that way.
    world_ = &world;
    world.AttachToProgram({context_.Managers(), context_.Ui(), &glue.WorldSide(), &glue.FrontEndSide(),
                           *uiInput_, instance, width, height, context_.Display().resolutionCode});
    world.Open(root, Devices());
    // The reason is copied, cut to 255 characters, before ReleaseAll deletes the world it was
    // asked from.
    if (const char* error = world.OpenError()) {
        // Running on without content would show an empty, silent window.
        std::snprintf(startupError_, sizeof startupError_, "%s", error);
        plat::DebugPrintf("Fatal: GameApp::Init(): the game world cannot run: %s\n", error);
        ReleaseAll();
        return -1;
    }
    glue.SetNetClientDefaults(netWorld_.get(), root);
    context_.Ui().SetCursorMover([this](int x, int y) { MoveCursorTo(x, y); });
    plat::DebugPrintf("GameApp::Init(): world open at %dx%d\n", width, height);
    return 0;
}

// The network is pumped before the world steps, so answers already received can count in this
// frame. A frame that ends in a quit still returns 0; only a missing world is negative.
int GameApp::OnFrame() {
    if (netglue::NetGlue* glue = context_.Glue()) glue->UpdateNetwork();
    if (world_ == nullptr) return -1;
    world_->Frame();
    if (world_->State() == kStateMenu && world_->MenuFrames() > 0 && !menuReported_) {
        menuReported_ = 1;
        plat::DebugPrintf("GameWorld: menu state reached\n");
        // Start-up's buffers (the movie's decoder, the packs read while
        // loading) are freed by now; their pages are not needed at the menu.
        plat::ReleaseFreeMemory();
    }
    // The observer comes before the quit test, so it also sees the last frame while the world
    // still exists.
    if (frameObserver_ != nullptr) frameObserver_->AfterWorldFrame(*this, *world_);
    if (world_->QuitRequested()) return ShutdownGame();
    return 0;
}

// The flag is set only when a message is posted: a call without a window has no effect, but a
// later one still works.
void GameApp::RequestClose() {
    if (closeRequested_ || window == nullptr) return;
    closeRequested_ = 1;
    plat::PostMessage(window, plat::kMsgClose, 0, 0);
}

void GameApp::MoveCursorTo(int x, int y) {
    if (world_ != nullptr) {
        world_->Interface().MovePointer(x, y);
        world_engine::SetImagePosition(world_->ViewState().cursorImage, x, y);
    }
    if (window != nullptr) plat::WarpPointer(window, x, y);
}

double GameApp::IdleSeconds() {
    if (world_ == nullptr || quit) return 0.0;
    const double toNextStep = world_->SecondsToNextStep();
    // A game this program hosts is starting: its server's answers are taken
    // as they come, not one a frame.
    if (context_.Glue() && context_.Glue()->AwaitingHostedStart())
        return std::min(toNextStep, kHostedStartPumpSeconds);
    return toNextStep;
}

// Order matters. The server and the managers go while the world still exists, netWorld_ goes
// before the world it was built on, and the glue closes last because the world was attached to its
// two sides. A world handed in through UseWorld is closed and let go but not deleted, as
// ownedWorld_ does not hold it.
void GameApp::ReleaseAll() {
    context_.Ui().SetCursorMover(nullptr);
    context_.StopServer();
    context_.DestroyManagers(&LogDeleted);
    if (world_ != nullptr) {
        world_->Close();
        world_ = nullptr;
        netWorld_.reset();
        ownedWorld_.reset();
        LogDeleted("GameWorld");
    }
    context_.CloseGlue();
}

// Called from the close messages, a quit seen in OnFrame and the destructor, so a second call must
// do nothing; ready, cleared at the end, sees to that.
int GameApp::ShutdownGame() {
    if (!ready) return 0;
    ReleaseAll();
    if (root != 0) {
        DestroyEngine();
        LogDeleted("EngineRoot");
    }
    ready = 0;
    quit = 1;
    return 0;
}

void GameApp::ToggleChatTyping() {
    GameWorld& w = *world_;
    InterfaceState& ui = w.Interface();
    ImeTextInput* input = w.Input();
    if (!ui.ChatTyping()) {
        ui.StartChatTyping();
        if (input) input->OpenLine();
        return;
    }
    // The chat handler takes at most 99 bytes, cut between characters.
    char line[InterfaceState::kTypedLineSize] = {};
    if (input) input->CloseLine(line, static_cast<int>(sizeof line) - 1);
    ui.FinishChatLine(line);
    // Read on the first line run, as the working folder is the game's by then.
    if (!chatSettings_) chatSettings_ = std::make_unique<ChatLineSettings>(LoadChatLineSettings());
    RunChatLine(w, *chatCommands_, *chatSettings_, ui.TypedLine());
}

void GameApp::CancelChatTyping() {
    GameWorld& w = *world_;
    w.Interface().StopChatTyping();
    // With no buffer the text has nowhere to go, and neither FinishChatLine nor RunChatLine is
    // called.
    if (ImeTextInput* input = w.Input()) input->CloseLine(nullptr, -1);
    // The same press must not reach the windows or raise a defeated player
    // on the next step.
    w.SwallowKeyPress(plat::kKeyEscape);
}

// Cases break instead of returning, so after the world has taken a message the text input may see
// it and then the engine's own handler gets it too. With a world set, only a text input result of
// 0 or more while chatting ends the road early.
plat::LResult GameApp::WndProc(plat::WindowHandle win, uint32_t message, plat::WParam wParam,
                               plat::LParam lParam) {
    if (world_ == nullptr) return EngineApp::WndProc(win, message, wParam, lParam);
    GameWorld& w = *world_;
    InterfaceState& ui = w.Interface();
    const int32_t state = w.State();
    const bool frontEnd = w.Front() != nullptr;
    switch (message) {
        case plat::kMsgMouseMove:
            // The halves are signed: a pointer left of the window arrives as 0xFFFB and must
            // become -5, not 65531.
            ui.MovePointer(static_cast<int16_t>(plat::LowWord(lParam)),
                           static_cast<int16_t>(plat::HighWord(lParam)));
            break;
        case plat::kMsgLButtonDown:
            if (state != kStateMovie && state != kStateDown) {
                ui.PressLeft(world_engine::HitTest(w.ViewState().mainLayer, ui.MouseX(), ui.MouseY()));
                if (w.Focus().Talk() && w.Focus().Talk()->host != nullptr)
                    w.Focus().Talk()->host->Advance(ui.MouseX(), ui.MouseY());
            }
            break;
        case plat::kMsgLButtonUp:
            if (state != kStateMovie) {
                if (frontEnd) uiInput_->LButtonUp(ui.MouseX(), ui.MouseY());
                ui.ReleaseLeft();
            }
            break;
        case plat::kMsgRButtonDown:
            if (state != kStateMovie) {
                // Picked before the windows hear the press, since their answer could change what
                // lies under the pointer.
                const uint32_t pointed =
                    world_engine::HitTest(w.ViewState().mainLayer, ui.MouseX(), ui.MouseY());
                uiInput_->RButtonDown(ui.MouseX(), ui.MouseY());
                ui.PressRight(pointed);
            }
            break;
        case plat::kMsgRButtonUp:
            // No state test here: a button pressed before a movie began must still come up during
            // it.
            ui.ReleaseRight();
            break;
        case plat::kMsgKeyDown: {
            // Backspace, Return and Escape are tested first, so they are never typed into the
            // menu's text as characters.
            if (wParam == vk::kBackspace) {
                if (state == kStateMenu && ui.MenuTyping()) ui.EraseCharacter();
            } else if (wParam == vk::kReturn) {
                if (state == kStatePlay || state == kStateTalk || state == kStateDown) ToggleChatTyping();
            } else if (wParam == vk::kEscape) {
                if (state == kStateMovie && w.Media()) w.Media()->StopMovie();
                if (ui.ChatTyping() && (state == kStatePlay || state == kStateTalk || state == kStateDown))
                    CancelChatTyping();
            } else if (state == kStateMenu && ui.MenuTyping()) {
                ui.TypeCharacter(static_cast<char>(wParam));
            }
            break;
        }
        // Key-up is not passed on here: the windows hear a key go down and
        // up from the world's input step, on one road (GameWorld::SendUiKeyDown).
        case plat::kMsgChar:
            if (state != kStateMovie && frontEnd && wParam != vk::kTab)
                uiInput_->Char(static_cast<int>(wParam));
            break;
        case plat::kMsgDestroy:
        case plat::kMsgClose:
        case plat::kMsgQuit:
            w.RequestQuit();
            ShutdownGame();
            break;
        case plat::kMsgMediaEvent:
            if (MediaPlayer* media = w.Media()) {
                MovieHandle stream;
                stream.Set(media->music);
                if (media->music != 0 && (stream.Update(), stream.GetState() == 1)) media->StopMusic();
                stream.Set(media->movie);
                if (media->movie != 0 && (stream.Update(), stream.GetState() == 1)) media->StopMovie();
            }
            break;
        default:
            break;
    }
    // world_ is read again because a close message may have deleted the world above; w and ui must
    // not be used from here on.
    if (world_ != nullptr) {
        if (ImeTextInput* input = world_->Input()) {
            if (world_->Interface().ChatTyping()) {
                const intptr_t r = input->HandleWindowMessage(message, wParam, lParam);
                if (r >= 0) return r;
            } else if (world_->Interface().AlwaysForwardToIme() || message == kImeMsgInputLangChange) {
                input->HandleWindowMessage(message, wParam, lParam);
            }
        }
    }
    return EngineApp::WndProc(win, message, wParam, lParam);
}
