/*
 * Forwards calls made on handles to the engine objects behind them. Each method resolves its
 * handle word afresh through a lookup for its kind, returns a fixed value if that finds nothing,
 * and otherwise passes its arguments on in order. No object pointer is kept between calls, so an
 * object destroyed in the meantime is noticed at the next call. Most results are the object's own;
 * where the object's call has no result to pass on, the method supplies a constant.
 */
#include "engine/core/engine_facade.h"

#include <algorithm>

#include "engine/audio/sound_emitter.h"
#include "engine/core/engine_root.h"
#include "engine/core/motion_data.h"
#include "engine/core/render_view.h"

// Declares the local root and may return from the enclosing method, so it goes first in the body
// and only once. It expands to two statements and must not be the unbraced body of an if.
#define ROOT_OR(stale)                          \
    EngineRoot* root = LookupEngineRoot(Get()); \
    if (!root) return stale
// The same for methods that return void: on a stale root the call is silently dropped.
#define ROOT_OR_NOTHING()                       \
    EngineRoot* root = LookupEngineRoot(Get()); \
    if (!root) return

void EngineRootHandle::SetSoundFolder(const char* path) {
    ROOT_OR_NOTHING();
    root->SetSoundFolder(path);
}
void EngineRootHandle::SetTextureFolder(const char* path) {
    ROOT_OR_NOTHING();
    root->SetTextureFolder(path);
}
void EngineRootHandle::SetImageFolder(const char* path) {
    ROOT_OR_NOTHING();
    root->SetImageFolder(path);
}
int EngineRootHandle::OpenPack(const char* path, int slot) {
    ROOT_OR(0);
    return root->OpenPack(path, slot);
}
void EngineRootHandle::Present() {
    ROOT_OR_NOTHING();
    root->Present();
}
void EngineRootHandle::DrawTextLine(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b) {
    ROOT_OR_NOTHING();
    root->DrawTextLine(x, y, text, r, g, b);
}
// With a stale root neither counter is written, so the caller should set both beforehand.
void EngineRootHandle::GetFrameCounters(uint32_t* primitives, uint32_t* vertices) {
    ROOT_OR_NOTHING();
    root->GetFrameCounters(primitives, vertices);
}
int EngineRootHandle::SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue,
                                   int flags) {
    ROOT_OR(0);
    return root->SetGammaRamp(red, green, blue, flags);
}
// The stale result 0 is itself a handle that fails every lookup, so a caller that goes on to use
// it gets stale results rather than a wrong object.
uint32_t EngineRootHandle::CreateView(int x, int y, int width, int height) {
    ROOT_OR(0);
    return root->CreateView(x, y, width, height);
}
uint32_t EngineRootHandle::GetMainView() {
    ROOT_OR(0);
    return root->GetMainView();
}
// Returns 0 whether or not the root was found, so a caller can assign the result over its own
// handle and be left with none.
uint32_t EngineRootHandle::DestroyView(uint32_t view) {
    ROOT_OR(0);
    root->DestroyView(view);
    return 0;
}
uint32_t EngineRootHandle::CreateScene(int groups) {
    ROOT_OR(0);
    return root->CreateScene(groups);
}
uint32_t EngineRootHandle::GetMainScene() {
    ROOT_OR(0);
    return root->GetMainScene();
}
// Returns 0 in both cases, as DestroyView does, for clearing the caller's handle.
uint32_t EngineRootHandle::DestroyScene(uint32_t scene) {
    ROOT_OR(0);
    root->DestroyScene(scene);
    return 0;
}
uint32_t EngineRootHandle::CreateLayer() {
    ROOT_OR(0);
    return root->CreateLayer();
}
uint32_t EngineRootHandle::GetMainLayer() {
    ROOT_OR(0);
    return root->GetMainLayer();
}
void EngineRootHandle::SetAmbientLight(float r, float g, float b) {
    ROOT_OR_NOTHING();
    root->SetAmbientLight(r, g, b);
}
void EngineRootHandle::SetMipFilter(int mode) {
    ROOT_OR_NOTHING();
    root->SetMipFilter(mode);
}
void EngineRootHandle::SetMipLodBias(float bias) {
    ROOT_OR_NOTHING();
    root->SetMipLodBias(bias);
}
uint32_t EngineRootHandle::CreateSoundEmitter() {
    ROOT_OR(0);
    return root->CreateSoundEmitter(0);
}
// Only the root's handle is checked here; the emitter's goes on to the root as a plain value.
void EngineRootHandle::DestroySoundEmitter(uint32_t emitter) {
    ROOT_OR_NOTHING();
    root->DestroySoundEmitter(emitter);
}
uint32_t EngineRootHandle::CloneSoundEmitter(uint32_t emitter) {
    ROOT_OR(0);
    return root->CloneSoundEmitter(emitter);
}
// Stale is -1 here and in CreateMaterial, not 0, because materials are named by plain index and -1
// is the index that means none.
int EngineRootHandle::CreateRenderTargetMaterial(const char* name, int width, int height,
                                                 const float* ambient, const float* diffuse,
                                                 const float* specular, float power, const float* emissive) {
    ROOT_OR(-1);
    return root->CreateRenderTargetMaterial(name, width, height, ambient, diffuse, specular, power, emissive);
}
// Many neighbouring parameters share a type, such as the colour pointers and the key bytes, so two
// swapped in the forwarding call would still compile. Keep both lists in the same order.
int EngineRootHandle::CreateMaterial(const char* textureName, int frameCount, const float* ambient,
                                     const float* diffuse, const float* specular, float power,
                                     const float* emissive, int keyFlag, uint8_t keyRed, uint8_t keyGreen,
                                     uint8_t keyBlue, const char* alphaName, const char* vertexShaderFile,
                                     uint32_t declaration, const char* pixelShaderFile, int option1,
                                     int option2) {
    ROOT_OR(-1);
    return root->CreateMaterial(textureName, frameCount, ambient, diffuse, specular, power, emissive, keyFlag,
                                keyRed, keyGreen, keyBlue, alphaName, vertexShaderFile, declaration,
                                pixelShaderFile, option1, option2);
}
void EngineRootHandle::ReleaseMaterial(int material) {
    ROOT_OR_NOTHING();
    root->ReleaseMaterial(material);
}

// Used like ROOT_OR. One form is enough for views, since their methods all return int and give 0
// when stale.
#define VIEW_OR(stale)                          \
    RenderView* view = LookupRenderView(Get()); \
    if (!view) return stale

// A stale view leaves the four outputs unwritten, so check the result before reading them.
int RenderViewHandle::GetRect(int* x, int* y, int* width, int* height) {
    VIEW_OR(0);
    return view->GetRect(x, y, width, height);
}
int RenderViewHandle::RenderToTexture(uint32_t camera, int material, uintptr_t nodes, int count, int clear) {
    VIEW_OR(0);
    return view->RenderToTexture(camera, material, nodes, count, clear);
}
int RenderViewHandle::Render(uint32_t camera, int option1, int option2) {
    VIEW_OR(0);
    return view->Render(camera, option1, option2);
}
int RenderViewHandle::PrepareTextures(uint32_t camera) {
    VIEW_OR(0);
    return view->PrepareTextures(camera);
}
int RenderViewHandle::WarmUp(uint32_t camera) {
    VIEW_OR(0);
    return view->WarmUp(camera);
}
int RenderViewHandle::DrawLayer(uint32_t layer, int option) {
    VIEW_OR(0);
    return view->DrawLayer(layer, option);
}
int RenderViewHandle::SetClearColor(float r, float g, float b) {
    VIEW_OR(0);
    return view->SetClearColor(r, g, b);
}
// As with GetRect, position is not written when the view is stale.
int RenderViewHandle::ProjectPoint(uint32_t camera, const float* point, float* position, int option1,
                                   int option2) {
    VIEW_OR(0);
    return view->ProjectPoint(camera, point, position, option1, option2);
}
// The fog setters write the view's fields directly and return 1 themselves, so 0 from them means a
// stale handle and nothing else. Values are stored as given.
int RenderViewHandle::SetFogEnable(int flag) {
    VIEW_OR(0);
    view->fogEnable = flag;
    return 1;
}
int RenderViewHandle::SetFogColor(float r, float g, float b) {
    VIEW_OR(0);
    view->fogColor[0] = r, view->fogColor[1] = g, view->fogColor[2] = b;
    return 1;
}
int RenderViewHandle::SetFogDensity(float density) {
    VIEW_OR(0);
    view->fogDensity = density;
    return 1;
}
int RenderViewHandle::SetFogRange(float start, float end) {
    VIEW_OR(0);
    view->fogStart = start;
    view->fogEnd = end;
    return 1;
}

// The handle word holds a material index rather than a table handle. The cast restores its sign,
// so a word of 0xFFFFFFFF is looked up as -1, none.
int MaterialHandle::StepFrame(int step, int mode) {
    Material* m = LookupMaterial(static_cast<int>(Get()));
    if (!m) return 0;
    return m->StepFrame(step, mode);
}

// Used like ROOT_OR. The methods below are const because they change the motion data, not the
// handle that names it.
#define MOTION_OR(stale)                          \
    MotionData* motion = LookupMotionData(Get()); \
    if (!motion) return stale
int MotionDataHandle::GetClipCount() const {
    MOTION_OR(0);
    return motion->ClipCount();
}
// Stale is -1, unlike the 0 of the other motion methods, so that it can't be mistaken for clip
// index 0.
int MotionDataHandle::AddClip(int first, int last, int loopStart, int loopEnd, int blendFrames,
                              int transition, float speed, int ease) const {
    MOTION_OR(-1);
    return motion->AddClip(first, last, loopStart, loopEnd, blendFrames, transition, speed, ease);
}
int MotionDataHandle::SetClip(int index, int first, int last, int loopStart, int loopEnd, int blendFrames,
                              int transition, float speed, int ease) const {
    MOTION_OR(0);
    return motion->SetClip(index, first, last, loopStart, loopEnd, blendFrames, transition, speed, ease);
}
// A stale handle returns before any output is written.
int MotionDataHandle::GetClip(int index, int* first, int* last, int* frameCount, int* loopStart, int* loopEnd,
                              int* loopLength, int* blendFrames, int* transition, float* speed,
                              int* ease) const {
    MOTION_OR(0);
    return motion->GetClip(index, first, last, frameCount, loopStart, loopEnd, loopLength, blendFrames,
                           transition, speed, ease);
}
int MotionDataHandle::ModifyClip(int index, int code, int value) const {
    MOTION_OR(0);
    // The clip is looked up first because the result of this method rests on that alone: 0 covers
    // a stale handle or a missing clip, and 1 means the change was passed on, not that the code
    // had an effect.
    if (motion->Clip(index) == nullptr) return 0;
    motion->ModifyClip(index, code, value);
    return 1;
}

// Used like ROOT_OR, with the emitter as the local.
#define EMITTER_OR(stale)                              \
    SoundEmitter* emitter = LookupSoundEmitter(Get()); \
    if (!emitter) return stale
// Passes the emitter's own positional flag, the same one that SetDistances and SetDistanceFactor
// test, so the loaded voice agrees with what those calls expect.
int SoundEmitterHandle::Load(const char* file) {
    EMITTER_OR(0);
    return emitter->Load(file, emitter->positional);
}
// Returns 1 for any live emitter, even when the level was clamped: 1.5 is kept as 1.0. An emitter
// with no sound yet still remembers the level for its next load.
int SoundEmitterHandle::SetVolume(float volume) {
    EMITTER_OR(0);
    emitter->SetVolume(volume);
    return 1;
}
// Here 0 can mean either a stale handle or a sound the device did not start.
int SoundEmitterHandle::Play(int mode) {
    EMITTER_OR(0);
    return emitter->Play(mode);
}
// The 1 says that the emitter exists, not that anything was playing; the same holds for Halt.
int SoundEmitterHandle::Stop() {
    EMITTER_OR(0);
    emitter->Stop();
    return 1;
}
int SoundEmitterHandle::Halt() {
    EMITTER_OR(0);
    emitter->Halt();
    return 1;
}
