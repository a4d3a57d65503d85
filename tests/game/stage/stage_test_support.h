// A stage on a registered test scene: a flat ground, a camera behind the
// start looking along -Y, and world services that record what they get.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/stage/stage.h"
#include "tests/scene/scene_fixture.h"

class RecordingServices : public StageServices {
  public:
    int quality = 0, farPlane = 0;
    std::vector<std::pair<int, int>> attributeChanges;
    float fog[4] = {};
    int music = -1;
    int CharacterQuality() override { return quality; }
    int FarPlane() override { return farPlane; }
    void ChangeAttribute(int id, int /*mode*/, int value) override {
        attributeChanges.push_back({id, value});
    }
    void SetFog(int /*on*/, float start, float end, float density, const float* rgb) override {
        fog[0] = start;
        fog[1] = end;
        fog[2] = density;
        fog[3] = rgb[2];
    }
    void PlayMusic(int number) override { music = number; }

    // The talk: queries answered from `objectAnswer`, what was asked kept.
    int objectAnswer = 1, talkShows = 1;
    std::vector<int> queried, sounds;
    std::vector<std::string> talks;
    Actor* partner = nullptr;
    int TalkBusy() override { return partner != nullptr ? 1 : 0; }
    int QueryStageObject(int slot) override {
        queried.push_back(slot);
        return objectAnswer;
    }
    void BeginTalkWith(Actor& p) override { partner = &p; }
    void PlaySound(int soundId) override { sounds.push_back(soundId); }
    int RunTriggerTalk(const char* name) override {
        talks.emplace_back(name);
        return talkShows;
    }

    std::vector<DroppedItem*> pickUps;
    void RequestPickUp(DroppedItem* item) override { pickUps.push_back(item); }
    // The versus game the stage sees: none until a test sets one.
    int modeNumber = 0, teamGame = 0;
    bool matchOver = false;
    int GameModeNumber() override { return modeNumber; }
    bool MatchOver() override { return matchOver; }
    int TeamGame() override { return teamGame; }
    std::vector<std::string> hiddenNpcs;
    void HideNpc(const char* name) override { hiddenNpcs.emplace_back(name); }
};

// An object of `kind` on `node`, appended to the scene's objects.
inline SceneObject* AddObject(Scene* scene, int kind, uint32_t node, const char* name = "") {
    auto o = std::make_unique<SceneObject>();
    o->kind = kind;
    o->node = node;
    std::snprintf(o->name, sizeof o->name, "%s", name);
    scene->objects.push_back(std::move(o));
    return scene->objects.back().get();
}
inline void AddGround(Scene* scene, uint32_t node) {
    auto o = std::make_unique<SceneObject>();
    o->kind = kSceneKindGround;
    o->node = node;
    scene->grounds.push_back(std::move(o));
}

class StageFixture : public SceneFixture {
  protected:
    // A flat square ground of half-size `half` at height `z` centred on (x, y).
    uint32_t Ground(float x, float y, float z, float half) {
        const uint32_t g = scene_->CreateModel(nullptr, -1);
        const float v[32] = {x - half, y - half, z, 0, 0, 1, 0, 0, x + half, y - half, z, 0, 0, 1, 1, 0,
                             x + half, y + half, z, 0, 0, 1, 1, 1, x - half, y + half, z, 0, 0, 1, 0, 1};
        const MeshFace f[2] = {{-1, 0, {0, 1, 2}}, {-1, 0, {0, 2, 3}}};
        Node(g)->AddMeshPart(v, 4, 1, f, 2, 1, kVertexPlain, 1);
        return g;
    }
    uint32_t Box(float x0, float y0, float z0, float x1, float y1, float z1) {
        const uint32_t b = scene_->CreateModel(nullptr, -1);
        std::vector<float> v;
        std::vector<MeshFace> f;
        Cube(x0, y0, z0, x1, y1, z1, -1, &v, &f);
        Node(b)->AddMeshPart(v.data(), 8, 1, f.data(), static_cast<int>(f.size()), 1, kVertexPlain, 1);
        return b;
    }
    // A camera at (x, y + 100, z + 37) looking along -Y.
    uint32_t Camera(float x, float y, float z) {
        const uint32_t c = scene_->CreateCamera(0);
        Node(c)->Translate(x, y + 100, z + 37, 0);
        float front[3] = {0, -1, 0}, up[3] = {0, 0, 1};
        Node(c)->SetWorldPose(nullptr, front, up);
        return c;
    }
    Vec3 Pos(uint32_t node) {
        Vec3 p{};
        Node(node)->GetWorldPose(&p, nullptr, nullptr);
        return p;
    }

    // The characters' services of a stage with no world around it; they
    // outlive the derived fixtures' stages.
    NoActorServices noActors_;
};
