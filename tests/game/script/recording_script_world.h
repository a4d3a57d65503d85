// A script world for tests: every handler the executor calls leaves one line
// ("ShowNpc(GUARD,1)") in `calls`, and every condition answers `answer`.
// Tests hand it to the executor as the handlers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/script/script_handlers.h"

// Turns handler calls into text, so a test can compare what the executor did with a plain string.
// An override passes its name and arguments to Record, which formats them and appends the line to
// `calls`; the handlers that return a number go through Answer, which records first and then hands
// back `answer`. No game state is kept, so a condition's reply does not depend on earlier changes.
// A derived world can call these versions for the record and return values of its own. Nothing
// here clears `calls`, so a test that needs an empty record makes a new object.
class RecordingScriptWorld : public ScriptHandlers {
  public:
    // The deleted copy constructor below suppresses the implicit default constructor, so it has to
    // be asked for here.
    RecordingScriptWorld() = default;
    RecordingScriptWorld(const RecordingScriptWorld&) = delete;
    RecordingScriptWorld& operator=(const RecordingScriptWorld&) = delete;

    // The calls joined by "; ", or "" when there was none.
    std::string Calls() const {
        // `out` is empty just before the first line, which is how the separator is left out there.
        // A recorded line holds at least a name and brackets, so the test cannot be true again
        // later. Two calls read "StopMusic(); OpenShop(2)".
        std::string out;
        for (const std::string& c : calls) out += (out.empty() ? "" : "; ") + c;
        return out;
    }

    int32_t Attribute(int32_t scope, int32_t id, int32_t value) override {
        return Answer("Attribute", scope, id, value);
    }
    int32_t ItemCount(int32_t scope, int32_t type, int32_t id) override {
        return Answer("ItemCount", scope, type, id);
    }
    // ANYFLAG_2_5_4 with value 6 reads "Flag(1,2,5,4,6)": scope 1, the parts 2, 5 and 4, then the
    // value.
    int32_t Flag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) override {
        return Answer("Flag", scope, a, b, c, value);
    }
    int32_t Equipped(int32_t scope, int32_t type, int32_t id) override {
        return Answer("Equipped", scope, type, id);
    }
    int32_t Money(int32_t scope) override { return Answer("Money", scope); }
    int32_t QueryMonster(std::string_view group) override { return Answer("QueryMonster", group); }
    int32_t NpcState(std::string_view npc) override { return Answer("NpcState", npc); }
    int32_t TimerSeconds(int32_t n) override { return Answer("TimerSeconds", n); }
    int32_t RaceVar(int32_t n) override { return Answer("RaceVar", n); }
    int32_t BlockWord(std::string_view marker) override { return Answer("BlockWord", marker); }
    int32_t ScriptGlobal(int32_t n) override { return Answer("ScriptGlobal", n); }
    int32_t TouchesMarker(std::string_view marker) override { return Answer("TouchesMarker", marker); }
    int32_t QueryItemGroup(std::string_view group) override { return Answer("QueryItemGroup", group); }
    // With no arguments the brackets still stand, giving "SceneId()".
    int32_t SceneId() override { return Answer("SceneId"); }
    int32_t EnableWord(std::string_view marker) override { return Answer("EnableWord", marker); }

    // The operator is recorded as a number behind the id: "-ATTR_311" with 5 gives
    // "ChangeAttribute(0,311,2,5)", where 2 means subtract and the value keeps its own sign.
    void ChangeAttribute(int32_t scope, int32_t id, int32_t op, int32_t value) override {
        Record("ChangeAttribute", scope, id, op, value);
    }
    void ChangeItem(int32_t scope, int32_t type, int32_t id, int32_t op, int32_t value) override {
        Record("ChangeItem", scope, type, id, op, value);
    }
    // There is no operator to record, so a sign typed before FLAG leaves no trace in the line.
    void SetFlag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) override {
        Record("SetFlag", scope, a, b, c, value);
    }
    void ChangeMoney(int32_t scope, int32_t op, int32_t value) override {
        Record("ChangeMoney", scope, op, value);
    }
    void SetMonster(std::string_view group, int32_t value) override { Record("SetMonster", group, value); }
    void SetNpcState(std::string_view npc, int32_t value) override { Record("SetNpcState", npc, value); }
    void ChangeNpcHp(std::string_view npc, int32_t op, int32_t value) override {
        Record("ChangeNpcHp", npc, op, value);
    }
    // The operator comes first here, unlike in ChangeAttribute and ChangeItem: "+RACEVAR_8" with 3
    // gives "ChangeRaceVar(1,8,3)".
    void ChangeRaceVar(int32_t op, int32_t n, int32_t value) override {
        Record("ChangeRaceVar", op, n, value);
    }
    void SetBlock(std::string_view marker, int32_t value) override { Record("SetBlock", marker, value); }
    void SetScriptGlobal(int32_t n, int32_t value) override { Record("SetScriptGlobal", n, value); }
    void SetItemGroup(std::string_view group, int32_t value) override {
        Record("SetItemGroup", group, value);
    }
    void SetEnable(std::string_view marker, int32_t value) override { Record("SetEnable", marker, value); }

    void ChangeRegion(std::string_view region) override { Record("ChangeRegion", region); }
    void SetPlayerPosition(std::string_view marker) override { Record("SetPlayerPosition", marker); }
    void TeleportAllPlayers(std::string_view marker) override { Record("TeleportAllPlayers", marker); }
    void TeleportTeamPlayers(std::string_view marker) override { Record("TeleportTeamPlayers", marker); }
    // The cast makes the enum print as its number, so PLAYERRUNTO_GATE reads "PlayerGoTo(2,GATE)".
    void PlayerGoTo(ScriptMove how, std::string_view marker) override {
        Record("PlayerGoTo", static_cast<int32_t>(how), marker);
    }
    void PlayerAct(int32_t act) override { Record("PlayerAct", act); }
    void ShowNpcWeapon(std::string_view npc, int32_t show) override { Record("ShowNpcWeapon", npc, show); }
    void ShowNpc(std::string_view npc, int32_t show) override { Record("ShowNpc", npc, show); }
    // The text arrives undivided, so NPC and marker show up as one argument,
    // "SetNpcPosition(GUARD_GATE)", where NpcGoTo lists them apart.
    void SetNpcPosition(std::string_view text) override { Record("SetNpcPosition", text); }
    void NpcGoTo(ScriptMove how, std::string_view npc, std::string_view marker) override {
        Record("NpcGoTo", static_cast<int32_t>(how), npc, marker);
    }
    void NpcAct(std::string_view npc, int32_t act) override { Record("NpcAct", npc, act); }
    void PlayMusic(int32_t sound, int32_t loop) override { Record("PlayMusic", sound, loop); }
    void StopMusic() override { Record("StopMusic"); }
    void PlaySound(int32_t sound, int32_t loop) override { Record("PlaySound", sound, loop); }
    void StopSound(int32_t sound) override { Record("StopSound", sound); }
    void PauseSound(int32_t sound) override { Record("PauseSound", sound); }
    // An empty label leaves nothing between its commas, as in "StartTimer(0,10,,0,0)". An expected
    // line has to keep both commas.
    void StartTimer(int32_t n, int32_t seconds, std::string_view label, int32_t value,
                    int32_t localOnly) override {
        Record("StartTimer", n, seconds, label, value, localOnly);
    }
    void StopTimer(int32_t n) override { Record("StopTimer", n); }
    void SpringTrap(std::string_view text) override { Record("SpringTrap", text); }
    void SetObjectState(std::string_view text, int32_t show) override {
        Record("SetObjectState", text, show);
    }
    void PoseObject(std::string_view text, int32_t looping) override { Record("PoseObject", text, looping); }
    void RunAuto(int32_t n) override { Record("RunAuto", n); }
    void RequestTimedItem(std::string_view text) override { Record("RequestTimedItem", text); }
    void SnapCameraBehind() override { Record("SnapCameraBehind"); }
    void StartRace() override { Record("StartRace"); }
    void EndRace() override { Record("EndRace"); }
    void SpawnMarkerEffect(std::string_view marker, int32_t code) override {
        Record("SpawnMarkerEffect", marker, code);
    }
    void OpenShop(int32_t n) override { Record("OpenShop", n); }
    void ShowFloatingNumber(int32_t value) override { Record("ShowFloatingNumber", value); }
    void StartTalkDelay(int32_t seconds) override { Record("StartTalkDelay", seconds); }
    void ShowNotice(int32_t stringIndex) override { Record("ShowNotice", stringIndex); }

    // Shared by all the conditions. It is not 0, so a test can tell an answered condition from a
    // refused command, which yields 0.
    int32_t answer = 7;
    // Oldest call first. The lines own their text, so they stay valid after the views passed to a
    // handler are gone.
    std::vector<std::string> calls;

  protected:
    // Record picks one of these two overloads for each argument. An argument of another kind has
    // to convert to a number or a view, or needs an overload of its own.
    static std::string Text(int32_t v) { return std::to_string(v); }
    static std::string Text(std::string_view v) { return std::string(v); }

    // Builds "Name(a,b)" by folding over the comma operator, which runs the arguments from left to
    // right. `first` keeps the comma away from the opening bracket, and an empty pack adds
    // nothing, leaving "Name()". There is no escaping, so a comma inside a name looks like a
    // separator.
    template <typename... Args>
    void Record(const char* name, Args... args) {
        std::string line = name;
        line += '(';
        bool first = true;
        ((line += (first ? "" : ","), line += Text(args), first = false), ...);
        line += ')';
        calls.push_back(line);
    }
    // Takes the same arguments as Record, and the line is stored before the reply is read. The
    // call therefore stays on record even when a derived class drops the returned number and gives
    // its own.
    template <typename... Args>
    int32_t Answer(const char* name, Args... args) {
        Record(name, args...);
        return answer;
    }
};
