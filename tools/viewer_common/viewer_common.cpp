/*
 * Gives the small viewer programs a window with an engine root, plus the shared steps of their
 * frame loop. OpenViewer fills a ViewerWindow that the other steps work from, and packs can be
 * opened once it has succeeded. Each frame a program pumps messages, draws, and calls
 * EndViewerFrame to save a requested screenshot and present. CloseViewer comes last.
 */
#include "tools/viewer_common/viewer_common.h"

#include <platform/sys.h>

#include <cstdio>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "engine/render/render_device.h"

// With ViewerCloseProc the window keeps the address of out, so the record must not move or go away
// before CloseViewer.
bool OpenViewer(const char* name, int width, int height, plat::WindowProc proc, const RootObjectHooks& hooks,
                ViewerWindow* out) {
    out->name = name;
    out->width = width;
    out->height = height;
    plat::WindowDesc desc;
    desc.title = name;
    desc.className = name;
    desc.proc = proc;
    desc.width = width;
    desc.height = height;
    desc.visible = true;
    out->window = plat::CreateAppWindow(desc);
    // Without a window the handle is 0, which lets the single check on root below report either
    // failure.
    out->rootHandle =
        out->window != nullptr ? CreateEngineRoot(out->window, 0, 0, width, height, 32, 0, 1, 3, hooks) : 0;
    out->root = LookupEngineRoot(out->rootHandle);
    // The close procedure finds the viewer it marks through the window.
    if (out->window != nullptr && proc == ViewerCloseProc) plat::SetWindowUserData(out->window, out);
    if (out->root == nullptr) {
        std::fprintf(stderr, "%s: no window or render device\n", name);
        return false;
    }
    return true;
}

// The user data is cleared first, so a message sent during teardown no longer reaches the viewer.
// The root goes before the window it was created on.
void CloseViewer(const ViewerWindow& v) {
    if (v.window != nullptr) plat::SetWindowUserData(v.window, nullptr);
    DestroyEngineRoot(v.rootHandle);
    plat::DestroyAppWindow(v.window);
}

plat::LResult ViewerCloseProc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    if (m == 0x10) {  // close
        if (auto* v = static_cast<ViewerWindow*>(plat::GetWindowUserData(w))) v->closeRequested = true;
        return 0;
    }
    return plat::DefWindowProc(w, m, wp, lp);
}

bool ViewerCloseRequested(const ViewerWindow& v) {
    return v.closeRequested;
}

// Stops at the first pack that fails; those opened before it stay open. For game ".." the path is
// "../Data/" plus the file name.
bool OpenViewerPacks(const ViewerWindow& v, const std::string& game,
                     std::initializer_list<ViewerPack> packs) {
    for (const ViewerPack& p : packs) {
        const std::string path = game + "/Data/" + p.file;
        if (!v.root->OpenPack(path.c_str(), p.slot)) {
            std::fprintf(stderr, "%s: %s is missing\n", v.name, path.c_str());
            return false;
        }
    }
    return true;
}

void EndViewerFrame(const ViewerWindow& v, int frame, int frames, const std::string& shot) {
    // Frames count from 0, so with 10 frames the picture is taken at frame 9. It is read before
    // Present, while the drawn frame is still there to read.
    if (!shot.empty() && frame == frames - 1 && !SaveViewerScreenshot(v.root, v.width, v.height, shot)) {
        std::fprintf(stderr, "%s: no screenshot\n", v.name);
    }
    v.root->Present();
}

void PumpViewerMessages() {
    plat::Message msg;
    // Drains the queue and returns as soon as it is empty, so the frame loop keeps running without
    // input.
    while (plat::PeekMessage(&msg)) {
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }
}

bool SaveViewerScreenshot(EngineRoot* root, int width, int height, const std::string& path) {
    RenderDevice* device = LookupRenderDevice(root->Device());
    if (device == nullptr) return false;
    std::vector<uint32_t> px;
    if (device->device->ReadPixels(0, 0, width, height, &px) != plat::gfx::Result::Ok) return false;
    RgbaImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are stored row by row with red in bits 16 to 23: 0x00FF8020 becomes 255, 128,
            // 32. The top byte is dropped.
            const uint32_t c = px[static_cast<size_t>(y) * width + x];
            img.Set(x, y, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        }
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}
