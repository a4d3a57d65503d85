#include "effects/weather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "effects/weather_samples.h"
#include "scene/particle_nodes.h"
#include "tests/effects/effect_fixture.h"

namespace {

class WeatherTest : public EffectFixture {
  protected:
    void SetUp() override {
        EffectFixture::SetUp();
        camera_ = SceneGraphHandle(scene_).CreateCamera(0);
        // At the origin, looking along +y, z up.
        float p[3] = {0, 0, 0}, f[3] = {0, 1, 0}, u[3] = {0, 0, 1};
        SceneNodeHandle(camera_).SetWorldPose(p, f, u);
    }
    static ParticleEmitterNode* Emitter(const Weather& w) {
        return static_cast<ParticleEmitterNode*>(LookupSceneNode(w.emitter));
    }
    // Emits n particles and puts them where the test wants them.
    static void Place(const Weather& w, const std::vector<std::array<float, 3>>& at) {
        ParticleEmitterNode* e = Emitter(w);
        e->SetParticlesPerEmit(static_cast<int>(at.size()));
        e->Emit(1.0f);
        for (size_t i = 0; i < at.size(); ++i) {
            Particle* p = e->GetParticle(static_cast<int>(i));
            ASSERT_TRUE(p->alive);
            for (int k = 0; k < 3; ++k) p->position[k] = p->previous[k] = at[i][static_cast<size_t>(k)];
            p->previous[2] += 10.0f;
        }
    }
    uint32_t camera_ = 0;
};

TEST_F(WeatherTest, ParameterFileKeepsItsColumnsAndRoundTrips) {
    Snow a(scene_, camera_, "snow");
    a.SetSkyWidth(512.5f);
    a.sky = 12.0f;
    a.flakeSize = 3.25f;
    const std::string text = a.FormatParams();
    const std::string expected =
        "TextureFile        snow\n"
        "ParticleCapacity   5000\n"
        "DropletCapacity    400\n"
        "SkyWidth           512.5\n"
        "SkyHeight          1000\n"
        "GroundForce        0.1\n"
        "WindForce          0.1\n"
        "ParticlePerFrame   100\n"
        "Sky                12\n"
        "Ground             -500\n"
        "ParticleLength     5000\n"
        "DropletLength      400\n"
        "HasWind            1\n"
        "HasRandomWind      1\n"
        "SnowRadius         3.25\n";
    EXPECT_EQ(text, expected);

    const std::string path = ::testing::TempDir() + "weather_round_trip.txt";
    ASSERT_EQ(a.SaveParams(path.c_str()), 1);
    Snow b(scene_, camera_, nullptr);
    ASSERT_EQ(b.LoadParams(path.c_str()), 1);
    EXPECT_EQ(b.FormatParams(), text);
    std::remove(path.c_str());

    Rain r(scene_, camera_);
    EXPECT_EQ(r.FormatParams().find("TextureFile"), std::string::npos) << "no texture, no line";
    EXPECT_EQ(r.FormatParams(), MakeSampleRainParams());
    EXPECT_EQ(r.LoadParams("/nonexistent/rain.txt"), 0);
    EXPECT_EQ(r.SaveParams("/nonexistent/rain.txt"), 0);
}

TEST_F(WeatherTest, ParameterTextCases) {
    struct Case {
        const char* text;
        float ground, flake;
        int particleLength, shapeLength, shapeCapacity;
    };
    // Rain starts at ground -200, capacities 2000 and 100; snow at -500, 5000, 400.
    const Case rain[] = {
        {"Ground -300", -300, 0, 2000, 100, 100},
        {"SnowRadius 2 Ground -7", -7, 0, 2000, 100, 100},  // "2" is read as a name and skipped
        {"Bogus 7 Ground -5", -5, 0, 2000, 100, 100},
        {"DropletLength 9999", -200, 0, 2000, 100, 100},  // never past the capacity
        {"DropletCapacity 50 DropletLength 80", -200, 0, 2000, 50, 50},
        {"DropletCapacity 0 DropletCapacity -3", -200, 0, 2000, 100, 100},
        {"ParticleLength -4", -200, 0, 0, 100, 100},
        {"Ground nonsense Ground", -200, 0, 2000, 100, 100},
        {"Ground", -200, 0, 2000, 100, 100},
    };
    for (const Case& c : rain) {
        Rain r(scene_, camera_);
        const std::string t = c.text;
        r.ParseParams(t.data(), t.size());
        EXPECT_FLOAT_EQ(r.ground, c.ground) << c.text;
        EXPECT_EQ(r.particleLength, c.particleLength) << c.text;
        EXPECT_EQ(r.shapeLength, c.shapeLength) << c.text;
        EXPECT_EQ(r.shapeCapacity, c.shapeCapacity) << c.text;
    }
    Snow s(scene_, camera_, "snow");
    const std::string t = "SnowRadius 2 Ground -300";
    s.ParseParams(t.data(), t.size());
    EXPECT_FLOAT_EQ(s.flakeSize, 2.0f);
    EXPECT_FLOAT_EQ(s.ground, -300.0f);

    // A token longer than 127 bytes is refused, name or value.
    Rain longToken(scene_, camera_);
    const std::string huge = "Ground " + std::string(200, '7') + " Sky " + std::string(128, 'x') + " Sky 4";
    longToken.ParseParams(huge.data(), huge.size());
    EXPECT_FLOAT_EQ(longToken.ground, -200.0f);
    EXPECT_FLOAT_EQ(longToken.sky, 4.0f);
}

TEST_F(WeatherTest, CapacitiesAreFixedOnceActivated) {
    Snow s(scene_, camera_, "snow");
    EXPECT_EQ(s.SetParticleCapacity(1000), 1);
    EXPECT_EQ(s.particleLength, 1000);
    EXPECT_EQ(s.SetParticleCapacity(0), 0);
    EXPECT_EQ(s.SetParticlePerFrame(-1), 0);
    EXPECT_EQ(s.particlesPerEmission, 100);
    s.Activate();
    EXPECT_EQ(s.SetParticleCapacity(500), 0);
    EXPECT_EQ(s.SetDropletCapacity(10), 0);
    EXPECT_EQ(s.SetTextureFile("rain"), 0);
    EXPECT_EQ(s.particleCapacity, 1000);
    EXPECT_EQ(Emitter(s)->Capacity(), 1000);
    EXPECT_EQ(s.drifts.size(), 1000u);
}

// One frame of rain over placed drops: at the ground a drop is removed,
// behind the camera it is culled, and no more than the shape length is drawn.
TEST_F(WeatherTest, RainKillsCullsAndCapsInAScriptedFrame) {
    Rain r(scene_, camera_);
    const std::string t = "DropletLength 2";
    r.ParseParams(t.data(), t.size());
    r.Activate();
    Place(r, {{0, 100, -200},  // exactly at the ground: removed
              {0, -100, 0},    // behind the camera: culled
              {0, 100, 0},     // drawn
              {5, 150, 10},    // drawn
              {0, 200, 0}});   // past the shape length: not drawn, not counted
    // A fraction of a frame: nothing emitted, nothing moved.
    r.Update(0.001f);
    EXPECT_EQ(Emitter(r)->LiveCount(), 4);
    EXPECT_EQ(r.culled, 1);
    EXPECT_EQ(r.drawn, 2);
    const float* v = static_cast<const float*>(SceneNodeHandle(r.meshNode).GetMeshPartInfo(0));
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[1], 100.0f);          // drop 0, vertex 0: the particle
    EXPECT_FLOAT_EQ(v[8 + 2], 10.0f);       // vertex 1: its trail point
    EXPECT_FLOAT_EQ(v[3 * 8 + 1], 150.0f);  // drop 1
    // Next frame nothing is in view: last frame's two drops are cleared.
    Emitter(r)->GetParticle(2)->position[1] = -100.0f;
    Emitter(r)->GetParticle(3)->position[1] = -100.0f;
    Emitter(r)->GetParticle(4)->position[1] = -100.0f;
    r.Update(0.001f);
    EXPECT_EQ(r.drawn, 0);
    EXPECT_EQ(r.culled, 4);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[3 * 8 + 1], 0.0f);
}

// A scripted minute of snow: particles fall, flakes stay within the capacity,
// nothing falls below the ground, and the same seed gives the same snow.
TEST_F(WeatherTest, SnowRunStaysWithinItsLimitsAndRepeatsWithASeed) {
    auto run = [&](uint32_t seed) {
        // A scene of its own: forces push every emitter of their scene.
        EngineRootHandle root;
        root.Set(rootHandle_);
        const uint32_t scene = root.CreateScene(3);
        const uint32_t camera = SceneGraphHandle(scene).CreateCamera(0);
        float p[3] = {0, 0, 0}, f[3] = {0, 1, 0}, u[3] = {0, 0, 1};
        SceneNodeHandle(camera).SetWorldPose(p, f, u);
        Snow s(scene, camera, nullptr);
        s.SetParticleCapacity(300);
        s.SetDropletCapacity(50);
        s.SetParticlePerFrame(20);
        s.SetRandomSeed(seed);
        s.Activate();
        int most = 0;
        for (int frame = 0; frame < 60; ++frame) {
            s.Update(2.0f);
            EXPECT_LE(s.drawn, 50);
            EXPECT_LE(Emitter(s)->LiveCount(), 300);
            most = std::max(most, s.drawn);
        }
        return std::make_pair(most, s.windTime);
    };
    // The weather leaves the runtime generator alone.
    plat::SRand(7);
    const int first = plat::Rand();
    plat::SRand(7);
    {
        Rain r(scene_, camera_);
        Snow s(scene_, camera_, "snow");
    }
    EXPECT_EQ(plat::Rand(), first);
    plat::SRand(7);
    const auto a = run(11);
    plat::SRand(7);
    const auto b = run(11);
    EXPECT_GT(a.first, 0);
    EXPECT_EQ(a, b);
}

}  // namespace
