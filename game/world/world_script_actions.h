// The world's answer to every script keyword: conditions read the local copy
// of the world (three ask the server), assignments and actions send their
// change to the game server first and then apply it here at once, so the
// player who ran the script sees it without waiting for the server. The world
// owns one for its lifetime and hands it to whoever runs a command. Main
// thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/script/script_handlers.h"

class GameWorld;
class WorldLink;

class WorldScriptHandlers : public ScriptHandlers {
  public:
    explicit WorldScriptHandlers(GameWorld& world) : world_(world) {}

    int32_t Attribute(int32_t scope, int32_t id, int32_t value) override;
    int32_t ItemCount(int32_t scope, int32_t type, int32_t id) override;
    int32_t Flag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) override;
    int32_t Equipped(int32_t scope, int32_t type, int32_t id) override;
    int32_t Money(int32_t scope) override;
    int32_t QueryMonster(std::string_view group) override;
    int32_t NpcState(std::string_view npc) override;
    int32_t TimerSeconds(int32_t n) override;
    int32_t RaceVar(int32_t n) override;
    int32_t BlockWord(std::string_view marker) override;
    int32_t ScriptGlobal(int32_t n) override;
    int32_t TouchesMarker(std::string_view marker) override;
    int32_t QueryItemGroup(std::string_view group) override;
    int32_t SceneId() override;
    int32_t EnableWord(std::string_view marker) override;

    void ChangeAttribute(int32_t scope, int32_t id, int32_t op, int32_t value) override;
    void ChangeItem(int32_t scope, int32_t type, int32_t id, int32_t op, int32_t value) override;
    void SetFlag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) override;
    void ChangeMoney(int32_t scope, int32_t op, int32_t value) override;
    void SetMonster(std::string_view group, int32_t value) override;
    void SetNpcState(std::string_view npc, int32_t value) override;
    void ChangeNpcHp(std::string_view npc, int32_t op, int32_t value) override;
    void ChangeRaceVar(int32_t op, int32_t n, int32_t value) override;
    void SetBlock(std::string_view marker, int32_t value) override;
    void SetScriptGlobal(int32_t n, int32_t value) override;
    void SetItemGroup(std::string_view group, int32_t value) override;
    void SetEnable(std::string_view marker, int32_t value) override;

    void ChangeRegion(std::string_view region) override;
    void SetPlayerPosition(std::string_view marker) override;
    void TeleportAllPlayers(std::string_view marker) override;
    void TeleportTeamPlayers(std::string_view marker) override;
    void PlayerGoTo(ScriptMove how, std::string_view marker) override;
    void PlayerAct(int32_t act) override;
    void ShowNpcWeapon(std::string_view npc, int32_t show) override;
    void ShowNpc(std::string_view npc, int32_t show) override;
    void SetNpcPosition(std::string_view text) override;
    void NpcGoTo(ScriptMove how, std::string_view npc, std::string_view marker) override;
    void NpcAct(std::string_view npc, int32_t act) override;
    void PlayMusic(int32_t sound, int32_t loop) override;
    void StopMusic() override;
    void PlaySound(int32_t sound, int32_t loop) override;
    void StopSound(int32_t sound) override;
    void PauseSound(int32_t sound) override;
    void StartTimer(int32_t n, int32_t seconds, std::string_view label, int32_t value,
                    int32_t localOnly) override;
    void StopTimer(int32_t n) override;
    void SpringTrap(std::string_view text) override;
    void SetObjectState(std::string_view text, int32_t show) override;
    void PoseObject(std::string_view text, int32_t looping) override;
    void RunAuto(int32_t n) override;
    void RequestTimedItem(std::string_view text) override;
    void SnapCameraBehind() override;
    void StartRace() override;
    void EndRace() override;
    void SpawnMarkerEffect(std::string_view marker, int32_t code) override;
    void OpenShop(int32_t n) override;
    void ShowFloatingNumber(int32_t value) override;
    void StartTalkDelay(int32_t seconds) override;
    void ShowNotice(int32_t stringIndex) override;

  private:
    GameWorld& world_;
};

// "delay_word_type_id_place": asks the server to put the item at the named
// place (at most 31 characters) after the delay. Nothing happens locally. A
// text without its numbers is refused with a log line. Without a link
// (`link` null) the text is still checked, and nothing is sent.
void RequestTimedItem(WorldLink* link, const char* text);

// The server's script globals 0..63, through the game link. Without a link
// no server holds them: each reads 0 and a change goes nowhere.
int GetScriptGlobal(WorldLink* link, int n);
void SetScriptGlobal(WorldLink* link, int n, int value);
