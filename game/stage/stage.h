// The current level as the game world drives it before levels load: it is
// initialised from a level-list entry, stepped, prepared and rendered each
// in-game frame and exited when the level is left. It carries what the
// world's input and services reach in a stage: the local player and its
// follow camera, the movement word, carrying, the named markers and the
// server's object numbers. Nothing is loaded; a test or a later level loader
// places the local player and binds the camera.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "game/world/follow_camera.h"

struct StageMarker {
    std::string name;
    uint32_t node = 0;
    int32_t block = 0;
    int32_t enable = 0;
    int32_t playerInside = 0;
};

class Stage {
  public:
    static constexpr int kObjectSlots = 60;

    Stage() {
        for (int32_t& n : objectNumbers) n = -1;
    }

    int Init(uint32_t /*root*/, const char* levelPath, const char* levelFile) {
        path = levelPath != nullptr ? levelPath : "";
        file = levelFile != nullptr ? levelFile : "";
        loaded = 1;
        return 1;
    }
    void RegisterBlockers() {}
    // The local player moves by the movement word, then the camera follows
    // it (not while it carries an object).
    void Update(float steps) {
        if (localActor) localActor->Update(steps, movement);
        if (camera && !carrying) camera->Update(steps);
    }
    void PrepareScene() {}
    void RenderScene(uint32_t /*view*/) {}
    void Exit() { loaded = 0; }

    // 1 when carrying started or ended.
    int SetCarrying(int on) {
        if ((on != 0) == (carrying != 0)) return 0;
        carrying = on != 0;
        return 1;
    }
    // 1 when the stage took the action press (talk, interaction).
    int PressAction() {
        ++actionPresses;
        return actionTaken;
    }
    void EnterRegion() { ++regionEntries; }
    void ReapplyHiddenProps() {}
    StageMarker* FindMarker(const char* name) {
        if (name == nullptr) return nullptr;
        for (StageMarker& m : markers) {
            if (m.name.size() == std::strlen(name) && EqualNoCase(m.name.c_str(), name)) return &m;
        }
        return nullptr;
    }

    std::string path;
    std::string file;
    int loaded = 0;
    uint32_t movement = 0;  // read by the local actor
    int carrying = 0;
    float carryTilt = 0.0f, carrySwing = 0.0f;  // the carried object's aim
    int actionTaken = 0, actionPresses = 0, regionEntries = 0;
    std::unique_ptr<Actor> localActor;
    std::unique_ptr<FollowCamera> camera;
    std::vector<StageMarker> markers;
    int32_t objectNumbers[kObjectSlots];

  private:
    static bool EqualNoCase(const char* a, const char* b) {
        for (; *a != '\0' && *b != '\0'; ++a, ++b) {
            char x = *a, y = *b;
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
            if (x != y) return false;
        }
        return *a == *b;
    }
};
