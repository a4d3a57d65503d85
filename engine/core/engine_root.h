// The engine root: the owner of what the engine draws with for one window:
// the render device, the sound device, the render views, scene graphs and
// 2-D layers, the texture, shader and material records, the sound emitters,
// the data-pack slots and the search folders. Movies and the input holder
// are the engine's devices (engine/app/engine_devices.h), which the
// application makes beside the root, so that what only draws does not carry
// the movie decoder or the input system. Game code reaches the root through
// EngineRootHandle; engine objects keep a pointer to their root.
#pragma once

#include <platform/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/core/object_list.h"
#include "engine/core/root_hooks.h"

class DataPack;
class SoundDevice;
class RenderView;
class TextFaces;

// A loaded texture or render target, shared by every frame that names it.
struct TextureRecord {
    int references = 0;  // 0 = one user
    char name[24] = {};  // base name of the file, at most 23 characters
    char alphaName[24] = {};
    int sharingGuard = 0;  // 0 whenever a material operation hands it out
    int mapType = 1;       // 1 texture, 2 light, 5 specular, 6 environment, 3 render target
    uint32_t deviceTexture = 0;
    // What sharing compares: where the file was found and how it was keyed,
    // so files of one base name in other folders or formats stay apart.
    std::string shareKey;
};

struct VertexShaderRecord {
    int references = 0;
    char file[24] = {};
    uint32_t declaration = 0;
    uint32_t reserved = 0;
    uint32_t deviceShader = 0xFFFFFFFFu;
    std::string path;  // the whole name, which sharing compares (file keeps 23 characters)
};

struct PixelShaderRecord {
    int references = 0;
    char file[24] = {};
    uint32_t deviceShader = 0xFFFFFFFFu;
};

struct MaterialFrame {
    int references = 0;  // 0 = one user
    int textureCount = 0;
    TextureRecord* textures[8] = {};
};

class EngineRoot;

// Drawn over each finished frame just before the root shows it (the engine's
// devices draw the due frame of each movie here). Main thread only.
class FrameOverlay {
  public:
    virtual ~FrameOverlay() = default;
    virtual void DrawOverFrame(EngineRoot& root) = 0;
};

class Material {
  public:
    int index = -1;
    int references = 0;
    float ambient[3] = {}, diffuse[3] = {}, specular[3] = {}, emissive[3] = {};
    float power = 0;
    EngineRoot* owner = nullptr;
    int frameCount = 0;
    int currentFrame = -1;
    std::vector<MaterialFrame*> frames;  // empty when frameCount < 0 ("no frame table")
    int keyed = 0;
    VertexShaderRecord* vertexShader = nullptr;
    PixelShaderRecord* pixelShader = nullptr;
    uint32_t deviceMaterial = 0;

    // Frame stepping: mode 1 plays once, mode 2 loops; see EngineRoot.
    int StepFrame(int step, int mode);
};

class EngineRoot {
  public:
    EngineRoot();
    virtual ~EngineRoot();
    EngineRoot(const EngineRoot&) = delete;
    EngineRoot& operator=(const EngineRoot&) = delete;

    // Keeps a copy of the hooks: what this root makes scenes, layers and image pages with.
    int Init(plat::WindowHandle window, int x, int y, int width, int height, int depth, int fullScreen,
             int groups, const RootObjectHooks& hooks);

    void Present();
    void DrawTextLine(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b);
    void SetAmbientLight(float r, float g, float b);
    void GetFrameCounters(uint32_t* primitives, uint32_t* vertices);
    int SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue, int flags);

    uint32_t CreateView(int x, int y, int width, int height);
    void DestroyView(uint32_t view);
    uint32_t GetMainView() const;
    uint32_t CreateScene(int groups);
    void DestroyScene(uint32_t scene);
    uint32_t GetMainScene() const;
    uint32_t CreateLayer();
    uint32_t GetMainLayer() const;

    void SetTextureFolder(const char* path);
    void SetImageFolder(const char* path);
    void SetSoundFolder(const char* path);
    int OpenPack(const char* path, int slot);
    DataPack* GetPack(int slot) const;
    void* GetAsyncPack(int slot) const;
    void SetMipFilter(int mode);
    void SetMipLodBias(float bias);
    // What is drawn over each frame before it is shown; null for nothing. The
    // overlay outlives the root or is taken away first.
    void SetFrameOverlay(FrameOverlay* overlay) { overlay_ = overlay; }

    uint32_t CreateSoundEmitter(int positional);
    void DestroySoundEmitter(uint32_t emitter);
    // A new emitter of this root playing a duplicate of the emitter's sound; 0 on failure.
    uint32_t CloneSoundEmitter(uint32_t emitter);

    // Materials, textures and shaders.
    int CreateMaterial(const char* textureName, int frameCount, const float* ambient, const float* diffuse,
                       const float* specular, float power, const float* emissive, int keyFlag, uint8_t keyRed,
                       uint8_t keyGreen, uint8_t keyBlue, const char* alphaName, const char* vertexShaderFile,
                       uint32_t declaration, const char* pixelShaderFile, int option1, int option2);
    int AddMaterialTextures(int material, const char* textureName, int frameCount, int mapType, int keyFlag,
                            uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue, const char* alphaName,
                            int option1, int option2);
    int CloneMaterial(int material);
    int CreateRenderTargetMaterial(const char* name, int width, int height, const float* ambient,
                                   const float* diffuse, const float* specular, float power,
                                   const float* emissive);
    void ReleaseMaterial(int material);
    TextureRecord* CreateRenderTexture(const char* name, int width, int height);
    TextureRecord* LoadTextureFile(const char* file, int mapType, int keyFlag, uint8_t keyRed,
                                   uint8_t keyGreen, uint8_t keyBlue, const char* alphaName, int share,
                                   int option1, int option2);
    int ReleaseMaterialFrame(MaterialFrame* frame);
    VertexShaderRecord* LoadVertexShader(const char* file, uint32_t declaration);
    void ReleaseVertexShader(VertexShaderRecord* record);
    PixelShaderRecord* LoadPixelShader(const char* file);
    void ReleasePixelShader(PixelShaderRecord* record);

    // Accessors for the engine's own parts.
    int Initialised() const { return initialised_; }
    plat::WindowHandle Window() const { return window_; }
    uint32_t Device() const { return device_; }
    // The root's sound device, null when none could be made.
    SoundDevice* Sound() const { return sound_.get(); }
    const char* TextureFolder() const { return folders_[0]; }
    const char* SoundFolder() const { return folders_[1]; }
    const char* ImageFolder() const { return folders_[3]; }
    const char* FirstMediaFolder() const { return folders_[6]; }
    const char* SecondMediaFolder() const { return folders_[5]; }
    int SceneGroupCount() const { return sceneGroups_; }
    const float* AmbientLight() const { return ambient_; }
    ObjectList& Textures() { return textures_; }
    ObjectList& VertexShaders() { return vertexShaders_; }
    ObjectList& Views() { return views_; }
    const RootObjectHooks& Hooks() const { return hooks_; }
    // The faces of the root's 2-D text (engine/image2d/layer_font.h), kept
    // here so each is opened once: set by the 2-D layers with the way to
    // end them, ended with the root after its layers.
    TextFaces* Faces() const { return faces_.get(); }
    void SetFaces(TextFaces* faces, void (*end)(TextFaces*)) { faces_ = FacesPtr(faces, end); }

  private:
    void Shutdown();
    void LoadImageList(Material* m, const char* folder, const char* name, int mapType, int setMapType,
                       int keyFlag, uint8_t r, uint8_t g, uint8_t b, const char* alphaName, int option);
    void BuildFrames(Material* m, const char* textureName, int frameCount, int mapType, int setMapType,
                     int keyFlag, uint8_t r, uint8_t g, uint8_t b, const char* alphaName, int option1,
                     int option2);
    void DestroyMaterial(Material* m);
    void ReleaseTextureRecord(TextureRecord* t);
    bool ReadTextureBytes(const char* folder, const char* name, const char* extension, const char* ext1,
                          const char* ext2, const char* ext3, int diskFirstExt, std::vector<uint8_t>* bytes,
                          std::string* where);

    int initialised_ = 0;
    plat::WindowHandle window_ = nullptr;
    uint32_t device_ = 0;
    std::unique_ptr<SoundDevice> sound_;
    int fullScreen_ = 0;
    ObjectList views_, scenes_, layers_, reserved_, textures_, vertexShaders_, pixelShaders_, emitters_;
    float ambient_[3] = {};
    FrameOverlay* overlay_ = nullptr;
    // texture, sound, model, image, motion, second media, first media
    char folders_[7][128];
    DataPack* packs_[4] = {};  // slots 2, 1, 3, 5
    void* asyncPacks_[4] = {};
    int sceneGroups_ = 1;
    RootObjectHooks hooks_;
    using FacesPtr = std::unique_ptr<TextFaces, void (*)(TextFaces*)>;
    FacesPtr faces_{nullptr, nullptr};
};

uint32_t CreateEngineRoot(plat::WindowHandle window, int x, int y, int width, int height, int depth,
                          int fullScreen, int hardwareDevice, int groups, const RootObjectHooks& hooks);
int DestroyEngineRoot(uint32_t handle);

int GetMaterialDeviceId(int material);
int GetMaterialTextureCount(int material);
uint32_t GetMaterialTexture(int material, int layer);
int GetMaterialTextureMapType(int material, int layer);
void AddMaterialRefs(int material, int count);
