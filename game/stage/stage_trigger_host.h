// What the trigger objects of the current region ask of the stage: the
// player's place, the chest characters of treasure boxes, and the game
// world's item request, sounds and talk through the stage's services.
#pragma once

#include <cstdint>

#include "game/stage/trigger_objects.h"

class Stage;
class StageServices;

class StageTriggerHost : public TriggerHost {
  public:
    StageTriggerHost(Stage& stage, StageServices& services) : stage_(stage), services_(services) {}

    int PlayerTouches(uint32_t node, bool blocks) override;
    void RunTriggerTalk(TriggerObject& object) override;
    int AdvanceTalkBalloon(int steps) override;
    void EndTriggerTalk(bool clearTrigger) override;

    void SetChestPose(uint32_t chest, int pose) override;
    float AnimateChest(uint32_t chest, float dt) override;
    void SetChestAlpha(uint32_t chest, float alpha) override;
    void HideChest(uint32_t chest) override;
    void ReleasePlayerBlock(uint32_t node) override;
    void RequestTimedItem(const char* text) override;

    float PlayerDistance(uint32_t node) override;
    int StartSound(int32_t soundId) override;
    void SetSoundVolume(int channel, float volume) override;
    void StopSound(int channel) override;

  private:
    Stage& stage_;
    StageServices& services_;
};
