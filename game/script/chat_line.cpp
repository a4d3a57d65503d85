/*
 * Takes one typed chat line and turns it into plain chat, a developer command or an emote with
 * optional text. RunChatLine uses up the typed line, splits it into words and a shortened copy,
 * and compares the first word with two configured codes before it picks a path. In developer
 * builds a table maps the upper-cased first word to a handler, which parses its own arguments and
 * reaches the game through the world or the ChatCommands object. A slash word that no table row
 * claims falls through to Emote. The codes come from build defaults overlaid by a settings file,
 * upper-cased just as the first word is.
 */
#include "game/script/chat_line.h"

#include <platform/sys.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "engine/core/engine_facade.h"
#include "game/script/chat_commands.h"
#include "game/script/game_mode.h"
#include "game/script/game_mode_memory.h"
#include "game/script/game_mode_world.h"
#include "game/script/script_executor.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "game/world/world_engine.h"
#include "game/world/world_link.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"
#include "screens/front_end.h"
#include "screens/mission_notes.h"
#include "ui/text_balloon_manager.h"

#ifndef VH_DEVELOPER_COMMANDS
// Zero unless the build sets it, and then neither the handlers nor their table are compiled.
#define VH_DEVELOPER_COMMANDS 0
#endif
#ifndef VH_BUILD_NUMBER_CODE
// This is just the starting value: a BuildNumberCode entry in the settings file replaces it.
#define VH_BUILD_NUMBER_CODE "/MARBLEFOXWINTERGLOW"
#endif

namespace {

// As a constant this lets ordinary code test the kind of build without a preprocessor block.
constexpr bool kDeveloperBuild = VH_DEVELOPER_COMMANDS != 0;
// A relative path, so it is looked up in the working directory; used when LoadChatLineSettings is
// given no path.
constexpr const char* kSettingsFile = "devcodes.ini";
// The marker kind of a player's name in the text balloons.
constexpr int kPlayerMarkerKind = 2;

// A Big5 lead byte: the byte after it belongs to the same character.
bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// At most `limit` bytes of `text`, never half a double-byte character.
std::string CutCharacters(const std::string& text, size_t limit) {
    // Steps by whole characters and stops before the one that would pass the limit. With limit 3
    // and two double-byte characters, i goes to 2, the next step would reach 4, and 2 bytes are
    // returned. A lead byte at the very end of the text counts as a single byte.
    size_t i = 0;
    while (i < text.size()) {
        const size_t step = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return text.substr(0, i);
}

// Changes the letters a to z alone, by value, so the result does not depend on the locale.
std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// A line cut at blanks into at most 14 words of at most 29 characters.
struct Words {
    // Words past kChatMaxWords are dropped from this list, but they are still part of the line and
    // of the chat copy.
    std::vector<std::string> w;
    size_t firstEnd = 0;  // where the first word ends in the line

    explicit Words(const std::string& line) {
        size_t i = 0;
        while (i < line.size() && static_cast<int>(w.size()) < kChatMaxWords) {
            while (i < line.size() && line[i] == ' ') ++i;
            if (i >= line.size()) break;
            const size_t start = i;
            while (i < line.size() && line[i] != ' ') ++i;
            // Taken from the line before the word is shortened, so TextAfterFirstWord skips the
            // whole first word even when the stored one was cut.
            if (w.empty()) firstEnd = i;
            w.push_back(CutCharacters(line.substr(start, i - start), kChatWordLength));
        }
        // The first word alone is upper-cased, for the comparison with commands and codes. Later
        // words keep their case, and a handler that wants capitals calls Upper itself.
        if (!w.empty()) w[0] = Upper(w[0]);
    }
    size_t Count() const { return w.size(); }
    // Reading past the last word gives an empty string, so a handler may fetch a word before it
    // has checked the count.
    const char* operator[](size_t i) const { return i < w.size() ? w[i].c_str() : ""; }
};

// Null when no stage is loaded, so most handlers test the result before they use it.
Actor* Player(GameWorld& world) {
    return world.CurrentStage() ? world.CurrentStage()->Player() : nullptr;
}

// The chat text after the first word and one blank, within the chat copy.
std::string TextAfterFirstWord(const std::string& copy, const Words& w) {
    // For "/WAVE hello" firstEnd is 5, the offset is 6 and the result is "hello". Exactly one
    // blank is skipped, so further blanks stay in the text. When the copy ends before the offset
    // the result is empty, which SendChat ignores.
    const size_t offset = w.firstEnd + 1;
    return offset < copy.size() ? copy.substr(offset) : std::string();
}

// The balloon and the network message are independent: without a link the text still shows over
// the player, and without a player it still goes to the server.
void SendChat(GameWorld& world, const std::string& text) {
    if (text.empty()) return;
    if (Actor* p = Player(world)) p->ShowChatBalloon(text.c_str());
    if (WorldLink* link = world.Link()) link->SendChat(text.c_str());
}

// ---------------------------------------------------------------- developer commands
// Only developer builds carry them: a release build has no code behind the
// developer gate at all.
#if VH_DEVELOPER_COMMANDS

bool Int(const char* s, int* out) {
    // The whole word must be a decimal number: "12" passes, while "12x" and an empty word fail. On
    // failure the output is left untouched.
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// Follows the same rule as Int: the full word must be consumed, and the output is written on
// success alone.
bool Real(const char* s, float* out) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    // "nan" and "inf" read as numbers, but no setting takes them.
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// The words after the command as numbers; false when one is missing or no number.
bool Ints(const Words& w, int count, int* out) {
    // The extra one is the command itself in word 0. Surplus words are ignored, so "/FOG 10 20 30"
    // is read as "/FOG 10 20". When a later word fails, earlier outputs may already be filled, so
    // callers must use them after a true result alone.
    if (static_cast<int>(w.Count()) < count + 1) return false;
    for (int i = 0; i < count; ++i) {
        if (!Int(w[static_cast<size_t>(i) + 1], &out[i])) return false;
    }
    return true;
}
// The counterpart of Ints for real numbers, with the same count rule and the same partly filled
// output on failure.
bool Reals(const Words& w, int count, float* out) {
    if (static_cast<int>(w.Count()) < count + 1) return false;
    for (int i = 0; i < count; ++i) {
        if (!Real(w[static_cast<size_t>(i) + 1], &out[i])) return false;
    }
    return true;
}

// What a handler receives. It holds references to objects owned by the callers, so it must not be
// kept after the handler returns.
struct Line {
    GameWorld& world;
    ChatCommands& commands;
    const Words& w;
    const std::string& copy;
};

using Command = void (*)(const Line&);

void SetDebugText(GameWorld& world, char letter, const std::string& command, int result) {
    char text[100];
    std::snprintf(text, sizeof text, "%c %s %d", letter, command.c_str(), result);
    world.Interface().SetDebugText(text);
}

// Q shows a script condition's value, S assigns a number, and E runs an action. Letter and name
// are upper-cased here because Words leaves them as typed.
void CmdSys(const Line& l) {
    if (l.w.Count() < 2) return;
    const std::string letter = Upper(l.w[1]);
    const std::string command = Upper(l.w[2]);
    if (letter == "Q" && l.w.Count() >= 3) {
        SetDebugText(l.world, 'Q', command,
                     RunScriptCommand(l.world.Script(), kScriptCondition, command.c_str(), 0));
    } else if (letter == "S" && l.w.Count() >= 4) {
        int value = 0;
        if (!Int(l.w[3], &value)) return;
        RunScriptCommand(l.world.Script(), kScriptAssignment, command.c_str(), value);
        // Shows what the script reads back after the assignment, not the number that was typed, so
        // an assignment that did not take effect can be noticed.
        SetDebugText(l.world, 'S', command,
                     RunScriptCommand(l.world.Script(), kScriptCondition, command.c_str(), 0));
    } else if (letter == "E" && l.w.Count() >= 3) {
        RunScriptCommand(l.world.Script(), kScriptAction, command.c_str(), 0);
    }
}

void CmdScript(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n)) l.world.RunAuto(n);
}

void CmdRegion(const Line& l) {
    int n;
    Stage* stage = l.world.CurrentStage();
    if (!Ints(l.w, 1, &n) || stage == nullptr) return;
    // The slot is looked at last, after the index has passed both bounds, since the checks stop at
    // the first failure. An empty slot within the bounds is refused as well.
    if (n < 0 || n >= stage->Regions().Count() || n >= Stage::kMaxRegions || !stage->Regions().Slots()[n]) {
        plat::DebugPrintf("Warning: /REGION %d: the level has no such region\n", n);
        return;
    }
    // Shown before the wait for the server and the region change, so the loading picture is
    // already up while they run.
    l.world.ShowLoadingFrame();
    // Without a link there is no server to wait for.
    if (WorldLink* link = l.world.Link()) {
        link->SyncWithServer();
        // Returning here, before EnterRegion, leaves the player in the current region.
        if (link->WaitFailed()) {
            plat::DebugPrintf("Warning: /REGION %d: the server did not answer\n", n);
            return;
        }
    }
    stage->EnterRegion(stage->Regions().Slots()[n].get());
    l.world.WarmUpRegion();
}

void CmdReturnToLobby(const Line& l) {
    l.world.ShowLoadingFrame();
    l.world.LeaveLevel();
}

void CmdMission(const Line& l) {
    int n;
    FrontEnd* front = l.world.Front();
    // The notes belong to the front end, and either may be absent, so both are tested in this
    // order.
    if (Ints(l.w, 1, &n) && front != nullptr && front->notes != nullptr) front->notes->ShowNote(n);
}

void CmdFps(const Line& l) {
    l.world.Interface().ToggleFrameRateOverlay();
}
void CmdDebug(const Line& l) {
    l.world.Interface().ToggleDebugOverlay();
}
void CmdNetState(const Line& l) {
    l.world.Interface().SetNetStatsMode(!l.world.Interface().NetStatsMode());
}
// Rows with this handler still count as commands, so in developer mode their words are neither
// played as an emote nor sent as chat.
void CmdNothing(const Line&) {}

// Returns 0 when there is no stage or no current scene, which CmdCam takes as having no camera.
uint32_t CameraNode(GameWorld& world) {
    return world.CurrentStage() && world.CurrentStage()->CurrentScene() != nullptr
               ? world.CurrentStage()->CurrentScene()->cameraHandle
               : 0;
}

void CmdCam(const Line& l) {
    float v[3];
    const uint32_t camera = CameraNode(l.world);
    if (camera == 0 || !Reals(l.w, 2, v)) return;
    SceneNodeHandle node(camera);
    node.SetNearPlane(v[0]);
    node.SetFarPlane(v[1]);
    // The field of view is optional: "/CAM 10 5000" sets the two planes alone, and "/CAM 10 5000
    // 60" sets all three. A third word that is no number leaves the field of view as it was, with
    // the planes already changed.
    if (Reals(l.w, 3, v)) node.SetFieldOfView(v[2]);
}

RenderViewHandle MainView(GameWorld& world) {
    RenderViewHandle view;
    view.Set(world.ViewState().mainView);
    return view;
}

void CmdFog(const Line& l) {
    int v[2];
    if (!Ints(l.w, 2, v)) return;
    // The tuning flag is switched on along with the view's own fog, so the two agree.
    l.world.Tuning().SetFogOn(true);
    RenderViewHandle view = MainView(l.world);
    view.SetFogEnable(1);
    view.SetFogRange(static_cast<float>(v[0]), static_cast<float>(v[1]));
}

void CmdFogDensity(const Line& l) {
    float v;
    if (Reals(l.w, 1, &v)) MainView(l.world).SetFogDensity(v);
}

void CmdVision(const Line& l) {
    int v;
    if (!Ints(l.w, 1, &v) || !l.world.CurrentStage()) return;
    // The vision level picks the region's far plane, fog and weather.
    l.world.Tuning().SetVisionLevel(v);
    // Must follow the new level, because this call is what applies it to the region already on
    // screen.
    l.world.CurrentStage()->ApplyRegionLook();
}

void CmdResetSpeed(const Line& l) {
    float v;
    if (Reals(l.w, 1, &v) && l.world.CurrentStage() && l.world.CurrentStage()->Camera())
        l.world.CurrentStage()->Camera()->resetSpeed = v;
}

void CmdMouseCam(const Line& l) {
    InterfaceState& ui = l.world.Interface();
    ui.SetMouseLook(!ui.MouseLook());
    // Reads the state after the flip: the cursor picture is hidden while mouse look is on and
    // comes back when it is off.
    world_engine::SetImageVisible(l.world.ViewState().cursorImage, ui.MouseLook() ? 0 : 1);
}

// A true result also promises a loaded stage, so callers use CurrentStage() without testing it
// again. The number is not limited to 0 and 1 here.
bool OnOff(const Line& l, int* on) {
    return Ints(l.w, 1, on) && l.world.CurrentStage();
}

void CmdSnow(const Line& l) {
    int on;
    if (OnOff(l, &on)) l.world.CurrentStage()->Look().ShowSnow(on);
}
void CmdRain(const Line& l) {
    int on;
    if (OnOff(l, &on)) l.world.CurrentStage()->Look().ShowRain(on);
}

void CmdShowTerrain(const Line& l) {
    int on;
    if (!OnOff(l, &on) || l.world.CurrentStage()->CurrentScene() == nullptr) return;
    for (const auto& g : l.world.CurrentStage()->CurrentScene()->grounds) {
        SceneNodeHandle node(g->node);
        node.SetVisible(on);
        node.SetVertexMode(3);
    }
}

void CmdShowTrigger(const Line& l) {
    int on;
    if (!OnOff(l, &on)) return;
    for (const auto& t : l.world.CurrentStage()->Cast().TriggerObjects()) {
        // An entry may be null or have no scene node, and both are passed over.
        if (t && t->node != 0) SceneNodeHandle(t->node).SetVisible(on);
    }
}

// The object kind is a template argument because table handlers share one plain signature with no
// room for extra data: "/SHOWWALL" uses kind 13 and "/SHOWCOL" kind 14.
template <int Kind>
void CmdShowKind(const Line& l) {
    int on;
    if (OnOff(l, &on) && l.world.CurrentStage()->CurrentScene() != nullptr)
        l.world.CurrentStage()->CurrentScene()->ShowKind(Kind, on);
}

void CmdShowScene(const Line& l) {
    int on;
    if (OnOff(l, &on) && l.world.CurrentStage()->CurrentScene() != nullptr)
        l.world.CurrentStage()->CurrentScene()->ShowObjects(on);
}

void CmdShowCollid(const Line& l) {
    int on;
    Actor* p = Player(l.world);
    if (!OnOff(l, &on) || p == nullptr) return;
    // The player has two collision nodes, and a handle of 0 means that one is absent.
    for (uint32_t node : {p->CollisionNode(0), p->CollisionNode(1)}) {
        if (node != 0) SceneNodeHandle(node).SetVisible(on);
    }
}

void CmdShowGroundNode(const Line& l) {
    int on;
    Actor* p = Player(l.world);
    if (!OnOff(l, &on) || p == nullptr) return;
    SceneNodeHandle node(p->Node());
    node.LoadModel("..\\Data\\Models\\teapot.lb3");
    node.SetVisible(on);
    node.SetShowBounds(on);
}

void CmdShadow(const Line& l) {
    int on;
    if (OnOff(l, &on)) l.world.CurrentStage()->ShowShadows(on);
}

void CmdTurnRate(const Line& l) {
    float v;
    // No rate at all would leave the player unable to turn.
    if (Reals(l.w, 1, &v) && v > 0.0f) l.world.Tuning().SetTurnRate(v);
}
void CmdStopTurnRate(const Line& l) {
    float v;
    if (Reals(l.w, 1, &v) && l.world.CurrentStage()) l.world.CurrentStage()->Control().SetTurnFactor(v);
}
void CmdSpeedUp(const Line& l) {
    float v;
    if (Reals(l.w, 1, &v)) l.world.Tuning().SetSpeedUp(v);
}
// TakeSpeeds sets walking and jumping speed together, so the current jump speed is handed back
// unchanged. CmdJumpSpeed does the same with the walking speed.
void CmdWalkSpeed(const Line& l) {
    float v;
    Actor* p = Player(l.world);
    if (p != nullptr && Reals(l.w, 1, &v)) p->Motion().TakeSpeeds(v, p->Motion().JumpSpeed());
}
void CmdRunSpeed(const Line& l) {
    float v;
    Actor* p = Player(l.world);
    if (p != nullptr && Reals(l.w, 1, &v)) p->Motion().RunAt(v);
}
void CmdJumpSpeed(const Line& l) {
    float v;
    Actor* p = Player(l.world);
    if (p != nullptr && Reals(l.w, 1, &v)) p->Motion().TakeSpeeds(p->Motion().WalkSpeed(), v);
}

void CmdProbe(const Line& l) {
    float v[2];
    Actor* p = Player(l.world);
    // The lookup can fail even with a player present, so the node is tested before the probe is
    // set.
    SceneNode* node = p != nullptr ? LookupSceneNode(p->Node()) : nullptr;
    if (node != nullptr && Reals(l.w, 2, v)) node->SetGroundProbe(v[0], v[1]);
}

// Puts the player on the ground below by lifting the node and trying each ground of the scene in
// turn. The argument 0 does nothing.
void CmdOnTerrain(const Line& l) {
    int on;
    Actor* p = Player(l.world);
    if (!OnOff(l, &on) || p == nullptr || !on || l.world.CurrentStage()->CurrentScene() == nullptr) return;
    SceneNodeHandle handle(p->Node());
    float at[3], front[3], up[3];
    if (handle.GetWorldPose(at, front, up) != 1) return;
    // Starting 1000 units higher lets a player who is below the surface still be dropped onto it;
    // a height of 200 becomes 1200 for the attempt.
    const float lifted[3] = {at[0], at[1], at[2] + 1000.0f};
    handle.SetWorldPose(lifted, front, up);
    SceneNode* node = LookupSceneNode(p->Node());
    for (const auto& g : l.world.CurrentStage()->CurrentScene()->grounds) {
        if (node != nullptr && node->DropOnto(g->node, 0.0f)) return;
    }
    // Reached when no ground took the player; without this the player would be left hanging at the
    // lifted height.
    handle.SetWorldPose(at, front, up);
}

// One body serves four commands: 0 turns the player to the point, 1 walks there, 2 runs there, and
// 3 places the player there at once.
template <int How>
void CmdGoTo(const Line& l) {
    float v[3];
    Actor* p = Player(l.world);
    if (p == nullptr || !Reals(l.w, 3, v)) return;
    if (How == 0)
        l.world.Actions().ActorFaceTo(p, v, nullptr);
    else if (How == 1)
        l.world.Actions().ActorWalkTo(p, v, nullptr);
    else if (How == 2)
        l.world.Actions().ActorRunTo(p, v, nullptr);
    else
        l.world.Actions().SetPlayerPosition(v, nullptr, nullptr, nullptr);
}

void CmdPose(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n)) l.world.Actions().ActorPlayAct(Player(l.world), n);
}

void CmdTeam(const Line& l) {
    int n;
    // The team word: 0 red, 1 blue, 2 none.
    if (Ints(l.w, 1, &n) && l.world.CurrentStage() && l.world.LocalStats() != nullptr) {
        if (n < 0 || n > 2) return;
        l.world.LocalStats()->Set(110, n);
    }
}

void CmdExp(const Line& l) {
    int n;
    // The number is added to the present experience; it does not replace it.
    if (Ints(l.w, 1, &n)) l.world.Actions().ChangeAttribute(stats_id::kExperience, kScriptAdd, n, 0);
}

bool ItemWords(const Line& l, int v[2]) {
    // What an item slot and the set messages can hold: type 1..31, id 0..8191.
    return Ints(l.w, 2, v) && v[0] >= 1 && v[0] <= 31 && v[1] >= 0 && v[1] <= 8191;
}

void CmdGetItem(const Line& l) {
    int v[2];
    if (ItemWords(l, v) && l.world.CurrentStage() && l.world.LocalStats() != nullptr)
        l.world.LocalStats()->ChangeItemCountQuiet(v[0], v[1], kScriptAdd, 1);
}

void CmdDropItem(const Line& l) {
    int v[2];
    Actor* p = Player(l.world);
    float at[3];
    if (!ItemWords(l, v) || p == nullptr ||
        SceneNodeHandle(p->Node()).GetWorldPose(at, nullptr, nullptr) != 1)
        return;
    // The item starts 100 units above the player's position. Just the local copy is raised, so the
    // player does not move.
    at[2] += 100.0f;
    if (WorldLink* link = l.world.Link()) link->SendDropItem(v[0], v[1], at, 1);
}

// False without a database, for a number that has no name, and for an empty name. The numbered
// music and sound commands ask this before they pass a number on.
bool KnownSound(GameWorld& world, int n) {
    const GameDatabase* db = world.Database();
    const char* name = db != nullptr ? db->SoundName(n) : nullptr;
    return name != nullptr && name[0] != '\0';
}

void CmdPlayMusic(const Line& l) {
    int v[2];
    if (Ints(l.w, 2, v) && KnownSound(l.world, v[0]) && l.world.Media() != nullptr)
        l.world.Media()->PlayTableMusic(v[0], v[1]);
}
void CmdStopMusic(const Line& l) {
    if (l.world.Media() != nullptr) l.world.Media()->StopMusic();
}
void CmdSetMusicVolume(const Line& l) {
    float v;
    if (Reals(l.w, 1, &v)) l.world.Settings().SetMusicVolume(v);
}
void CmdPlaySound(const Line& l) {
    int v[2];
    if (Ints(l.w, 2, v) && KnownSound(l.world, v[0]) && l.world.Sounds() != nullptr)
        l.world.Sounds()->Play(v[0], v[1]);
}
void CmdStopSound(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n) && KnownSound(l.world, n) && l.world.Sounds() != nullptr)
        l.world.Sounds()->StopSound(n);
}
void CmdPauseSound(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n) && KnownSound(l.world, n) && l.world.Sounds() != nullptr)
        l.world.Sounds()->PauseSound(n);
}
// The file name keeps its typed case. It ends at the first blank and is subject to the word length
// limit, so a longer name arrives shortened.
void CmdPlayMp3(const Line& l) {
    if (l.w.Count() >= 2 && l.world.Media() != nullptr) l.world.Media()->PlayMusic(l.w[1], 2);
}
void CmdPlayMpg(const Line& l) {
    if (l.w.Count() >= 2 && l.world.Media() != nullptr) l.world.Media()->PlayMovie(l.w[1], 1);
}

void CmdStartTimer(const Line& l) {
    if (l.w.Count() < 2) return;
    // Builds the name of a script action from the word: "/STARTTIMER 3" runs SETTIMER_3.
    const std::string command = std::string("SETTIMER_") + l.w[1];
    RunScriptCommand(l.world.Script(), kScriptAction, command.c_str(), 0);
}
void CmdStopTimer(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n)) l.world.Timers().Stop(n);
}

void CmdShop(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n) && n >= 1) l.world.Actions().OpenShop(n);
}
void CmdShopOk(const Line& l) {
    l.world.Actions().CancelShop();
}
void CmdExchange(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n) && l.world.LocalRecord()) l.world.LocalRecord()->RequestTrade(n);
}

// Picks the bar at compile time: 0 is the health bar for "/BLOODBAR" and 1 the mana bar for
// "/MAGICBAR".
template <int Mana>
void CmdHudBar(const Line& l) {
    int v[2];
    FrontEnd* front = l.world.Front();
    if (!Ints(l.w, 2, v) || front == nullptr) return;
    if (Mana)
        front->SetHudManaBar(v[0], v[1]);
    else
        front->SetHudHealthBar(v[0], v[1]);
}
void CmdStatus(const Line& l) {
    int n;
    FrontEnd* front = l.world.Front();
    if (Ints(l.w, 1, &n) && front != nullptr) front->ShowHudStatusIcon(0, n);
}

// The versus game mode's commands; nothing without a game mode.
void CmdRespawn(const Line& l) {
    if (l.world.CurrentGameMode() && l.world.CurrentGameMode()->Running())
        l.world.CurrentGameMode()->Respawn();
}
void CmdResult(const Line& l) {
    int n;
    GameMode* mode = l.world.CurrentGameMode();
    if (mode == nullptr || !Ints(l.w, 1, &n)) return;
    // Zero takes the team board down, and every other number builds it.
    if (n == 0)
        mode->DestroyTeamBoard();
    else
        mode->BuildTeamBoard();
}
void CmdScoreXY(const Line& l) {
    int v[2];
    // On the screen only: a position off it would hide the display for good.
    if (!Ints(l.w, 2, v) || v[0] < 0 || v[1] < 0 || v[0] >= l.world.ViewState().width ||
        v[1] >= l.world.ViewState().height)
        return;
    // Without a game mode the position is stored in the view's memory, together with the screen
    // width it was chosen for.
    if (l.world.CurrentGameMode())
        l.world.CurrentGameMode()->SetScorePosition(v[0], v[1]);
    else
        l.world.GameModeView().Memory().SetScorePosition(l.world.ViewState().width, {v[0], v[1]});
}

// ---- shadows, scene view, slides, trade screen, HUD and data reloads: the
// world carries them out through the chat hooks; the words are checked here.

// Farther than any level reaches: positions and lengths beyond it are typos.
constexpr float kWorldLimit = 1.0e6f;

// Both ends count as inside, so StageReal accepts the limits themselves.
bool InRange(float v, float low, float high) {
    return v >= low && v <= high;
}

// x, y, z within the world's reach.
bool Position(const Line& l, float v[3]) {
    if (!Reals(l.w, 3, v)) return false;
    for (int i = 0; i < 3; ++i) {
        if (!InRange(v[i], -kWorldLimit, kWorldLimit)) return false;
    }
    return true;
}

// One real in [low, high] after the command, with a stage loaded.
bool StageReal(const Line& l, float low, float high, float* v) {
    // The order matters: the value is compared after Reals has filled it, so the caller's
    // uninitialised variable is never read.
    return l.world.CurrentStage() && Reals(l.w, 1, v) && InRange(*v, low, high);
}

void CmdSunPos(const Line& l) {
    float v[3];
    if (l.world.CurrentStage() && Position(l, v)) l.commands.SetSunPosition(l.world, v);
}
void CmdShadowHeight(const Line& l) {
    float v;
    // The shadow camera looks down on the player from above.
    if (StageReal(l, 1.0f, kWorldLimit, &v)) l.commands.SetShadowHeight(l.world, v);
}
void CmdParallelShadow(const Line& l) {
    int on;
    // OnOff lets other numbers through, so this command narrows them to 0 or 1 itself.
    if (OnOff(l, &on) && (on == 0 || on == 1)) l.commands.SetParallelShadow(l.world, on);
}
void CmdShadowAdjust(const Line& l) {
    float v;
    if (StageReal(l, -kWorldLimit, kWorldLimit, &v)) l.commands.SetShadowAdjust(l.world, v);
}
void CmdShadowRadius(const Line& l) {
    float v;
    // The projection divides by the radius.
    if (StageReal(l, 1.0f, kWorldLimit, &v)) l.commands.SetShadowRadius(l.world, v);
}
void CmdShadowFov(const Line& l) {
    float v;
    // The angle stays strictly between 0 and 180 degrees, where a perspective view is defined: at
    // 180 the tangent of the half angle has no finite value, and at 0 the view has no width.
    if (StageReal(l, 1.0f, 179.0f, &v)) l.commands.SetShadowFieldOfView(l.world, v);
}
void CmdShadowSun(const Line& l) {
    float v[3];
    if (l.world.CurrentStage() && Position(l, v)) l.commands.MoveShadowSun(l.world, v);
}

void CmdViewDistance(const Line& l) {
    float v;
    if (StageReal(l, 1.0f, kWorldLimit, &v)) l.commands.SetViewDistance(l.world, v);
}

// The slide commands take no arguments and do not check for a stage, so an implementation of
// ChatCommands must be ready to be called without one.
void CmdSlideLoad(const Line& l) {
    l.commands.LoadTestSlides(l.world);
}
void CmdSlideRelease(const Line& l) {
    l.commands.ReleaseSlides(l.world);
}
void CmdSlideStart(const Line& l) {
    l.commands.StartSlides(l.world);
}

// "/EXG1" and "/EXG2": a partner-list row, -1 for none (the hook checks the
// row count).
template <int Step>
void CmdTradeRow(const Line& l) {
    int n;
    if (Ints(l.w, 1, &n) && n >= -1) l.commands.TradeScreenTest(l.world, Step, n);
}
// These steps concern no row, so the value is passed as 0; the step number comes from the table,
// as with "/EXG3" and step 3.
template <int Step>
void CmdTradeState(const Line& l) {
    l.commands.TradeScreenTest(l.world, Step, 0);
}

void CmdFrame(const Line& l) {
    int v[2];
    // Panels 0..3; marks 0..4, -1 hides all five.
    if (Ints(l.w, 2, v) && v[0] >= 0 && v[0] <= 3 && v[1] >= -1 && v[1] <= 4)
        l.commands.ShowPanelMark(l.world, v[0], v[1]);
}

void CmdTest(const Line& l) {
    l.commands.CloseTalkBalloon(l.world);
}
// The flag 1 also reloads the mission notes and the talk file, while CmdReloadData passes 0 for
// the tables alone.
void CmdDatabase(const Line& l) {
    l.commands.ReloadData(l.world, 1);
}
void CmdReloadData(const Line& l) {
    l.commands.ReloadData(l.world, 0);
}

// A name must be in capitals, start with a slash and fit within kChatWordLength, since it is
// compared with the upper-cased and shortened first word.
struct CommandRow {
    const char* name;
    Command run;
};

// Compared in this order; a command is its first word exactly.
constexpr CommandRow kCommands[] = {
    {"/SYS", CmdSys},
    {"/SCRIPT", CmdScript},
    {"/REGION", CmdRegion},
    {"/DATABASE", CmdDatabase},
    {"/RELOADDATA", CmdReloadData},
    {"/RETURNTOLOBBY", CmdReturnToLobby},
    {"/MISSION", CmdMission},
    {"/R", CmdRespawn},
    {"/RESULT", CmdResult},
    {"/XY", CmdScoreXY},
    {"/FPS", CmdFps},
    {"/DEBUG", CmdDebug},
    {"/NETSTATE", CmdNetState},
    {"/SHOWTIMER", CmdNothing},
    {"/PAUSEMUSIC", CmdNothing},
    {"/SYSTEMCALLTEST", CmdNothing},
    {"/CAM", CmdCam},
    {"/FOG", CmdFog},
    {"/FOGDEN", CmdFogDensity},
    {"/VIEWDISTANCE", CmdViewDistance},
    {"/VISION", CmdVision},
    {"/RESETSPEED", CmdResetSpeed},
    {"/MOUSECAM", CmdMouseCam},
    {"/SNOW", CmdSnow},
    {"/RAIN", CmdRain},
    {"/SHOWTERRAIN", CmdShowTerrain},
    {"/SHOWTRIGGER", CmdShowTrigger},
    {"/SHOWWALL", CmdShowKind<13>},
    {"/SHOWCOL", CmdShowKind<14>},
    {"/SHOWSCENE", CmdShowScene},
    {"/SHOWCOLLID", CmdShowCollid},
    {"/SHOWGROUNDNODE", CmdShowGroundNode},
    {"/SHADOW", CmdShadow},
    {"/SUNPOS", CmdSunPos},
    {"/SHADOWH", CmdShadowHeight},
    {"/PARALLELSHADOW", CmdParallelShadow},
    {"/SHADOWADJUST", CmdShadowAdjust},
    {"/SHADOWRADIUS", CmdShadowRadius},
    {"/SHADOWFOV", CmdShadowFov},
    {"/SHADOWSUN", CmdShadowSun},
    {"/TURNRATE", CmdTurnRate},
    {"/STOPTURNRATE", CmdStopTurnRate},
    {"/SPEEDUP", CmdSpeedUp},
    {"/WALKSPEED", CmdWalkSpeed},
    {"/RUNSPEED", CmdRunSpeed},
    {"/JUMPSPEED", CmdJumpSpeed},
    {"/PROBE", CmdProbe},
    {"/ONTERRAIN", CmdOnTerrain},
    {"/FACETO", CmdGoTo<0>},
    {"/WALKTO", CmdGoTo<1>},
    {"/RUNTO", CmdGoTo<2>},
    {"/GOTO", CmdGoTo<3>},
    {"/POSE", CmdPose},
    {"/TEAM", CmdTeam},
    {"/EXP", CmdExp},
    {"/GETITEM", CmdGetItem},
    {"/DROPITEM", CmdDropItem},
    {"/PLAYMUSIC", CmdPlayMusic},
    {"/STOPMUSIC", CmdStopMusic},
    {"/SETMUSICVOL", CmdSetMusicVolume},
    {"/PLAYSOUND", CmdPlaySound},
    {"/STOPSOUND", CmdStopSound},
    {"/PAUSESOUND", CmdPauseSound},
    {"/PLAYMP3", CmdPlayMp3},
    {"/PLAYMPG", CmdPlayMpg},
    {"/STARTTIMER", CmdStartTimer},
    {"/STOPTIMER", CmdStopTimer},
    {"/SHOP", CmdShop},
    {"/SHOPOK", CmdShopOk},
    {"/EXG", CmdExchange},
    {"/BLOODBAR", CmdHudBar<0>},
    {"/MAGICBAR", CmdHudBar<1>},
    {"/STATUS", CmdStatus},
    {"/FRAME", CmdFrame},
    {"/EXG1", CmdTradeRow<1>},
    {"/EXG2", CmdTradeRow<2>},
    {"/EXG3", CmdTradeState<3>},
    {"/EXG4", CmdTradeState<4>},
    {"/EXG5", CmdTradeState<5>},
    {"/EXG6", CmdTradeState<6>},
    {"/EXG7", CmdTradeState<7>},
    {"/EXG8", CmdTradeState<8>},
    {"/TEST", CmdTest},
    {"/SLIDE1", CmdSlideLoad},
    {"/SLIDE2", CmdSlideRelease},
    {"/SLIDE3", CmdSlideStart},
};

#endif  // VH_DEVELOPER_COMMANDS

// 1 when the line was a developer command.
int RunDeveloperCommand([[maybe_unused]] GameWorld& world, [[maybe_unused]] ChatCommands& commands,
                        [[maybe_unused]] const Words& w, [[maybe_unused]] const std::string& copy) {
#if VH_DEVELOPER_COMMANDS
    for (const CommandRow& row : kCommands) {
        // The whole word must match, so "/SHADOWH" is not taken for "/SHADOW" although it comes
        // later in the table.
        if (std::strcmp(row.name, w[0]) != 0) continue;
        row.run(Line{world, commands, w, copy});
        // Returned even when the handler refused its arguments, so a mistyped command is not
        // played as an emote or sent to other players.
        return 1;
    }
#endif
    // Without developer commands this is the sole result, and the caller goes on to Emote.
    return 0;
}

void Emote(GameWorld& world, const Words& w, const std::string& copy, bool developer) {
    Actor* p = Player(world);
    // A player who is down plays no emote unless in developer mode. The slash stays part of the
    // word that is passed on.
    if (p != nullptr && (developer || world.State() != kStateDown)) p->PlayEmote(w[0]);
    if (w.Count() < 2) return;
    if (developer && p != nullptr) {
        // Without local statistics the name stays as it is, but the marker below is hidden all the
        // same.
        if (world.LocalStats() != nullptr)
            p->Identity().TakePlayerName(std::string(world.LocalStats()->Name()));
        world.Balloons().HideMarker(p->Presentation().Balloon(), kPlayerMarkerKind);
    }
    // Runs whether or not an emote was played, so a player who is down can still talk this way:
    // "/WAVE hello there" sends "hello there".
    SendChat(world, TextAfterFirstWord(copy, w));
}

// Overlays the entries it finds on the values already in the settings. False means the file could
// not be opened, and then nothing has changed.
bool ReadSettingsFile(const char* path, ChatLineSettings* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char key[64], value[128];
        // The widths are one less than the buffers, leaving room for the terminating zero. Key and
        // value must be separated by white space, and a line with fewer than two words is skipped.
        // If a key appears twice, the later line wins.
        if (std::sscanf(line, "%63s %127s", key, value) != 2) continue;
        if (strcasecmp(key, "DeveloperCode") == 0)
            out->developerCode = value;
        else if (strcasecmp(key, "BuildNumberCode") == 0)
            out->buildNumberCode = value;
    }
    std::fclose(f);
    return true;
}

}  // namespace

ChatLineSettings LoadChatLineSettings(const char* path) {
    ChatLineSettings s;
    // Depends on the build alone; the settings file has no key for it.
    s.developerSwitch = kDeveloperBuild;
#if VH_DEVELOPER_COMMANDS
    // Unlike the two macros at the top, this one gets no default here, so a developer build must
    // have it defined.
    s.developerCode = VH_DEVELOPER_CODE;
#endif
    s.buildNumberCode = VH_BUILD_NUMBER_CODE;
    // Comes after the defaults so that the file can replace them, and before the upper-casing so
    // that its values are converted too. A missing file is no error: the defaults stay.
    ReadSettingsFile(path != nullptr ? path : kSettingsFile, &s);
    // A code is compared with the upper-cased first word.
    s.developerCode = Upper(s.developerCode);
    s.buildNumberCode = Upper(s.buildNumberCode);
    if (!kDeveloperBuild) s.developerSwitch = false;
    return s;
}

// The entry point for a finished chat line; null text is treated as an empty line.
void RunChatLine(GameWorld& world, ChatCommands& commands, const ChatLineSettings& settings,
                 const char* text) {
    // The text is copied before the typed line is cleared, so it may point into that very buffer.
    // The length limit also stops the scan when no terminating zero is found.
    std::string line =
        text != nullptr ? std::string(text, strnlen(text, InterfaceState::kTypedLineSize - 1)) : "";
    // Whatever the line held, it is used up.
    world.Interface().ClearTypedLine();
    // The copy is what other players get to see. The words are cut from the full line instead, so
    // arguments beyond the copy's length still reach a command.
    const std::string copy = CutCharacters(line, kChatCopyLength);
    const Words w(line);

    // The first byte alone decides: a blank before the slash makes the line plain chat. Without a
    // stage, chat is dropped.
    if (line.empty() || line[0] != '/') {
        if (world.CurrentStage()) SendChat(world, copy);
        return;
    }
    // An empty code turns this check off. Since just slash lines get this far, a code without a
    // leading slash can never match.
    if (settings.developerSwitch && !settings.developerCode.empty() && settings.developerCode == w[0])
        world.Interface().EnterDeveloperMode();
    // Does not depend on the developer switch, so it works in every build. Neither code ends the
    // function, and the line goes on to the steps below.
    if (!settings.buildNumberCode.empty() && settings.buildNumberCode == w[0])
        world.Interface().ShowBuildNumber();

    // Read after the code check, so a mode entered by this very line already counts for it.
    const bool developer = kDeveloperBuild && settings.developerSwitch && world.Interface().DeveloperMode();
    // A command that was found ends the line here; any other slash word is treated as an emote, in
    // developer mode too.
    if (developer && RunDeveloperCommand(world, commands, w, copy)) return;
    Emote(world, w, copy, developer);
}
