// What the stage asks of the game world: the game state, slow motion, the
// two settings it uses, the level folder, the health change of a hazard, the
// look of the main view, the region's music, the timed-item request of a
// treasure box and the looping sounds of sound areas. The defaults stand for a
// world in play with nothing to report to.
#pragma once

#include <cstdint>

class DroppedItem;
class MarkerEffects;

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
    virtual const char* LevelFolder() { return ""; }
    virtual void ChangeAttribute(int /*id*/, int /*mode*/, int /*value*/) {}
    virtual void OnAttributeChanged(int /*id*/, int /*change*/) {}
    virtual void SetFog(int /*on*/, float /*start*/, float /*end*/, float /*density*/, const float* /*rgb*/) {}
    virtual void PlayMusic(int /*number*/) {}
    // "0_item_<type>_<id>_<place>": asks the game server for a timed item.
    virtual void RequestTimedItem(const char* /*text*/) {}
    // Starts sound `soundId` of the sound table looping; its channel, below 0
    // when none could be had. Stopping frees the channel.
    virtual int StartSound(int /*soundId*/) { return -1; }
    virtual void SetSoundVolume(int /*channel*/, float /*volume*/) {}
    virtual void StopSound(int /*channel*/) {}
    // The icon held on the mouse cursor, 0 when none.
    virtual int HeldIcon() { return 0; }
    // The action key on a marked dropped item: the world asks the server.
    virtual void RequestPickUp(DroppedItem* /*item*/) {}
    // The Shadow setting as the settings file has it.
    virtual int ShadowSetting() { return 2; }
    // The game-wide marker effects, null when none.
    virtual MarkerEffects* Markers() { return nullptr; }
    // The layer and display size the region-map panel is laid out on; no
    // panel without a layer.
    virtual uint32_t MainLayer() { return 0; }
    virtual int DisplayWidth() { return 800; }
    virtual int DisplayHeight() { return 600; }
};
