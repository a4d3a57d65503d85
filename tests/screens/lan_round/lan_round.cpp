// Two client processes on one machine play a LAN versus round, driven through
// their screens by pointer, keys and typed text only. This process hosts: from
// the main menu's LAN button, a character, the lobby's host button and the
// game options screen it hosts the free-for-all arena (level 11) on 127.0.0.1
// at a free port. The second process (this program again, "join <port>")
// opens the LAN lobby, finds the game by the local-network search pointed at
// 127.0.0.1, chooses its row and joins. When both are in the arena the host
// walks onto the arena's start pad, whose talk starts the race; both run
// about, the round's time limit ends it, and both must reach the result
// board; the host, whose process holds the game server, stays until the
// guest has closed. Exit status 0 when both did. Each process plays in a game folder of
// its own (the build's sample data linked in, its own settings and saves).
// Runs on the offscreen video driver with the null input backend.
#include <execinfo.h>
#include <platform/input.h>
#include <platform/sys.h>
#include <platform/window.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/image2d/image_pages.h"
#include "game/app/game_app.h"
#include "game/net/net_glue.h"
#include "game/script/game_mode.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_root.h"
#include "screens/front_end.h"
#include "screens/frontend/front_end_screen_context.h"
#include "screens/frontend/game_options_screen.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/lobby_screen.h"
#include "screens/frontend/main_menu.h"
#include "screens/save_slots.h"
#include "server/local_game_server.h"
#include "tests/support/game_copy.h"
#include "tests/support/player_steering.h"
#include "tests/support/ui_driver.h"
#include "ui/list_box.h"

extern char** environ;

namespace fs = std::filesystem;
using test_support::UiDriver;

namespace {

constexpr int kArenaLevel = 11;
constexpr uint32_t kRoundLimitMs = 240000;
// The arena's trigger volume whose talk starts the race.
const char* const kStartPad = "startpad";
// How near the pad's centre the host steers: well inside the volume's reach.
constexpr float kPadReach = 10.0f;

// A game folder of this process's own, with its game-server port.
fs::path RoleGameCopy(const char* role, uint16_t port) {
    const fs::path root =
        fs::temp_directory_path() / ("vh_lan_round_" + std::string(role) + "_" + std::to_string(::getpid()));
    // The smallest display the settings offer ("Resolution 0": 640 x 480):
    // both processes draw every frame of a three-minute round on a software
    // renderer, and nothing here depends on the size.
    GameCopySettings s{VH_GAME_DIR, 0};
    s.netcfg = "GAMESERVERPORT=" + std::to_string(port) + "\r\n";
    MakeGameCopy(root, s);
    return root;
}

uint16_t FreePort() {
    gameserver::LocalGameServer probe(1);
    if (!probe.Open(true, 0)) return 0;
    const uint16_t port = probe.GetLocalAddress().port;
    probe.Close();
    return port;
}

// The client with the driver run after every frame.
class DrivenApp : public GameApp {
  public:
    explicit DrivenApp(UiDriver& driver) : driver_(driver) {}
    int OnInit() override {
        const int r = GameApp::OnInit();
        // The local-network search asks 127.0.0.1 only, never the real network.
        if (Glue() != nullptr) Glue()->SetSearchAddress(gamelink::NetAddress::kLoopback);
        return r;
    }
    int OnFrame() override {
        const int r = GameApp::OnFrame();
        if (World() == nullptr || closing_) return r;
        driver_.SetWindow(window);
        driver_.Frame(World());
        if (driver_.Done() || driver_.Failed()) {
            closing_ = true;
            plat::PostMessage(window, plat::kMsgClose, 0, 0);
        }
        return r;
    }

  private:
    UiDriver& driver_;
    bool closing_ = false;
};

// The client of this round, for the driver's checks (set while it runs).
GameApp* g_roundApp = nullptr;
GameWorld* RoundWorld() {
    return g_roundApp != nullptr ? g_roundApp->World() : nullptr;
}

FrontEndWords& W() {
    // The menu's context is in for the whole round.
    return RoundWorld()->Front()->MenuContext()->Words();
}
FrontEndScreenContext* Ctx() {
    return RoundWorld()->Front()->MenuContext();
}
UiHandle In(UiHandle root, int id) {
    return UiDriver::Find(RoundWorld()->Ui(), root, id);
}
bool MenuReady() {
    return RoundWorld() != nullptr && RoundWorld()->State() == kStateMenu &&
           RoundWorld()->Front() != nullptr && W().menuReady;
}
GameMode* Mode() {
    return RoundWorld() != nullptr && RoundWorld()->State() == kStatePlay ? RoundWorld()->CurrentGameMode()
                                                                          : nullptr;
}
bool InPhase(int phase) {
    const GameMode* m = Mode();
    return m != nullptr && m->Phase() == phase;
}

// Main menu to the lobby: LAN, a new character of this folder chosen in the
// load screen, start.
void ToTheLobby(UiDriver& d, const char* name) {
    d.Then(
        "the main menu is ready",
        [] {
            return MenuReady() && RoundWorld()->MenuFrames() > 0 &&
                   UiDriver::Shown(RoundWorld()->Ui(), W().mainMenuRoot);
        },
        [name] {
            // The character this player brings; the load screen lists it.
            SaveSlotList& slots = RoundWorld()->Front()->SaveList();
            slots.CreateNewLocalCharacter(1, 1, 0, 0, name);
            LoadGameScreen::ShowPage(Ctx(), 0, -1);
        });
    d.Do("click LAN", [&d] { d.Click([] { return In(W().mainMenuRoot, MainMenuScreen::kLan); }); });
    d.Then(
        "the load screen is ready",
        [] { return MenuReady() && UiDriver::Shown(RoundWorld()->Ui(), W().loadRoot); },
        [&d] { d.Click([] { return In(W().loadRoot, LoadGameScreen::kSlot); }); });
    d.Then(
        "the character is chosen", [] { return W().previewShown != 0; },
        [&d] { d.Click([] { return In(W().loadRoot, LoadGameScreen::kStart); }); });
    d.Then("the lobby is ready",
           [] { return MenuReady() && UiDriver::Shown(RoundWorld()->Ui(), W().lobbyRoot); });
}

void SetMoveKeys(bool up, bool down, bool left, bool right) {
    const bool held[] = {up, down, left, right};
    const int commands[] = {GameWorld::kCmdUp, GameWorld::kCmdDown, GameWorld::kCmdLeft,
                            GameWorld::kCmdRight};
    for (int i = 0; i < 4; ++i) {
        const int key = RoundWorld()->Controls().CommandKey(commands[i]);
        if (key > 0) plat::NullInput().SetKey(key, held[i]);
    }
}

// Holds the movement keys that take the local player towards the marker, as
// the player sees it from the camera; lets go of them and answers true once
// the player stands within `reach` of it on the ground.
bool SteerOnto(const char* marker, float reach) {
    if (RoundWorld() == nullptr || !RoundWorld()->CurrentStage()) return false;
    const WorldActions::MarkerRef m = RoundWorld()->Actions().FindMarker(marker);
    float at[3] = {};
    if (!m || SceneNodeHandle(m.node).GetWorldPose(at, nullptr, nullptr) != 1) return false;
    MoveKeys keys;
    const Steer steer = MoveKeysTowards(*RoundWorld(), at, reach, &keys);
    if (steer == Steer::kNoPlayer) return false;
    SetMoveKeys(keys.up, keys.down, keys.left, keys.right);
    return steer == Steer::kArrived;
}

// In the arena until the round's result board. Once the guest is in and the
// mode has released the "nostartblock" block, the host walks onto the start
// pad, whose talk starts the race; both run about while it lasts, and its time
// limit, the shortest the options offer, ends it on both sides.
void PlayTheRound(UiDriver& d, bool host) {
    d.Then(
        "in the arena, its free-for-all waiting",
        [] {
            return InPhase(GameMode::kWaiting) && RoundWorld()->CurrentStage() &&
                   Mode()->Rules().number == kArenaLevel;
        },
        {}, 60000);
    if (host) {
        d.Then(
            "the guest is in and the start is free",
            [] {
                return Mode() != nullptr && Mode()->FilledSlots() >= 2 &&
                       RoundWorld()->Actions().FindMarker("nostartblock") &&
                       RoundWorld()->Actions().GetMarkerBlock("nostartblock") == 0;
            },
            {}, 60000);
        // The pad's talk holds the game state while it runs: then no mode shows.
        d.Then(
            "the host walks onto the start pad and the race starts",
            [] {
                if (Mode() != nullptr && Mode()->Phase() != GameMode::kWaiting) {
                    SetMoveKeys(false, false, false, false);
                    return true;
                }
                SteerOnto(kStartPad, kPadReach);
                return false;
            },
            {}, 60000);
    }
    d.Then(
        "the race is on", [] { return InPhase(GameMode::kPlaying); },
        [&d] { d.HoldKey(RoundWorld()->Controls().CommandKey(GameWorld::kCmdUp), 30); }, 90000);
    d.Then(
        "the result board shows", [] { return InPhase(GameMode::kResultBoard); }, {}, kRoundLimitMs);
}

bool RunClient(const char* role, UiDriver& driver) {
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    DrivenApp app(driver);
    g_roundApp = &app;
    app.Context().ReadDisplay("vhconfig.ini");
    app.Context().ReadNetConfig("netcfg.ini");
    app.SetRootHooks(hooks);
    app.windowed = kForceFullScreen ? 0 : 1;
    int w = 0, h = 0;
    if (DisplaySizeForCode(app.Context().Display().resolutionCode, &w, &h)) {
        app.width = w;
        app.height = h;
    }
    if (app.Create(plat::ModuleInstance()) < 0) {
        std::fprintf(stderr, "%s: the client cannot start\n", role);
        g_roundApp = nullptr;
        return false;
    }
    const int result = app.Run();
    g_roundApp = nullptr;
    const bool ok = result == 0 && driver.Done() && !driver.Failed();
    std::fprintf(stderr, "%s: %s\n", role, ok ? "reached the result board" : "did not finish");
    return ok;
}

int Join(uint16_t port) {
    const fs::path game = RoleGameCopy("guest", port);
    fs::current_path(game / "bin");
    UiDriver d("lan_round guest");
    ToTheLobby(d, "Guest");
    // The search ran when LAN was chosen; refresh until the host answers,
    // every two seconds of the world's frames.
    auto lastRefresh = std::make_shared<int>(0);
    d.Then(
        "the host's game is listed",
        [&d, lastRefresh] {
            int32_t rows = 0;
            RoundWorld()->Ui().SendMessage(W().lobbyList, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows),
                                           0);
            if (rows > 0) return true;
            if (d.WorldFrames() - *lastRefresh > 60) {
                *lastRefresh = d.WorldFrames();
                d.Click([] { return In(W().lobbyRoot, LobbyScreen::kRefresh); });
            }
            return false;
        },
        [&d] {
            d.Click([] {
                std::vector<UiHandle> labels;
                RoundWorld()->Ui().SendMessage(W().lobbyList, UiMsgListGetRowWidgets,
                                               reinterpret_cast<UiParam>(&labels), 0);
                return labels.empty() ? UiHandle{0} : labels[0];
            });
        },
        60000);
    d.Then(
        "the game is chosen", [] { return W().joinEnabled != 0; },
        [&d] { d.Click([] { return In(W().lobbyRoot, LobbyScreen::kJoin); }); });
    PlayTheRound(d, false);
    const bool ok = RunClient("lan_round guest", d);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(game);
    return ok ? 0 : 1;
}

int Host(const char* self) {
    const uint16_t port = FreePort();
    if (port == 0) {
        std::fprintf(stderr, "lan_round host: no free port\n");
        return 1;
    }
    const fs::path game = RoleGameCopy("host", port);
    const std::string portText = std::to_string(port);
    char* const args[] = {const_cast<char*>(self), const_cast<char*>("join"),
                          const_cast<char*>(portText.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "lan_round host: cannot start the guest\n");
        return 1;
    }
    fs::current_path(game / "bin");

    UiDriver d("lan_round host");
    ToTheLobby(d, "Host");
    d.Do("click host", [&d] { d.Click([] { return In(W().lobbyRoot, LobbyScreen::kHost); }); });
    auto options = [] { return W().gameOptions[GameOptionsScreen::kPanel]; };
    d.Then(
        "the game options are ready",
        [] {
            return MenuReady() &&
                   UiDriver::Shown(RoundWorld()->Ui(), W().gameOptions[GameOptionsScreen::kRoot]);
        },
        [&d, options] { d.Click([options] { return In(options(), GameOptionsScreen::kLevelButton); }); });
    d.Then(
        "the level list is open",
        [] { return UiDriver::Shown(RoundWorld()->Ui(), W().gameOptions[GameOptionsScreen::kList]); },
        [&d] {
            d.Click([] {
                const UiHandle list = W().gameOptions[GameOptionsScreen::kList];
                int32_t row = -1;
                RoundWorld()->Ui().SendMessage(list, UiMsgListFindData, static_cast<UiParam>(kArenaLevel),
                                               reinterpret_cast<UiParam>(&row));
                std::vector<UiHandle> labels;
                RoundWorld()->Ui().SendMessage(list, UiMsgListGetRowWidgets,
                                               reinterpret_cast<UiParam>(&labels), 0);
                return row >= 0 && row < static_cast<int32_t>(labels.size())
                           ? labels[static_cast<size_t>(row)]
                           : UiHandle{0};
            });
        });
    d.Then(
        "the arena is chosen", [] { return Ctx()->GameOptions().levelKey == kArenaLevel; },
        [&d, options] {
            // The rounds row keeps its first choice (three rounds), so after
            // the first result board the host stays in the arena, its game
            // server with it, until the guest has seen its own board. Two
            // players are enough to start: the players row's first choice.
            d.Click([options] { return In(options(), GameOptionsScreen::kPlayers2); });
            d.Click([options] { return In(options(), GameOptionsScreen::kOk); });
        });
    PlayTheRound(d, true);
    // The game server lives in this process: closing at once would cut the
    // link of a guest still a few frames short of its own result board.
    int status = 0;
    bool reaped = false;
    d.Then(
        "the guest has seen its result board and closed",
        [child, &status, &reaped] {
            reaped = waitpid(child, &status, WNOHANG) == child;
            return reaped;
        },
        {}, kRoundLimitMs);

    const bool hosted = RunClient("lan_round host", d);
    for (uint32_t start = plat::Milliseconds(); !reaped && plat::Milliseconds() - start < kRoundLimitMs;) {
        if (waitpid(child, &status, WNOHANG) == child) {
            reaped = true;
            break;
        }
        plat::SleepMs(20);
    }
    if (!reaped) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(game);
    const bool joined = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("lan_round: the host %s, the guest %s\n", hosted ? "reached the result board" : "failed",
                joined ? "reached the result board" : "failed");
    return hosted && joined ? 0 : 1;
}

}  // namespace

// A crash in either side leaves its stack in the log (addresses within the
// program; `addr2line -e lan_round` names them), then dies as it would have.
static void PrintStackAndDie(int sig) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    const char head[] = "lan_round: crashed; stack:\n";
    (void)!write(STDERR_FILENO, head, sizeof head - 1);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    signal(sig, SIG_DFL);
    raise(sig);
}

int main(int argc, char** argv) {
    signal(SIGSEGV, PrintStackAndDie);
    signal(SIGABRT, PrintStackAndDie);
    setenv("VH_INPUT", "null", 1);
    if (argc >= 3 && std::string(argv[1]) == "join") return Join(static_cast<uint16_t>(std::atoi(argv[2])));
    return Host(argv[0]);
}
