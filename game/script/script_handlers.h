// What each script keyword does to the game world. The executor parses a
// command, checks its arguments and calls one of these with them already
// read; names arrive upper-cased (Big5 pairs as they stand) except the timer
// label, which keeps the caller's case. Texts that the game link also sends
// or applies as they stand (trap, object, NPC position, timed item) arrive
// whole, checked to hold their parts.
//
// The world owns its implementation and hands it to whoever runs a command
// (the chat line, the game modes, the talk's system calls); the tests hand a
// recording fake. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

// The characters a family of keywords looks at (the same codes travel with
// the set messages of the game link).
enum ScriptScope : int32_t {
    kScopeLocal = 0,    // ATTR, ITEM, FLAG, EQ, MONEY: the local player
    kScopeAny = 1,      // ANY...: the local player and every used remote-party record
    kScopeAll = 2,      // ALL...: the same characters as ANY
    kScopeTeamAny = 3,  // TEAMANY...: the local player and the used records of its team
    kScopeTeam = 4,     // TEAM...: the same characters as TEAMANY
};

// How PLAYER... and NPC... commands move a character to a marker.
enum class ScriptMove : int32_t { kFace = 0, kWalk = 1, kRun = 2 };

class ScriptHandlers {
  public:
    virtual ~ScriptHandlers() = default;

    // ---- conditions (mode 0); `value` is the caller's operand
    virtual int32_t Attribute(int32_t scope, int32_t id, int32_t value) = 0;
    // ITEM: the count the local player holds; the other scopes 1 or 0.
    virtual int32_t ItemCount(int32_t scope, int32_t type, int32_t id) = 0;
    virtual int32_t Flag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) = 0;
    virtual int32_t Equipped(int32_t scope, int32_t type, int32_t id) = 0;
    virtual int32_t Money(int32_t scope) = 0;
    virtual int32_t QueryMonster(std::string_view group) = 0;
    virtual int32_t NpcState(std::string_view npc) = 0;
    // Whole seconds timer n (0..39) has run.
    virtual int32_t TimerSeconds(int32_t n) = 0;
    virtual int32_t RaceVar(int32_t n) = 0;
    virtual int32_t BlockWord(std::string_view marker) = 0;
    virtual int32_t ScriptGlobal(int32_t n) = 0;
    // INTGR: 1 when the local player touches the marker's node.
    virtual int32_t TouchesMarker(std::string_view marker) = 0;
    virtual int32_t QueryItemGroup(std::string_view group) = 0;
    virtual int32_t SceneId() = 0;
    virtual int32_t EnableWord(std::string_view marker) = 0;

    // ---- assignments (mode 1); `op` is the ScriptOp of the command's sign
    virtual void ChangeAttribute(int32_t scope, int32_t id, int32_t op, int32_t value) = 0;
    virtual void ChangeItem(int32_t scope, int32_t type, int32_t id, int32_t op, int32_t value) = 0;
    // Always sets: the sign of a FLAG command is ignored.
    virtual void SetFlag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) = 0;
    virtual void ChangeMoney(int32_t scope, int32_t op, int32_t value) = 0;
    virtual void SetMonster(std::string_view group, int32_t value) = 0;
    virtual void SetNpcState(std::string_view npc, int32_t value) = 0;
    virtual void ChangeNpcHp(std::string_view npc, int32_t op, int32_t value) = 0;
    virtual void ChangeRaceVar(int32_t op, int32_t n, int32_t value) = 0;
    virtual void SetBlock(std::string_view marker, int32_t value) = 0;
    virtual void SetScriptGlobal(int32_t n, int32_t value) = 0;
    virtual void SetItemGroup(std::string_view group, int32_t value) = 0;
    virtual void SetEnable(std::string_view marker, int32_t value) = 0;

    // ---- actions (mode 2)
    virtual void ChangeRegion(std::string_view region) = 0;
    virtual void SetPlayerPosition(std::string_view marker) = 0;
    virtual void TeleportAllPlayers(std::string_view marker) = 0;
    virtual void TeleportTeamPlayers(std::string_view marker) = 0;
    virtual void PlayerGoTo(ScriptMove how, std::string_view marker) = 0;
    virtual void PlayerAct(int32_t act) = 0;
    virtual void ShowNpcWeapon(std::string_view npc, int32_t show) = 0;
    virtual void ShowNpc(std::string_view npc, int32_t show) = 0;
    // "npc_marker" as the game link sends it.
    virtual void SetNpcPosition(std::string_view text) = 0;
    virtual void NpcGoTo(ScriptMove how, std::string_view npc, std::string_view marker) = 0;
    virtual void NpcAct(std::string_view npc, int32_t act) = 0;
    // `loop` 0 plays once (play mode 2), anything else loops (play mode 1).
    virtual void PlayMusic(int32_t sound, int32_t loop) = 0;
    virtual void StopMusic() = 0;
    virtual void PlaySound(int32_t sound, int32_t loop) = 0;
    virtual void StopSound(int32_t sound) = 0;
    virtual void PauseSound(int32_t sound) = 0;
    // n in 0..39; the label keeps the caller's case and may be empty.
    virtual void StartTimer(int32_t n, int32_t seconds, std::string_view label, int32_t value,
                            int32_t localOnly) = 0;
    virtual void StopTimer(int32_t n) = 0;
    // "name" or "name_sound" as the game link sends it.
    virtual void SpringTrap(std::string_view text) = 0;
    // "region_object" as the game link sends it; show 1 or 0.
    virtual void SetObjectState(std::string_view text, int32_t show) = 0;
    // "region_object_pose_sound" as the game link sends it.
    virtual void PoseObject(std::string_view text, int32_t looping) = 0;
    virtual void RunAuto(int32_t n) = 0;
    // "delay_word_type_id_place" as the timed-item request reads it.
    virtual void RequestTimedItem(std::string_view text) = 0;
    virtual void SnapCameraBehind() = 0;
    virtual void StartRace() = 0;
    virtual void EndRace() = 0;
    // `code` in 0..5.
    virtual void SpawnMarkerEffect(std::string_view marker, int32_t code) = 0;
    // The shop's number as written (1 is the first shop).
    virtual void OpenShop(int32_t n) = 0;
    // A floating number of kind 1 above the local player.
    virtual void ShowFloatingNumber(int32_t value) = 0;
    virtual void StartTalkDelay(int32_t seconds) = 0;
    virtual void ShowNotice(int32_t stringIndex) = 0;
};
