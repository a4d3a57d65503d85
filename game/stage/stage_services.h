// What the stage asks of the game world: the game state, slow motion, the
// two settings it uses, the level folder, the health change of a hazard, the
// look of the main view and the region's music. The defaults stand for a world
// in play with nothing to report to.
#pragma once

#include <cstdint>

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
};
