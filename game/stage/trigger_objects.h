// The objects a region's trigger file places: volumes and ladder ends,
// treasure boxes, push-pull blocks and sound areas. They act through a
// `TriggerHost` (what the stage, the talk session, the sound player and the
// game link do on their behalf), so they run without an engine in tests.
// The region loader (pack_region_loader.cpp) places them from the file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/stage/trigger_file.h"

class TriggerObject;

class TriggerHost {
  public:
    virtual ~TriggerHost() = default;
    // 1 when the local player touches `node` (0 without a player). A
    // non-blocking object pairs the player's collision parts with it for the
    // test; a blocking one reports the engine's own collision.
    virtual int PlayerTouches(uint32_t node, bool blocks) = 0;
    // The talk session runs "AUTOCHECK", then the talk labelled with the
    // object's name; without a talk partner the object becomes the world's
    // current trigger.
    virtual void RunTriggerTalk(TriggerObject& object) = 0;
    // Advances the open dialogue balloon by `steps`: -1 when there is no
    // balloon, 0 when it has closed, 1 while it is open.
    virtual int AdvanceTalkBalloon(int steps) = 0;
    // The talk is over: game state back to play; `clearTrigger` also clears
    // the world's current trigger.
    virtual void EndTriggerTalk(bool clearTrigger) = 0;

    // Treasure boxes.
    virtual void SetChestPose(uint32_t chest, int pose) = 0;
    virtual float AnimateChest(uint32_t chest, float dt) = 0;  // -3.0 at the clip's end
    virtual void SetChestAlpha(uint32_t chest, float alpha) = 0;
    virtual void HideChest(uint32_t chest) = 0;
    virtual void ReleasePlayerBlock(uint32_t node) = 0;
    // "0_item_<type>_<id>_<name>": the timed-item request to the game server.
    virtual void RequestTimedItem(const char* text) = 0;

    // Sound areas. Distance from the player's model to `node`, below 0 when
    // there is no player.
    virtual float PlayerDistance(uint32_t node) = 0;
    // Starts a looping sound of the sound table; its channel, below 0 when
    // none could be had. Stop also frees the channel.
    virtual int StartSound(int32_t soundId) = 0;
    virtual void SetSoundVolume(int channel, float volume) = 0;
    virtual void StopSound(int channel) = 0;
};

// Trigger object kinds.
enum TriggerKind : int32_t {
    kTriggerVolume = 0,
    kTriggerTreasure = 1,
    kTriggerPushPull = 3,
    kTriggerLadderTop = 4,
    kTriggerLadderBottom = 5,
    kTriggerSoundArea = -1,  // sound areas live in their own list
};

class TriggerObject {
  public:
    TriggerObject() = default;
    virtual ~TriggerObject() = default;

    void Init(uint32_t node, const char* name);
    void Release() { active = 0; }
    // The common step: follows the dialogue balloon while `waiting`.
    virtual void Update(float dt, TriggerHost& host);
    int IsPlayerInside(TriggerHost& host) const;
    void Fire(TriggerHost& host) { host.RunTriggerTalk(*this); }

    int32_t kind = kTriggerVolume;
    int32_t active = 0;
    uint32_t node = 0;
    char name[kTriggerNameSize] = {};
    int32_t inside = 0;
    int32_t fired = 0;
    int32_t blocks = 0;
    int32_t enabled = 1;
    int32_t waiting = 0;  // set by the talk session while the balloon is open
};

class TreasureBox : public TriggerObject {
  public:
    void Init(uint32_t chest, uint32_t rootNode, const char* name, TriggerHost& host);
    void Open(TriggerHost& host);
    void Update(float dt, TriggerHost& host) override;

    uint32_t chest = 0;
    int32_t opening = 0, opened = 0, fading = 0, gone = 0;
    float alpha = 1.0f;
    int32_t itemType = 0, itemId = 0;
};

class SoundArea : public TriggerObject {
  public:
    void Init(uint32_t node, int32_t sound, const char* name);
    int InRange(TriggerHost& host);
    void Update(float dt, TriggerHost& host) override;

    int32_t soundId = 0;
    int channel = 0;
    int32_t soundEnabled = 1;
    int32_t playing = 0;
    float range = 0.0f;
    float volume = 0.0f;
};
