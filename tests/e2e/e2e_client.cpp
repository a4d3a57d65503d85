// The real client, driven like a player: this program runs the same client
// body as `varnholt` (RunClient over GameApp), on an X display, and after
// each frame a scripted player looks at the world and the screens and
// presses keys and moves and clicks the mouse through the X server. It only
// reads the world: every change comes from injected input.
//
//   e2e_client first|restart ARTEFACT_DIR FIXTURE_DIR
//
// runs in the game's bin folder. "first" starts with an empty save folder:
// skips the opening movie, creates a character, plays chapter 1 (a chat
// line typed and shown over the player, a run, a
// jump and a switch of weapons, the treasure box, a bandit and its drop, a
// bandit's blows and the player's getting up, the portal to the gate and its
// rain, the villager's talk and its gift of the staff, worn from the bag
// through the equipment window, and the staff's magic cast), saves from the
// system menu and quits through
// the menus, writing what it saved to ARTEFACT_DIR/saved_record.txt.
// "restart" loads that character and checks the loaded game against the
// record. Milestone pictures go to ARTEFACT_DIR and are compared with
// FIXTURE_DIR. Lines starting "E2E " report each step; the exit code is 0
// when every step passed.
#include <platform/input.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/combo_timer.h"
#include "characters/floating_numbers.h"
#include "characters/procedural_mesh.h"
#include "characters/weapon_trails.h"
#include "effects/effect_manager.h"
#include "effects/magic_effects.h"
#include "effects/target_finder.h"
#include "effects/weather.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tables.h"
#include "game/app/client_main.h"
#include "game/app/game_app.h"
#include "game/stage/dropped_items.h"
#include "game/stage/region.h"
#include "game/stage/region_map_panel.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_effects.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "screens/front_end.h"
#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/main_menu.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/hud.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/quiz_dialog.h"
#include "screens/ingame/system_menu.h"
#include "screens/item_icons.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"
#include "tests/e2e/shots.h"
#include "tests/e2e/x_input.h"
#include "tests/support/figure_view.h"
#include "tests/support/player_steering.h"
#include "tools/samplegen/captions.h"
#include "ui/text_balloon_manager.h"
#include "ui/ui_manager.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

// The menu screens' words as the front end's menu context holds them;
// defaults while a level runs (the context is out) or without a front end.
[[maybe_unused]] FrontEndHandles& MenuWords(const FrontEnd* front) {
    static FrontEndHandles none;
    none = FrontEndHandles{};
    return FrontEndWordsOr(front != nullptr ? front->MenuContext() : nullptr, none);
}

// A world's in-game windows, and their handles and open flags; null and
// defaults outside a level.
InGameScreenContext* InGameScreens(const GameWorld* world) {
    return world != nullptr && world->Front() != nullptr ? world->Front()->GameScreens() : nullptr;
}
GameScreenHandles& InGameWords(const GameWorld* world) {
    static GameScreenHandles none;
    none = GameScreenHandles{};
    InGameScreenContext* screens = InGameScreens(world);
    return screens != nullptr ? screens->Windows() : none;
}

// Whether the scripted player fights a bandit and picks up its drop.
constexpr bool kFightSteps = true;

// The player's own moves in the courtyard: a run, a jump, and a switch of
// the equipment set and back.
constexpr bool kMoveSteps = true;
// The villager's staff put on from the bag into the second equipment set,
// worn with the change-equipment key, and a magic attack that launches its
// projectile (magic comes from the worn weapon's magic text).
constexpr bool kMagicStep = true;
// Standing by a bandit without fighting back: its blows hit, its kick
// knocks the player down, and the player gets up and walks on.
constexpr bool kKnockDownStep = true;
// The gate's rain: drops are drawn.
constexpr bool kRainStep = true;

// The letters of the created character's name: letters bound to a command
// would also act in the menu while they are typed, so only free ones are used.
constexpr const char* kNameLetters = "testrvkopquiyzxjhgfdnmclwab";

// Where the sample's chapter 1 keeps what the player meets.
constexpr float kCourtyardStart[2] = {650.0f, 880.0f};
constexpr float kPortal[2] = {500.0f, 990.0f};
constexpr float kPortalSide[2] = {350.0f, 890.0f};
constexpr float kBanditCamp[2] = {600.0f, 400.0f};
constexpr int kBanditNumber = 101;
// The potion and the staff (item type, id) the villager gives for the first
// answer.
constexpr int kVillagerGift[2] = {20, 2};
constexpr int kVillagerStaff[2] = {3, 3};
// A coin (item type, id), what the player drops at its feet as it fights.
constexpr int kMoneyDrop[2] = {26, 2};
// Open ground at the gate, clear of the villager, the portal and the block,
// where the staff is put on and its magic cast.
constexpr float kGateOpenGround[2] = {550.0f, 1450.0f};
// Open ground east of the well, south-east of the start, where the run
// ends and the jump and the weapon switch are made.
constexpr float kRunGoal[2] = {850.0f, 450.0f};
// The sample's hit spark, and how near a floating number shows over the
// body it belongs to.
constexpr const char* kSparkEffect = "fx_spark";
constexpr float kNumberReach = 80.0f;
// Live effects are counted this long after the bandit fell, and waited for
// this much longer while other blows still show.
constexpr uint32_t kEffectsSettleMs = 3000, kEffectsQuietMs = 12000;

// Every time below is the world's own (the steps of the frames it ran), so a
// slow or busy machine, whose frames take longer, only makes the run longer.
// Wall-clock time only guards against a hang: a step fails after this many
// times its limit without an end, whatever the world did meanwhile.
constexpr uint32_t kWallGuardFactor = 6;
// A key change is held until the world has run this many frames on it, and
// the pointer's moves and button changes this many, so that the world's
// input poll and the screens sample each change (at 30 frames a second
// about what a player's quick press takes).
constexpr int kHoldFrames = 4, kClickFrames = 5;
// The key number of Enter, which opens and sends the chat line.
constexpr int kEnterKey = 28;
// How far (pixels) a balloon may stand from where its speaker's place puts it.
constexpr int kBalloonSlack = 40;
// A key change the world's keyboard does not show within this many of its
// frames (a screen that reads no keys) is taken as seen.
constexpr int kSeenFramesCap = 30;

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

const char* RegionName(const GameWorld& w) {
    return w.CurrentStage() && w.CurrentStage()->Regions().Current()
               ? w.CurrentStage()->Regions().Current()->name
               : "";
}

// What a saved game must bring back: the record's plain numbers and the
// bag's items, one "name value" line each.
std::string DescribeRecord(const ActorStats& s) {
    std::ostringstream out;
    const struct {
        const char* name;
        int id;
    } words[] = {{"level", stats_id::kLevel},       {"experience", stats_id::kExperience},
                 {"money", stats_id::kMoney},       {"max_health", stats_id::kMaxHealth},
                 {"max_mana", stats_id::kMaxMana},  {"max_energy", stats_id::kMaxEnergy},
                 {"attack", stats_id::kAttack},     {"defence", stats_id::kDefence},
                 {"head", stats_id::kHeadId},       {"body", stats_id::kBodyId},
                 {"equip_set", stats_id::kEquipSet}};
    for (const auto& w : words) out << w.name << ' ' << s.Word(w.id) << '\n';
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) {
        const ItemSlot slot = s.Inventory(i);
        if (slot.type > 0)
            out << "item " << slot.type << ' ' << slot.id << " at " << slot.ix << ',' << slot.iy << '\n';
    }
    return out.str();
}

int CountItems(const ActorStats* s) {
    int n = 0;
    for (int i = 0; s != nullptr && i < ActorStats::kInventorySlots; ++i)
        n += s->Inventory(i).type > 0 ? 1 : 0;
    return n;
}

class Driver {
  public:
    Driver(bool first, std::string artefacts) : first_(first), artefacts_(std::move(artefacts)) {
        BuildSteps();
    }

    // After every frame of the client's loop.
    void AppGone() { app_ = nullptr; }
    void Frame(GameApp& app) {
        app_ = &app;
        if (finished_) return;
        const uint32_t framesBefore = worldFrames_;
        CountWorldFrame();
        if (worldFrames_ != framesBefore) WatchActionOverDrop();
        const uint32_t now = GameMs(), wall = plat::Milliseconds();
        if (!started_) {
            started_ = true;
            stepStart_ = now;
            wallStepStart_ = wall;
            if (!x_.Open()) return Fail(x_.Error());
            Log("start", first_ ? "first start, empty save folder" : "restart");
        }
        RunQueue();
        if (wall - wallStepStart_ > steps_[current_].timeoutMs * kWallGuardFactor)
            return Fail("no end after " + std::to_string((wall - wallStepStart_) / 1000) +
                        " s of wall-clock time (" + std::to_string((now - stepStart_) / 1000) +
                        " s of game time)");
        if (World() == nullptr) return;
        // The player's moves are watched in every frame of the world, also
        // while queued input plays out: on a slow machine a whole jump may
        // pass in the frames a key press is held.
        if (const Actor* p = Player()) {
            SeeAction();
            jumpTop_ = std::max(jumpTop_, p->Motion().JumpHeight());
        }
        if (!queue_.empty()) return;
        Step& s = steps_[current_];
        if (now - stepStart_ > s.timeoutMs)
            return Fail("timed out after " + std::to_string(s.timeoutMs / 1000) + " s of game time");
        if (!s.run()) return;
        if (finished_) return;
        Log(s.name, note_.empty() ? "done" : note_.c_str());
        note_.clear();
        ++current_;
        stepStart_ = now;
        wallStepStart_ = wall;
        memo_ = 0;
        talkLogged_ = false;
        if (current_ == steps_.size()) {
            finished_ = true;
            Log("end", "every step passed");
        }
    }

    // The loop ended (the client quit or was closed).
    int Result() {
        // The last answer ends the program before its step can see it.
        const bool quitting = current_ + 1 == steps_.size() && memo_ == 2;
        if (quitting && !failed_) {
            finished_ = true;
            Log(steps_[current_].name, "the client ended");
        }
        if (!failed_ && !finished_) {
            std::fprintf(stderr, "E2E FAIL: %s: the client ended before this step was done\n",
                         steps_[current_].name);
            failed_ = true;
        }
        for (const std::string& s : shotFailures_) std::fprintf(stderr, "E2E SHOT FAIL: %s\n", s.c_str());
        return failed_ || !shotFailures_.empty() ? 2 : 0;
    }

  private:
    struct Step {
        const char* name;
        uint32_t timeoutMs;
        std::function<bool()> run;
    };
    // Runs once `delayMs` of game time and `frames` of the world's frames
    // have passed since the one before, and `until` holds (when given).
    struct Pending {
        uint32_t delayMs;
        int frames;
        std::function<bool()> until;
        std::function<void()> act;
    };

    // The world's own time: the steps of the frames it ran (none while it
    // waits for its next period or loads a level), in milliseconds.
    void CountWorldFrame() {
        if (World() == nullptr || World()->Steps() < 1.0f) return;
        ++worldFrames_;
        gameTime_ +=
            static_cast<double>(World()->Steps()) * static_cast<double>(GameWorld::kFramePeriod) * 1000.0;
    }
    uint32_t GameMs() const { return static_cast<uint32_t>(gameTime_); }
    // Whether the world's last input poll saw `key` down (or up).
    bool WorldSees(int key, bool down) const {
        return World() != nullptr && key > 0 && key < 256 && World()->Controls().KeyDown(key) == down;
    }

    void Log(const char* step, const char* what) {
        float p[3] = {};
        const bool at = World() != nullptr && PlayerPosition(*World(), p);
        std::fprintf(stderr, "E2E %s: %s: %s (state %d, region %s%s)\n", first_ ? "first" : "restart", step,
                     what, World() ? World()->State() : -1, World() ? RegionName(*World()) : "",
                     at ? (" player at " + std::to_string(static_cast<int>(p[0])) + "," +
                           std::to_string(static_cast<int>(p[1])))
                              .c_str()
                        : "");
    }

    void Fail(const std::string& why) {
        if (World() != nullptr && World()->CurrentStage() && World()->CurrentStage()->Player()) {
            float p[3] = {};
            PlayerPosition(*World(), p);
            const Actor* n = World()->CurrentStage()->Marks().NearestProp();
            std::fprintf(
                stderr,
                "E2E state: %d, player at %.0f,%.0f doing action %d, nearest prop %s; step phase %d, "
                "system menu %d, quiz %d (save %d), notice %d, UI objects %d\n",
                World()->State(), static_cast<double>(p[0]), static_cast<double>(p[1]),
                World()->CurrentStage()->Player()->Motion().Action(),
                n != nullptr ? n->Identity().Name().c_str() : "(none)", memo_, InGameWords().systemMenuOpen,
                InGameWords().quizOpen, InGameWords().quizSaveMode, World()->Notice().Shown() ? 1 : 0,
                Ui().objectCount);
        }
        if (World() != nullptr && !World()->CurrentStage())
            std::fprintf(
                stderr,
                "E2E state: %d, menu frames %d, main menu shown %d (handle %u), load %d, chapters %d, "
                "ready %d, step phase %d, UI objects %d\n",
                World()->State(), World()->MenuFrames(), Shown(MenuWords().mainMenuRoot) ? 1 : 0,
                MenuWords().mainMenuRoot, Shown(MenuWords().loadRoot) ? 1 : 0,
                Shown(MenuWords().chapterRoot) ? 1 : 0, MenuWords().menuReady, memo_, Ui().objectCount);
        std::fprintf(stderr, "E2E FAIL: %s: %s\n",
                     started_ && current_ < steps_.size() ? steps_[current_].name : "start", why.c_str());
        failed_ = finished_ = true;
        ReleaseAllKeys();
        // The window's close button: the one way out that needs no screen.
        if (app_ != nullptr && app_->window != nullptr)
            plat::PostMessage(app_->window, plat::kMsgClose, 0, 0);
    }

    // ---- input, paced so that the world samples each change

    void RunQueue() {
        while (!queue_.empty()) {
            const Pending& next = queue_.front();
            const int frames = static_cast<int>(worldFrames_ - lastRunFrame_);
            if (GameMs() - lastRun_ < next.delayMs || frames < next.frames) return;
            if (next.until && !next.until() && frames < kSeenFramesCap) return;
            auto act = std::move(queue_.front().act);
            queue_.pop_front();
            lastRun_ = GameMs();
            lastRunFrame_ = worldFrames_;
            act();
        }
    }
    void Queue(Pending p) {
        if (queue_.empty()) {
            lastRun_ = GameMs();
            lastRunFrame_ = worldFrames_;
        }
        queue_.push_back(std::move(p));
    }
    // After `delayMs` of game time.
    void Then(uint32_t delayMs, std::function<void()> act) { Queue({delayMs, 0, nullptr, std::move(act)}); }
    // After `frames` of the world's frames.
    void ThenFrames(int frames, std::function<void()> act) { Queue({0, frames, nullptr, std::move(act)}); }
    // Once the world's keyboard shows `key` down (or up), and kHoldFrames more.
    void ThenSeen(int key, bool down) {
        Queue({0, 0, [this, key, down] { return WorldSees(key, down); }, [] {}});
        ThenFrames(kHoldFrames, [] {});
    }
    void Hold(int key, bool down) {
        if (key <= 0 || key > 255 || held_[key] == down) return;
        held_[key] = down;
        x_.Key(key, down);
    }
    void Tap(int key) {
        Then(0, [this, key] { Hold(key, true); });
        ThenSeen(key, true);
        Then(0, [this, key] { Hold(key, false); });
        ThenSeen(key, false);
    }
    void ReleaseAllKeys() {
        for (int k = 1; k < 256; ++k) Hold(k, false);
    }
    // The pointer to the control's centre, then a left click.
    bool Click(UiHandle h) {
        const e2e::Rect r = RectOf(h);
        if (r.width <= 0 || r.height <= 0) return false;
        const int x = r.x + r.width / 2, y = r.y + r.height / 2;
        Then(0, [this, x, y] { x_.MoveTo(x, y); });
        ThenFrames(kClickFrames, [this] { x_.Button(1, true); });
        ThenFrames(kClickFrames, [this] { x_.Button(1, false); });
        ThenFrames(kClickFrames, [] {});
        return true;
    }
    void Settle(uint32_t ms) {
        Then(ms, [] {});
    }
    int Command(int c) const { return World()->Controls().CommandKey(c); }
    // Six letters that no command is bound to.
    std::string CharacterName() const {
        std::string name;
        for (const char* l = kNameLetters; *l && name.size() < 6; ++l) {
            bool bound = false;
            for (int key = 1; key < 256; ++key) {
                if (e2e::KeySymForKeyNumber(key) != static_cast<unsigned long>(*l)) continue;
                for (int c = 0; c < GameWorld::kCommandCount; ++c)
                    bound = bound || World()->Controls().CommandKey(c) == key;
            }
            if (!bound) name += *l;
        }
        return name;
    }

    // Whether the balloon stands where it is placed for a speaker at the
    // world point `at` (40 above it, projected onto the view): 70 to the
    // left of that point and 70 above its middle, unless an edge of the
    // view held it back. `why` says where both are.
    bool BalloonOver(const TextBalloon& b, const float* at, std::string* why) const {
        const float head[3] = {at[0], at[1], at[2] + 40.0f};
        float screen[4] = {};
        RenderViewHandle view;
        view.Set(World()->ViewState().mainView);
        const bool seen =
            World()->CurrentStage() && World()->CurrentStage()->CurrentScene() &&
            view.ProjectPoint(World()->CurrentStage()->CurrentScene()->cameraHandle, head, screen, 2, 0) != 0;
        Image2DHandle bar;
        bar.Set(b.titleBar);
        int x = 0, y = 0;
        bar.GetScreenPosition(&x, &y);
        const int wantX = static_cast<int>(screen[0]) - 70;
        const int wantY = static_cast<int>(screen[1]) - (b.titleImageHeight + b.bodyImageHeight) / 2 - 70;
        char text[160];
        std::snprintf(text, sizeof text, "balloon at %d,%d, speaker's head on screen at %.0f,%.0f%s", x, y,
                      static_cast<double>(screen[0]), static_cast<double>(screen[1]),
                      seen ? "" : " (not seen)");
        *why = text;
        return seen && b.active && std::abs(x - wantX) <= kBalloonSlack &&
               std::abs(y - wantY) <= kBalloonSlack;
    }
    void ReleaseMoveKeys() {
        for (int c : {GameWorld::kCmdUp, GameWorld::kCmdDown, GameWorld::kCmdLeft, GameWorld::kCmdRight})
            Hold(Command(c), false);
    }
    // Holds the movement keys that take the player towards `to`, as seen from
    // the camera; false (keys up) once within `reach` on the ground.
    bool SteerTowards(const float to[2], float reach) {
        MoveKeys keys;
        return HoldMoveKeys(MoveKeysTowards(*World(), to, reach, &keys), keys);
    }
    // The same round whatever blocks the way (the shared walk).
    bool WalkTowards(const float to[2], float reach) {
        MoveKeys keys;
        return HoldMoveKeys(walk_.Next(*World(), to, reach, GameMs(), &keys), keys);
    }
    bool HoldMoveKeys(Steer steer, const MoveKeys& keys) {
        if (steer == Steer::kNoPlayer) return true;
        Hold(Command(GameWorld::kCmdUp), keys.up);
        Hold(Command(GameWorld::kCmdDown), keys.down);
        Hold(Command(GameWorld::kCmdRight), keys.right);
        Hold(Command(GameWorld::kCmdLeft), keys.left);
        return steer == Steer::kMoving;
    }
    // A talk that a walk ran into (a talk volume): taken through with the
    // action key. True while one runs.
    bool TalkInTheWay() {
        if (World()->State() != kStateTalk) return false;
        ReleaseMoveKeys();
        if (!talkLogged_) Log("talk volume", "a talk started on the way; confirming it through");
        talkLogged_ = true;
        const DialogueHost* host = World()->Focus().Talk() && World()->Focus().Talk()->host
                                       ? World()->Focus().Talk()->host.get()
                                       : nullptr;
        if (!talkShot_ && host != nullptr) {
            // The first balloon met: let it reveal its text, then the picture.
            talkShot_ = true;
            Settle(1500);
            Then(0, [this] {
                const DialogueHost* h =
                    World() && World()->Focus().Talk() ? World()->Focus().Talk()->host.get() : nullptr;
                std::fprintf(stderr, "E2E talk: balloon %d\n", h ? h->balloon : -9);
                // Kept for a look, not compared: which talk volume the walk
                // meets first, and so what the head-up display shows under
                // its balloon, depends on where the fight ended.
                RgbaImage frame;
                if (test_support::ReadBackFrame(app_->root, &frame))
                    test_support::WriteBmp(artefacts_ + "/talk.bmp", frame);
            });
            return true;
        }
        ConfirmTalk();
        return true;
    }

    // The action key confirms a talk's sentence. Pressed in play it starts
    // an attack, so presses are spaced and stop as soon as the talk ends.
    void ConfirmTalk() {
        Tap(Command(GameWorld::kCmdAction));
        Settle(1000);
    }

    void Shot(const char* name, const std::vector<UiHandle>& screens, const std::vector<e2e::Rect>& skip = {},
              bool regionMap = false) {
        RgbaImage frame;
        if (!test_support::ReadBackFrame(app_->root, &frame)) {
            shotFailures_.push_back(std::string(name) + ": the frame cannot be read back");
            return;
        }
        // Every shown control on the screens whose picture carries a caption,
        // except where something moves over it (the preview character) or
        // the pointer rests on it (its hover picture and the cursor cover
        // the caption).
        std::vector<e2e::Rect> cut = skip;
        cut.push_back({World()->Interface().MouseX(), World()->Interface().MouseY(), 1, 1});
        std::vector<e2e::CaptionCheck> checks;
        for (UiHandle h : screens) AddCaptionChecks(W(h), cut, &checks);
        const std::string full = std::string(first_ ? "first_" : "restart_") + name;
        const e2e::ShotVerdict v = e2e::CheckShot(name, frame, checks, artefacts_);
        // The artefact keeps the run's name too, so both runs' pictures stay.
        if (!first_) test_support::WriteBmp(artefacts_ + "/" + full + ".bmp", frame);
        std::fprintf(stderr, "E2E shot %s: %s\n", name, v.message.c_str());
        if (!v.ok) shotFailures_.push_back(v.message);
        if (regionMap) CheckRegionMap(name, frame);
    }

    // In play the follow camera shows the player's character whole from
    // behind with ground around it, told by pixels: the scene drawn with the
    // character and without (the frame with it kept as <name>_player.bmp).
    void LookAtPlayer(const char* name) {
        const test_support::FigureVerdict v =
            test_support::LookAtPlayer(*World(), artefacts_ + "/" + name + "_player.bmp");
        std::fprintf(stderr, "E2E shot %s: the player %s%s (%s)\n", name,
                     v.problem.empty() ? "shows whole" : "", v.problem.c_str(), v.summary.c_str());
        if (!v.problem.empty())
            shotFailures_.push_back(std::string(name) + ": " + v.problem + " (" + v.summary + ")");
    }

    // In play the region map shows the ground the player stands on: a good
    // part of its square is the ground's fill, not a black or covered square.
    void CheckRegionMap(const char* name, const RgbaImage& frame) {
        const RegionMapLayout& l = RegionMapLayoutFor(app_->width);
        const double share = e2e::RegionMapGroundShare(frame, {l.originX, l.originY, l.mapSize, l.mapSize});
        std::fprintf(stderr, "E2E shot %s: the region map shows ground over %.0f%% of its square\n", name,
                     share * 100.0);
        if (share < 0.1)
            shotFailures_.push_back(std::string(name) + ": the region map shows no ground (" +
                                    std::to_string(static_cast<int>(share * 100.0)) + "% of its square)");
    }

    void AddCaptionChecks(Widget* w, const std::vector<e2e::Rect>& skip,
                          std::vector<e2e::CaptionCheck>* out) const {
        if (w == nullptr || !w->Visible()) return;
        // The 800 and 640 pictures carry the 1024 name behind one letter.
        std::string name = w->imageName;
        if (app_->width != 1024 && !name.empty()) name.erase(0, 1);
        const samplegen::Caption caption = samplegen::CaptionOf(name.c_str());
        const e2e::Rect r = RectOf(w->handle);
        bool covered = false;
        for (const e2e::Rect& s : skip)
            covered = covered || (s.x < r.x + r.width && r.x < s.x + s.width && s.y < r.y + r.height &&
                                  r.y < s.y + s.height);
        if (!covered && (caption.place == samplegen::CaptionPlace::kCentre ||
                         caption.place == samplegen::CaptionPlace::kTop))
            out->push_back({r, w->imageName, caption.text});
        for (Widget* child : w->children) AddCaptionChecks(child, skip, out);
    }

    std::vector<UiHandle> HudButtons() const {
        std::vector<UiHandle> h(std::begin(InGameWords().menuButtons), std::end(InGameWords().menuButtons));
        return h;
    }
    UiHandle MainButton(int id) const {
        return Ui().FindChild(Ui().FindChild(MenuWords().mainMenuRoot, id - 10), id);
    }
    // The row of a chapter: rows of levels the data lacks are left out, so
    // a row's place is not its chapter number.
    UiHandle ChapterRow(int chapter) const {
        std::vector<UiHandle> labels;
        Ui().SendMessage(MenuWords().chapterList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels),
                         0);
        for (size_t row = 0; row < labels.size(); ++row) {
            uint32_t value = 0xFFFFFFFFu;
            Ui().SendMessage(MenuWords().chapterList, UiMsgListGetData, static_cast<UiParam>(row),
                             reinterpret_cast<UiParam>(&value));
            if (value == static_cast<uint32_t>(chapter)) return labels[row];
        }
        return 0;
    }
    // Every chapter row leads to a level the data holds: none is a dead end.
    bool ChapterRowsAllPlay() {
        int32_t rows = 0;
        Ui().SendMessage(MenuWords().chapterList, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows), 0);
        for (int32_t row = 0; row < rows; ++row) {
            uint32_t value = 0xFFFFFFFFu;
            Ui().SendMessage(MenuWords().chapterList, UiMsgListGetData, static_cast<UiParam>(row),
                             reinterpret_cast<UiParam>(&value));
            if (!World()->HasLevelFile(static_cast<int>(value))) {
                Fail("chapter row " + std::to_string(row) + " leads to level " + std::to_string(value) +
                     ", which the data lacks");
                return false;
            }
        }
        return rows > 0;
    }
    bool MenuShown() const {
        return World()->State() == kStateMenu && World()->MenuFrames() > 0 &&
               Shown(MenuWords().mainMenuRoot) && MenuWords().menuReady;
    }
    StageTrigger* FindTrigger(const char* name) const {
        Stage* s = World()->CurrentStage();
        if (s == nullptr) return nullptr;
        for (auto& t : s->Cast().TriggerObjects())
            if (t && SameText(t->name.c_str(), name)) return t.get();
        if (s->Regions().Current() != nullptr)
            for (auto& t : s->Regions().Current()->triggerObjects)
                if (t && SameText(t->name.c_str(), name)) return t.get();
        return nullptr;
    }
    Actor* FindProp(const char* name) const {
        Stage* s = World()->CurrentStage();
        for (int i = 0; s != nullptr && i < Stage::kMaxProps; ++i)
            if (s->Cast().Props()[i] && SameText(s->Cast().Props()[i]->Identity().Name().c_str(), name))
                return s->Cast().Props()[i].get();
        return nullptr;
    }
    std::string SavePath() const {
        for (const auto& e : fs::directory_iterator("../Save"))
            if (e.path().extension() == ".sav") return e.path().string();
        return {};
    }

    // ---- the steps

    void BuildSteps() {
        auto add = [this](const char* name, uint32_t seconds, std::function<bool()> run) {
            AddStep(name, seconds, std::move(run));
        };
        add("client window", 30, [this] {
            if (app_->window == nullptr || app_->root == 0) return false;
            if (std::strcmp(plat::WindowBackendName(), "sdl") != 0) {
                Fail("the client has no SDL window (backend " + std::string(plat::WindowBackendName()) +
                     "): is the X display up?");
                return false;
            }
            EngineRoot* root = LookupEngineRoot(app_->root);
            RenderDevice* device = root ? LookupRenderDevice(root->Device()) : nullptr;
            if (device == nullptr || !device->device ||
                std::strcmp(device->device->BackendName(), "gl") != 0) {
                Fail("no OpenGL device on the X display (is Mesa's libgl1-mesa-dri installed?)");
                return false;
            }
            // No window manager hands out the focus: ask the server for it,
            // as a click on the window would.
            if (!x_.FocusClientWindow()) return false;
            x_.MoveTo(app_->width / 2, app_->height / 2);
            Settle(300);
            return true;
        });
        add("opening movie skipped", 60, [this] {
            GameWorld& w = *World();
            if (w.State() == kStateMovie) {
                ++memo_;
                Tap(plat::kKeyEscape);
                Settle(500);
                return false;
            }
            if (!MenuShown()) return false;
            note_ = memo_ > 0 ? "Escape ended the movie" : "no movie was playing";
            Settle(1500);  // the buttons slide in
            return true;
        });
        add("main menu", 10, [this] {
            std::vector<UiHandle> buttons;
            for (int id = MainMenuScreen::kSinglePlayer; id <= MainMenuScreen::kQuit; ++id)
                buttons.push_back(MainButton(id));
            if (first_) Shot("main_menu", buttons);
            return true;
        });
        add("load screen", 20, [this] {
            if (!memo_) {
                memo_ = 1;
                if (!Click(MainButton(MainMenuScreen::kSinglePlayer))) Fail("no single player button");
                return false;
            }
            if (!Shown(MenuWords().loadRoot)) return false;
            Settle(1500);
            return true;
        });
        if (first_) {
            add("character creation", 20, [this] {
                if (!memo_) {
                    memo_ = 1;
                    if (!Click(Ui().FindChild(MenuWords().loadRoot, LoadGameScreen::kNewCharacter)))
                        Fail("no new character button");
                    return false;
                }
                if (!Shown(MenuWords().creationRoot)) return false;
                Settle(2000);
                return true;
            });
            add("creation screen", 10, [this] {
                const FrontEndHandles& h = MenuWords();
                std::vector<UiHandle> parts(std::begin(h.creationRows), std::end(h.creationRows));
                parts.push_back(h.namePanel);
                for (int id : {CharacterCreationScreen::kToMainMenu, CharacterCreationScreen::kToLoad,
                               CharacterCreationScreen::kCreate})
                    parts.push_back(Ui().FindChild(h.creationRoot, id));
                const PreviewRects preview = PreviewRectsForWidth(app_->width);
                Shot("creation", parts,
                     {{preview.creation[0], preview.creation[1], preview.creation[2], preview.creation[3]}});
                return true;
            });
            add("character created", 20, [this] {
                const FrontEndHandles& h = MenuWords();
                if (!memo_) {
                    memo_ = 1;
                    Click(h.nameBox);
                    const std::string name = CharacterName();
                    Then(200, [this, name] { x_.Type(name.c_str()); });
                    Settle(300);
                    if (!Click(Ui().FindChild(h.creationRoot, CharacterCreationScreen::kCreate)))
                        Fail("no create button");
                    return false;
                }
                if (!Shown(h.loadRoot) || SavePath().empty()) return false;
                note_ = "saved as " + SavePath();
                Settle(1500);
                return true;
            });
        }
        add("character chosen", 20, [this] {
            const FrontEndHandles& h = MenuWords();
            if (!memo_) {
                memo_ = 1;
                Click(Ui().FindChild(h.loadRoot, LoadGameScreen::kSlot));
                return false;
            }
            if (h.selectedSave != 0) return false;
            return true;
        });
        add("chapter list", 20, [this] {
            if (!memo_) {
                memo_ = 1;
                Click(Ui().FindChild(MenuWords().loadRoot, LoadGameScreen::kStart));
                return false;
            }
            if (!Shown(MenuWords().chapterRoot)) return false;
            if (!ChapterRowsAllPlay()) return false;
            Settle(1500);
            return true;
        });
        add("chapter 1 hosted and entered", 90, [this] {
            if (!memo_) {
                memo_ = 1;
                if (!Click(ChapterRow(1))) Fail("the chapter list has no row for chapter 1");
                return false;
            }
            GameWorld& w = *World();
            if (w.State() == kStateSlideShow) {
                Tap(Command(GameWorld::kCmdUiCancel));
                Settle(300);
                return false;
            }
            if (w.State() != kStatePlay || !w.CurrentStage() || !w.CurrentStage()->Regions().Current() ||
                !w.CurrentStage()->Player())
                return false;
            Settle(2500);  // the loading picture fades out
            return true;
        });
        if (first_) {
            add("in the courtyard", 10, [this] {
                if (!SameText(RegionName(*World()), "C1_01")) {
                    Fail(std::string("the chapter opened in region ") + RegionName(*World()));
                    return false;
                }
                PlayerPosition(*World(), start_);
                if (!NotesShowFirstNote()) return false;
                // The region's own looping effects (the portal's) play for as
                // long as the region is shown; the fight's must come and go.
                const EffectManager* effects =
                    (World() != nullptr ? World()->Programs().MadeEffects() : nullptr);
                standingEffects_ = effects != nullptr ? effects->PlayingCount() : 0;
                Shot("courtyard", HudButtons(), {}, true);
                LookAtPlayer("courtyard");
                return true;
            });
            add("chat line over the player", 20, [this] {
                const Actor* player = World()->CurrentStage()->Player();
                if (!memo_) {
                    memo_ = 1;
                    // Letters no command is bound to, so typing them moves nobody;
                    // the name's backwards, so the line differs from the name over it.
                    chatLine_ = CharacterName();
                    std::reverse(chatLine_.begin(), chatLine_.end());
                    ReleaseMoveKeys();
                    Tap(kEnterKey);
                    Then(200, [this] { x_.Type(chatLine_.c_str()); });
                    Settle(300);
                    Tap(kEnterKey);
                    Settle(400);  // the balloon opens
                    return false;
                }
                const TextBalloon* b = World()->Balloons().Get(player->Presentation().Balloon());
                if (b == nullptr) {
                    Fail("the player has no chat balloon");
                    return false;
                }
                if (chatLine_ != b->text) return false;
                float head[3] = {};
                PlayerPosition(*World(), head);
                std::string why;
                if (!BalloonOver(*b, head, &why)) {
                    Fail("the chat balloon is not over the player: " + why);
                    return false;
                }
                note_ = "\"" + chatLine_ + "\" over the player (" + why + ")";
                RgbaImage frame;
                if (test_support::ReadBackFrame(app_->root, &frame))
                    test_support::WriteBmp(artefacts_ + "/chat.bmp", frame);
                return true;
            });
            if (kMoveSteps) AddMoveSteps();
            add("treasure box opened", 60, [this] {
                StageTrigger* box = FindTrigger("MONEYBOX");
                if (box == nullptr) {
                    Fail("the courtyard has no treasure box");
                    return false;
                }
                if (box->opened) {
                    float p[3] = {};
                    PlayerPosition(*World(), p);
                    const float walked = std::hypot(p[0] - start_[0], p[1] - start_[1]);
                    if (walked < 100.0f) {
                        Fail("the player walked only " + std::to_string(walked));
                        return false;
                    }
                    note_ = "walked " + std::to_string(static_cast<int>(walked)) + " units; items " +
                            std::to_string(itemsAtStart_) + " -> " +
                            std::to_string(CountItems(World()->LocalStats())) + ", money " +
                            std::to_string(moneyAtStart_) + " -> " +
                            std::to_string(World()->LocalStats() ? World()->LocalStats()->GetMoney() : 0);
                    return true;
                }
                if (!memo_) {
                    memo_ = 1;
                    itemsAtStart_ = CountItems(World()->LocalStats());
                    moneyAtStart_ = World()->LocalStats() ? World()->LocalStats()->GetMoney() : 0;
                }
                if (TalkInTheWay()) return false;
                float at[3] = {};
                NodePosition(box->node, at);
                // The action key opens the box only while it is marked (near,
                // in front); pressed elsewhere it would swing at the air.
                if (World()->CurrentStage()->Marks().NearestTriggerObject() != box) {
                    float p[3] = {};
                    PlayerPosition(*World(), p);
                    const bool close = std::hypot(at[0] - p[0], at[1] - p[1]) < 50.0f;
                    if (!SteerTowards(at, close ? 5.0f : 45.0f)) Settle(300);
                    return false;
                }
                ReleaseMoveKeys();
                Tap(Command(GameWorld::kCmdAction));
                Settle(600);
                return false;
            });
            add("treasure's money picked up", 40, [this] {
                // The box puts its money down before the player; walking to
                // it and the action key take it.
                const int money = World()->LocalStats() ? World()->LocalStats()->GetMoney() : 0;
                if (money > moneyAtStart_) {
                    ReleaseMoveKeys();
                    note_ = "money " + std::to_string(moneyAtStart_) + " -> " + std::to_string(money);
                    return true;
                }
                if (TalkInTheWay()) return false;
                if (const DroppedItem* drop = NearestDrop(*World(), {})) CollectDrop(*drop);
                return false;
            });
            if (kKnockDownStep) {
                AddStep("hit, knocked down and up again", 120, [this] { return KnockDownStep(); });
            }
            if (kFightSteps) {
                add("bandit beaten and its drop picked up", 150, [this] { return FightStep(); });
            } else {
                add("bandit fight", 1, [this] {
                    note_ =
                        "SKIPPED: the fight and the pick-up of the bandit's drop (the driver's walk to "
                        "the camp is not steady yet)";
                    return true;
                });
            }
            add("through the portal to the gate", 90, [this] {
                if (SameText(RegionName(*World()), "C1_02") && World()->State() == kStatePlay) {
                    ReleaseMoveKeys();
                    Settle(2500);
                    return true;
                }
                if (World()->State() != kStatePlay && World()->State() != kStateTalk)
                    return false;  // loading
                if (TalkInTheWay()) return false;
                // Round the guard and its talk volume: to the portal's west
                // side first, then in. The shared walk steps aside when the
                // guard or a wall holds the player where it is: a talk met
                // on the way can leave it pressed against either.
                if (memo_ == 0 && WalkTowards(kPortalSide, 30.0f)) return false;
                if (memo_ == 0) {
                    memo_ = 2;
                    walk_.Reset();
                }
                const uint32_t now = GameMs();
                if (memo_ == 2) {
                    if (WalkTowards(kPortal, 5.0f)) return false;
                    // Inside: the trigger takes the step in; should it have
                    // missed it, step out and in again.
                    memo_ = 3;
                    insideAt_ = now;
                    return false;
                }
                if (memo_ == 3) {
                    if (now - insideAt_ > 3000) memo_ = 4;
                    return false;
                }
                if (!WalkTowards(kPortalSide, 30.0f)) {
                    memo_ = 2;
                    walk_.Reset();
                }
                return false;
            });
            add("at the gate", 10, [this] {
                Shot("gate", HudButtons(), {}, true);
                LookAtPlayer("gate");
                return true;
            });
            if (kRainStep) AddStep("rain at the gate", 15, [this] { return RainStep(); });
            add("villager's talk", 60, [this] {
                Actor* villager = FindProp("Villager");
                if (villager == nullptr) {
                    Fail("the gate has no villager");
                    return false;
                }
                if (World()->State() == kStateTalk) {
                    ReleaseMoveKeys();
                    note_ = "talking after " + std::to_string(villagerTaps_) + " presses";
                    Settle(1500);  // the balloon reveals its text
                    return true;
                }
                float at[3] = {};
                NodePosition(villager->Node(), at);
                // The action key talks only to the marked prop (near, in
                // front); pressed elsewhere it swings at the air.
                if (World()->CurrentStage()->Marks().NearestProp() != villager) {
                    if (!SteerTowards(at, 30.0f)) SteerTowards(at, 5.0f);
                    return false;
                }
                ReleaseMoveKeys();
                if (villagerTaps_ == kVillagerTaps) {
                    Fail("the villager is marked, but " + std::to_string(kVillagerTaps) +
                         " presses of the action key started no talk (its move mode " +
                         std::to_string(villager->PlayerSide().MoveMode()) + ", talk partner " +
                         (World()->Focus().Partner() != nullptr
                              ? World()->Focus().Partner()->Identity().Name()
                              : "none") +
                         ", current trigger \"" + World()->Focus().Trigger() + "\")");
                    return false;
                }
                ++villagerTaps_;
                potionsBeforeTalk_ = World()->LocalStats()->CountItem(kVillagerGift[0], kVillagerGift[1]);
                Tap(Command(GameWorld::kCmdAction));
                Settle(500);
                return false;
            });
            add("villager's talk balloon", 10, [this] {
                const DialogueHost* host = World()->Focus().Talk() && World()->Focus().Talk()->host
                                               ? World()->Focus().Talk()->host.get()
                                               : nullptr;
                if (host == nullptr || host->balloon < 0) {
                    Fail("the talk shows no balloon");
                    return false;
                }
                // The talk's balloon hangs over the player it speaks to.
                const TextBalloon* b = World()->Balloons().Get(host->balloon);
                float head[3] = {};
                PlayerPosition(*World(), head);
                std::string why;
                if (b == nullptr || !BalloonOver(*b, head, &why)) {
                    Fail("the talk balloon is not over the player: " + why);
                    return false;
                }
                // The villager has turned to the player it talks with.
                const Actor* villager = FindProp("Villager");
                float v[3] = {}, f[3] = {}, p[3] = {};
                if (villager == nullptr ||
                    SceneNodeHandle(villager->Node()).GetWorldPose(v, f, nullptr) == 0 ||
                    !PlayerPosition(*World(), p)) {
                    Fail("the talking villager or the player has no place");
                    return false;
                }
                const float dx = p[0] - v[0], dy = p[1] - v[1], d = std::hypot(dx, dy),
                            fl = std::hypot(f[0], f[1]);
                const float cosine = d > 1e-3f && fl > 1e-3f ? (dx * f[0] + dy * f[1]) / (d * fl) : 1.0f;
                note_ = why + "; the villager faces the player within " +
                        std::to_string(static_cast<int>(std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 57.3f)) +
                        " degrees";
                if (cosine < 0.9f) {
                    Fail("the villager does not face the player (" + note_ + ")");
                    return false;
                }
                // Kept for a look: the villager turned to the player, its balloon up.
                RgbaImage frame;
                if (test_support::ReadBackFrame(app_->root, &frame))
                    test_support::WriteBmp(artefacts_ + "/villager.bmp", frame);
                LookAtPlayer("villager");
                return true;
            });
            add("villager's talk through to its end", 60, [this] {
                // The action key confirms each sentence and takes the first
                // option, "I will help you", which gives a potion.
                if (World()->State() == kStateTalk) {
                    const DialogueHost* h =
                        World()->Focus().Talk() ? World()->Focus().Talk()->host.get() : nullptr;
                    if (h != nullptr && h->state == kTalkChoosing && h->highlightedChoice != 0) {
                        // An option is taken as a player takes it: the pointer
                        // on its line (the first is the middle third of the
                        // balloon's body), then the action key.
                        const TextBalloon* b = World()->Balloons().Get(h->balloon);
                        if (b == nullptr) {
                            Fail("the talk offers a choice without a balloon");
                            return false;
                        }
                        float left = 0, top = 0, width = 0, height = 0;
                        b->BodyRect(&left, &top, &width, &height);
                        const int x = static_cast<int>(left + width / 2),
                                  y = static_cast<int>(top + height / 2);
                        std::fprintf(stderr, "E2E talk: a choice; the pointer to the first option at %d,%d\n",
                                     x, y);
                        Then(0, [this, x, y] { x_.MoveTo(x, y); });
                        Settle(300);
                        return false;
                    }
                    ConfirmTalk();
                    return false;
                }
                const int potions = World()->LocalStats()->CountItem(kVillagerGift[0], kVillagerGift[1]);
                note_ = "the villager's potions in the bag " + std::to_string(potionsBeforeTalk_) + " -> " +
                        std::to_string(potions);
                if (World()->State() == kStateDown) {
                    // The gate's bandits may come over while the talk runs.
                    Fail("the player was beaten during the villager's talk (" + note_ + ")");
                    return false;
                }
                if (potions != potionsBeforeTalk_ + 1) {
                    Fail("the villager's gift is not in the bag (" + note_ + ")");
                    return false;
                }
                Settle(800);
                return true;
            });
            AddMagicSteps();
            add("system menu", 20, [this] { return OpenSystemMenu(true); });
            add("saved from the system menu", 30, [this] {
                GameScreenHandles& h = InGameWords();
                if (memo_ == 0) {
                    memo_ = 1;
                    saveTime_ = fs::last_write_time(SavePath());
                    Click(Ui().FindChild(h.systemMenuRoot, SystemMenuScreen::kSave));
                    return false;
                }
                if (memo_ == 1) {
                    if (!h.quizOpen) return false;
                    memo_ = 2;
                    Settle(600);
                    Then(0, [this] { Shot("save_question", {InGameWords().quizRoot}); });
                    Click(Ui().FindChild(h.quizPanel, QuizDialog::kYes));
                    return false;
                }
                if (fs::last_write_time(SavePath()) == saveTime_) return false;
                if (memo_ == 2) {
                    memo_ = 3;
                    Settle(800);
                    Then(0, [this] { Shot("after_save", {InGameWords().systemMenuRoot}); });
                    return false;
                }
                // The pointer stays drawn after the save (the menu's next click is the quit below).
                const Image2D* pointer = LookupImage2D(World()->ViewState().cursorImage);
                if (pointer == nullptr || (pointer->flags & kImageVisible) == 0 ||
                    World()->Interface().MouseLook()) {
                    Fail("the pointer is gone after the save");
                    return false;
                }
                const std::string record = DescribeRecord(*World()->LocalStats());
                std::ofstream(artefacts_ + "/saved_record.txt", std::ios::trunc) << record;
                note_ = "record written to saved_record.txt";
                Settle(1000);
                return true;
            });
        } else {
            add("loaded game", 20, [this] {
                GameWorld& w = *World();
                float p[3] = {};
                PlayerPosition(w, p);
                // A saved game keeps the character, not a place: a chapter
                // always opens at the courtyard's start.
                const float off = std::hypot(p[0] - kCourtyardStart[0], p[1] - kCourtyardStart[1]);
                if (!SameText(RegionName(w), "C1_01") || off > 60.0f) {
                    Fail("the loaded game opened at " + std::to_string(p[0]) + "," + std::to_string(p[1]) +
                         " in " + RegionName(w) + ", not at the courtyard's start");
                    return false;
                }
                std::ifstream in(artefacts_ + "/saved_record.txt");
                std::stringstream saved;
                saved << in.rdbuf();
                const std::string loaded = DescribeRecord(*w.LocalStats());
                if (saved.str().empty()) {
                    Fail("no saved_record.txt from the first run");
                    return false;
                }
                if (saved.str() != loaded) {
                    Fail("the loaded record differs from the saved one:\n--- saved\n" + saved.str() +
                         "--- loaded\n" + loaded);
                    return false;
                }
                Shot("loaded", HudButtons());
                note_ = "level, experience, money, vitals' limits, attack, defence, looks and bag as saved";
                return true;
            });
        }
        add("back to the main menu", 40, [this] {
            if (memo_ == 0) {
                if (!OpenSystemMenu(false)) return false;
                memo_ = 1;
                Click(Ui().FindChild(InGameWords().systemMenuRoot, SystemMenuScreen::kQuit));
                return false;
            }
            if (memo_ == 1) {
                if (!InGameWords().quizOpen) return false;
                memo_ = 2;
                Settle(600);
                Click(Ui().FindChild(InGameWords().quizPanel, QuizDialog::kYes));
                return false;
            }
            if (World()->State() != kStateMenu || World()->CurrentStage()) return false;
            if (MenuWords().mainMenuRoot == 0) {
                Fail("the menu came back without its screens (no main menu)");
                return false;
            }
            if (!MenuShown()) {
                // The front end comes back on one of its screens: Escape
                // steps back towards the main menu.
                Tap(plat::kKeyEscape);
                Settle(1500);
                return false;
            }
            Settle(1500);
            return true;
        });
        add("quit from the main menu", 30, [this] {
            if (memo_ == 0) {
                memo_ = 1;
                Click(MainButton(MainMenuScreen::kQuit));
                return false;
            }
            if (memo_ == 1) {
                if (!Shown(MenuWords().quizRoot)) return false;
                memo_ = 2;
                Settle(800);
                // The last step: the program ends on this answer.
                Click(Ui().FindChild(MenuWords().quizRoot, FrontEndQuizDialog::kYes));
                return false;
            }
            return true;
        });
    }

    // ---- the player's own moves and the bandits' blows

    void AddStep(const char* name, uint32_t seconds, std::function<bool()> run) {
        steps_.push_back({name, seconds * 1000, std::move(run)});
    }
    void AddMoveSteps() {
        AddStep("ran", 30, [this] { return RunStep(); });
        AddStep("jumped and landed", 15, [this] { return JumpStep(); });
        AddStep("weapons switched and back", 20, [this] { return WeaponStep(); });
    }
    // After the villager's talk, which gives the staff.
    void AddMagicSteps() {
        if (!kMagicStep) {
            AddStep("magic", 1, [this] {
                note_ = "SKIPPED: the staff from the bag and its magic";
                return true;
            });
            return;
        }
        AddStep("staff put on from the bag", 60, [this] { return StaffStep(); });
        AddStep("magic launched", 20, [this] { return MagicStep(); });
    }

    Actor* Player() const { return World()->CurrentStage() ? World()->CurrentStage()->Player() : nullptr; }
    // Notes the player's action this frame; a step reads what it went through.
    void SeeAction() {
        const Actor* p = Player();
        if (p != nullptr && p->Motion().Action() >= 0 && p->Motion().Action() < 64)
            actionsSeen_ |= uint64_t{1} << p->Motion().Action();
    }
    bool Seen(int action) const { return ((actionsSeen_ >> action) & 1) != 0; }
    bool SeenAny(int first, int last) const {
        for (int a = first; a <= last; ++a)
            if (Seen(a)) return true;
        return false;
    }
    std::string ActionsSeen() const {
        std::string out;
        for (int a = 0; a < 64; ++a)
            if (Seen(a)) out += (out.empty() ? "" : " ") + std::to_string(a);
        return out;
    }
    float WalkedFrom(const float from[3]) const {
        float p[3] = {};
        PlayerPosition(*World(), p);
        return std::hypot(p[0] - from[0], p[1] - from[1]);
    }
    // Standing, free to take the next key.
    bool Standing(const Actor& p) const {
        return !p.Motion().Airborne() && p.Motion().Controllable() &&
               (p.Motion().Action() == kActIdle || p.Motion().Action() == kActArmedIdle);
    }

    // Holding the way to open ground: the walk turns into a run.
    bool RunStep() {
        if (TalkInTheWay()) return false;
        SeeAction();
        if (memo_ == 0) {
            memo_ = 1;
            actionsSeen_ = 0;
            PlayerPosition(*World(), moveFrom_);
        }
        if (SteerTowards(kRunGoal, 20.0f)) return false;
        const float ran = WalkedFrom(moveFrom_);
        if (!Seen(kActRun) || ran < 100.0f) {
            Fail("the player went " + std::to_string(static_cast<int>(ran)) +
                 " units without running (actions " + ActionsSeen() + ")");
            return false;
        }
        note_ = "went " + std::to_string(static_cast<int>(ran)) + " units, running (actions " +
                ActionsSeen() + ")";
        Settle(800);
        return true;
    }

    // The jump key from a stand: take-off, flight, landing, standing again.
    bool JumpStep() {
        Actor* p = Player();
        if (p == nullptr) return false;
        SeeAction();
        if (memo_ == 0) {
            if (!Standing(*p)) return false;  // the run's coast ends first
            memo_ = 1;
            actionsSeen_ = 0;
            jumpTop_ = 0.0f;
            Tap(Command(GameWorld::kCmdJump));
            return false;
        }
        // Down again: the landing seen, or (when a slow frame stepped past
        // it) a rise and feet on the ground.
        if ((!Seen(kActLand) && jumpTop_ <= 0.0f) || p->Motion().Airborne() || !Standing(*p)) return false;
        // The take-off is short: a slow frame of the world may step past it
        // and show the jump's flight only. The rise is what shows the jump.
        if ((!Seen(kActTakeOff) && !Seen(kActJump)) || jumpTop_ <= 0.0f) {
            Fail("the player landed without a take-off or a rise (actions " + ActionsSeen() + ", top " +
                 std::to_string(jumpTop_) + ")");
            return false;
        }
        note_ = "took off, rose " + std::to_string(static_cast<int>(jumpTop_)) +
                " units and landed (actions " + ActionsSeen() + ")";
        Settle(500);
        return true;
    }

    // What the worn equipment set shows and gives.
    struct WeaponLook {
        int set = -1, type = 0, skin = 0, attack = 0;
        bool model = false;
        bool operator==(const WeaponLook& o) const {
            return set == o.set && type == o.type && skin == o.skin && attack == o.attack && model == o.model;
        }
        std::string Text() const {
            return "set " + std::to_string(set) + ", weapon type " + std::to_string(type) +
                   (model ? " shown" : "") + ", skin " + std::to_string(skin) + ", attack " +
                   std::to_string(attack);
        }
    };
    WeaponLook Look() const {
        const Actor* p = Player();
        const ActorStats* s = World()->LocalStats();
        WeaponLook l;
        if (p == nullptr || s == nullptr) return l;
        l.set = s->Word(stats_id::kEquipSet);
        l.type = p->Equipment().WeaponType(0);
        l.skin = p->Equipment().WeaponNumber();
        l.attack = s->Word(stats_id::kAttack);
        l.model = p->Equipment().WeaponNode(0) != 0;
        return l;
    }

    // The change-equipment key: the next set (the new character's second set
    // is empty, so the sword goes and its attack bonus with it), then round
    // to the first set again.
    bool WeaponStep() {
        Actor* p = Player();
        if (p == nullptr || World()->LocalStats() == nullptr) return false;
        const WeaponLook now = Look();
        if (memo_ == 0) {
            if (!Standing(*p)) return false;
            worn_ = now;
            memo_ = 1;
            weaponPressAt_ = GameMs();
            Tap(Command(GameWorld::kCmdChangeEquip));
            Settle(300);
            return false;
        }
        if (memo_ == 1) {
            if (now.set == worn_.set) {
                // A press read while the player was still busy changes
                // nothing: made again after two seconds of game time.
                if (GameMs() - weaponPressAt_ < 2000 || !Standing(*p)) return false;
                Log("weapons", "no change after the press; pressing again");
                weaponPressAt_ = GameMs();
                Tap(Command(GameWorld::kCmdChangeEquip));
                Settle(300);
                return false;
            }
            if (now.type == worn_.type && now.skin == worn_.skin && now.model == worn_.model) {
                Fail("the equipment set changed but the weapon did not: " + now.Text());
                return false;
            }
            if (now.attack == worn_.attack) {
                Fail("the weapon changed but the attack did not follow: " + worn_.Text() + " -> " +
                     now.Text());
                return false;
            }
            Log("weapons", (worn_.Text() + " -> " + now.Text()).c_str());
            memo_ = 2;
        }
        if (now.set != worn_.set) {
            Tap(Command(GameWorld::kCmdChangeEquip));
            Settle(300);
            return false;
        }
        if (!(now == worn_)) {
            Fail("back on the first set the weapon differs: " + worn_.Text() + " before, " + now.Text() +
                 " now");
            return false;
        }
        note_ = "switched and back to " + now.Text();
        return true;
    }

    // A click on a control, again only after a pause: the window it opens
    // or changes shows a moment later.
    bool ClickPaced(UiHandle h) {
        const uint32_t now = GameMs();
        if (now - clickAt_ < 2000) return true;
        clickAt_ = now;
        return Click(h);
    }
    UiHandle BagButton() const { return InGameWords().menuButtons[0]; }
    // The equipment window's tab that shows set page 1..3 (the one of a page
    // not shown).
    UiHandle SetTab(int page) const { return Ui().FindChild(InGameWords().equipWindow, 20004 + page); }
    bool WearsStaff(int set) const {
        for (int position : {0, 1}) {
            const ItemSlot s = World()->LocalStats()->Equipment(set, position);
            if (s.type == kVillagerStaff[0] && s.id == kVillagerStaff[1]) return true;
        }
        return false;
    }

    // The villager's staff, as a player puts it on: to open ground, the
    // head-up display's bag button (the bag opens with the equipment
    // window), the second set's tab, a click on the staff in the bag and
    // one on the set's weapon slot; the staff shows in the hand. Then the
    // first set's tab (the sword again) and the bag button to close.
    bool StaffStep() {
        GameScreenHandles& h = InGameWords();
        Actor* p = Player();
        ActorStats* stats = World()->LocalStats();
        if (p == nullptr || stats == nullptr) return false;
        if (memo_ == 0) {  // clear of the villager, whom the action key would talk to
            if (TalkInTheWay() || SteerTowards(kGateOpenGround, 20.0f)) return false;
            if (!Standing(*p)) return false;
            memo_ = 1;
            clickAt_ = 0;
        }
        if (memo_ == 1) {  // the bag and the equipment window
            if (!h.bagOpen || !h.equipWindowOpen) {
                if (!ClickPaced(BagButton())) Fail("the head-up display has no bag button");
                return false;
            }
            memo_ = 2;
            clickAt_ = 0;
        }
        if (memo_ == 2) {  // the second set's page, which wears that set
            if (h.equipmentSetShown != 2 || !Shown(h.setPages[1]) || stats->Word(stats_id::kEquipSet) != 1) {
                if (!ClickPaced(SetTab(2))) Fail("the equipment window has no second tab");
                return false;
            }
            memo_ = 3;
            clickAt_ = 0;
        }
        if (memo_ == 3) {  // the staff onto the pointer
            if (staffIcon_ != 0 && h.heldIcon == staffIcon_) {
                memo_ = 4;
                clickAt_ = 0;
            } else {
                staffIcon_ = 0;
                for (int i = 0; i < ActorStats::kInventorySlots; ++i) {
                    const ItemSlot slot = stats->Inventory(i);
                    if (slot.type == kVillagerStaff[0] && slot.id == kVillagerStaff[1])
                        staffIcon_ = slot.icon;
                }
                int column = 0, row = 0;
                if (staffIcon_ == 0 || InGameScreens() == nullptr ||
                    !InGameScreens()->InventoryGrid().FindIcon(staffIcon_, &column, &row, nullptr, nullptr)) {
                    Fail("the villager's staff is not in the bag (" + std::to_string(CountItems(stats)) +
                         " items)");
                    return false;
                }
                ClickPaced(Ui().FindChild(h.bagGrid, row * ItemGrid::kColumns + column));
                return false;
            }
        }
        if (memo_ == 4) {  // onto the second set's weapon slot
            if (!WearsStaff(1) || h.heldIcon != 0) {
                if (!ClickPaced(Ui().FindChild(h.setPages[1], EquipmentSlotControl(1, 0))))
                    Fail("the second set's page has no weapon slot");
                return false;
            }
            const WeaponLook worn = Look();
            if (worn.type != kVillagerStaff[0] || !worn.model || p->Combat().MagicRecord(0) == 0) {
                Fail("the staff went into the set but the player does not hold it: " + worn.Text() +
                     ", magic " + std::to_string(p->Combat().MagicRecord(0)));
                return false;
            }
            Log("staff", ("in the second set: " + worn.Text()).c_str());
            memo_ = 5;
            clickAt_ = 0;
        }
        if (memo_ == 5) {  // back on the first set's page: the sword
            if (h.equipmentSetShown != 1 || stats->Word(stats_id::kEquipSet) != 0) {
                if (!ClickPaced(SetTab(1))) Fail("the equipment window has no first tab");
                return false;
            }
            memo_ = 6;
            clickAt_ = 0;
        }
        if (h.bagOpen) {
            if (!ClickPaced(BagButton())) Fail("the head-up display has no bag button");
            return false;
        }
        if (!WearsStaff(1)) {
            Fail("the staff left the second set when the bag closed");
            return false;
        }
        note_ = "the staff in the second set, the bag closed on the first: " + Look().Text();
        Settle(500);
        return true;
    }

    // The flying magic of the player's weapon, when one is on its way.
    const MagicProjectile* FlyingMagic() const {
        const Actor* p = Player();
        const EffectManager* m = (World() != nullptr ? World()->Programs().MadeEffects() : nullptr);
        if (p == nullptr || m == nullptr || p->Combat().MagicRecord(0) == 0) return nullptr;
        for (const auto& set : m->MagicSets()) {
            if (MagicKey(set->magic, set->level) != p->Combat().MagicRecord(0)) continue;
            for (const MagicProjectile& f : set->projectiles)
                if (f.caster != nullptr && f.caster->EffectCharacter() == p && f.state == 2) return &f;
        }
        return nullptr;
    }

    // The change-equipment key up to the set whose weapon brings magic, the
    // action key: the magic's flying part leaves and flies; then back to the
    // first set.
    bool MagicStep() {
        Actor* p = Player();
        if (p == nullptr || World()->LocalStats() == nullptr) return false;
        if (TalkInTheWay()) return false;
        if (memo_ == 0) {
            if (p->Combat().MagicRecord(0) == 0) {
                // Counted by the sets seen, not the presses: a press in a
                // slow frame may go unread, and is then made again.
                const int set = World()->LocalStats()->Word(stats_id::kEquipSet);
                if (set != magicSet_) {
                    magicSet_ = set;
                    ++magicSwitches_;
                }
                if (magicSwitches_ > ActorStats::kEquipmentSets + 1) {
                    Fail("no equipment set holds a weapon with magic");
                    return false;
                }
                Tap(Command(GameWorld::kCmdChangeEquip));
                Settle(300);
                return false;
            }
            if (!Standing(*p)) return false;
            memo_ = 1;
            magicPressAt_ = GameMs();
            Tap(Command(GameWorld::kCmdAction));
            return false;
        }
        if (memo_ == 1) {
            const MagicProjectile* f = FlyingMagic();
            if (f == nullptr) {
                // Standing again two seconds of game time after the press
                // with nothing in flight: the press started no cast (taken
                // by something near, or read while the player was still
                // busy), so it is made again, a few times at most.
                if (GameMs() - magicPressAt_ < 2000 || !Standing(*p)) return false;
                if (++magicPresses_ > 3) {
                    Fail("three presses of the action key launched no magic");
                    return false;
                }
                Log("magic", ("no magic after the press (player action " +
                              std::to_string(p->Motion().Action()) + ", action taken " +
                              std::to_string(World()->Controls().ActionTaken()) + "); pressing again")
                                 .c_str());
                memo_ = 0;
                return false;
            }
            std::copy(f->position, f->position + 3, moveFrom_);
            magicSpeed_ = f->speed;
            magicSeenAt_ = GameMs();
            memo_ = 2;
            return false;
        }
        if (memo_ == 2) {
            // Seen in flight until it has gone 40 units, or until it ends.
            const MagicProjectile* f = FlyingMagic();
            if (f != nullptr)
                magicFlown_ = std::max(
                    magicFlown_, std::hypot(f->position[0] - moveFrom_[0], f->position[1] - moveFrom_[1]));
            if (f != nullptr && magicFlown_ < 40.0f) return false;
            if (f == nullptr && magicFlown_ < 10.0f) {
                // Ended unseen: a slow frame runs several steps at once, and
                // a flight to a near target may end within it. What the steps
                // since it was seen in flight let it go is what it flew.
                const float steps = static_cast<float>(GameMs() - magicSeenAt_) /
                                    (static_cast<float>(GameWorld::kFramePeriod) * 1000.0f);
                if (magicSpeed_ * steps < 10.0f) {
                    Fail("the magic ended before it flew");
                    return false;
                }
                Log("magic", ("ended within a slow frame of " + std::to_string(static_cast<int>(steps)) +
                              " steps after it was seen in flight")
                                 .c_str());
                memo_ = 3;
            } else {
                Log("magic", ("flew " + std::to_string(static_cast<int>(magicFlown_)) + " units").c_str());
                memo_ = 3;
            }
        }
        if (World()->LocalStats()->Word(stats_id::kEquipSet) != 0) {
            Tap(Command(GameWorld::kCmdChangeEquip));
            Settle(300);
            return false;
        }
        note_ = "the magic flew; back on the first set";
        return true;
    }

    // By a bandit, not fighting back: a blow (a hit reaction, health
    // falling) and the kick that knocks the player down; then the player
    // gets up, stands free and walks on.
    bool KnockDownStep() {
        GameWorld& w = *World();
        if (w.State() == kStateDown) {
            Fail("the player was beaten (actions " + ActionsSeen() + ")");
            return false;
        }
        if (TalkInTheWay()) return false;
        Actor* p = Player();
        if (p == nullptr || w.LocalStats() == nullptr) return false;
        SeeAction();
        const int health = w.LocalStats()->Word(stats_id::kHealth);
        const uint32_t now = GameMs();
        if (memo_ == 0) {
            memo_ = 1;
            actionsSeen_ = 0;
            healthBefore_ = health;
            fightLogAt_ = now;
            blowWait_.Reset();
        }
        if (memo_ == 1) {
            if (SeenAny(kActHit1, kActHeavyHit3) && Seen(kActBlownAway) && health < healthBefore_) {
                Log("knocked down", ("hit and knocked down, health " + std::to_string(healthBefore_) +
                                     " -> " + std::to_string(health) + " (actions " + ActionsSeen() + ")")
                                        .c_str());
                memo_ = 2;
                return false;
            }
            float d = 0.0f;
            const Actor* bandit = NearestStandingCharacter(w, kBanditNumber, &d);
            if (bandit == nullptr) {
                SteerTowards(kBanditCamp, 60.0f);
                return false;
            }
            if (now - fightLogAt_ > 4000) {
                fightLogAt_ = now;
                Log("waiting for blows",
                    ("bandit " + std::to_string(static_cast<int>(d)) + " away doing action " +
                     std::to_string(bandit->Motion().Action()) + "; player action " +
                     std::to_string(p->Motion().Action()) + ", health " + std::to_string(health) +
                     " (actions " + ActionsSeen() + ")")
                        .c_str());
            }
            MoveKeys keys;
            HoldMoveKeys(blowWait_.Next(w, *bandit, now, &keys), keys);
            return false;
        }
        if (memo_ == 2) {
            ReleaseMoveKeys();
            if (!Seen(kActGetUpA) && !Seen(kActGetUpB)) {
                // A blow that lands while the player is down takes over from
                // the knock-down, as any hit does: the next kick is waited for.
                if (p->Motion().Action() != kActBlownAway && Standing(*p) && p->Motion().MayMove()) {
                    actionsSeen_ &= ~(uint64_t{1} << kActBlownAway);
                    memo_ = 1;
                }
                return false;
            }
            if (!Standing(*p) || !p->Motion().MayMove()) return false;
            PlayerPosition(w, moveFrom_);
            memo_ = 3;
            return false;
        }
        // Free again: away from the bandits, towards the portal.
        const float walked = WalkedFrom(moveFrom_);
        if (walked < 40.0f) {
            SteerTowards(kPortalSide, 30.0f);
            return false;
        }
        ReleaseMoveKeys();
        note_ = "got up and walked " + std::to_string(static_cast<int>(walked)) + " units; health " +
                std::to_string(healthBefore_) + " -> " + std::to_string(health) + " (actions " +
                ActionsSeen() + ")";
        return true;
    }

    // Drops drawn near the camera in the gate's rain.
    bool RainStep() {
        const Stage* stage = World()->CurrentStage();
        const Weather* rain = stage != nullptr && stage->Effects() ? stage->Effects()->rain.get() : nullptr;
        if (rain == nullptr || rain->activated == 0 || rain->drawn <= 0) return false;
        note_ =
            std::to_string(rain->drawn) + " drops drawn, " + std::to_string(rain->culled) + " out of view";
        return true;
    }

    // Opens the system menu with the head-up display's button; true once it
    // shows (with a picture when asked).
    bool OpenSystemMenu(bool picture) {
        GameScreenHandles& h = InGameWords();
        if (h.systemMenuOpen && Shown(h.systemMenuRoot)) {
            if (picture) Shot("system_menu", {h.systemMenuRoot});
            return true;
        }
        const uint32_t now = GameMs();
        if (now - lastOpen_ > 3000) {
            lastOpen_ = now;
            UiHandle button = h.menuButtons[Hud::kMenuSystem - Hud::kMenuBag];
            if (!Click(button)) Fail("the head-up display has no system button");
            Settle(800);
        }
        return false;
    }

    // Walks to the drop and, once it is marked, presses the action key that
    // picks it up.
    void CollectDrop(const DroppedItem& drop) {
        // The stage marks the first item in front within its range: another
        // one lying in the way takes the mark, and is picked up first.
        const DroppedItem* other = World()->CurrentStage()->Marks().NearestDroppedItem();
        if (!drop.marked && other != nullptr && other != &drop && other->marked) {
            ReleaseMoveKeys();
            Log("drop", ("drop " + std::to_string(other->dropId) + " in the way: picked up first").c_str());
            Tap(Command(GameWorld::kCmdAction));
            Settle(300);
            return;
        }
        float to[2] = {}, reach = 0.0f;
        if (DropGoal(*World(), drop, to, &reach) && WalkTowards(to, reach)) return;
        ReleaseMoveKeys();
        if (drop.marked) {
            Tap(Command(GameWorld::kCmdAction));
            Settle(300);
        }
    }

    // A drop lies in front of the player's feet while it fights: each press
    // of the action key that the world takes with a bandit in reach (the
    // target finder's answer of the frame before, which the key reads) and
    // the drop marked must attack, never pick the drop up.
    void PlaceDropAtFeet() {
        GameWorld& w = *World();
        if (footDropSent_ || !w.CurrentStage() || !w.CurrentStage()->Player()) return;
        footDropSent_ = true;
        for (const auto& d : w.CurrentStage()->Cast().DroppedItems())
            if (d) footKnown_.push_back(d->dropId);
        float p[3] = {}, f[3] = {};
        SceneNodeHandle(w.CurrentStage()->Player()->Node()).GetWorldPose(p, f, nullptr);
        const float at[3] = {p[0] + f[0] * 10.0f, p[1] + f[1] * 10.0f, p[2] + 20.0f};
        w.Drops().Send(kMoneyDrop[0], kMoneyDrop[1], at);
        Log("drop at the feet", "a coin dropped in front of the player as it fights");
    }
    void WatchActionOverDrop() {
        GameWorld* w = World();
        if (!footDropSent_ || w == nullptr || !w->CurrentStage() || !w->CurrentStage()->Effects()) return;
        const DroppedItem* drop = nullptr;
        for (const auto& d : w->CurrentStage()->Cast().DroppedItems()) {
            if (!d) continue;
            if (footDropId_ < 0 &&
                std::find(footKnown_.begin(), footKnown_.end(), d->dropId) == footKnown_.end())
                footDropId_ = d->dropId;
            if (d->dropId == footDropId_) drop = d.get();
        }
        const int key = Command(GameWorld::kCmdAction);
        const bool down = WorldSees(key, true);
        if (down && !keyWasDown_ && armed_) {
            ++attacksOverDrop_;
            if (w->Controls().ActionTaken() != 0)
                Fail("the action key used the drop at the player's feet with a bandit in reach");
        }
        keyWasDown_ = down;
        int targets = 0;
        w->CurrentStage()->Effects()->finder.GetTargets(&targets);
        armed_ = targets > 0 && drop != nullptr && drop->marked && !drop->hidden;
    }

    // The nearest standing bandit is sought, attacked with the action key
    // until it is down, and its drop picked up. What the fight shows is
    // watched all along (WatchFightEffects); the step ends once the effects
    // have died down after it (FightEffectsSettled).
    bool FightStep() {
        GameWorld& w = *World();
        Stage* stage = w.CurrentStage();
        if (w.State() == kStateTalk) return TalkInTheWay(), false;
        auto standing = [](const Actor* a) {
            return a != nullptr && a->Identity().CharNumber() == kBanditNumber &&
                   a->Motion().Action() != kActKnockDown && a->Motion().Action() != kActFadeOut &&
                   a->Motion().Action() != kActDefeated;
        };
        float p[3] = {};
        PlayerPosition(w, p);
        const uint32_t now = GameMs();
        if (bandit_ >= 0) WatchFightEffects(stage->Cast().Npcs()[bandit_].get());
        if (fightPhase_ == 0) {  // seek
            int best = -1;
            float bestD = 0.0f;
            for (int i = 0; i < Stage::kMaxNpcs; ++i) {
                const Actor* a = stage->Cast().Npcs()[i].get();
                float q[3] = {};
                if (!standing(a) || !NodePosition(a->Node(), q)) continue;
                // One the player could not reach a moment ago is left for a while.
                if (i == unreachable_ && now - unreachableAt_ < 15000) continue;
                const float d = std::hypot(q[0] - p[0], q[1] - p[1]);
                if (best < 0 || d < bestD) best = i, bestD = d;
            }
            if (best < 0) {
                if (now - fightLogAt_ > 3000) {
                    fightLogAt_ = now;
                    Log("bandit", "none standing in view: to the camp");
                }
                WalkTowards(kBanditCamp, 60.0f);
                return false;
            }
            bandit_ = best;
            fightPhase_ = 1;
            closest_ = 1e9f;
            closerAt_ = now;
            walk_.Reset();
            return false;
        }
        if (fightPhase_ == 1) {  // fight
            const Actor* a = stage->Cast().Npcs()[bandit_].get();
            if (a == nullptr) {
                fightPhase_ = 0;
                return false;
            }
            if (!standing(a)) {
                ReleaseMoveKeys();
                Hold(Command(GameWorld::kCmdAction), false);
                earlierDrops_.clear();
                for (const auto& d : stage->Cast().DroppedItems())
                    if (d) earlierDrops_.push_back(d->dropId);
                dropSeen_ = false;
                fightPhase_ = 2;
                dropWait_ = defeatedAt_ = now;
                walk_.Reset();
                Log("drop at the feet", (std::to_string(attacksOverDrop_) +
                                         " presses with a bandit in reach and the drop marked: each attacked")
                                            .c_str());
                const std::string how = "beaten after " + std::to_string(presses_) + " presses, stages" +
                                        ((stagesSeen_ & 1) ? " 1" : "") + ((stagesSeen_ & 2) ? " 2" : "") +
                                        ((stagesSeen_ & 4) ? " 3" : "");
                Log("bandit", how.c_str());
                Shot("after_fight", HudButtons());
                LookAtPlayer("after_fight");
                return false;
            }
            int targets = 0;
            if (stage->Effects()) stage->Effects()->finder.GetTargets(&targets);
            float at[3] = {};
            NodePosition(a->Node(), at);
            if (banditHealth_ != a->Combat().Health() || now - fightLogAt_ > 3000) {
                fightLogAt_ = now;
                const std::string what =
                    "player action " + std::to_string(stage->Player()->Motion().Action()) + ", bandit at " +
                    std::to_string(static_cast<int>(at[0])) + "," + std::to_string(static_cast<int>(at[1])) +
                    " action " + std::to_string(a->Motion().Action()) + " health " +
                    std::to_string(a->Combat().Health()) + ", " + std::to_string(targets) + " targets, " +
                    std::to_string(presses_) + " presses, " + std::to_string(walk_.Detours()) +
                    " steps aside";
                Log("fighting", what.c_str());
                banditHealth_ = a->Combat().Health();
            }
            if (targets == 0) {
                Hold(Command(GameWorld::kCmdAction), false);
                // A bandit the player cannot get nearer to is given up for
                // another one after a few seconds.
                const float d = std::hypot(at[0] - p[0], at[1] - p[1]);
                if (d < closest_ - 2.0f) {
                    closest_ = d;
                    closerAt_ = now;
                } else if (now - closerAt_ > 6000) {
                    Log("bandit", "out of reach: the next one");
                    ReleaseMoveKeys();
                    unreachable_ = bandit_;
                    unreachableAt_ = now;
                    fightPhase_ = 0;
                    return false;
                }
                WalkTowards(at, 1.0f);
                return false;
            }
            closest_ = 1e9f;
            closerAt_ = now;
            ReleaseMoveKeys();
            walk_.Reset();
            PlaceDropAtFeet();
            AttackRhythm();
            return false;
        }
        // The drop nearest the fallen bandit, walked to and picked up.
        if (pickedUp_.empty() && dropSeen_ &&
            (CountItems(w.LocalStats()) > itemsBeforeDrop_ ||
             w.LocalStats()->GetMoney() > moneyBeforeDrop_)) {
            pickedUp_ = "drop picked up: items " + std::to_string(itemsBeforeDrop_) + " -> " +
                        std::to_string(CountItems(w.LocalStats())) + ", money " +
                        std::to_string(moneyBeforeDrop_) + " -> " +
                        std::to_string(w.LocalStats()->GetMoney());
            ReleaseMoveKeys();
        }
        if (!pickedUp_.empty()) return FightEffectsSettled(now);
        const DroppedItem* drop = NearestDrop(*World(), earlierDrops_);
        if (drop == nullptr) {
            // Drops are rolled: a bandit may leave none, then the next one.
            if (now - dropWait_ > 5000) fightPhase_ = 0;
            return false;
        }
        if (!dropSeen_) {
            // The kill's reward comes with the bandit's end, before its drop
            // shows: what the player has now is what the drop adds to.
            dropSeen_ = true;
            itemsBeforeDrop_ = CountItems(w.LocalStats());
            moneyBeforeDrop_ = w.LocalStats()->GetMoney();
            closest_ = 1e9f;
            closerAt_ = now;
        }
        float q[3] = {};
        NodePosition(drop->node, q);
        const float d = std::hypot(q[0] - p[0], q[1] - p[1]);
        if (d < closest_ - 2.0f) {
            closest_ = d;
            closerAt_ = now;
        } else if (!drop->marked && now - closerAt_ > 8000) {
            // Where the player cannot get to it: left, and another bandit.
            const Stage& st = *World()->CurrentStage();
            Log("drop", ("out of reach: the next bandit (the stage marks thing " +
                         std::to_string(st.Marks().MarkedThing()) + ", drop " +
                         std::to_string(
                             st.Marks().NearestDroppedItem() ? st.Marks().NearestDroppedItem()->dropId : -1) +
                         ")")
                            .c_str());
            earlierDrops_.push_back(drop->dropId);
            ReleaseMoveKeys();
            fightPhase_ = 0;
            return false;
        }
        if (drop->dropId != loggedDrop_ || now - fightLogAt_ > 3000) {
            loggedDrop_ = drop->dropId;
            fightLogAt_ = now;
            const std::string what =
                "drop " + std::to_string(drop->dropId) + " (item type " + std::to_string(drop->itemType) +
                ") at " + std::to_string(static_cast<int>(q[0])) + "," +
                std::to_string(static_cast<int>(q[1])) + (drop->marked ? ", marked" : "") + ", " +
                std::to_string(walk_.Detours()) + " steps aside";
            Log("drop", what.c_str());
        }
        CollectDrop(*drop);
        return false;
    }

    // The level opens its notes window on the first listed note: the
    // window's text pane holds that note's text, wrapped.
    bool NotesShowFirstNote() {
        FrontEnd* front = World()->Front();
        InGameScreenContext* screens = front != nullptr ? front->GameScreens() : nullptr;
        const MissionNotes* book = front != nullptr ? front->notes : nullptr;
        const char* text = book != nullptr ? book->Text(book->ShownNote(0)) : nullptr;
        if (screens == nullptr || text == nullptr || *text == 0) {
            Fail("chapter 1 lists no note with a text");
            return false;
        }
        const std::vector<std::string> want = WrapNoteText(text);
        std::vector<std::string> shown;
        for (const NotesScreen::Line& l : NotesScreen::Lines(*screens)) shown.push_back(l.text);
        if (shown != want) {
            Fail("the notes window shows " + std::to_string(shown.size()) + " lines, not the " +
                 std::to_string(want.size()) + " of the first note's text (\"" +
                 (shown.empty() ? std::string() : shown.front()) + "\")");
            return false;
        }
        Log("notes", ("the first note's " + std::to_string(want.size()) + " lines in the window").c_str());
        return true;
    }

    // What the fight shows, each frame while a bandit is fought and after it
    // fell: a weapon trail of the player's drawn, the hit spark playing on
    // the bandit, a floating number over it. The first number seen is
    // pictured, for a look only: the fight never stands still.
    void WatchFightEffects(const Actor* bandit) {
        const Actor* player = World()->CurrentStage()->Player();
        for (size_t i = 0; player != nullptr && player->Presentation().Trails() &&
                           i < player->Presentation().Trails()->Count();
             ++i) {
            const TrailRibbon* r = player->Presentation().Trails()->At(i);
            if (r != nullptr && r->State() != TrailRibbon::kOff && r->Mesh() != nullptr &&
                r->Mesh()->Node() != 0) {
                ++trailFrames_;
                break;
            }
        }
        if (bandit == nullptr) return;
        const EffectManager* effects = (World() != nullptr ? World()->Programs().MadeEffects() : nullptr);
        if (effects != nullptr && effects->PlayingOn(bandit, kSparkEffect) > 0) ++sparkFrames_;
        float at[3] = {};
        const FloatingNumbers* numbers = World() != nullptr ? World()->Programs().Numbers() : nullptr;
        if (numbers == nullptr || !NodePosition(bandit->Node(), at)) return;
        // A hit on the bandit: its health fell since the last frame.
        const int health = bandit->Combat().Health();
        if (watchedBandit_ == bandit && health < watchedHealth_) ++banditHits_;
        watchedBandit_ = bandit;
        watchedHealth_ = health;
        if (numberAges_.size() < numbers->Count()) numberAges_.resize(numbers->Count(), -1.0f);
        bool over = false;
        for (size_t i = 0; i < numbers->Count(); ++i) {
            const FloatingNumber* n = numbers->At(i);
            const float lastAge = numberAges_[i];
            numberAges_[i] = n != nullptr && n->Active() ? n->Age() : -1.0f;
            if (n == nullptr || !n->Active()) continue;
            const float* q = n->Position();
            if (std::hypot(q[0] - at[0], q[1] - at[1]) > kNumberReach || q[2] < at[2]) continue;
            // A number new this frame: its slot was idle, or restarted younger.
            if (lastAge < 0.0f || n->Age() < lastAge) ++banditNumbers_;
            over = true;
        }
        if (over && numberFrames_++ == 0) {
            RgbaImage frame;
            if (test_support::ReadBackFrame(app_->root, &frame))
                test_support::WriteBmp(artefacts_ + "/fight.bmp", frame);
        }
    }

    // After the pick-up, once the bandit has been down a while: the effects
    // seen in the fight, and the effect manager's count of live effects
    // back at zero (waited for while the other bandits' blows still show).
    // True when both hold; a missing one fails the step.
    bool FightEffectsSettled(uint32_t now) {
        if (now - defeatedAt_ < kEffectsSettleMs) return false;
        const EffectManager* effects = (World() != nullptr ? World()->Programs().MadeEffects() : nullptr);
        const size_t playing = effects != nullptr ? effects->PlayingCount() : 0;
        const size_t live = playing > standingEffects_ ? playing - standingEffects_ : 0;
        if (live > 0 && now - defeatedAt_ < kEffectsSettleMs + kEffectsQuietMs) return false;
        const std::string seen = "a weapon trail drawn in " + std::to_string(trailFrames_) +
                                 " frames, the hit spark on the bandit in " + std::to_string(sparkFrames_) +
                                 ", a floating number over it in " + std::to_string(numberFrames_) + " (" +
                                 std::to_string(banditNumbers_) + " numbers for " +
                                 std::to_string(banditHits_) + " hits); " + std::to_string(live) +
                                 " live effects " + std::to_string((now - defeatedAt_) / 1000) +
                                 " s after it fell";
        Log("fight effects", seen.c_str());
        // Every hit shows its number, a second one right after the first too.
        if (banditHits_ >= 2 && banditNumbers_ < 2) {
            Fail("a second hit on the bandit showed no number of its own: " + seen);
            return false;
        }
        if (trailFrames_ == 0 || sparkFrames_ == 0 || numberFrames_ == 0) {
            Fail("the fight did not show every effect: " + seen);
            return false;
        }
        if (live > 0) {
            Fail("the effects did not die down after the fight: " + seen);
            return false;
        }
        note_ = pickedUp_;
        return true;
    }

    // The action key as a player fights: a tap starts a chain, then one
    // press inside each stage's window carries it to the next stage.
    void AttackRhythm() {
        const int key = Command(GameWorld::kCmdAction);
        const ComboTimer* combo = World() != nullptr ? World()->Programs().Combo() : nullptr;
        const int stage = combo != nullptr ? combo->CurrentStage() : -1;
        if (stage >= 0 && stage != lastStage_) stagesSeen_ |= 1 << stage;
        lastStage_ = stage;
        // Each change of the key stays until the world has seen it and run
        // on it for a few frames.
        const int since = static_cast<int>(worldFrames_ - attackKeyFrame_);
        const bool seen = (WorldSees(key, held_[key]) && since >= kHoldFrames) || since >= kSeenFramesCap;
        if (held_[key]) {
            if (seen) {
                Hold(key, false);
                attackKeyFrame_ = worldFrames_;
            }
            return;
        }
        if (!seen) return;
        bool press = true;
        if (stage >= 0) {
            // Inside the window with a margin for the key's way through the
            // X server; a missed window waits for the chain to end.
            const ComboTimer::Stage& s = combo->StageAt(stage);
            const float clock = combo->Clock();
            press = !combo->Missed() && clock >= static_cast<float>(s.windowStart) + 1.0f &&
                    clock <= static_cast<float>(s.windowEnd) - 3.0f;
        }
        if (!press) return;
        Hold(key, true);
        attackKeyFrame_ = worldFrames_;
        ++presses_;
    }

    bool first_;
    std::string artefacts_;
    e2e::XInput x_;
    // The world the app drives, null before its OnInit and after its close.
    GameWorld* World() const { return app_ != nullptr ? app_->World() : nullptr; }
    // The manager of the world's screens (only while there is a world).
    UiManager& Ui() const { return World()->Ui(); }
    Widget* W(UiHandle h) const { return h != 0 && World() != nullptr ? Ui().LookupWidget(h) : nullptr; }
    bool Shown(UiHandle h) const {
        Widget* w = W(h);
        return w != nullptr && w->Visible();
    }

    e2e::Rect RectOf(UiHandle h) const {
        Widget* w = W(h);
        if (w == nullptr) return {};
        const UiPoint p = w->ScreenPosition();
        return {p.x, p.y, w->width, w->height};
    }
    // The driven client's menu words and in-game windows.
    FrontEndHandles& MenuWords() const {
        return ::MenuWords(World() != nullptr ? World()->Front() : nullptr);
    }
    GameScreenHandles& InGameWords() const { return ::InGameWords(World()); }
    InGameScreenContext* InGameScreens() const { return ::InGameScreens(World()); }

    GameApp* app_ = nullptr;
    std::vector<Step> steps_;
    size_t current_ = 0;
    uint32_t stepStart_ = 0, wallStepStart_ = 0, lastRun_ = 0, lastOpen_ = 0;
    double gameTime_ = 0.0;
    uint32_t worldFrames_ = 0, lastRunFrame_ = 0;
    bool started_ = false, finished_ = false, failed_ = false;
    int memo_ = 0;
    std::string chatLine_;
    bool talkLogged_ = false, talkShot_ = false;
    // Presses of the action key at the marked villager before the step fails.
    static constexpr int kVillagerTaps = 8;
    int villagerTaps_ = 0;
    std::string note_;
    std::deque<Pending> queue_;
    bool held_[256] = {};
    std::vector<std::string> shotFailures_;
    float start_[3] = {};
    int itemsAtStart_ = 0, moneyAtStart_ = 0, potionsBeforeTalk_ = 0;
    int fightPhase_ = 0, bandit_ = -1, itemsBeforeDrop_ = 0, moneyBeforeDrop_ = 0;
    uint32_t dropWait_ = 0, insideAt_ = 0, attackKeyFrame_ = 0, fightLogAt_ = 0;
    int lastStage_ = -1, stagesSeen_ = 0, presses_ = 0, banditHealth_ = -1, unreachable_ = -1;
    uint32_t closerAt_ = 0, unreachableAt_ = 0, defeatedAt_ = 0;
    size_t standingEffects_ = 0;
    float closest_ = 1e9f;
    std::vector<int> earlierDrops_;
    PlayerWalk walk_;
    std::string pickedUp_;
    int trailFrames_ = 0, sparkFrames_ = 0, numberFrames_ = 0;
    // The fought bandit's hits and the numbers that started over it; each
    // number slot's age last frame (-1 idle).
    const Actor* watchedBandit_ = nullptr;
    int watchedHealth_ = 0, banditHits_ = 0, banditNumbers_ = 0;
    std::vector<float> numberAges_;
    bool dropSeen_ = false;
    // The drop at the player's feet during the fight.
    bool footDropSent_ = false, keyWasDown_ = false, armed_ = false;
    std::vector<int> footKnown_;
    int footDropId_ = -1, attacksOverDrop_ = 0;
    int loggedDrop_ = -1;
    fs::file_time_type saveTime_;
    // The moves and blows steps.
    uint64_t actionsSeen_ = 0;
    float moveFrom_[3] = {};
    float jumpTop_ = 0.0f;
    WeaponLook worn_;
    int healthBefore_ = 0, magicSwitches_ = 0, magicSet_ = -1, magicPresses_ = 0;
    uint32_t magicPressAt_ = 0;
    uint32_t weaponPressAt_ = 0;
    float magicFlown_ = 0.0f;
    float magicSpeed_ = 0.0f;   // units per step of the magic seen in flight
    uint32_t magicSeenAt_ = 0;  // game time it was first seen in flight
    // The staff step.
    int staffIcon_ = 0;
    uint32_t clickAt_ = 0;
    BlowWait blowWait_;
};

// The client's application with the scripted player looking on after each frame.
class DrivenApp : public GameApp {
  public:
    explicit DrivenApp(Driver& driver) : driver_(driver) {}
    // The driver reports after the app is gone, so it must not keep it.
    ~DrivenApp() override { driver_.AppGone(); }
    int OnFrame() override {
        const int r = GameApp::OnFrame();
        driver_.Frame(*this);
        return r;
    }

  private:
    Driver& driver_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "first") != 0 && std::strcmp(argv[1], "restart") != 0)) {
        std::fprintf(stderr, "usage: e2e_client first|restart ARTEFACT_DIR (in the game's bin folder)\n");
        return 64;
    }
    Driver driver(std::strcmp(argv[1], "first") == 0, argv[2]);
    int code = 0;
    {
        DrivenApp app(driver);
        code = RunClient(app);
    }
    const int verdict = driver.Result();
    return verdict != 0 ? verdict : code;
}
