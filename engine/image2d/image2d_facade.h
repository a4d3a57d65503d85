// The handle classes of 2-D layers (kind 0x04) and images (kind 0x0A). Each
// method looks its handle up and, when that fails (stale, wrong kind, 0),
// returns 0 (null for pointers) without touching anything.
#pragma once

#include <cstdint>

#include "engine/core/engine_handle.h"

class Layer2DHandle : public EngineHandle {
  public:
    uint32_t CreateImage(uint32_t parentImage);
    int DestroyImage(uint32_t image);
    int HitTest(const uint32_t* handles, int count, int x, int y, uint32_t* outHandle, int alphaTest,
                int last);
    int SetFont(const char* face);
    int MeasureText(const char* text, const char* face, int cellWidth, int cellHeight);
};

class Image2DHandle : public EngineHandle {
  public:
    int GetSize(int* width, int* height);
    int DrawInto(uint32_t target);
    int GetPosition(int* x, int* y);
    int SetPosition(int x, int y);
    int GetScreenPosition(int* x, int* y);
    int SetDrawOrder(int xKey, int yKey, int depthKey);
    int SetScale(float x, float y);
    int GetScale(float* x, float* y);
    int SetSourceRect(int x, int y, int width, int height);
    int SetParent(uint32_t parent);
    uint32_t GetParent();
    int Load(const char* file, int frameCount, int width, int height, int flag, bool decodeWhenDrawn = false);
    int FillFrame(int surface, uint8_t r, uint8_t g, uint8_t b);
    int GetFrame(int* surface, int* column, int* row);
    int SetFrame(int surface, int column, int row);
    int StepFrame(int step, int loop);
    int SetColorKey(uint8_t r, uint8_t g, uint8_t b, int on);
    int SetVisible(int visible);
    int SetOpacity(float opacity);
    // 1 when drawing the image sets every pixel of its screen rectangle to
    // its own: shown, with pictures, no colour key and fully opaque. The
    // alpha a picture file may carry is not looked at.
    int IsOpaque();
    int DrawText(int surface, int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b,
                 const char* face, int cellWidth, int cellHeight);
    uint32_t Clone();
    void* LockFrame(int surface, int* width, int* height, int* pitch, int* format);
    int UnlockFrame(int surface);
    uint32_t GetLayer();
};
