// The objects a region's trigger file places: volumes and ladder ends,
// treasure boxes, push-pull blocks and sound areas. They act through a
// `TriggerHost` (what the stage, the talk session, the sound player and the
// game link do on their behalf) and are built through a `TriggerBuilder`
// (what the region's scene graph makes), so they run without an engine in
// tests. Characters from the file are made by the builder and kept by the
// region.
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

// What a region's scene graph makes for the trigger objects. Each returns 0
// when it could make nothing; the object is then left out.
class TriggerBuilder {
  public:
    virtual ~TriggerBuilder() = default;
    // A hidden copy of the region's trigger model at the block's matrix.
    virtual uint32_t CopyTriggerModel(const TriggerBlockRecord& block) = 0;
    // The block's model (lower-case file name) placed on the ground.
    virtual uint32_t CreateBlockModel(const TriggerBlockRecord& block, const char* lowerFile) = 0;
    // The treasure chest character placed on the ground; its root node.
    virtual uint32_t LoadChest(const TriggerBlockRecord& block, uint32_t* rootNode) = 0;
    // A character of the region's props from NPCFILE, named after the block.
    virtual bool CreateProp(const TriggerBlockRecord& block, const char* baseName) = 0;
};

constexpr int kRegionTriggerSlots = 512;
constexpr int kRegionSoundSlots = 30;
constexpr int kRegionPropSlots = 60;

// A region's trigger objects and sound areas; its props are counted here
// and kept by the builder.
struct RegionTriggers {
    std::vector<std::unique_ptr<TriggerObject>> objects;  // at most 512
    std::vector<std::unique_ptr<SoundArea>> sounds;       // at most 30
    int propCount = 0;                                    // at most 60

    // Releases every object and sound area (the region is left); props are
    // the builder's.
    void Release();
};

// Builds the objects of `data` into `lists`. Objects and sound areas start
// anew; props are added after the existing ones. Objects beyond a list's
// slots, a ladder end without its partner in the file, a push-pull block
// without a model and a character without a file are logged and left out.
void BuildTriggerObjects(const TriggerFileData& data, TriggerBuilder& builder, TriggerHost& host,
                         RegionTriggers* lists);
