// Characters with measured bodies and a recording effect player for the
// tests of the game's effects (markers, delayed hits, the target finder,
// projectiles), over the headless effect scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/view_handles.h"
#include "effects/effect_player.h"
#include "tests/effects/effect_fixture.h"

namespace game_effects {

// One upright body of radius r and height 40 standing at (x, y, 0), facing +x.
struct BodyOwner : SectorOwner {
    Vec3 position{0, 0, 20}, front{1, 0, 0};
    float radius = 5.0f;
    int CollisionNodeCount() const override { return 1; }
    bool CollisionBounds(int, float box6[6]) const override {
        const float b[6] = {-radius, radius, -radius, radius, -20, 20};
        for (int k = 0; k < 6; ++k) box6[k] = b[k];
        return true;
    }
    bool CollisionPose(int, Vec3* p, Vec3* f, Vec3* u) const override {
        if (p) *p = position;
        if (f) *f = front;
        if (u) *u = Vec3{0, 0, 1};
        return true;
    }
    bool PartIsTarget(int) const override { return false; }
};

struct Character {
    BodyOwner owner;
    NoActorServices services;
    Actor actor{services};
    Character(float x, float y, float r = 5.0f, float range = 100.0f, float angle = 90.0f) {
        MoveTo(x, y);
        owner.radius = r;
        actor.Sector().Setup(&owner, range, angle, 10, 50);
        actor.Sector().Update();
    }
    void MoveTo(float x, float y, float z = 0.0f) {
        owner.position = Vec3{x, y, z + 20.0f};
        actor.Sector().Update();
    }
};

// What the effect player was asked to do, in order.
struct Journal {
    std::vector<std::string> lines;
    int live = 0;
};

class FakeEffect : public GameEffect {
  public:
    FakeEffect(Journal* j, std::string name) : journal_(j), name_(std::move(name)) { ++journal_->live; }
    ~FakeEffect() override { --journal_->live; }
    void SetLooping(bool on) override { looping = on; }
    void SetVisible(bool on) override { visible = on; }
    void AttachTo(Actor* c) override { attached = c; }
    void SetLocalMatrix(const EffectMatrix& m) override { matrix = m; }
    const std::string& Name() const { return name_; }
    bool looping = false, visible = true;
    Actor* attached = nullptr;
    EffectMatrix matrix;

  private:
    Journal* journal_;
    std::string name_;
};

// Plays nothing: it keeps what it is handed, as the manager's lists do.
class FakePlayer : public EffectPlayer {
  public:
    std::unique_ptr<GameEffect> CreateEffect(int id) override {
        return std::make_unique<FakeEffect>(&journal, "id" + std::to_string(id));
    }
    std::unique_ptr<GameEffect> CreateActionEffect(Actor&, int action) override {
        return std::make_unique<FakeEffect>(&journal, "action" + std::to_string(action));
    }
    std::unique_ptr<GameEffect> CreateNamedEffect(const char* name) override {
        if (std::string(name) == "missing") return nullptr;
        return std::make_unique<FakeEffect>(&journal, name);
    }
    GameEffect* Play(std::unique_ptr<GameEffect> e, Actor* c) override {
        auto* f = static_cast<FakeEffect*>(e.get());
        journal.lines.push_back("play " + f->Name() + (c != nullptr ? " on character" : " in world"));
        played.push_back(std::move(e));
        return played.back().get();
    }
    FakeEffect* Played(size_t i) const { return static_cast<FakeEffect*>(played[i].get()); }
    Journal journal;
    std::vector<std::unique_ptr<GameEffect>> played;
};

class GameEffectFixture : public EffectFixture {
  protected:
    void SetUp() override {
        EffectFixture::SetUp();
        camera_ = SceneGraphHandle(scene_).CreateCamera(0);
        views_.engineRoot = rootHandle_;
        views_.sceneGraph = scene_;
        views_.sceneCamera = camera_;
    }
    uint32_t camera_ = 0;
    // The handles the lists and sprites under test are made with.
    ViewHandles views_;
    FakePlayer player_;
};

}  // namespace game_effects
