/*
 * Owns the movies and the input holder of one window and gives callers handles instead of
 * pointers. The object registers itself as the root's frame overlay, so the root calls
 * DrawOverFrame, which draws each movie's current texture over the first view. The root is looked
 * up by handle at each use, so every method copes with a root that has gone.
 */
#include "engine/app/engine_devices.h"

#include <platform/sys.h>

#include <memory>

#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/files/file_lookup.h"
#include "engine/input/input_devices.h"
#include "engine/video/movie.h"

EngineDevices::EngineDevices(EngineRoot& root) : root_(FindEngineRootHandle(&root)) {
    root.SetFrameOverlay(this);
}

EngineDevices::~EngineDevices() {
    if (EngineRoot* root = Root()) root->SetFrameOverlay(nullptr);
    // Each movie loses its handle before it is deleted, so no lookup can return freed memory. The
    // list entry only points at the movie and is deleted separately.
    while (ObjectListEntry* e = movies_.PopBack()) {
        auto* m = static_cast<Movie*>(e->object);
        delete e;
        UnregisterMovie(m);
        delete m;
    }
    if (input_) {
        UnregisterInputDevices(input_);
        delete input_;
        input_ = nullptr;
    }
}

EngineRoot* EngineDevices::Root() const {
    return LookupEngineRoot(root_);
}

uint32_t EngineDevices::CreateMovie(const char* file, int left, int top, int right, int bottom) {
    EngineRoot* root = Root();
    if (!root || !root->Initialised() || !root->Device() || !file) return 0;
    char folder[128], name[128], ext[16];
    ParseFileName(file, folder, name, ext);
    char path[512];
    bool found = false;
    // The first folder with a match wins; the second is searched only when the first has none.
    for (const char* dir : {root->FirstMediaFolder(), root->SecondMediaFolder()}) {
        if (FindFile(path, sizeof path, folder, name, ext, dir, nullptr, "mpg", "avi", "mp3")) {
            found = true;
            break;
        }
    }
    if (!found) return 0;
    // Until release below, the early return frees the movie by itself; afterwards the list owns
    // it.
    auto movie = std::make_unique<Movie>(root->Window());
    // A movie that cannot be opened is not handed out.
    if (!movie->Open(path)) {
        plat::DebugPrintf("EngineDevices::CreateMovie: cannot open %s\n", plat::EscapeLogText(path).c_str());
        return 0;
    }
    movie->SetVideoRect(left, top, right, bottom);
    Movie* raw = movie.release();
    movies_.PushBack(new ObjectListEntry(raw));
    return RegisterMovie(raw);
}

void EngineDevices::DestroyMovie(uint32_t handle) {
    Movie* m = LookupMovie(handle);
    // A handle can be live and still belong to other devices, so only a movie on this list is
    // destroyed.
    ObjectListEntry* e = m ? movies_.Find(m) : nullptr;
    if (!e) return;
    movies_.Unlink(e);
    delete e;
    UnregisterMovie(m);
    delete m;
}

uint32_t EngineDevices::CreateInput(void* instance) {
    EngineRoot* root = Root();
    if (!root || !root->Initialised()) return 0;
    // Later calls return the existing handle and ignore their instance argument.
    if (input_) return FindInputDevicesHandle(input_);
    auto input = std::make_unique<InputDevices>();
    if (!input->Open(root->Window(), instance)) return 0;
    input_ = input.release();
    return RegisterInputDevices(input_);
}

void EngineDevices::DrawOverFrame(EngineRoot& root) {
    ObjectList& views = root.Views();
    RenderView* view = views.first ? static_cast<RenderView*>(views.first->object) : nullptr;
    const RootObjectHooks& hooks = root.Hooks();
    if (!view || !hooks.drawTexture) return;
    // List order is creation order, so a newer movie is drawn after an older one.
    for (ObjectListEntry* e = movies_.first; e; e = e->next) {
        Q2WVideoDDK* player = static_cast<Movie*>(e->object)->Player();
        int w = 0, h = 0, rect[4];
        // A movie without a player or without a texture gives 0 and is skipped for this frame.
        const uint32_t texture = player ? player->RefreshTexture(root.Device(), &w, &h, rect) : 0;
        if (texture) hooks.drawTexture(view, texture, w, h, rect);
    }
}
