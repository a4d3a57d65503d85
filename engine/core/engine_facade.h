// The handle classes through which code outside the engine reaches engine
// objects. Each method looks its handle up in the table of its own kind and,
// when that fails (stale, wrong kind, 0), returns its fixed stale result
// without touching anything; otherwise it forwards to the object.
//
// Kinds whose objects arrive with later subsystems (scene graphs, nodes and
// character models; layers and images) get their classes with those
// subsystems; movies and the input holder, which the engine's devices own,
// get theirs with the movie and input libraries.
#pragma once

#include <cstdint>

#include "engine/core/engine_handle.h"

class EngineRootHandle : public EngineHandle {
  public:
    void SetSoundFolder(const char* path);
    void SetTextureFolder(const char* path);
    void SetImageFolder(const char* path);
    int OpenPack(const char* path, int slot);
    void Present();
    void DrawTextLine(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b);
    void GetFrameCounters(uint32_t* primitives, uint32_t* vertices);
    int SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue, int flags);
    uint32_t CreateView(int x, int y, int width, int height);
    uint32_t GetMainView();
    uint32_t DestroyView(uint32_t view);
    uint32_t CreateScene(int groups);
    uint32_t GetMainScene();
    uint32_t DestroyScene(uint32_t scene);
    uint32_t CreateLayer();
    uint32_t GetMainLayer();
    void SetAmbientLight(float r, float g, float b);
    void SetMipFilter(int mode);
    void SetMipLodBias(float bias);
    uint32_t CreateSoundEmitter();
    void DestroySoundEmitter(uint32_t emitter);
    // A new plain emitter of this root with a duplicate of the emitter's sound.
    uint32_t CloneSoundEmitter(uint32_t emitter);
    int CreateRenderTargetMaterial(const char* name, int width, int height, const float* ambient,
                                   const float* diffuse, const float* specular, float power,
                                   const float* emissive);
    int CreateMaterial(const char* textureName, int frameCount, const float* ambient, const float* diffuse,
                       const float* specular, float power, const float* emissive, int keyFlag, uint8_t keyRed,
                       uint8_t keyGreen, uint8_t keyBlue, const char* alphaName, const char* vertexShaderFile,
                       uint32_t declaration, const char* pixelShaderFile, int option1, int option2);
    void ReleaseMaterial(int material);
};

class RenderViewHandle : public EngineHandle {
  public:
    int GetRect(int* x, int* y, int* width, int* height);
    int RenderToTexture(uint32_t camera, int material, uintptr_t nodes, int count, int clear);
    int Render(uint32_t camera, int option1, int option2);
    int PrepareTextures(uint32_t camera);
    int WarmUp(uint32_t camera);
    int DrawLayer(uint32_t layer, int option);
    int SetClearColor(float r, float g, float b);
    int ProjectPoint(uint32_t camera, const float* point, float* position, int option1, int option2);
    int SetFogEnable(int flag);
    int SetFogColor(float r, float g, float b);
    int SetFogDensity(float density);
    int SetFogRange(float start, float end);
};

// Holds a plain material index (-1 none) in the handle word.
class MaterialHandle : public EngineHandle {
  public:
    int StepFrame(int step, int mode);
};

// The clip table of a character's motion (kind 0x07). Stale: 0, AddClip -1.
class MotionDataHandle : public EngineHandle {
  public:
    MotionDataHandle() = default;
    explicit MotionDataHandle(uint32_t value) { Set(value); }

    int GetClipCount() const;
    int AddClip(int first, int last, int loopStart, int loopEnd, int blendFrames, int transition, float speed,
                int ease) const;
    // A negative index is refused.
    int SetClip(int index, int first, int last, int loopStart, int loopEnd, int blendFrames, int transition,
                float speed, int ease) const;
    // Each output may be null; 0 for an index outside the table or an empty slot.
    int GetClip(int index, int* first, int* last, int* frameCount, int* loopStart, int* loopEnd,
                int* loopLength, int* blendFrames, int* transition, float* speed, int* ease) const;
    int ModifyClip(int index, int code, int value) const;
};

class SoundEmitterHandle : public EngineHandle {
  public:
    int Load(const char* file);
    int SetVolume(float volume);
    int Play(int mode);
    int Stop();
    int Halt();
};
