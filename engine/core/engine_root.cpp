/*
 * Builds and tears down the set of objects that belongs to one window, and hands out 32-bit
 * handles in place of pointers. Init makes the render device first, then a first view, scene and
 * layer; later calls append to the same lists, and the first entry of a list serves as its main
 * object. Scenes and layers are made and destroyed through the hooks copied in Init. Calls that
 * reach the render device test initialised_ first, while pack and folder calls carry no such test.
 * Shutdown empties the lists while the device still exists, and the destructor closes the packs
 * after that.
 */
#include "engine/core/engine_root.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/audio/sound_device.h"
#include "engine/audio/sound_emitter.h"
#include "engine/core/motion_data.h"
#include "engine/core/render_view.h"
#include "engine/core/root_hooks.h"
#include "engine/files/data_pack.h"
#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"

namespace {

// Pack slot number -> field position (slots 2, 1, 3, 5 in field order).
int PackField(int slot) {
    // Slot numbers are not array indexes: slot 2 lives in packs_[0] and slot 5 in packs_[3]. Slot
    // 4 or another unlisted number gives -1, which callers must test before they index packs_.
    switch (slot) {
        case 2:
            return 0;
        case 1:
            return 1;
        case 3:
            return 2;
        case 5:
            return 3;
        default:
            return -1;
    }
}

// Null input becomes an empty string, and a longer text is cut to size - 1 characters, so a
// 128-byte folder field keeps 127.
void CopyCut(char* out, size_t size, const char* in) {
    std::snprintf(out, size, "%s", in ? in : "");
}

// Frees the list entry but not the object, which the caller still has to unregister and destroy.
// Null means the object is not in this list, so the Destroy methods turn away a handle that
// belongs to another root before anything is freed.
template <class T>
T* UnlinkObject(ObjectList& list, T* object) {
    if (ObjectListEntry* e = list.Find(object)) {
        list.Unlink(e);
        delete e;
        return object;
    }
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ creation

uint32_t CreateEngineRoot(plat::WindowHandle window, int x, int y, int width, int height, int depth,
                          int fullScreen, int, int groups, const RootObjectHooks& hooks) {
    // The root is held here until registration succeeds. When Init fails or no handle is given,
    // its destructor runs on return, and Shutdown undoes an Init that had finished.
    auto root = std::make_unique<EngineRoot>();
    if (root->Init(window, x, y, width, height, depth, fullScreen, groups, hooks)) {
        const uint32_t handle = RegisterEngineRoot(root.get());
        if (handle) {
            root.release();
            return handle;
        }
    }
    return 0;
}

int DestroyEngineRoot(uint32_t handle) {
    EngineRoot* root = LookupEngineRoot(handle);
    if (!root) return 0;
    // The root is unregistered before its teardown starts. Shutdown unregisters it once more,
    // because a root can also be deleted without passing through here, as in CreateEngineRoot.
    UnregisterEngineRoot(root);
    delete root;
    return 1;
}

EngineRoot::EngineRoot() {
    for (auto& f : folders_) CopyCut(f, sizeof f, ".");
}

EngineRoot::~EngineRoot() {
    if (initialised_) Shutdown();
    // OpenPack does not test initialised_, so a root that was never initialised can still own
    // packs; they are therefore closed outside Shutdown.
    for (DataPack*& p : packs_) {
        if (p) p->Close();
        delete p;
        p = nullptr;
    }
}

int EngineRoot::Init(plat::WindowHandle window, int x, int y, int width, int height, int depth,
                     int fullScreen, int groups, const RootObjectHooks& hooks) {
    // A second Init on a live root is refused and changes nothing. After a failed device creation
    // the flag is still 0, so Init may be called again.
    if (initialised_) return 0;
    hooks_ = hooks;
    fullScreen_ = fullScreen;
    window_ = window;
    device_ = CreateRenderDevice(window, x, y, width, height, depth, fullScreen);
    if (!device_) {
        initialised_ = 0;
        return 0;
    }
    // Set before the parts are made: CreateScene, CreateLayer and SetAmbientLight return at once
    // while it is 0, which would leave the root without them.
    initialised_ = 1;
    auto* view = new RenderView(this, 0, 0, width, height);
    views_.PushBack(new ObjectListEntry(view));
    RegisterRenderView(view);
    sceneGroups_ = groups;
    // The result is not tested. With no createScene hook, or one that returns null, Init still
    // succeeds and GetMainScene gives 0.
    CreateScene(groups);
    CreateLayer();
    if (hooks_.initImagePages) hooks_.initImagePages(this);
    sound_ = SoundDevice::Create(window, 1, 1, 1, 1, 64, 22050, 2, 16, 200);
    SetAmbientLight(0.3f, 0.3f, 0.3f);
    return 1;
}

void EngineRoot::Shutdown() {
    ReleaseOwnedMotionData(this);
    // Materials of this root drop one reference each.
    MaterialTable& materials = MaterialRegistry();
    // The table also holds materials of other roots, hence the owner test. This loop has to come
    // before the texture and shader lists are emptied, because destroying a material looks up and
    // unlinks its records in those lists.
    for (uint32_t i = 0; i < materials.Count(); ++i) {
        Material* m = materials.Lookup(static_cast<int>(i));
        if (m && m->owner == this) ReleaseMaterial(static_cast<int>(i));
    }
    while (ObjectListEntry* e = reserved_.PopBack()) {
        UnregisterReservedObject(e->object);
        delete e;
    }
    while (ObjectListEntry* e = views_.PopBack()) {
        auto* v = static_cast<RenderView*>(e->object);
        delete e;
        UnregisterRenderView(v);
        delete v;
    }
    while (ObjectListEntry* e = scenes_.PopBack()) {
        auto* s = static_cast<SceneGraph*>(e->object);
        delete e;
        UnregisterSceneGraph(s);
        // Scenes and layers come from hooks and go back through hooks; the root frees just the
        // list entry and the registration.
        if (hooks_.destroyScene) hooks_.destroyScene(s);
    }
    while (ObjectListEntry* e = layers_.PopBack()) {
        auto* l = static_cast<Layer2D*>(e->object);
        delete e;
        UnregisterLayer2D(l);
        if (hooks_.destroyLayer) hooks_.destroyLayer(l);
    }
    // Texture and shader records still listed at this point are freed whatever their reference
    // count.
    while (ObjectListEntry* e = textures_.PopBack()) {
        auto* t = static_cast<TextureRecord*>(e->object);
        delete e;
        DeleteDeviceTexture(device_, t->deviceTexture);
        delete t;
    }
    while (ObjectListEntry* e = vertexShaders_.PopBack()) {
        auto* s = static_cast<VertexShaderRecord*>(e->object);
        delete e;
        DeleteVertexShader(device_, s->deviceShader);
        delete s;
    }
    while (ObjectListEntry* e = pixelShaders_.PopBack()) {
        auto* s = static_cast<PixelShaderRecord*>(e->object);
        delete e;
        DeletePixelShader(device_, s->deviceShader);
        delete s;
    }
    while (ObjectListEntry* e = emitters_.PopBack()) {
        auto* s = static_cast<SoundEmitter*>(e->object);
        delete e;
        UnregisterSoundEmitter(s);
        delete s;
    }
    if (hooks_.releaseImagePages) hooks_.releaseImagePages(this);
    sound_.reset();
    // Must follow the loops above, which delete device textures and shaders through this handle.
    DestroyRenderDevice(device_);
    device_ = 0;
    UnregisterEngineRoot(this);
    initialised_ = 0;
}

// ------------------------------------------------------------------ device

void EngineRoot::Present() {
    if (!initialised_ || !device_) return;
    if (overlay_) overlay_->DrawOverFrame(*this);
    PresentFrame(device_);
    if (RenderDevice* d = LookupRenderDevice(device_)) AgeDeviceTextures(d);
}

void EngineRoot::DrawTextLine(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b) {
    if (initialised_) DrawDeviceText(device_, x, y, text, r, g, b);
}

void EngineRoot::SetAmbientLight(float r, float g, float b) {
    if (!initialised_) return;
    ambient_[0] = r, ambient_[1] = g, ambient_[2] = b;
    SetAmbientColour(device_, r, g, b);
}

void EngineRoot::GetFrameCounters(uint32_t* primitives, uint32_t* vertices) {
    if (initialised_) GetDeviceFrameCounters(device_, primitives, vertices);
}

int EngineRoot::SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue, int flags) {
    if (!initialised_) return 0;
    return SetDeviceGammaRamp(device_, red, green, blue, flags);
}

void EngineRoot::SetMipFilter(int mode) {
    if (initialised_) ::SetMipFilter(device_, mode);
}

void EngineRoot::SetMipLodBias(float bias) {
    if (!initialised_) return;
    uint32_t bits;
    // The device call takes the bit pattern of the float, not its value: a bias of -0.5 is passed
    // as 0xBF000000, where a plain conversion would give 0. Copying the bytes keeps within the
    // aliasing rules.
    std::memcpy(&bits, &bias, 4);
    ::SetMipLodBias(device_, bits);
}

// ------------------------------------------------------------------ views, scenes, layers

uint32_t EngineRoot::CreateView(int x, int y, int width, int height) {
    if (!initialised_) return 0;
    auto* view = new RenderView(this, x, y, width, height);
    views_.PushBack(new ObjectListEntry(view));
    return RegisterRenderView(view);
}

void EngineRoot::DestroyView(uint32_t handle) {
    RenderView* v = LookupRenderView(handle);
    if (!v || !UnlinkObject(views_, v)) return;
    UnregisterRenderView(v);
    delete v;
}

uint32_t EngineRoot::GetMainView() const {
    // If the first view is destroyed, the next one in the list becomes the main view. An empty
    // list gives 0.
    return views_.first ? FindRenderViewHandle(static_cast<RenderView*>(views_.first->object)) : 0;
}

uint32_t EngineRoot::CreateScene(int groups) {
    if (!initialised_) return 0;
    // A positive count is remembered for later scenes; zero or less reuses the last one.
    // CreateScene(4) followed by CreateScene(0) asks the hook for 4 groups both times.
    if (groups > 0) sceneGroups_ = groups;
    SceneGraph* scene = hooks_.createScene ? hooks_.createScene(this, sceneGroups_) : nullptr;
    if (!scene) return 0;
    scenes_.PushBack(new ObjectListEntry(scene));
    return RegisterSceneGraph(scene);
}

void EngineRoot::DestroyScene(uint32_t handle) {
    SceneGraph* s = LookupSceneGraph(handle);
    if (!s || !UnlinkObject(scenes_, s)) return;
    UnregisterSceneGraph(s);
    if (hooks_.destroyScene) hooks_.destroyScene(s);
}

uint32_t EngineRoot::GetMainScene() const {
    return scenes_.first ? FindSceneGraphHandle(static_cast<SceneGraph*>(scenes_.first->object)) : 0;
}

uint32_t EngineRoot::CreateLayer() {
    if (!initialised_) return 0;
    Layer2D* layer = hooks_.createLayer ? hooks_.createLayer(this) : nullptr;
    if (!layer) return 0;
    layers_.PushBack(new ObjectListEntry(layer));
    return RegisterLayer2D(layer);
}

uint32_t EngineRoot::GetMainLayer() const {
    return layers_.first ? FindLayer2DHandle(static_cast<Layer2D*>(layers_.first->object)) : 0;
}

// ------------------------------------------------------------------ folders and packs

void EngineRoot::SetTextureFolder(const char* path) {
    CopyCut(folders_[0], sizeof folders_[0], path);
}
void EngineRoot::SetImageFolder(const char* path) {
    CopyCut(folders_[3], sizeof folders_[3], path);
}
void EngineRoot::SetSoundFolder(const char* path) {
    CopyCut(folders_[1], sizeof folders_[1], path);
    SoundDevice::SetSearchFolder(sound_.get(), folders_[1]);
}

int EngineRoot::OpenPack(const char* path, int slot) {
    const int field = PackField(slot);
    auto pack = std::make_unique<DataPack>();
    // The new pack is opened before the slot is touched, so a bad slot, null path or failed open
    // leaves the former pack in place.
    if (field < 0 || !path || !pack->OpenChecked(path)) {
        pack->Close();
        return 0;
    }
    // Reopening a slot closes the pack it held.
    if (packs_[field]) {
        packs_[field]->Close();
        delete packs_[field];
    }
    packs_[field] = pack.release();
    return 1;
}

DataPack* EngineRoot::GetPack(int slot) const {
    const int field = PackField(slot);
    return field < 0 ? nullptr : packs_[field];
}

void* EngineRoot::GetAsyncPack(int) const {
    return nullptr;
}

// ------------------------------------------------------------------ sound emitters

uint32_t EngineRoot::CreateSoundEmitter(int positional) {
    if (!initialised_) return 0;
    auto* e = new SoundEmitter(this, sound_.get(), folders_[6], folders_[1], positional);
    emitters_.PushBack(new ObjectListEntry(e));
    const uint32_t handle = RegisterSoundEmitter(e);
    // An emitter without a handle could not be reached by its user, so the list entry and the
    // object are both taken back and 0 is returned.
    if (!handle) {
        UnlinkObject(emitters_, e);
        delete e;
    }
    return handle;
}

uint32_t EngineRoot::CloneSoundEmitter(uint32_t handle) {
    SoundEmitter* source = LookupSoundEmitter(handle);
    // Only emitters of this root are cloned; one that belongs to another root gives 0.
    if (!source || source->Owner() != this) return 0;
    const uint32_t copy = CreateSoundEmitter(source->positional);
    source->CloneInto(LookupSoundEmitter(copy));
    return copy;
}

void EngineRoot::DestroySoundEmitter(uint32_t handle) {
    SoundEmitter* e = LookupSoundEmitter(handle);
    if (!e || !UnlinkObject(emitters_, e)) return;
    UnregisterSoundEmitter(e);
    delete e;
}
