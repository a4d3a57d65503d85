// The one place where the toolkit touches the engine: UI images in the UI
// layer, UI sound emitters of the engine root, the file names built from
// short names, the name rows and the display-size rule.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ui_manager.h"

class UiResources {
  public:
    static UiResources& Instance();
    static void FreeInstance();

    // The UI resource set-up: 1.
    static int Init(uint32_t uiLayer, uint32_t engineRoot);
    static void Shutdown();
    static void SetNamePrefix(const char* prefix);
    static void SetMediaFolder(const char* folder);
    static const std::string& MediaFolder();

    static uint32_t LoadImage(const char* name, int frameCount, int cellWidth, int cellHeight, int flag);
    static void DestroyImage(uint32_t image);
    static void ShowImage(uint32_t image, int visible);
    static void FillImageFrame(uint32_t image, int frame, uint8_t r, uint8_t g, uint8_t b);
    static void SetImageColorKey(uint32_t image, uint8_t r, uint8_t g, uint8_t b, int on);
    static void SetImageOpacity(uint32_t image, float opacity);
    static void MoveImage(uint32_t image, int x, int y);
    static void SetImageDepth(uint32_t image, uint32_t depth);
    static void SetImageDrawOrder(uint32_t image, int xKey, int yKey, uint32_t depth);
    static void SetImageFrame(uint32_t image, int surface, int column, int row);
    static void SetImageRect(uint32_t image, int x, int y, int width, int height);
    static void SetImageScale(uint32_t image, float h, float v);
    static void DrawImageText(uint32_t image, const char* text, int x, int y, uint8_t r, uint8_t g, uint8_t b,
                              const char* face, int glyphWidth, int glyphHeight);
    static int MeasureText(const char* text, int glyphWidth, int glyphHeight, const char* face);

    uint32_t layer = 0;
    UiHandle dragLayer = 0;
    UiHandle caret = 0;
};

class UiSoundResources {
  public:
    static UiSoundResources& Instance();
    static void FreeInstance();
    uint32_t LoadSound(const char* name);
    void DestroySound(uint32_t emitter);
    void PlaySound(uint32_t emitter, int mode);
    void StopSound(uint32_t emitter);
    void HaltSound(uint32_t emitter);

    uint32_t root = 0;
};

// The concrete UI sound service (factory type 12).
class SoundSet : public UiSoundService {
  public:
    uint32_t Load(const char* name) override { return UiSoundResources::Instance().LoadSound(name); }
    void Release(uint32_t e) override { UiSoundResources::Instance().DestroySound(e); }
    void Halt(uint32_t e) override { UiSoundResources::Instance().HaltSound(e); }
    void Stop(uint32_t e) override { UiSoundResources::Instance().StopSound(e); }
    void Play(uint32_t e, int mode) override { UiSoundResources::Instance().PlaySound(e, mode); }
    void SetVolume(int, int) override {}  // UI sounds keep the device's volume
};

// Image name and size per display mode; entry 0 is never selected.
struct NameRowEntry {
    char name[16] = {};
    int32_t width = 0;
    int32_t height = 0;
};
struct NameRow {
    NameRowEntry entry[4];
};

// 1 = 1024 x 768, 2 = 800 x 600, 3 = 640 x 480.
using DisplayMode = int;
extern const double DisplayScale[4];
DisplayMode UiDisplayMode();
void UiSetDisplayMode(DisplayMode mode);  // out-of-range values fall back to 1
// A 1024-based coordinate for the current mode, truncated toward zero.
int UiScale(int value);
int UiScale(int value, DisplayMode mode);
// A row by the naming rule: base name, "M" + base (or `mid`), "L" + base (or `low`).
NameRow MakeNameRow(const char* base, int w1, int h1, int w2, int h2, int w3, int h3,
                    const char* midPrefix = "M", const char* lowPrefix = "L");
const NameRowEntry& NameRowPick(const NameRow& row);
