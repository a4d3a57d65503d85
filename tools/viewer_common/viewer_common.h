// What the viewer programs share: their window and engine root, the message
// pump, the sample scene's camera and sun, and writing the last frame as a BMP.
#pragma once

#include <platform/window.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/core/engine_root.h"

class SceneGraphHandle;
class SceneNodeHandle;

struct ViewerWindow {
    const char* name = "";
    int width = 0, height = 0;
    plat::WindowHandle window = nullptr;
    uint32_t rootHandle = 0;
    EngineRoot* root = nullptr;
    // Set by ViewerCloseProc when the window is asked to close.
    bool closeRequested = false;
};

// Opens a visible window titled `name` with its engine root; on failure says
// so on stderr under `name` and returns false. With ViewerCloseProc as `proc`
// the window marks `out` (which must stay put while the window lives).
bool OpenViewer(const char* name, int width, int height, plat::WindowProc proc, const RootObjectHooks& hooks,
                ViewerWindow* out);
void CloseViewer(const ViewerWindow& v);
// The window procedure of viewers that only need to notice the window closing.
plat::LResult ViewerCloseProc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp);
bool ViewerCloseRequested(const ViewerWindow& v);
// Opens each "<game>/Data/<file>" pack in its slot; on a missing one says so
// under the viewer's name and returns false.
struct ViewerPack {
    const char* file;
    int slot;
};
bool OpenViewerPacks(const ViewerWindow& v, const std::string& game, std::initializer_list<ViewerPack> packs);
// Presents the frame; the last of `frames` is first written to `shot` when
// one is asked for.
void EndViewerFrame(const ViewerWindow& v, int frame, int frames, const std::string& shot);
// Dispatches every message waiting for the viewer's window.
void PumpViewerMessages();
// Reads the root's device back and writes it as a 24-bit BMP; false when the
// device, the read-back or the write fails.
bool SaveViewerScreenshot(EngineRoot* root, int width, int height, const std::string& path);

// A camera in group 0 looking down at `pitch` degrees, with the viewer's aspect
// and a 50 degree field of view.
SceneNodeHandle AddViewerCamera(SceneGraphHandle& scene, int width, int height, float pitch);
// The warm directional sun of the sample scenes, in group 0.
SceneNodeHandle AddViewerSun(SceneGraphHandle& scene);
