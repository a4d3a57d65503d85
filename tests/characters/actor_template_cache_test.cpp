/*
 * Checks that users of one file share a single counted template actor, and that references kept
 * from before a clear cannot disturb the template that replaces it. Each test spawns through the
 * fixture, which asks the cache first and builds an actor only on a miss. Scene nodes are looked
 * up by number to see whether a template's actor still exists.
 */
#include "characters/actor_template_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "characters/actor.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"
#include "tests/scene/fake_environment.h"

namespace {

class TemplateCache : public ::testing::Test {
  protected:
    void SetUp() override {
        scene_ = std::make_unique<SceneGraph>(nullptr, &env_, 3);
        graph_ = RegisterSceneGraph(scene_.get());
        ASSERT_NE(graph_, 0u);
    }
    void TearDown() override {
        // The templates own nodes in this graph, so they go while it is still registered; the live
        // count then shows any leaked node.
        cache.Clear();
        UnregisterSceneGraph(scene_.get());
        scene_.reset();
        EXPECT_EQ(SceneNode::LiveCount(), 0);
    }
    // What the stage does to spawn a character of `file`.
    TemplateRef Spawn(const char* file) {
        TemplateRef ref = cache.Acquire(file);
        if (ref) return ref;
        // Only a miss gets here; the new actor is hidden, then handed over to the cache, which
        // owns it from then on.
        std::unique_ptr<Actor> a = Actor::Create(none_, graph_, nullptr, file, file, 3, 0);
        a->SetVisible(0);
        return cache.Add(std::move(a));
    }
    bool NodeAlive(uint32_t node) { return LookupSceneNode(node) != nullptr; }

    FakeEnvironment env_;
    std::unique_ptr<SceneGraph> scene_;
    uint32_t graph_ = 0;
    NoActorServices none_;
    ActorTemplateCache cache;
};

TEST_F(TemplateCache, CountsUsersOfOneFile) {
    const TemplateRef a = Spawn("m005"), b = Spawn("m005"), c = Spawn("m005");
    EXPECT_EQ(a.actor, b.actor);
    EXPECT_EQ(a.serial, c.serial);
    EXPECT_EQ(cache.Size(), 1);
    EXPECT_EQ(cache.CountOf(a), 3);
    EXPECT_EQ(cache.NetIdOf(a), ActorTemplateCache::kTemplateNetId);
    EXPECT_EQ(a.actor->Identity().NetId(), ActorTemplateCache::kTemplateNetId)
        << "no message addresses a template";
    // Saved now, because a.actor dangles once the last user releases the template.
    const uint32_t node = a.actor->Node();
    cache.Release(a);
    cache.Release(b);
    EXPECT_EQ(cache.CountOf(c), 1);
    EXPECT_TRUE(NodeAlive(node));
    cache.Release(c);
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_FALSE(NodeAlive(node));  // released with the template
    // Names compare exactly.
    Spawn("m005");
    EXPECT_FALSE(cache.Acquire("M005"));
    EXPECT_FALSE(cache.Acquire("m00"));
    EXPECT_FALSE(cache.Add(nullptr));
}

TEST_F(TemplateCache, ClearLeavesOldUsersHarmless) {
    const TemplateRef old1 = Spawn("b001"), old2 = Spawn("b001");
    const uint32_t oldNode = old1.actor->Node();
    cache.Clear();  // a region switch, whatever the counts
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_FALSE(NodeAlive(oldNode));
    const TemplateRef fresh = Spawn("b001");
    // The serial tells the two apart even if the new actor lands at the old address.
    EXPECT_NE(fresh.serial, old1.serial);
    // The characters of the old region go away: the new template keeps its user.
    cache.Release(old1);
    cache.Release(old2);
    EXPECT_EQ(cache.CountOf(fresh), 1);
    EXPECT_TRUE(NodeAlive(fresh.actor->Node()));
    // An empty reference releases nothing, so the count of 1 is left for the next call to bring to
    // zero.
    cache.Release(TemplateRef());
    cache.Release(fresh);
    EXPECT_EQ(cache.Size(), 0);
}

}  // namespace
