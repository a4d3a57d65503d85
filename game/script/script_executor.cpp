/*
 * Runs one script command by parsing it, finding its keyword's row in a constant table and calling
 * the entry for the requested mode. The entry receives the parsed command, the row's scope, the
 * caller's value and the handlers in one Call. It reads and checks the arguments it needs, and
 * only then calls a handler, which does the work in the game world. Conditions return the
 * handler's answer, while assignments and actions return 0. Nothing is remembered here between
 * calls.
 */
#include "game/script/script_executor.h"

#include <array>
#include <string_view>

#include "game/script/script_command.h"
#include "game/script/script_handlers.h"
#include "game/script/script_keywords.h"
#include "platform/sys.h"

namespace {

// InRange takes inclusive bounds, so these counts are passed as count minus one. The refusal texts
// spell the ranges out, such as "0..39", and have to change together with the counts.
constexpr int kTimerCount = 40;
constexpr int kEffectCodes = 6;
constexpr int kFlagA = 3, kFlagB = 6, kFlagC = 5;
// Only health (attribute 311) shows as a floating number.
constexpr int32_t kHealthAttr = 311;

void LogRefusal(std::string_view command, const char* why) {
    // The limit of 80 counts characters before escaping, so the logged text can come out longer.
    const int shown = static_cast<int>(command.size() < 80 ? command.size() : 80);
    plat::DebugPrintf("script: %s refused: %s\n", plat::EscapeLogText(command.substr(0, shown)).c_str(), why);
}

// Bundles what an entry needs so that all entries share one signature. It refers to a
// ScriptCommand on ScriptExecutor's stack, so neither a Call nor a view taken from its command may
// be used after the entry returns; a handler that wants to keep a name has to copy it.
struct Call {
    const ScriptCommand& cmd;
    int32_t scope;
    int32_t value;
    ScriptHandlers& h;
};

// A refused command does nothing and yields 0; the line tells a content
// author which command and why.
int32_t Refuse(const Call& c, const char* why) {
    LogRefusal(c.cmd.given, why);
    return 0;
}

// The first `count` underscore-separated arguments as numbers.
bool Numbers(const Call& c, int count, int32_t* out) {
    // Count must not exceed 5, the size of this array. Arguments beyond count are ignored: with
    // count 1, "311_x" reads 311 and never looks at "x". On failure out may be partly filled, so
    // callers use it only when the result is true.
    std::string_view parts[5];
    const int have = SplitScriptArgs(c.cmd.rest, parts, 5);
    for (int i = 0; i < count; ++i) {
        if (i >= have || parts[i].empty()) {
            Refuse(c, "missing number");
            return false;
        }
        if (!ReadScriptNumber(parts[i], &out[i])) {
            Refuse(c, "argument is not a 32-bit decimal number");
            return false;
        }
    }
    return true;
}

// Both bounds are accepted. A failure is logged here with `what` as the reason, so callers just
// return 0 without a second log line.
bool InRange(const Call& c, int32_t v, int32_t low, int32_t high, const char* what) {
    if (v >= low && v <= high) return true;
    Refuse(c, what);
    return false;
}

// The whole argument text as one name.
bool Name(const Call& c, std::string_view* name) {
    // The name is taken from the upper-cased arguments and keeps any blanks and underscores in it.
    if (c.cmd.rest.empty()) {
        Refuse(c, "missing name");
        return false;
    }
    *name = c.cmd.rest;
    return true;
}

// Commands whose only argument is a name: a condition that asks about it,
// one that hands it the caller's value (an assignment or an act), an
// action on it.
template <int32_t (ScriptHandlers::*Query)(std::string_view)>
int32_t QueryByName(const Call& c) {
    std::string_view name;
    return Name(c, &name) ? (c.h.*Query)(name) : 0;
}
// The handler method is a template argument instead of a field of Call, so each instantiation is a
// plain function whose address fits a table row.
template <void (ScriptHandlers::*Assign)(std::string_view, int32_t)>
int32_t ValueToName(const Call& c) {
    std::string_view name;
    if (Name(c, &name)) (c.h.*Assign)(name, c.value);
    return 0;
}
template <void (ScriptHandlers::*Act)(std::string_view)>
int32_t ActByName(const Call& c) {
    std::string_view name;
    if (Name(c, &name)) (c.h.*Act)(name);
    return 0;
}

// "first_second...": cut at the first underscore, both sides present.
bool NamePair(const Call& c, std::string_view* first, std::string_view* second) {
    // Only the first underscore cuts, so "GUARD_GATE_2" gives "GUARD" and "GATE_2". The tests
    // refuse text without an underscore, with one at the very start, or with nothing behind it.
    const size_t cut = ScriptFind(c.cmd.rest, '_');
    if (cut == std::string_view::npos || cut == 0 || cut + 1 >= c.cmd.rest.size()) {
        Refuse(c, "missing name");
        return false;
    }
    *first = c.cmd.rest.substr(0, cut);
    *second = c.cmd.rest.substr(cut + 1);
    return true;
}

// ---- conditions

int32_t CondAttr(const Call& c) {
    int32_t n[1];
    // The caller's value goes to the handler along with the attribute number, unlike in the item
    // and equipment conditions, which pass only their two numbers.
    return Numbers(c, 1, n) ? c.h.Attribute(c.scope, n[0], c.value) : 0;
}
int32_t CondItem(const Call& c) {
    int32_t n[2];
    return Numbers(c, 2, n) ? c.h.ItemCount(c.scope, n[0], n[1]) : 0;
}
// Shared by the flag condition and the flag assignment so that both accept the same flags: "2_5_4"
// is the highest, and "3_0_0" is refused. Numbers has to run first because it fills n; the chain
// stops at the first failure, so one bad command logs one reason.
bool FlagParts(const Call& c, int32_t* n) {
    return Numbers(c, 3, n) && InRange(c, n[0], 0, kFlagA - 1, "flag part a outside 0..2") &&
           InRange(c, n[1], 0, kFlagB - 1, "flag part b outside 0..5") &&
           InRange(c, n[2], 0, kFlagC - 1, "flag part c outside 0..4");
}
int32_t CondFlag(const Call& c) {
    int32_t n[3];
    return FlagParts(c, n) ? c.h.Flag(c.scope, n[0], n[1], n[2], c.value) : 0;
}
int32_t CondEq(const Call& c) {
    int32_t n[2];
    return Numbers(c, 2, n) ? c.h.Equipped(c.scope, n[0], n[1]) : 0;
}
int32_t CondMoney(const Call& c) {
    // No arguments are read, so text behind the keyword has no effect here.
    return c.h.Money(c.scope);
}
int32_t CondGetTimer(const Call& c) {
    int32_t n[1];
    // The range is checked before the call, so the handler sees only timers 0 to 39. A refused
    // number yields 0, which a script cannot tell from a handler answer of 0.
    if (!Numbers(c, 1, n) || !InRange(c, n[0], 0, kTimerCount - 1, "timer number outside 0..39")) return 0;
    return c.h.TimerSeconds(n[0]);
}
int32_t CondRaceVar(const Call& c) {
    int32_t n[1];
    return Numbers(c, 1, n) ? c.h.RaceVar(n[0]) : 0;
}
int32_t CondGlobal(const Call& c) {
    int32_t n[1];
    return Numbers(c, 1, n) ? c.h.ScriptGlobal(n[0]) : 0;
}
int32_t CondSceneId(const Call& c) {
    return c.h.SceneId();
}

// ---- assignments

int32_t SetAttr(const Call& c) {
    int32_t n[1];
    // The operator of the command's sign and the caller's value are passed on side by side; how
    // they change the attribute is left to the handler. Items, money, NPC health and race
    // variables work the same way.
    if (Numbers(c, 1, n)) c.h.ChangeAttribute(c.scope, n[0], c.cmd.op, c.value);
    return 0;
}
int32_t SetItem(const Call& c) {
    int32_t n[2];
    if (Numbers(c, 2, n)) c.h.ChangeItem(c.scope, n[0], n[1], c.cmd.op, c.value);
    return 0;
}
int32_t SetFlag(const Call& c) {
    int32_t n[3];
    // The operator is not passed on, so the command's sign makes no difference to a flag. The same
    // holds for SetGlobal.
    if (FlagParts(c, n)) c.h.SetFlag(c.scope, n[0], n[1], n[2], c.value);
    return 0;
}
int32_t SetMoney(const Call& c) {
    c.h.ChangeMoney(c.scope, c.cmd.op, c.value);
    return 0;
}
int32_t SetNpcHp(const Call& c) {
    std::string_view name;
    if (Name(c, &name)) c.h.ChangeNpcHp(name, c.cmd.op, c.value);
    return 0;
}
int32_t SetRaceVar(const Call& c) {
    int32_t n[1];
    // The operator comes before the variable number here, unlike in the other handlers that take
    // one. Both are 32-bit integers, so swapping them would still compile.
    if (Numbers(c, 1, n)) c.h.ChangeRaceVar(c.cmd.op, n[0], c.value);
    return 0;
}
int32_t SetGlobal(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n)) c.h.SetScriptGlobal(n[0], c.value);
    return 0;
}

// ---- actions

template <ScriptMove How>
int32_t DoPlayerGoTo(const Call& c) {
    std::string_view name;
    if (Name(c, &name)) c.h.PlayerGoTo(How, name);
    return 0;
}
int32_t DoPlayerAct(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n)) c.h.PlayerAct(n[0]);
    return 0;
}
template <int32_t Show>
int32_t DoNpcWeapon(const Call& c) {
    std::string_view name;
    if (Name(c, &name)) c.h.ShowNpcWeapon(name, Show);
    return 0;
}
template <int32_t Show>
int32_t DoNpc(const Call& c) {
    std::string_view name;
    if (Name(c, &name)) c.h.ShowNpc(name, Show);
    return 0;
}
int32_t DoSetNpcPosition(const Call& c) {
    std::string_view npc, marker;
    // The split only proves that both names are present. The handler gets the uncut text and has
    // to separate the NPC from the marker itself, whereas DoNpcGoTo hands over the two halves.
    if (NamePair(c, &npc, &marker)) c.h.SetNpcPosition(c.cmd.rest);
    return 0;
}
template <ScriptMove How>
int32_t DoNpcGoTo(const Call& c) {
    std::string_view npc, marker;
    if (NamePair(c, &npc, &marker)) c.h.NpcGoTo(How, npc, marker);
    return 0;
}
// Sound number from the arguments, loop from the third part of the command.
bool SoundAndLoop(const Call& c, int32_t* sound, int32_t* loop) {
    // The sound comes from the arguments but the loop from the tokens, which are also cut at
    // blanks. Behind a one-part keyword, "12_1" and "12 1" therefore both give sound 12 and loop
    // 1: in the second form the blank ends the sound number, and the 1 is still the third token.
    if (!Numbers(c, 1, sound)) return false;
    if (c.cmd.tokenCount < 3) {
        Refuse(c, "missing loop number");
        return false;
    }
    if (!ReadScriptNumber(c.cmd.tokens[2], loop)) {
        Refuse(c, "loop is not a 32-bit decimal number");
        return false;
    }
    return true;
}
int32_t DoMusicPlay(const Call& c) {
    int32_t sound = 0, loop = 0;
    if (SoundAndLoop(c, &sound, &loop)) c.h.PlayMusic(sound, loop);
    return 0;
}
int32_t DoMusicStop(const Call& c) {
    c.h.StopMusic();
    return 0;
}
int32_t DoNothing(const Call&) {
    return 0;
}
int32_t DoSoundPlay(const Call& c) {
    int32_t sound = 0, loop = 0;
    if (SoundAndLoop(c, &sound, &loop)) c.h.PlaySound(sound, loop);
    return 0;
}
int32_t DoSoundStop(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n)) c.h.StopSound(n[0]);
    return 0;
}
int32_t DoSoundPause(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n)) c.h.PauseSound(n[0]);
    return 0;
}
int32_t DoSetTimer(const Call& c) {
    // The label keeps its case: the arguments are read from the command as given.
    std::string_view parts[3];
    // The result can be above 3 when the label holds underscores; parts[2] then still marks where
    // the label starts.
    const int have = SplitScriptArgs(c.cmd.restAsGiven, parts, 3);
    int32_t n = 0, seconds = 0;
    if (have < 2 || parts[0].empty() || parts[1].empty()) return Refuse(c, "missing number");
    if (!ReadScriptNumber(parts[0], &n) || !ReadScriptNumber(parts[1], &seconds)) {
        return Refuse(c, "argument is not a 32-bit decimal number");
    }
    if (!InRange(c, n, 0, kTimerCount - 1, "timer number outside 0..39")) return 0;
    // Everything behind the seconds is the label, underscores and all.
    std::string_view label;
    // The label is cut from the start of the third part to the end of the text. For
    // "3_60_Boss_Room" that part starts at offset 5, which gives "Boss_Room". With only two parts
    // the label stays empty.
    if (have >= 3)
        label = c.cmd.restAsGiven.substr(static_cast<size_t>(parts[2].data() - c.cmd.restAsGiven.data()));
    // The caller's value is passed twice: as it is, and as a flag that is 1 only when the value is
    // exactly 1, so a value of 2 gives flag 0.
    c.h.StartTimer(n, seconds, label, c.value, c.value == 1 ? 1 : 0);
    return 0;
}
int32_t DoStopTimer(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n) && InRange(c, n[0], 0, kTimerCount - 1, "timer number outside 0..39")) {
        c.h.StopTimer(n[0]);
    }
    return 0;
}
int32_t DoTrap(const Call& c) {
    // "name", "name_sound" or "name sound".
    const std::string_view rest = c.cmd.rest;
    // The end of the name is the nearer of the first underscore and the first blank. A missing
    // separator is npos, the largest size_t, so the comparison also works when one or both are
    // absent: "SPIKE 7" has no underscore and ends at 5.
    size_t end = ScriptFind(rest, '_');
    const size_t blank = ScriptFind(rest, ' ');
    if (blank < end) end = blank;
    // Empty text needs its own test because both searches then give npos, not 0. The handler
    // receives the whole text, with the sound still attached.
    if (rest.empty() || end == 0) return Refuse(c, "missing name");
    c.h.SpringTrap(rest);
    return 0;
}
template <int32_t Show>
int32_t DoObjectState(const Call& c) {
    std::string_view region, object;
    // As in DoSetNpcPosition, the split is only a check that region and object are both there; the
    // handler gets the text uncut.
    if (NamePair(c, &region, &object)) c.h.SetObjectState(c.cmd.rest, Show);
    return 0;
}
int32_t DoObjectPose(const Call& c) {
    // region_object_pose_sound; the object's own name may hold underscores.
    std::string_view parts[64];
    const int have = SplitScriptArgs(c.cmd.rest, parts, 64);
    // The last parts are read by counting back from the end, so every part must have been stored.
    // The arguments may hold up to 199 characters, and a run of underscores could make more than
    // 64 parts, which would put parts[have - 1] outside the array.
    if (have > 64) return Refuse(c, "too many parts");
    if (have < 4 || parts[0].empty()) return Refuse(c, "missing region, object, pose or sound");
    int32_t pose = 0, sound = 0;
    // Pose and sound are always the last two parts, however many the object's name takes up. In
    // "HALL_OLD_DOOR_2_15" there are five parts, so parts[3] is pose 2 and parts[4] is sound 15.
    if (!ReadScriptNumber(parts[have - 2], &pose) || !ReadScriptNumber(parts[have - 1], &sound)) {
        return Refuse(c, "pose or sound is not a 32-bit decimal number");
    }
    const char* objectStart = parts[1].data();
    // The object's name runs from the start of the second part to the end of the third from last,
    // here "OLD_DOOR". With exactly four parts these are the same part, so "HALL__2_15" has equal
    // start and end and is refused.
    const char* objectEnd = parts[have - 3].data() + parts[have - 3].size();
    if (objectEnd == objectStart) return Refuse(c, "missing object name");
    c.h.PoseObject(c.cmd.rest, c.value);
    return 0;
}
int32_t DoAuto(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n)) c.h.RunAuto(n[0]);
    return 0;
}
int32_t DoTime(const Call& c) {
    // delay_word_type_id_place; the place is the whole remainder.
    std::string_view parts[5];
    // More than five parts are fine, since the place may hold underscores: "5_X_2_104_GATE_B"
    // passes with place "GATE_B". The second part is not tested and may be empty.
    const int have = SplitScriptArgs(c.cmd.rest, parts, 5);
    int32_t delay = 0, type = 0, id = 0;
    if (have < 5 || parts[0].empty() || parts[2].empty() || parts[3].empty() || parts[4].empty()) {
        return Refuse(c, "missing delay, item or place");
    }
    // The three numbers are read only to refuse a malformed command early; the handler gets the
    // whole text and reads them again itself.
    if (!ReadScriptNumber(parts[0], &delay) || !ReadScriptNumber(parts[2], &type) ||
        !ReadScriptNumber(parts[3], &id)) {
        return Refuse(c, "argument is not a 32-bit decimal number");
    }
    c.h.RequestTimedItem(c.cmd.rest);
    return 0;
}
int32_t DoResteCam(const Call& c) {
    c.h.SnapCameraBehind();
    return 0;
}
int32_t DoStartRace(const Call& c) {
    c.h.StartRace();
    return 0;
}
int32_t DoEndRace(const Call& c) {
    c.h.EndRace();
    return 0;
}
int32_t DoTgrEffect(const Call& c) {
    std::string_view name;
    // The effect code is the caller's value, not part of the command text, so the name can use all
    // of the arguments.
    if (Name(c, &name) && InRange(c, c.value, 0, kEffectCodes - 1, "effect code outside 0..5")) {
        c.h.SpawnMarkerEffect(name, c.value);
    }
    return 0;
}
int32_t DoShop(const Call& c) {
    int32_t n[1];
    // Only the lower bound matters, because INT32_MAX is the largest number that Numbers can
    // deliver.
    if (Numbers(c, 1, n) && InRange(c, n[0], 1, INT32_MAX, "shop number below 1")) c.h.OpenShop(n[0]);
    return 0;
}
int32_t DoShowNumber(const Call& c) {
    int32_t n[1];
    // Any other attribute number is dropped without a log line, since it is a valid command with
    // nothing to show.
    if (Numbers(c, 1, n) && n[0] == kHealthAttr) c.h.ShowFloatingNumber(c.value);
    return 0;
}
int32_t DoDelay(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n)) c.h.StartTalkDelay(n[0]);
    return 0;
}
int32_t DoMsg(const Call& c) {
    int32_t n[1];
    if (Numbers(c, 1, n)) c.h.ShowNotice(n[0]);
    return 0;
}

// ---- the dispatch table: one row per keyword id, its scope and its handler
// in each mode (null: the keyword does nothing in that mode).

using Entry = int32_t (*)(const Call&);
// The id is there for the compile-time order check; lookups go by position. The entries are
// indexed by mode, so their order must follow the numeric order of the mode constants.
struct Row {
    int32_t id;
    int32_t scope;
    Entry entry[3];  // condition, assignment, action
};

// The extra row is for kKwNone, which keeps each keyword's id equal to its index. A new keyword
// needs its row at exactly that position. Scope 0 stands in rows whose entries do not read the
// scope.
constexpr std::array<Row, ScriptKeywordTable::kCount + 1> kRows = {{
    {kKwNone, 0, {nullptr, nullptr, nullptr}},
    {kKwAttr, kScopeLocal, {CondAttr, SetAttr, nullptr}},
    {kKwAllAttr, kScopeAll, {CondAttr, SetAttr, nullptr}},
    {kKwAnyAttr, kScopeAny, {CondAttr, nullptr, nullptr}},
    {kKwTeamAttr, kScopeTeam, {CondAttr, SetAttr, nullptr}},
    {kKwTeamAnyAttr, kScopeTeamAny, {CondAttr, nullptr, nullptr}},
    {kKwItem, kScopeLocal, {CondItem, SetItem, nullptr}},
    {kKwAllItem, kScopeAll, {CondItem, SetItem, nullptr}},
    {kKwAnyItem, kScopeAny, {CondItem, nullptr, nullptr}},
    {kKwTeamItem, kScopeTeam, {CondItem, SetItem, nullptr}},
    {kKwTeamAnyItem, kScopeTeamAny, {CondItem, nullptr, nullptr}},
    {kKwFlag, kScopeLocal, {CondFlag, SetFlag, nullptr}},
    {kKwAllFlag, kScopeAll, {CondFlag, SetFlag, nullptr}},
    {kKwAnyFlag, kScopeAny, {CondFlag, nullptr, nullptr}},
    {kKwTeamFlag, kScopeTeam, {CondFlag, SetFlag, nullptr}},
    {kKwTeamAnyFlag, kScopeTeamAny, {CondFlag, nullptr, nullptr}},
    {kKwEq, kScopeLocal, {CondEq, nullptr, nullptr}},
    {kKwAllEq, kScopeAll, {CondEq, nullptr, nullptr}},
    {kKwAnyEq, kScopeAny, {CondEq, nullptr, nullptr}},
    {kKwTeamEq, kScopeTeam, {CondEq, nullptr, nullptr}},
    {kKwTeamAnyEq, kScopeTeamAny, {CondEq, nullptr, nullptr}},
    {kKwMoney, kScopeLocal, {CondMoney, SetMoney, nullptr}},
    {kKwAllMoney, kScopeAll, {CondMoney, SetMoney, nullptr}},
    {kKwTeamMoney, kScopeTeam, {CondMoney, SetMoney, nullptr}},
    {kKwMonster,
     0,
     {QueryByName<&ScriptHandlers::QueryMonster>, ValueToName<&ScriptHandlers::SetMonster>, nullptr}},
    {kKwNpcState,
     0,
     {QueryByName<&ScriptHandlers::NpcState>, ValueToName<&ScriptHandlers::SetNpcState>, nullptr}},
    {kKwNpcHp, 0, {nullptr, SetNpcHp, nullptr}},
    {kKwChangeScene, 0, {nullptr, nullptr, ActByName<&ScriptHandlers::ChangeRegion>}},
    {kKwSetPlayerPosition, 0, {nullptr, nullptr, ActByName<&ScriptHandlers::SetPlayerPosition>}},
    {kKwTeleAllPlayer, 0, {nullptr, nullptr, ActByName<&ScriptHandlers::TeleportAllPlayers>}},
    {kKwTeleTeamPlayer, 0, {nullptr, nullptr, ActByName<&ScriptHandlers::TeleportTeamPlayers>}},
    {kKwPlayerFaceTo, 0, {nullptr, nullptr, DoPlayerGoTo<ScriptMove::kFace>}},
    {kKwPlayerWalkTo, 0, {nullptr, nullptr, DoPlayerGoTo<ScriptMove::kWalk>}},
    {kKwPlayerRunTo, 0, {nullptr, nullptr, DoPlayerGoTo<ScriptMove::kRun>}},
    {kKwPlayerAct, 0, {nullptr, nullptr, DoPlayerAct}},
    {kKwShowNpc, 0, {nullptr, nullptr, DoNpc<1>}},
    {kKwHideNpc, 0, {nullptr, nullptr, DoNpc<0>}},
    {kKwSetNpcPosition, 0, {nullptr, nullptr, DoSetNpcPosition}},
    {kKwNpcFaceTo, 0, {nullptr, nullptr, DoNpcGoTo<ScriptMove::kFace>}},
    {kKwNpcWalkTo, 0, {nullptr, nullptr, DoNpcGoTo<ScriptMove::kWalk>}},
    {kKwNpcRunTo, 0, {nullptr, nullptr, DoNpcGoTo<ScriptMove::kRun>}},
    {kKwNpcAct, 0, {nullptr, nullptr, ValueToName<&ScriptHandlers::NpcAct>}},
    {kKwShowNpcWeapon, 0, {nullptr, nullptr, DoNpcWeapon<1>}},
    {kKwHideNpcWeapon, 0, {nullptr, nullptr, DoNpcWeapon<0>}},
    {kKwMusicPlay, 0, {nullptr, nullptr, DoMusicPlay}},
    {kKwMusicStop, 0, {nullptr, nullptr, DoMusicStop}},
    {kKwMusicPause, 0, {nullptr, nullptr, DoNothing}},
    {kKwMusicFadeIn, 0, {nullptr, nullptr, nullptr}},
    {kKwMusicFadeOut, 0, {nullptr, nullptr, nullptr}},
    {kKwSoundPlay, 0, {nullptr, nullptr, DoSoundPlay}},
    {kKwSoundStop, 0, {nullptr, nullptr, DoSoundStop}},
    {kKwSoundPause, 0, {nullptr, nullptr, DoSoundPause}},
    {kKwSoundFadeIn, 0, {nullptr, nullptr, nullptr}},
    {kKwSoundFadeOut, 0, {nullptr, nullptr, nullptr}},
    {kKwSetTimer, 0, {nullptr, nullptr, DoSetTimer}},
    {kKwGetTimer, 0, {CondGetTimer, nullptr, nullptr}},
    {kKwStopTimer, 0, {nullptr, nullptr, DoStopTimer}},
    {kKwTrap, 0, {nullptr, nullptr, DoTrap}},
    {kKwShowObject, 0, {nullptr, nullptr, DoObjectState<1>}},
    {kKwHideObject, 0, {nullptr, nullptr, DoObjectState<0>}},
    {kKwObjectPose, 0, {nullptr, nullptr, DoObjectPose}},
    {kKwAuto, 0, {nullptr, nullptr, DoAuto}},
    {kKwRaceVar, 0, {CondRaceVar, SetRaceVar, nullptr}},
    {kKwFadeOut, 0, {nullptr, nullptr, nullptr}},
    {kKwFadeIn, 0, {nullptr, nullptr, nullptr}},
    {kKwTime, 0, {nullptr, nullptr, DoTime}},
    {kKwBlock, 0, {QueryByName<&ScriptHandlers::BlockWord>, ValueToName<&ScriptHandlers::SetBlock>, nullptr}},
    {kKwQuitGame, 0, {nullptr, nullptr, nullptr}},
    {kKwGlobal, 0, {CondGlobal, SetGlobal, nullptr}},
    {kKwResteCam, 0, {nullptr, nullptr, DoResteCam}},
    {kKwStartRace, 0, {nullptr, nullptr, DoStartRace}},
    {kKwEndRace, 0, {nullptr, nullptr, DoEndRace}},
    {kKwIntgr, 0, {QueryByName<&ScriptHandlers::TouchesMarker>, nullptr, nullptr}},
    {kKwTgrEffect, 0, {nullptr, nullptr, DoTgrEffect}},
    {kKwItemGroup,
     0,
     {QueryByName<&ScriptHandlers::QueryItemGroup>, ValueToName<&ScriptHandlers::SetItemGroup>, nullptr}},
    {kKwShop, 0, {nullptr, nullptr, DoShop}},
    {kKwShowNumber, 0, {nullptr, nullptr, DoShowNumber}},
    {kKwSceneId, 0, {CondSceneId, nullptr, nullptr}},
    {kKwEnable,
     0,
     {QueryByName<&ScriptHandlers::EnableWord>, ValueToName<&ScriptHandlers::SetEnable>, nullptr}},
    {kKwDelay, 0, {nullptr, nullptr, DoDelay}},
    {kKwMsg, 0, {nullptr, nullptr, DoMsg}},
}};

// Runs at compile time. It also catches a missing row: the rest of the array is then zero-filled,
// and an id of 0 matches only index 0.
constexpr bool RowsInIdOrder() {
    for (size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].id != static_cast<int32_t>(i)) return false;
    }
    return true;
}
static_assert(RowsInIdOrder(), "the dispatch table is indexed by keyword id");

}  // namespace

void ScriptExecutor(ScriptHandlers& handlers, ScriptResult* result, int32_t mode, const char* command,
                    int32_t argument) {
    // This default result is what the caller gets when the mode is refused, parsing fails or the
    // keyword has no entry for the mode.
    ScriptResult out;
    // The mode must be checked before it is used as an index into a row's three entries.
    if (mode < kScriptCondition || mode > kScriptAction) {
        plat::DebugPrintf("script: mode %d refused\n", mode);
    } else {
        ScriptCommand cmd;
        const ScriptParseStatus status = cmd.Parse(command);
        if (status == ScriptParseStatus::kOk) {
            // Parse reports kOk only for an id other than kKwNone, and the index relies on the
            // keyword table giving no id above kCount.
            const Row& row = kRows[static_cast<size_t>(cmd.id)];
            const Entry entry = row.entry[mode];
            // A keyword without an entry for this mode is skipped without a log line. The Call is
            // a temporary that lives until the entry returns.
            if (entry != nullptr) out.value = entry(Call{cmd, row.scope, argument, handlers});
        } else if (status != ScriptParseStatus::kEmpty) {
            // A null or empty command gets here without being logged. For the other failures
            // cmd.given still holds the start of the text, so the line can show which command was
            // refused.
            LogRefusal(cmd.given, ScriptParseStatusText(status));
        }
    }
    // The caller may pass null when it does not need the value. Otherwise the result is written on
    // every path, and only after the handler has finished.
    if (result != nullptr) *result = out;
}
