// The engine root over the null graphics system: objects it owns, packs,
// materials and textures, views and the handle facade; and the engine's
// devices beside it (movies, the input holder).
#include <gtest/gtest.h>
#include <platform/media.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/app/engine_devices.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/core/motion_data.h"
#include "engine/core/render_view.h"
#include "engine/core/root_hooks.h"
#include "engine/files/data_pack.h"
#include "engine/files/pack_writer.h"
#include "engine/image2d/image_encode.h"
#include "engine/render/device_resources.h"
#include "engine/video/movie.h"
#include "engine/video/movie_handle.h"

namespace fs = std::filesystem;

namespace {

// Stand-ins for the objects of later subsystems: the root only stores them.
struct FakeObject {
    // The group count handed to the scene hook, kept so that tests can read back what the root
    // asked for; layers leave it at 0.
    int groups = 0;
};
// Goes up in the create hooks and down in the destroy hooks. TearDown expects 0, so a scene or
// layer that the root does not give back fails the test that made it.
int g_liveFakes = 0;

SceneGraph* MakeScene(EngineRoot*, int groups) {
    ++g_liveFakes;
    // The pointer is a SceneGraph in type only. It may be stored and compared, but must be cast
    // back to FakeObject before it is read or deleted.
    return reinterpret_cast<SceneGraph*>(new FakeObject{groups});
}
void DropScene(SceneGraph* s) {
    --g_liveFakes;
    delete reinterpret_cast<FakeObject*>(s);
}
Layer2D* MakeLayer(EngineRoot*) {
    ++g_liveFakes;
    return reinterpret_cast<Layer2D*>(new FakeObject{});
}
void DropLayer(Layer2D* l) {
    --g_liveFakes;
    delete reinterpret_cast<FakeObject*>(l);
}

// Makes the parent folders first, so tests can write into subfolders directly. The stream is a
// temporary and closes at the end of the statement, so the file is complete on return.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> SolidBmp(uint8_t r, uint8_t g, uint8_t b, int size = 8) {
    RgbaImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.Set(x, y, r, g, b);
    return EncodeBmp24(image);
}

class RootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep the folders apart when tests run in parallel.
        dir_ = fs::temp_directory_path() / ("vh_root_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        system_ = gfx::MakeNullSystem(gfx::NullSystemConfig{});
        // The override has to be in place before the root is created, because the root makes its
        // device from the current system.
        gfx::SetSystemOverride(system_.get());
        hooks_.createScene = MakeScene;
        hooks_.destroyScene = DropScene;
        hooks_.createLayer = MakeLayer;
        hooks_.destroyLayer = DropLayer;
        // The 3 before the hooks is the number of groups for the main scene, which a test below
        // reads back.
        handle_ = CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 3, hooks_);
        root_ = LookupEngineRoot(handle_);
        ASSERT_NE(root_, nullptr);
        root_->SetTextureFolder(dir_.string().c_str());
        devices_ = std::make_unique<EngineDevices>(*root_);
    }
    void TearDown() override {
        // The devices were built on a reference to the root, so they go first. The root follows
        // while its graphics system is still installed, and only then is the override cleared,
        // before system_ itself is destroyed with the fixture.
        devices_.reset();
        DestroyEngineRoot(handle_);
        EXPECT_EQ(g_liveFakes, 0);
        EXPECT_EQ(LookupEngineRoot(handle_), nullptr);
        gfx::SetSystemOverride(nullptr);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }
    // Fills in plain white colours and defaults so a test names only what it cares about. The
    // result is a material index, where 0 is valid and a failure is negative.
    int MakeMat(const char* name, int frames = 0, int key = 0, const char* alpha = nullptr,
                const char* shader = nullptr) {
        const float white[3] = {1, 1, 1};
        return root_->CreateMaterial(name, frames, white, white, white, 10, white, key, 0, 0, 255, alpha,
                                     shader, 0, nullptr, 0, 1);
    }
    class Material* Mat(int index) {
        return LookupMaterial(index);
    }

    fs::path dir_;
    std::unique_ptr<gfx::System> system_;
    RootObjectHooks hooks_;
    uint32_t handle_ = 0;
    EngineRoot* root_ = nullptr;
    std::unique_ptr<EngineDevices> devices_;
};

TEST_F(RootTest, InitMakesMainViewSceneAndLayerAndDefaults) {
    EXPECT_EQ(LookupEngineRoot(handle_), root_);
    EXPECT_NE(root_->GetMainView(), 0u);
    EXPECT_EQ(HandleKindOf(root_->GetMainView()), 0x02u);
    ASSERT_NE(root_->GetMainScene(), 0u);
    EXPECT_EQ(reinterpret_cast<FakeObject*>(LookupSceneGraph(root_->GetMainScene()))->groups, 3);
    EXPECT_NE(root_->GetMainLayer(), 0u);
    EXPECT_FLOAT_EQ(root_->AmbientLight()[0], 0.3f);
    EXPECT_STREQ(root_->SoundFolder(), ".");
    EXPECT_STREQ(root_->ImageFolder(), ".");
    // Folder names longer than their 128-byte fields are cut, not overrun.
    const std::string longFolder(300, 'f');
    root_->SetImageFolder(longFolder.c_str());
    // 127 characters remain because the last of the 128 bytes holds the terminator.
    EXPECT_EQ(std::string(root_->ImageFolder()), longFolder.substr(0, 127));
    RenderDevice* d = LookupRenderDevice(root_->Device());
    ASSERT_NE(d, nullptr);
    // The default ambient of 0.3 becomes 0.3 * 255 = 76.5, cut to 76, which is 0x4C in each colour
    // byte.
    EXPECT_EQ(d->device->GetRenderState(gfx::RenderState::Ambient), 0x004C4C4Cu);
}

TEST_F(RootTest, SceneGroupCountIsRememberedForLaterScenes) {
    const uint32_t five = root_->CreateScene(5);
    // A group count of 0 means the last count given, here 5, not a scene without groups.
    const uint32_t again = root_->CreateScene(0);
    EXPECT_EQ(reinterpret_cast<FakeObject*>(LookupSceneGraph(five))->groups, 5);
    EXPECT_EQ(reinterpret_cast<FakeObject*>(LookupSceneGraph(again))->groups, 5);
    // Destroying the main scene makes the next one main.
    const uint32_t main = root_->GetMainScene();
    root_->DestroyScene(main);
    // The main scene was made first and five next, so five takes its place.
    EXPECT_EQ(root_->GetMainScene(), five);
    EXPECT_EQ(LookupSceneGraph(main), nullptr);
}

TEST_F(RootTest, PackSlotsAcceptOnlyTheirNumbersAndReopenClosesTheOldPack) {
    std::string error;
    ASSERT_TRUE(WritePack(Path("one.dfo"), {{"a.txt", {'1'}}}, true, &error)) << error;
    ASSERT_TRUE(WritePack(Path("two.dfo"), {{"b.txt", {'2'}}}, true, &error)) << error;
    // The pack itself is good; only the slot number 4 is refused, and the loop below checks that
    // nothing was stored in any other slot instead.
    EXPECT_EQ(root_->OpenPack(Path("one.dfo").c_str(), 4), 0);
    for (int slot : {1, 2, 3, 5}) EXPECT_EQ(root_->GetPack(slot), nullptr);
    EXPECT_EQ(root_->OpenPack(Path("missing.dfo").c_str(), 2), 0);
    ASSERT_EQ(root_->OpenPack(Path("one.dfo").c_str(), 2), 1);
    ASSERT_EQ(root_->OpenPack(Path("two.dfo").c_str(), 2), 1);
    int index = -1;
    // b.txt exists only in the second pack, so finding it proves that the slot was replaced and
    // not left on the first.
    EXPECT_TRUE(root_->GetPack(2)->FindEntry("b.txt", &index));
    // A failed reopen keeps the pack the slot had.
    EXPECT_EQ(root_->OpenPack(Path("missing.dfo").c_str(), 2), 0);
    EXPECT_NE(root_->GetPack(2), nullptr);
    EXPECT_EQ(root_->GetPack(4), nullptr);
    // The asynchronous pack is a separate thing: opening slot 2 the ordinary way does not provide
    // one.
    EXPECT_EQ(root_->GetAsyncPack(2), nullptr);
}

TEST_F(RootTest, DeviceMoviesAreFoundByExtensionOrderAndNeverHandedOutUnopened) {
    // The files go into the current folder, which other test processes may share, so the name
    // carries the process id.
    const std::string base = "vh_movie_probe_" + std::to_string(getpid());
    plat::MediaWriteOptions shape;
    shape.width = 64;
    shape.height = 48;
    shape.seconds = 0.2;
    std::string error;
    ASSERT_TRUE(plat::WriteMediaFile((fs::current_path() / (base + ".avi")).string(), shape, &error))
        << error;
    ASSERT_TRUE(plat::WriteMediaFile((fs::current_path() / (base + ".mpg")).string(), shape, &error))
        << error;
    WriteBytes(fs::current_path() / (base + "_broken.mpg"), {1, 2, 3});
    EXPECT_EQ(devices_->CreateMovie((base + "_broken.mpg").c_str(), 0, 0, 320, 240), 0u)
        << "a broken file yields no movie";
    // Both an .avi and an .mpg exist under this base name, so the path found shows which extension
    // is tried first.
    const uint32_t movie = devices_->CreateMovie(base.c_str(), 0, 0, 320, 240);
    ASSERT_NE(movie, 0u);
    EXPECT_NE(LookupMovie(movie)->Path().find(".mpg"), std::string::npos);
    // A name that already has an extension is taken as given, even though the .mpg would win for
    // the bare name.
    const uint32_t avi = devices_->CreateMovie((base + ".avi").c_str(), 0, 0, 320, 240);
    ASSERT_NE(avi, 0u);
    EXPECT_NE(LookupMovie(avi)->Path().find(".avi"), std::string::npos);
    EXPECT_EQ(devices_->CreateMovie((base + ".mp3").c_str(), 0, 0, 1, 1), 0u);
    devices_->DestroyMovie(movie);
    EXPECT_EQ(LookupMovie(movie), nullptr);
    // TearDown removes only the temporary folder, so files in the current folder have to be
    // deleted here.
    fs::remove(fs::current_path() / (base + ".avi"));
    fs::remove(fs::current_path() / (base + ".mpg"));
    fs::remove(fs::current_path() / (base + "_broken.mpg"));
}

TEST_F(RootTest, DeviceInputIsMadeOnceAndEmittersComeAndGo) {
    const uint32_t input = devices_->CreateInput(plat::ModuleInstance());
    EXPECT_NE(input, 0u);
    // A second request returns the handle of the existing input holder instead of making another.
    EXPECT_EQ(devices_->CreateInput(plat::ModuleInstance()), input);
    const uint32_t emitter = root_->CreateSoundEmitter(1);
    ASSERT_NE(emitter, 0u);
    root_->DestroySoundEmitter(emitter);
    EXPECT_EQ(LookupSoundEmitter(emitter), nullptr);
    root_->DestroySoundEmitter(emitter);  // stale: nothing
}

TEST_F(RootTest, TexturesAreSharedByTheFileTheyComeFrom) {
    WriteBytes(dir_ / "stone.tga", EncodeTga(RgbaImage(4, 4), 24));
    const int a = MakeMat("stone.tga");
    // Neither case nor extension matters: STONE finds stone.tga and ends up on the same texture
    // record.
    const int b = MakeMat("STONE");
    ASSERT_GE(a, 0);
    ASSERT_EQ(Mat(a)->frameCount, 1);
    ASSERT_EQ(Mat(b)->frameCount, 1);
    TextureRecord* t = Mat(a)->frames[0]->textures[0];
    EXPECT_EQ(Mat(b)->frames[0]->textures[0], t);
    // The count holds the users beyond the first, so two materials give 1 and a single one gives
    // 0.
    EXPECT_EQ(t->references, 1);
    EXPECT_STREQ(t->name, "stone");

    // Same base name in other folders or formats: separate textures.
    WriteBytes(dir_ / "a" / "stone.tga", EncodeTga(RgbaImage(4, 4), 24));
    WriteBytes(dir_ / "b" / "stone.bmp", SolidBmp(1, 2, 3));
    // The folder is joined with a backslash, so the loader has to accept both separators within
    // one path.
    const int c = MakeMat((Path("a") + "\\stone.tga").c_str());
    const int d = MakeMat((Path("b") + "\\stone.bmp").c_str());
    ASSERT_EQ(Mat(c)->frameCount, 1);
    ASSERT_EQ(Mat(d)->frameCount, 1);
    EXPECT_NE(Mat(c)->frames[0]->textures[0], Mat(d)->frames[0]->textures[0]);
    EXPECT_NE(Mat(c)->frames[0]->textures[0], t);
    // A different colour key is a different texture too.
    const int keyed = MakeMat("stone.tga", 0, 1);
    EXPECT_NE(Mat(keyed)->frames[0]->textures[0], t);
    EXPECT_EQ(Mat(keyed)->keyed, 1);

    // Releasing drops references until the last user frees the device texture.
    const uint32_t device = t->deviceTexture;
    root_->ReleaseMaterial(a);
    EXPECT_EQ(t->references, 0);
    EXPECT_NE(LookupDeviceTexture(device), nullptr);
    // This is the last user. From here on only the saved device handle is looked at, not the
    // record t.
    root_->ReleaseMaterial(b);
    EXPECT_EQ(LookupDeviceTexture(device), nullptr);
    EXPECT_EQ(LookupMaterial(b), nullptr);
}

TEST_F(RootTest, NumberedFramesSkipMissingFilesAndImageListsLoadEachLine) {
    WriteBytes(dir_ / "fire00.bmp", SolidBmp(255, 0, 0));
    WriteBytes(dir_ / "fire02.bmp", SolidBmp(0, 255, 0));
    // Three frames are asked for, fire00 to fire02. As fire01 is missing the rest close up, so
    // frame 1 holds fire02.
    const int fire = MakeMat("fire", 3);
    ASSERT_GE(fire, 0);
    EXPECT_EQ(Mat(fire)->frameCount, 2);
    EXPECT_EQ(Mat(fire)->currentFrame, 0);
    EXPECT_STREQ(Mat(fire)->frames[1]->textures[0]->name, "fire02");

    // The list mixes line endings, a blank line, padding spaces and a missing file; only the two
    // names that load become frames.
    std::ofstream(dir_ / "anim.ifl") << "fire00.bmp\r\n\r\n   fire02.bmp  \nnothere.bmp\n";
    const int list = MakeMat("anim.ifl");
    EXPECT_EQ(Mat(list)->frameCount, 2);
    // A missing list still gives a valid material, just one without frames.
    EXPECT_EQ(Mat(MakeMat("nolist.ifl"))->frameCount, 0);
    // A list in a folder of its own: each listed file is found by its own
    // name (here in the texture folder), a bare name found nowhere else
    // beside the list.
    WriteBytes(dir_ / "lists" / "beside.bmp", SolidBmp(0, 0, 255));
    std::ofstream(dir_ / "lists" / "away.ifl") << "fire02.bmp\nbeside.bmp\nnothere.bmp\n";
    const int away = MakeMat((Path("lists") + "\\away.ifl").c_str());
    ASSERT_EQ(Mat(away)->frameCount, 2);
    EXPECT_EQ(Mat(away)->frames[0]->textures[0], Mat(fire)->frames[1]->textures[0])
        << "the texture folder's fire02, shared with the numbered set";
    EXPECT_STREQ(Mat(away)->frames[1]->textures[0]->name, "beside");

    // The name NULL asks for a material without a texture. It is valid, but has no current frame,
    // shown by -1.
    const int none = MakeMat("NULL");
    EXPECT_EQ(Mat(none)->frameCount, 0);
    EXPECT_EQ(Mat(none)->currentFrame, -1);
    const int negative = MakeMat("fire", -4);
    EXPECT_EQ(Mat(negative)->frameCount, 4);
    // A negative count is stored as its magnitude while no frames are loaded, so frameCount can
    // exceed the size of frames. Code that indexes frames must not rely on the count alone.
    EXPECT_TRUE(Mat(negative)->frames.empty());
    EXPECT_EQ(Mat(MakeMat("nothing", 2))->frameCount, 0);

    // A frame count from a broken model file never spins through billions of
    // names, and the most negative count does not overflow.
    EXPECT_EQ(Mat(MakeMat("fire", 2000000000))->frameCount, 2);
    // Negating INT_MIN does not fit in an int, so the magnitude is held at INT_MAX.
    EXPECT_EQ(Mat(MakeMat("fire", INT_MIN))->frameCount, INT_MAX);
}

TEST_F(RootTest, StepFramePlaysOnceOrLoops) {
    for (int i = 0; i < 3; ++i)
        WriteBytes(dir_ / ("walk0" + std::to_string(i) + ".bmp"), SolidBmp(10, 20, static_cast<uint8_t>(i)));
    const int m = MakeMat("walk", 3);
    ASSERT_EQ(Mat(m)->frameCount, 3);
    MaterialHandle h;
    h.Set(static_cast<uint32_t>(m));
    // One call: the frame before it, the step and mode passed in, then the expected return value
    // and the frame after it.
    struct Step {
        int from, step, mode, result, to;
    };
    // There are three frames. Mode 2 wraps: from 2 a step of 2 reaches 4, which is frame 1, and
    // returns 1. Mode 1 plays once: from 1 a step of 5 stops at frame 2 and returns 0, while
    // landing exactly on the last frame still returns 1. A step of -1 leaves the frame alone but
    // returns 1, a step of 0 goes back to frame 0, and a step of 1 in mode 3 changes nothing and
    // returns 0.
    const Step steps[] = {
        {2, 1, 2, 1, 0},  {2, 2, 2, 1, 1},  {2, 1, 1, 0, 2}, {0, 2, 1, 1, 2}, {1, 5, 1, 0, 2},
        {1, -1, 1, 1, 1}, {1, -1, 2, 1, 1}, {2, 0, 7, 1, 0}, {1, 1, 3, 0, 1},
    };
    for (const Step& s : steps) {
        // Set directly so that no case depends on where the previous one ended.
        Mat(m)->currentFrame = s.from;
        EXPECT_EQ(h.StepFrame(s.step, s.mode), s.result) << s.from << " " << s.step << " " << s.mode;
        EXPECT_EQ(Mat(m)->currentFrame, s.to) << s.from << " " << s.step << " " << s.mode;
    }
    MaterialHandle untextured;
    untextured.Set(static_cast<uint32_t>(MakeMat("NULL")));
    // Without frames there is nothing to step, so even looping mode reports 0.
    EXPECT_EQ(untextured.StepFrame(1, 2), 0);
}

TEST_F(RootTest, RenderTexturesAreRenderTargetsOnly) {
    WriteBytes(dir_ / "mirror.bmp", SolidBmp(1, 1, 1));
    const int file = MakeMat("mirror.bmp");
    EXPECT_EQ(root_->CreateRenderTexture("mirror", 16, 64), nullptr);
    TextureRecord* rt = root_->CreateRenderTexture("mirror", 64, 64);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->mapType, 3);
    // A file texture and a render target may share a name and still be separate records, because
    // only a render target can be drawn into.
    EXPECT_NE(rt, Mat(file)->frames[0]->textures[0]);
    // Asking again at the same size finds the existing target whatever the case of the name, and
    // counts one more user.
    EXPECT_EQ(root_->CreateRenderTexture("MIRROR", 64, 64), rt);
    EXPECT_EQ(rt->references, 1);
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const int target = root_->CreateRenderTargetMaterial("water", 128, 128, grey, grey, grey, 1, grey);
    ASSERT_EQ(Mat(target)->frameCount, 1);
    EXPECT_EQ(GetMaterialTextureMapType(target, 0), 3);
    EXPECT_NE(GetMaterialTexture(target, 0), 0u);
    // A layer index past the end gives the null handle, not an error.
    EXPECT_EQ(GetMaterialTexture(target, 1), 0u);
    // If the target cannot be made at this size the material still is, with no frames to draw.
    EXPECT_EQ(Mat(root_->CreateRenderTargetMaterial("tiny", 8, 8, grey, grey, grey, 1, grey))->frameCount, 0);
}

TEST_F(RootTest, ClonesShareFramesAndAddedLayersAppend) {
    WriteBytes(dir_ / "base.bmp", SolidBmp(1, 1, 1));
    WriteBytes(dir_ / "light.bmp", SolidBmp(2, 2, 2));
    const int m = MakeMat("base.bmp");
    ASSERT_EQ(root_->AddMaterialTextures(m, "light.bmp", 0, 2, 0, 0, 0, 0, nullptr, 0, 1), 1);
    EXPECT_EQ(GetMaterialTextureCount(m), 2);
    // The added texture is appended after the base one as layer 1 and keeps the map type 2 passed
    // in.
    EXPECT_EQ(GetMaterialTextureMapType(m, 1), 2);
    EXPECT_EQ(root_->AddMaterialTextures(m, "NULL", 0, 2, 0, 0, 0, 0, nullptr, 0, 1), 0);
    EXPECT_EQ(root_->AddMaterialTextures(-1, "light.bmp", 0, 2, 0, 0, 0, 0, nullptr, 0, 1), 0);
    const int clone = root_->CloneMaterial(m);
    ASSERT_GE(clone, 0);
    // The clone holds the same frame object, not a copy of it, so both materials see one set of
    // textures.
    EXPECT_EQ(Mat(clone)->frames[0], Mat(m)->frames[0]);
    const uint32_t texture = GetMaterialTexture(m, 0);
    root_->ReleaseMaterial(m);
    EXPECT_NE(LookupDeviceTexture(texture), nullptr);  // the clone still uses it
    // The clone must keep the very same device texture, not load it again once the first material
    // has gone.
    EXPECT_EQ(GetMaterialTexture(clone, 0), texture);
    root_->ReleaseMaterial(clone);
    EXPECT_EQ(LookupDeviceTexture(texture), nullptr);
    EXPECT_EQ(root_->CloneMaterial(12345), -1);
}

TEST_F(RootTest, VertexShadersAreSharedByFileAndBadOnesLeaveNone) {
    std::ofstream(dir_ / "wave.vsh") << "vs.1.1\nm4x4 oPos, v0, c0\nmov oT0, v7\nmov oD0, c4\n";
    std::ofstream(dir_ / "bad.vsh") << "vs.1.1\nfrobnicate r0, v0\n";
    const std::string wave = Path("wave.vsh"), bad = Path("bad.vsh");
    const int a = MakeMat("NULL", 0, 0, nullptr, wave.c_str());
    const int b = MakeMat("NULL", 0, 0, nullptr, wave.c_str());
    ASSERT_NE(Mat(a)->vertexShader, nullptr);
    EXPECT_EQ(Mat(a)->vertexShader, Mat(b)->vertexShader);
    // As with textures, two users show as 1.
    EXPECT_EQ(Mat(a)->vertexShader->references, 1);
    // A shader that does not assemble costs the material only its shader; the material itself is
    // still made.
    EXPECT_EQ(Mat(MakeMat("NULL", 0, 0, nullptr, bad.c_str()))->vertexShader, nullptr);
    RenderDevice* d = LookupRenderDevice(root_->Device());
    // Counted while both materials hold the one shared shader, so releasing the two lowers it by
    // 1, not 2.
    const int live = d->device->Stats().liveShaders;
    root_->ReleaseMaterial(a);
    root_->ReleaseMaterial(b);  // untextured materials release their shader too
    EXPECT_EQ(d->device->Stats().liveShaders, live - 1);
    EXPECT_EQ(root_->LoadPixelShader("any.psh"), nullptr);
}

TEST_F(RootTest, NewViewsHaveTheirDefaults) {
    RenderViewHandle view;
    view.Set(root_->CreateView(10, 20, 300, 200));
    RenderView* v = LookupRenderView(view.Get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->fogEnable, 0);
    EXPECT_EQ(v->fogMode, 1);
    EXPECT_FLOAT_EQ(v->fogDensity, 1.0f);
    EXPECT_FLOAT_EQ(v->fogStart, 0.0f);
    EXPECT_FLOAT_EQ(v->fogEnd, 1000.0f);
    float r = 1, g = 1, b = 1;
    v->GetClearColor(&r, &g, &b);
    EXPECT_EQ(r + g + b, 0.0f);
    // Each output pointer may be null on its own, so a caller can ask for just the parts it needs.
    EXPECT_EQ(view.GetRect(nullptr, nullptr, nullptr, nullptr), 1);
    int x = 0, h = 0;
    view.GetRect(&x, nullptr, nullptr, &h);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(view.Render(0, 0, 0), 0);  // no camera: nothing
    EXPECT_EQ(view.SetFogRange(5, 50), 1);
    EXPECT_FLOAT_EQ(v->fogEnd, 50.0f);
    ASSERT_EQ(view.SetClearColor(0, 1, 0), 1);
    // Red, green and blue of 0, 1, 0 are packed below a full alpha byte: FF, 00, FF, 00.
    EXPECT_EQ(LookupDeviceView(v->deviceView)->clearColour, 0xFF00FF00u);
    root_->DestroyView(view.Get());
    EXPECT_EQ(LookupRenderView(view.Get()), nullptr);
}

// Every facade method on a handle that does not look up does nothing and
// returns its fixed value.
TEST_F(RootTest, StaleAndWronglyKindedHandlesReturnTheirFixedValues) {
    const uint32_t view = root_->GetMainView();
    // A root that was destroyed.
    const uint32_t other = CreateEngineRoot(nullptr, 0, 0, 320, 240, 32, 0, 1, 1, hooks_);
    ASSERT_NE(other, 0u);
    DestroyEngineRoot(other);
    // Covers the null handle, a root that once existed, a live handle of another kind, and a value
    // that no root was given.
    const uint32_t stale[] = {0, other, view, 0x01FFFFFFu};
    const float c[3] = {1, 1, 1};
    uint16_t ramp[256] = {};
    struct Case {
        const char* name;
        // Returning a 64-bit integer lets unsigned handles and the signed -1 share one table
        // without being confused with each other.
        std::function<int64_t(EngineRootHandle&)> call;
        int64_t stale;
    };
    const Case cases[] = {
        {"OpenPack", [](EngineRootHandle& h) { return h.OpenPack("x.dfo", 2); }, 0},
        {"SetGammaRamp", [&](EngineRootHandle& h) { return h.SetGammaRamp(ramp, ramp, ramp, 0); }, 0},
        {"CreateView", [](EngineRootHandle& h) { return int64_t{h.CreateView(0, 0, 10, 10)}; }, 0},
        {"GetMainView", [](EngineRootHandle& h) { return int64_t{h.GetMainView()}; }, 0},
        {"DestroyView", [&](EngineRootHandle& h) { return int64_t{h.DestroyView(view)}; }, 0},
        {"CreateScene", [](EngineRootHandle& h) { return int64_t{h.CreateScene(2)}; }, 0},
        {"GetMainScene", [](EngineRootHandle& h) { return int64_t{h.GetMainScene()}; }, 0},
        {"DestroyScene", [&](EngineRootHandle& h) { return int64_t{h.DestroyScene(root_->GetMainScene())}; },
         0},
        {"CreateLayer", [](EngineRootHandle& h) { return int64_t{h.CreateLayer()}; }, 0},
        {"GetMainLayer", [](EngineRootHandle& h) { return int64_t{h.GetMainLayer()}; }, 0},
        {"CreateSoundEmitter", [](EngineRootHandle& h) { return int64_t{h.CreateSoundEmitter()}; }, 0},
        {"CreateMaterial",
         [&](EngineRootHandle& h) {
             return int64_t{
                 h.CreateMaterial("NULL", 0, c, c, c, 1, c, 0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0)};
         },
         -1},
        {"CreateRenderTargetMaterial",
         [&](EngineRootHandle& h) {
             return int64_t{h.CreateRenderTargetMaterial("rt", 64, 64, c, c, c, 1, c)};
         },
         -1},
        {"voids",
         [&](EngineRootHandle& h) {
             // These calls return nothing, so the proof is indirect: the counters start at 7 each
             // and must still add up to 14. The settings they would have changed are checked after
             // the loop.
             h.SetSoundFolder("s");
             h.SetTextureFolder("t");
             h.SetImageFolder("i");
             h.Present();
             h.DrawTextLine(0, 0, "x", 1, 2, 3);
             uint32_t p = 7, v = 7;
             h.GetFrameCounters(&p, &v);
             h.SetAmbientLight(1, 0, 0);
             h.SetMipFilter(1);
             h.SetMipLodBias(2);
             h.DestroySoundEmitter(0x0C000000u);
             h.ReleaseMaterial(0);
             return int64_t{p + v};
         },
         14},
    };
    RenderDevice* d = LookupRenderDevice(root_->Device());
    // Taken before the loop, so that a Present which got through a stale handle would show up as a
    // higher count.
    const uint64_t presents = d->device->Stats().presents;
    for (uint32_t value : stale) {
        for (const Case& k : cases) {
            EngineRootHandle h;
            h.Set(value);
            EXPECT_EQ(k.call(h), k.stale) << k.name << " on 0x" << std::hex << value;
        }
        RenderViewHandle v;
        // The main view's handle is stale for a root but perfectly good for a view, so it is
        // swapped for one of the wrong kind here.
        v.Set(value == view ? handle_ : value);  // a root handle where a view is expected
        int x = 5;
        EXPECT_EQ(v.GetRect(&x, nullptr, nullptr, nullptr), 0);
        // A failed call must leave the caller's variable as it was.
        EXPECT_EQ(x, 5);
        EXPECT_EQ(v.SetClearColor(1, 1, 1), 0);
        EXPECT_EQ(v.Render(0, 0, 0), 0);
        EXPECT_EQ(v.RenderToTexture(0, 0, 0, 0, 0), 0);
        EXPECT_EQ(v.DrawLayer(root_->GetMainLayer(), 0), 0);
        EXPECT_EQ(v.ProjectPoint(0, nullptr, nullptr, 0, 0), 0);
        EXPECT_EQ(v.SetFogEnable(1) + v.SetFogColor(1, 1, 1) + v.SetFogDensity(2) + v.SetFogRange(1, 2), 0);
        MovieHandle m;
        m.Set(value);
        EXPECT_EQ(m.Play(2) + m.Stop() + m.Update() + m.GetState() + m.SetVolume(0.5f), 0);
    }
    MaterialHandle none;
    // -1 is what a failed material creation returns, so storing it in a handle unchecked has to be
    // harmless.
    none.Set(static_cast<uint32_t>(-1));
    EXPECT_EQ(none.StepFrame(1, 2), 0);
    // Nothing was touched through the stale handles.
    EXPECT_EQ(d->device->Stats().presents, presents);
    // The view's own live handle was passed to DestroyView through every stale root, and it must
    // have survived.
    EXPECT_NE(LookupRenderView(view), nullptr);
    EXPECT_STREQ(root_->SoundFolder(), ".");
    EXPECT_FLOAT_EQ(root_->AmbientLight()[0], 0.3f);
    EXPECT_FLOAT_EQ(LookupRenderView(view)->fogDensity, 1.0f);
}

// Uses no fixture, because a root made by one would take up a place and move the limit this test
// counts to.
TEST(RootCreation, FailsWithoutADeviceAndAtTheEighthRoot) {
    gfx::NullSystemConfig broken;
    broken.failCreateDevice = true;
    auto system = gfx::MakeNullSystem(broken);
    gfx::SetSystemOverride(system.get());
    // Without hooks the root has no way to make scenes or layers, yet its creation must still
    // succeed on a working device.
    const RootObjectHooks none;
    EXPECT_EQ(CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 1, none), 0u);
    auto working = gfx::MakeNullSystem(gfx::NullSystemConfig{});
    gfx::SetSystemOverride(working.get());
    std::vector<uint32_t> roots;
    for (int i = 0; i < 8; ++i) roots.push_back(CreateEngineRoot(nullptr, 0, 0, 64, 64, 32, 0, 1, 1, none));
    EXPECT_EQ(roots[6] != 0, true);
    // Seven roots fit at once: indices 0 to 6 succeed and the eighth request gets the null handle.
    EXPECT_EQ(roots[7], 0u);
    // The list includes the failed eighth entry, so destroying handle 0 has to do nothing.
    for (uint32_t r : roots) DestroyEngineRoot(r);
    // Cleared before the two local systems are destroyed at the end of the scope, so that no later
    // test sees a dangling override.
    gfx::SetSystemOverride(nullptr);
}

}  // namespace

TEST_F(RootTest, TexturesOnDiskAreSearchedLbtTgaBmp) {
    WriteBytes(dir_ / "wall.bmp", SolidBmp(1, 2, 3));
    WriteBytes(dir_ / "wall.tga", EncodeTga(RgbaImage(4, 4), 24));
    const int m = MakeMat("wall");
    ASSERT_EQ(Mat(m)->frameCount, 1);
    // The name has no extension and both files exist, so the share key, which contains the file
    // name, shows that the .tga was preferred.
    EXPECT_NE(Mat(m)->frames[0]->textures[0]->shareKey.find("wall.tga"), std::string::npos);
}

TEST_F(RootTest, ShutdownReleasesTheMotionDataOfItsRoot) {
    // The count spans all roots, so the test compares against a baseline instead of assuming zero.
    const int before = LiveMotionDataCount();
    const uint32_t owned = CreateMotionData(root_);
    const uint32_t shared = CreateMotionData(root_);
    AddMotionDataRef(shared);
    // This record belongs to no root, so destroying the fixture's root must not release it; the
    // test does so itself.
    const uint32_t other = CreateMotionData(nullptr);
    EXPECT_EQ(LiveMotionDataCount(), before + 3);
    // Each record of this root loses one reference: owned goes from 1 to 0 and is freed, shared
    // goes from 2 to 1 and stays until the release below.
    DestroyEngineRoot(handle_);
    // The root's own reference goes; a record with another user stays for it.
    EXPECT_EQ(LookupMotionData(owned), nullptr);
    EXPECT_NE(LookupMotionData(shared), nullptr);
    ReleaseMotionData(shared);
    EXPECT_EQ(LookupMotionData(shared), nullptr);
    ReleaseMotionData(other);
    EXPECT_EQ(LiveMotionDataCount(), before);
    // Gives the fixture a live root again, so that TearDown has one to destroy.
    handle_ = CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 3, hooks_);
    root_ = LookupEngineRoot(handle_);
}
