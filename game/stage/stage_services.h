// What the stage asks of the game world: the game state, slow motion, the
// two settings it uses, the level folder, the health change of a hazard, the
// look of the main view, the region's music, the timed-item request of a
// treasure box, the looping sounds of sound areas, the level's talk and the
// local player's attack chain. The world implements it (`WorldStageServices`)
// and hands it to each stage it makes. The defaults stand for a world in play
// with nothing to report to, no talk and no attack chain: an implementation
// overrides what its world offers.
#pragma once

#include <cstdint>

class Actor;
class ActorStatsEvents;
class ActorTemplateCache;
class CharacterEffectList;
class MarkerEffects;
class ProjectileList;
class DroppedItem;
class EffectManager;
class FloatingNumbers;
class HudHooks;

class StageServices {
  public:
    virtual ~StageServices() = default;
    virtual int GameState() { return 1; }
    virtual int SlowMotion() { return 0; }
    // Raw values from the settings file; the stage clamps them.
    virtual int CharacterQuality() { return 0; }
    virtual int FarPlane() { return 0; }
    virtual int FogOn() { return 1; }
    virtual float MovementScale() { return 100.0f; }
    // The share of the way to its direction of travel the local player turns
    // in one step ("/TURNRATE"); 1 or more: it faces that way at once.
    virtual float TurnRate() { return 1.0f; }
    virtual const char* LevelFolder() { return ""; }
    virtual void ChangeAttribute(int /*id*/, int /*mode*/, int /*value*/) {}
    virtual void OnAttributeChanged(int /*id*/, int /*change*/) {}
    virtual void SetFog(int /*on*/, float /*start*/, float /*end*/, float /*density*/, const float* /*rgb*/) {
    }
    virtual void PlayMusic(int /*number*/) {}
    // "0_item_<type>_<id>_<place>": asks the game server for a timed item.
    virtual void RequestTimedItem(const char* /*text*/) {}
    // Starts sound `soundId` of the sound table looping; its channel, below 0
    // when none could be had. Stopping frees the channel.
    virtual int StartSound(int /*soundId*/) { return -1; }
    virtual void SetSoundVolume(int /*channel*/, float /*volume*/) {}
    virtual void StopSound(int /*channel*/) {}
    // What the other players' records tell of their changes (their weapons on
    // this stage among them); null keeps them plain records.
    virtual ActorStatsEvents* StatsEvents() { return nullptr; }

    // The loading bar over a region change: shown, advanced by percent steps
    // and closed at 100.
    virtual void ShowLoadingBar() {}
    virtual void LoadingBarStep(int /*percent*/) {}
    virtual void CloseLoadingBar() {}

    // ---- the level's talk
    // The level file's SCRIPT entry: starts the talk session with that file.
    virtual void StartTalk(const char* /*talkFile*/) {}
    // A trigger object fired: "AUTOCHECK", then the talk named after it;
    // without a talk partner the object becomes the current trigger. 1 when
    // the talk shows text (the object then waits for it).
    virtual int RunTriggerTalk(const char* /*name*/) { return 0; }
    // Advances the talk's balloon by `steps`: -1 without a balloon, 0 once it
    // has closed, 1 while it is open.
    virtual int AdvanceTalkBalloon(int /*steps*/) { return -1; }
    // A trigger's talk is over: play again; `clearTrigger` also forgets the
    // current trigger.
    virtual void EndTriggerTalk(bool /*clearTrigger*/) {}
    // The action key's talk with a prop: 1 while a talk partner or a current
    // trigger holds the talk.
    virtual int TalkBusy() { return 0; }
    // Asks the game server for stage object `slot` (1: it is ours to use).
    virtual int QueryStageObject(int /*slot*/) { return 0; }
    // `partner` becomes the one the player talks with; game state 2.
    virtual void BeginTalkWith(Actor& /*partner*/) {}
    // A region change: the old region's characters are gone.
    virtual void ClearTalkPartner() {}
    // The text balloons (the talk's among them) drawn in a region's scene
    // graph with its camera; shut down when the region is left.
    virtual void InitBalloons(uint32_t /*sceneGraph*/, uint32_t /*camera*/) {}
    virtual void ShutdownBalloons() {}
    virtual void PlaySound(int /*soundId*/) {}
    // The program-wide effect holders the stage drives; null when none.
    virtual MarkerEffects* Markers() { return nullptr; }
    virtual ProjectileList* Projectiles() { return nullptr; }
    virtual CharacterEffectList* CharacterEffects() { return nullptr; }
    // The pool of damage and reward numbers; null shows none.
    virtual FloatingNumbers* Numbers() { return nullptr; }
    // The effect manager once the world made it; the stage never makes it.
    virtual EffectManager* MadeEffects() { return nullptr; }
    // The prototypes server characters copy their models from; without one
    // each character loads its own file.
    virtual ActorTemplateCache* ActorTemplates() { return nullptr; }
    // Empties the program-wide effect holders when a region or the stage is
    // left: markers, character effects, projectiles, actor templates, every
    // running effect and the floating numbers. The default empties the three
    // holders above, the effect manager and the numbers.
    virtual void ResetProgramManagers();
    // The icon held on the mouse cursor, 0 when none.
    virtual int HeldIcon() { return 0; }
    // The action key on a marked dropped item: the world asks the server.
    virtual void RequestPickUp(DroppedItem* /*item*/) {}
    // The Shadow setting as the settings file has it.
    virtual int ShadowSetting() { return 2; }
    // The layer and display size the region-map panel is laid out on; no
    // panel without a layer.
    virtual uint32_t MainLayer() { return 0; }
    virtual int DisplayWidth() { return 800; }
    virtual int DisplayHeight() { return 600; }
    // What the screen label asks of the world (its font); null: none.
    virtual HudHooks* Hud() { return nullptr; }

    // ---- the local player's attack
    // The attack chain on this step's action command: the world's combo
    // timer picks the attack stage and `player` starts it, unless the world
    // forbids attacking or the weapon's cost cannot be paid. A stage without
    // a world has no chain: its player does not attack.
    virtual void StepAttackChain(Actor& /*player*/, bool /*actionHeld*/) {}

    // ---- the running versus game (the defaults: none runs)
    // Its mode number, 0 while no game mode runs.
    virtual int GameModeNumber() { return 0; }
    // True at its game set and on its result board: the match is over.
    virtual bool MatchOver() { return false; }
    // 1 when its players play in teams.
    virtual int TeamGame() { return 0; }
    // A remote player came or went: the running game takes its players and
    // their teams afresh (without one, nothing to refresh).
    virtual void RefreshTeams() {}
    // What the stage's characters hide is hidden by the world too, so that
    // the world's script state and the stage agree (the default: no world
    // keeps such a state).
    virtual void HideNpc(const char* /*name*/) {}
};
