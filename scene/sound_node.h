// A scene node (kind 8) that owns one positional sound emitter and keeps its
// distances and volume. The node does not move its sound: it only holds and
// configures the emitter.
#pragma once

#include <cstdint>

#include "scene/scene_node.h"

class SoundEmitter;

class SoundNode : public SceneNode {
  public:
    // Makes its positional emitter through the scene's root (none without a root).
    explicit SoundNode(SceneGraph* scene);
    ~SoundNode() override;
    uint32_t Clone() override;

    // Loads the sound (at most 63 characters of the name are kept) and applies
    // the node's distances, the scene's distance factor and the volume; the load result.
    int SetSound(const char* name);
    // The emitter's result: 1 when the sound started.
    int Play(int mode);
    void Stop();
    void SetDistanceFactor(float f);
    void SetDistances(float minimum, float maximum);
    void SetVolume(float v);

    SoundEmitter* Emitter() const;
    uint32_t EmitterHandle() const { return emitter_; }

    char soundName[64] = {};
    int32_t playing = 0;
    int32_t looping = 0;
    float minDistance = 1.0f;
    float maxDistance = 1e10f;
    float volume = 1.0f;
    int32_t coneAngles[2] = {360, 360};  // kept, not applied

  private:
    void ApplySettings();
    uint32_t emitter_ = 0;
};
