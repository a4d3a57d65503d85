// A rectangle of the back buffer into which a scene is rendered through a
// camera and onto which 2-D layers are drawn; it carries its clear colour
// and fog settings.
#pragma once

#include <cstdint>

class EngineRoot;

class RenderView {
  public:
    RenderView(EngineRoot* owner, int x, int y, int width, int height);
    virtual ~RenderView();
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    int Render(uint32_t camera, int option1, int option2);
    // Puts every texture of the camera's scene on the device now, so that no
    // later frame makes one on its first draw; the number put there.
    int PrepareTextures(uint32_t camera);
    // Clears the view and draws every node of the camera's scene, hidden and
    // out of view too: each render state the scene uses is then made on the
    // device before a frame the player sees needs it. Only under a picture
    // that covers the view.
    int WarmUp(uint32_t camera);
    // `nodes` points at `count` node handles (a pointer-sized word, as callers
    // pass the list through the option slot); `clear` clears the texture first.
    int RenderToTexture(uint32_t camera, int material, uintptr_t nodes, int count, int clear);
    int DrawLayer(uint32_t layer, int option);
    int SetClearColor(float r, float g, float b);
    int GetClearColor(float* r, float* g, float* b) const;
    int GetRect(int* x, int* y, int* width, int* height) const;
    int ProjectPoint(uint32_t camera, const float* point, float* position, int option1, int option2);

    EngineRoot* owner;
    int x, y, width, height;
    uint32_t deviceView = 0;
    float clearColor[3] = {0, 0, 0};
    int fogEnable = 0;
    int fogMode = 1;
    float fogColor[3] = {0, 0, 0};
    float fogDensity = 1.0f;
    float fogStart = 0.0f, fogEnd = 1000.0f;
    struct StageSlot {
        uint32_t handle = 0;
        int pair[2] = {0, 0};
        int value = 0;
    } stageSlots[4];
};
