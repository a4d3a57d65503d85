// The application base class: it owns the one top-level window, creates the
// engine root and the engine's devices (movies, input) for it, runs the message loop and calls the derived
// application's frame step on every pass. Between passes the loop waits for
// the next message as long as the application says it has nothing to do.
#pragma once

#include <platform/window.h>

#include <cstdint>
#include <memory>

#include "engine/core/root_hooks.h"

class EngineDevices;

// Result codes of Create.
constexpr int32_t kAppOk = 0;
constexpr int32_t kAppFail = static_cast<int32_t>(0x80004005u);

class EngineApp {
  public:
    EngineApp();
    virtual ~EngineApp();
    EngineApp(const EngineApp&) = delete;
    EngineApp& operator=(const EngineApp&) = delete;

    // Negative = failure.
    virtual int OnInit() = 0;
    // Negative asks the program to close.
    virtual int OnFrame() = 0;
    // Seconds the loop may wait for a message before the next frame step has
    // work to do. The base never waits (the frame step runs as often as the
    // processor allows).
    virtual double IdleSeconds();
    virtual int Cleanup();
    virtual void OnMove(int x, int y);
    virtual void OnActivate();
    virtual plat::LResult WndProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam);
    virtual int32_t Create(void* instance);
    virtual int Run();

    // The message id that asks whether AutoPlay may run; 0 until this app's first window exists.
    uint32_t AutoPlayQueryMessage() const { return autoPlayQuery_; }

    // What the root made by Create makes its scenes and layers with; set before Create.
    void SetRootHooks(const RootObjectHooks& hooks) { rootHooks_ = hooks; }

    // The devices beside the root; null while there is no root.
    EngineDevices* Devices() const { return devices_.get(); }
    // Takes down the devices, then the root they draw over; nothing when there is none.
    void DestroyEngine();

    static plat::LResult StaticWndProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                       plat::LParam lParam);

    plat::WindowHandle window = nullptr;
    plat::WindowHandle deviceWindow = nullptr;
    void* instance = nullptr;
    int windowed = 1;
    int visible = 0;
    int ready = 0;
    int appActive = 0;
    int quit = 0;
    const char* title = "Brightfen";
    const char* className = "Brightfen_Window";
    uint32_t style = 0;
    int width = 1024;
    int height = 768;
    int x = 0, y = 0;
    int colourDepth = 16;
    int hardwareDevice = 1;
    uint32_t root = 0;

  private:
    std::unique_ptr<EngineDevices> devices_;
    RootObjectHooks rootHooks_;
    int cleaningUp_ = 0;
    // The id the AutoPlay query would carry; registered on the first create.
    uint32_t autoPlayQuery_ = 0;
};
