// What the stage asks of the game world: the game state, slow motion, the
// two settings it uses, the level folder, the health change of a hazard, the
// look of the main view, the region's music, the timed-item request of a
// treasure box and the looping sounds of sound areas. The defaults stand for a
// world in play with nothing to report to.
#pragma once

#include <cstdint>

class CharacterEffectList;
class MarkerEffects;
class ProjectileList;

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
    // The program-wide effect holders the stage drives; null when none.
    virtual MarkerEffects* Markers() { return nullptr; }
    virtual ProjectileList* Projectiles() { return nullptr; }
    virtual CharacterEffectList* CharacterEffects() { return nullptr; }
};
