// The character root through a fake character source: bone and weapon
// points, their names, links that follow them, and a source that grows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/effect_shapes.h"
#include "tests/effects/effect_fixture.h"

namespace {

// A character made of real scene nodes, so a test can move a part and the effect reads the new
// pose. It starts with two bones, Hips as index 0 and Head as index 1, and without weapons; more
// of either can be added at any time, also after an effect is bound.
class FakeCharacter : public EffectCharacterSource {
  public:
    explicit FakeCharacter(uint32_t scene) : scene_(scene) {
        root = Make(0, 0, 0);
        AddSegment("Hips", 0, 0, 10);
        AddSegment("Head", 0, 0, 20);
    }
    uint32_t Make(float x, float y, float z) {
        const uint32_t n = scene_.CreateGroupNode(0);
        SceneNodeHandle(n).Translate(x, y, z, 0);
        return n;
    }
    // Both lists grow together, because one index selects the name and the node of a bone.
    void AddSegment(const std::string& name, float x, float y, float z) {
        names.push_back(name);
        segments.push_back(Make(x, y, z));
    }
    void AddWeapon(float x) { weapons.push_back(Make(x, 0, 0)); }

    int32_t GetSegmentCount() override { return static_cast<int32_t>(segments.size()); }
    int GetSegmentName(int32_t i, char* buffer, size_t size) override {
        if (i < 0 || i >= GetSegmentCount() || size == 0) return 0;
        std::strncpy(buffer, names[static_cast<size_t>(i)].c_str(), size - 1);
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand.
        buffer[size - 1] = '\0';
        return 1;
    }
    uint32_t GetSegment(int32_t i) override {
        // An index out of range gives 0, the value for no node.
        return i >= 0 && i < GetSegmentCount() ? segments[static_cast<size_t>(i)] : 0;
    }
    int32_t GetWeaponCount() override { return static_cast<int32_t>(weapons.size()); }
    uint32_t GetRootNode() override { return root; }
    uint32_t GetWeapon(int32_t w) override {
        return w >= 0 && w < GetWeaponCount() ? weapons[static_cast<size_t>(w)] : 0;
    }
    // Each weapon gets the same two vectors. The second one is the point the tests expect at
    // WeaponRE: with the weapon at x = 3 it lies at x = 3, z = 5.
    const float* GetWeaponOffset(int32_t) override { return start; }
    const float* GetWeaponRotation(int32_t) override { return end; }

    SceneGraphHandle scene_;
    uint32_t root = 0;
    std::vector<std::string> names;
    std::vector<uint32_t> segments, weapons;
    float start[3] = {0, 0, 1};
    float end[3] = {0, 0, 5};
};

class EffectCharacterTest : public EffectFixture {};

}  // namespace

TEST_F(EffectCharacterTest, WeaponPointNamesAndEnds) {
    FakeCharacter actor(scene_);
    Effect e(context_);
    EffectCharacter* root = e.Root();
    EXPECT_EQ(root->FindWeaponEnd(0, "WeaponRS"), -1);  // unbound
    // The result is 0 here, 1 once there are weapons and 2 for the last call with 3 as its
    // argument.
    EXPECT_EQ(e.AttachToCharacter(&actor, 1), 0);       // no weapons: no weapon points
    EXPECT_EQ(root->GetWeaponCount(), 0);
    EXPECT_EQ(root->FindWeaponEnd(0, "WeaponRS"), -1);
    EXPECT_EQ(e.FindObject("WeaponRS"), nullptr);
    actor.AddWeapon(1);
    actor.AddWeapon(2);
    // The weapons were added after the first binding, so the character is bound again to make
    // their points known.
    EXPECT_EQ(e.AttachToCharacter(&actor, 1), 1);
    struct Case {
        int weapon;
        const char* name;
        int end;
    };
    // Names belong to one weapon: WeaponRS is end 0 and WeaponRE end 1 of weapon 0, while weapon 1
    // answers to WeaponLS. Another weapon's name, an unknown name and a weapon index that does not
    // exist all give -1.
    const Case cases[] = {{0, "WeaponRS", 0},  {0, "WeaponRE", 1}, {0, "Tip", -1},     {0, "Sphere", -1},
                          {0, "WeaponLS", -1}, {1, "WeaponLS", 0}, {5, "WeaponRS", -1}};
    for (const Case& c : cases) EXPECT_EQ(root->FindWeaponEnd(c.weapon, c.name), c.end) << c.weapon << c.name;
    EXPECT_STREQ(EffectCharacter::GetWeaponPointName(1, 0), "WeaponLS");
    EXPECT_EQ(EffectCharacter::GetWeaponPointName(1, 2), nullptr);
    // Bones are found by exact name, capitals included, and the result is the index in the source.
    EXPECT_EQ(root->FindPoint("Head"), 1);
    EXPECT_EQ(root->FindPoint("head"), -1);
    EXPECT_EQ(e.AttachToCharacter(&actor, 3), 2);
    EXPECT_EQ(e.GetWeaponCount(), 0);
}

TEST_F(EffectCharacterTest, ObjectsFollowTheCharacterBonesAndWeaponPoints) {
    FakeCharacter actor(scene_);
    actor.AddWeapon(3);
    Effect e(context_);
    // Makes a box that is linked by name to a point of the character. The keys at 0 and 1 enclose
    // the 0.5 evaluated below, and the raw pointer is taken before the effect becomes the owner.
    auto make = [&](const char* name, const char* link) {
        auto o = std::make_unique<EffectBox>(&e, true);
        o->SetName(name);
        o->data->link1Name = link;
        o->InsertKey(Key(o.get(), 0.0f));
        o->InsertKey(Key(o.get(), 1.0f));
        o->Build();
        EffectObject* p = o.get();
        e.AddObject(std::move(o));
        return p;
    };
    EffectObject* onHead = make("onHead", "Head");
    EffectObject* onTip = make("onTip", "WeaponRE");
    EffectObject* onBody = make("onBody", "Character");
    // Unbound: the placement.
    e.Restart();
    EXPECT_EQ(onBody->linkMatrix1, &e.placement);
    ASSERT_EQ(e.AttachToCharacter(&actor, 1), 1);
    // Moved after binding, so the 50 expected below, in the box and in the effect's placement,
    // must come from reading the root node again.
    SceneNodeHandle(actor.root).Translate(0, 50, 0, 0);
    // Links were last set while no character was bound, so the effect is restarted before it is
    // evaluated.
    e.Restart();
    e.Evaluate(0.5f);
    float p[3];
    EXPECT_FLOAT_EQ(onHead->matrix.GetRow(3, p)[2], 20.0f);
    onTip->matrix.GetRow(3, p);
    EXPECT_FLOAT_EQ(p[0], 3.0f);
    EXPECT_FLOAT_EQ(p[2], 5.0f);
    onBody->matrix.GetRow(3, p);
    EXPECT_FLOAT_EQ(p[1], 50.0f);
    EXPECT_FLOAT_EQ(e.placement.Get(3, 1), 50.0f);
}

TEST_F(EffectCharacterTest, ASourceThatGrowsAfterBindingNeverWritesPastTheBoundPoints) {
    FakeCharacter actor(scene_);
    Effect e(context_);
    e.AttachToCharacter(&actor, 1);
    // The source now has 42 bones and two weapons, but the effect was bound to two bones and none.
    // Evaluate must keep to the bound counts, or it would write beyond the points it has.
    for (int i = 0; i < 40; ++i) actor.AddSegment("Extra" + std::to_string(i), 1, 1, 1);
    actor.AddWeapon(1);
    actor.AddWeapon(1);
    e.Evaluate(0.1f);
    EXPECT_EQ(e.Root()->GetPointCount(), 2);
    EXPECT_EQ(e.Root()->GetWeaponCount(), 0);
    // Index 2 is valid in the source but is the first one past the bound points.
    EXPECT_EQ(e.Root()->GetPointMatrix(2), nullptr);
    // A long bone name is cut to the 64-byte buffer.
    actor.names[0] = std::string(200, 'b');
    // The name was changed after binding and is still seen. Of its 200 characters 63 remain, plus
    // the terminator.
    EXPECT_EQ(std::strlen(e.Root()->GetSegmentName(0)), 63u);
}
