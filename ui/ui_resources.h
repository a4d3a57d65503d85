// The one place where the toolkit touches the engine: UI images in the UI
// layer, UI sound emitters of the engine root, the file names built from
// short names, the name rows and the display-size rule.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ui_manager.h"

// Image name and size per display mode; entry 0 is never selected.
struct NameRowEntry {
    char name[16] = {};
    int32_t width = 0;
    int32_t height = 0;
};
struct NameRow {
    NameRowEntry entry[4];
};

// One manager's engine side: the UI layer its images go on, the engine root
// its sound emitters come from, the file names built from short names and
// the display mode of its screens. The manager owns it (UiManager::Resources).
class UiResources {
  public:
    explicit UiResources(UiManager& ui) : ui_(ui) {}
    UiResources(const UiResources&) = delete;
    UiResources& operator=(const UiResources&) = delete;

    // The UI resource set-up on its manager (font, sounds, pointer layer,
    // caret): 1.
    int Init(uint32_t uiLayer, uint32_t engineRoot);
    // Takes down what Init made and every widget and sound the manager
    // still holds, while the engine they live in still stands.
    void Shutdown();
    void SetNamePrefix(const char* prefix);
    void SetMediaFolder(const char* folder);
    const std::string& MediaFolder() const { return mediaFolder_; }

    uint32_t LoadImage(const char* name, int frameCount, int cellWidth, int cellHeight, int flag) const;
    void DestroyImage(uint32_t image) const;
    int MeasureText(const char* text, int glyphWidth, int glyphHeight, const char* face) const;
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

    // UI sounds: an emitter of the engine root for "<media folder>\\name.wav".
    uint32_t LoadSound(const char* name) const;
    void DestroySound(uint32_t emitter) const;
    static void PlaySound(uint32_t emitter, int mode);
    static void StopSound(uint32_t emitter);
    static void HaltSound(uint32_t emitter);

    // The display mode of this manager's screens (1 = 1024 x 768, 2 = 800 x
    // 600, 3 = 640 x 480); out-of-range values fall back to 1.
    int Mode() const { return displayMode_; }
    void SetMode(int mode);
    // A 1024-based coordinate for the mode, truncated toward zero.
    int Scale(int value) const;
    // The entry of a name row for the mode.
    const NameRowEntry& Pick(const NameRow& row) const { return row.entry[displayMode_]; }

    // The notice boxes' display size (0..2), kept from the first box on;
    // -1 until then.
    int noticeDisplaySize = -1;

    uint32_t layer = 0;
    uint32_t soundRoot = 0;
    UiHandle dragLayer = 0;
    UiHandle caret = 0;

  private:
    UiManager& ui_;
    std::string namePrefix_;
    std::string mediaFolder_ = "..\\data\\media";
    int displayMode_ = 1;
};

// The concrete UI sound service (factory type 12): the emitters of its
// manager's resources; nothing until bound to them.
class SoundSet : public UiSoundService {
  public:
    uint32_t Load(const char* name) override { return resources ? resources->LoadSound(name) : 0; }
    void Release(uint32_t e) override {
        if (resources) resources->DestroySound(e);
    }
    void Halt(uint32_t e) override { UiResources::HaltSound(e); }
    void Stop(uint32_t e) override { UiResources::StopSound(e); }
    void Play(uint32_t e, int mode) override { UiResources::PlaySound(e, mode); }
    void SetVolume(int, int) override {}  // UI sounds keep the device's volume

    const UiResources* resources = nullptr;
};

// 1 = 1024 x 768, 2 = 800 x 600, 3 = 640 x 480.
using DisplayMode = int;
extern const double DisplayScale[4];
// A 1024-based coordinate for a mode, truncated toward zero.
int UiScale(int value, DisplayMode mode);
// A row by the naming rule: base name, "M" + base (or `mid`), "L" + base (or `low`).
NameRow MakeNameRow(const char* base, int w1, int h1, int w2, int h2, int w3, int h3,
                    const char* midPrefix = "M", const char* lowPrefix = "L");
