// The world as a versus game mode sees it (game/script/game_mode_world.h),
// over one GameWorld. The world makes one and hands it to each game mode it
// creates.
#pragma once

#include "game/script/game_mode_memory.h"
#include "game/script/game_mode_world.h"

class GameWorld;

// The view keeps a reference to its world and one mode memory, so the world has to outlive it.
// Hand it on by reference: a copy would carry a memory of its own, apart from the one the other
// modes write to.
class WorldGameModeView final : public GameModeWorld {
  public:
    // Only binds the reference and calls nothing on the world, so the world may still be under
    // construction here.
    explicit WorldGameModeView(GameWorld& world) : world_(world) {}

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    uint32_t MainLayer() const override;
    std::string MediaFolder() const override;
    // A pointer, because a world can be without its database; test it before use.
    const GameDatabase* Database() const override;
    int DrawShadowedText(uint32_t image, const char* text, int x, int y, int r, int g, int b, int shadowR,
                         int shadowG, int shadowB, int size) override;
    void ShowPointer() override;
    InGameScreenContext* InGameScreens() override;
    bool HasNotice() const override;
    void ShowNoticeString(int stringIndex) override;

    ActorStats* LocalStats() const override;
    ActorStats* PartyRecord(int index) const override;
    bool HasStage() const override;
    Actor* PlayerActor() const override;
    Actor* ActorOf(const ActorStats* record) const override;

    int RaceVar(int n) const override;
    void SetRaceVar(int n, int value) override;
    int ScriptGlobal(int n) const override;
    void SetScriptGlobal(int n, int value) override;
    void EndRace(int value) override;
    void ReturnToMenu() override;
    void ChangeAttribute(int id, int op, int value, int scope) override;
    void ChangeItem(const char* text, int op, int value, int scope) override;
    ScriptHandlers& Script() override;
    void SendModeChoice(int choice) override;

    // The result tells whether the marker was found; read `node` only after true.
    bool FindMarker(const char* name, uint32_t* node) override;
    int GetMarkerBlock(const char* name) const override;
    void SetBlock(const char* name, int block) override;
    void SetMarkerEnable(const char* name, int value) override;
    void PlacePlayerAt(const char* marker) override;
    uint32_t StageObjectNode(const char* name) const override;
    void RestartStageObject(const char* name) override;

    void TurnCamera(float degrees) override;
    void SetCameraResetSpeed(float speed) override;

    void PlayEffectAt(int key, int effect, const float* position) override;
    void StopEffectAt(int key) override;
    // Hands out the one object itself, so a mode reads what an earlier mode left there. Nothing in
    // this class clears it.
    GameModeMemory& Memory() override { return memory_; }

  private:
    // Const methods can still change the world through this reference.
    GameWorld& world_;
    // Lives as long as the world, across its matches.
    GameModeMemory memory_;
};
