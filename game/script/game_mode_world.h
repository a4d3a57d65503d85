// What a versus game mode needs of the world, by purpose: the display it
// draws on, the players whose records it scores, the race variables, the
// level's markers, blocks and items, the stage camera, and what the modes
// keep from one match to the next. The world implements it
// (game/world/world_game_mode_view.cpp) and hands it to each game mode it
// creates; the tests may hand a fake. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class Actor;
class ActorStats;
class GameDatabase;
class GameModeMemory;
class InGameScreenContext;
class ScriptHandlers;

class GameModeWorld {
  public:
    virtual ~GameModeWorld() = default;

    // ---- the display
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // The layer the match's pictures go on; 0 before the world has one.
    virtual uint32_t MainLayer() const = 0;
    // The folder the boards' pictures are read from (the UI's media folder).
    virtual std::string MediaFolder() const = 0;
    // The strings of the boards and the team window; null before loading.
    virtual const GameDatabase* Database() const = 0;
    // `text` into frame 0 of `image`, one pixel left and right in the shadow
    // colour first; the last draw's result.
    virtual int DrawShadowedText(uint32_t image, const char* text, int x, int y, int r, int g, int b,
                                 int shadowR, int shadowG, int shadowB, int size) = 0;
    // The mouse stops steering the view and the pointer shows, for a window.
    virtual void ShowPointer() = 0;
    virtual bool HasNotice() const = 0;
    // The in-game windows the team window belongs to; null while none are made.
    virtual InGameScreenContext* InGameScreens() = 0;
    virtual void ShowNoticeString(int stringIndex) = 0;

    // ---- the players
    virtual ActorStats* LocalStats() const = 0;
    // Party record 0..2 of the stage (the other players' seats); null
    // without a stage.
    virtual ActorStats* PartyRecord(int index) const = 0;
    // False while no level is loaded.
    virtual bool HasStage() const = 0;
    // The local player's actor; null without one.
    virtual Actor* PlayerActor() const = 0;
    // The actor (local or remote player) whose record is `record`; null when none.
    virtual Actor* ActorOf(const ActorStats* record) const = 0;

    // ---- the race and the level
    // Race variable n, 0 for n outside the world's range.
    virtual int RaceVar(int n) const = 0;
    // Nothing for n outside the world's range.
    virtual void SetRaceVar(int n, int value) = 0;
    // The server's script global n (global 1 counts the rounds played).
    virtual int ScriptGlobal(int n) const = 0;
    virtual void SetScriptGlobal(int n, int value) = 0;
    virtual void EndRace(int value) = 0;
    virtual void ReturnToMenu() = 0;
    // The local player's record changes, sent with their scope.
    virtual void ChangeAttribute(int id, int op, int value, int scope) = 0;
    // `text` is "type_id".
    virtual void ChangeItem(const char* text, int op, int value, int scope) = 0;
    // What the script commands a mode runs (the flags' timed items) act on.
    virtual ScriptHandlers& Script() = 0;
    // The local player's team (0, 1, or 2 for no choice yet) to the other
    // players; nothing when the world plays without a link.
    virtual void SendModeChoice(int choice) = 0;

    // ---- markers, blocks and stage objects
    // False when the level has no marker of that name; `node` gets its
    // scene node (which may be 0).
    virtual bool FindMarker(const char* name, uint32_t* node) = 0;
    virtual int GetMarkerBlock(const char* name) const = 0;
    virtual void SetBlock(const char* name, int block) = 0;
    virtual void SetMarkerEnable(const char* name, int value) = 0;
    // The local player stands on the ground at the marker, the camera
    // behind; nothing without a player or such a marker.
    virtual void PlacePlayerAt(const char* marker) = 0;
    // The scene node of a character object of the current scene; 0 when none.
    virtual uint32_t StageObjectNode(const char* name) const = 0;
    // A character object of the current scene plays its first pose in a
    // loop from the start; nothing when there is none.
    virtual void RestartStageObject(const char* name) = 0;

    // ---- what the modes keep from one match to the next
    virtual GameModeMemory& Memory() = 0;

    // ---- the stage camera (nothing without one)
    virtual void TurnCamera(float degrees) = 0;
    virtual void SetCameraResetSpeed(float speed) = 0;

    // ---- effects at places of the level
    // Plays effect `effect` at a world position under `key`, which stops it.
    virtual void PlayEffectAt(int key, int effect, const float* position) = 0;
    virtual void StopEffectAt(int key) = 0;
};
