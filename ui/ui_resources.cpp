/*
 * Turns the toolkit's plain image and sound numbers into engine calls, wrapping each number in a
 * short-lived engine handle. Init stores the layer and engine root first, because images and
 * emitters are made from them, then has the manager set up its font, sounds, drag layer and caret.
 * Shutdown undoes this while both are still set. The display mode kept here decides how
 * coordinates scale and which name row entry is picked.
 */
#include "ui/ui_resources.h"

#include <cmath>
#include <memory>

#include "engine/core/engine_facade.h"
#include "engine/image2d/image2d_facade.h"
#include "ui/drag_layer.h"
#include "ui/widget_factory.h"

namespace {

Image2DHandle Img(uint32_t image) {
    Image2DHandle h;
    h.Set(image);
    return h;
}

}  // namespace

// Indexed by display mode. Mode 2 has 0.781 and not 800 / 1024 = 0.78125, so 1024 comes out as
// 799.
const double DisplayScale[4] = {0.0, 1.0, 0.781, 0.625};

int UiResources::Init(uint32_t uiLayer, uint32_t engineRoot) {
    layer = uiLayer;
    soundRoot = engineRoot;
    SetNamePrefix("");
    SetMediaFolder("..\\data\\media");
    UiManager& m = ui_;
    m.factory = std::make_unique<WidgetFactory>();
    std::unique_ptr<UiObject> font = m.factory->Create(UiTypeFont);
    std::unique_ptr<UiObject> sounds = m.factory->Create(UiTypeSoundSet);
    // The factory returns the base type and the cast is static, so these two factory types must
    // stay bound to these two classes.
    m.font.reset(static_cast<UiFont*>(font.release()));
    m.sounds.reset(static_cast<UiSoundService*>(sounds.release()));
    // Without resources a SoundSet loads nothing and answers 0, so it is bound before any sound is
    // asked for.
    if (auto* set = dynamic_cast<SoundSet*>(m.sounds.get())) set->resources = this;
    m.SetTextColor(0xFFFFFF);
    m.SetFont("Arial", 16, 16);
    static const StyleRecord kBlueKey{1, 0xff0000};
    dragLayer = m.CreateDragLayer("cursor", 24, 24, &kBlueKey);
    caret = m.CreateCaret("editcursor", 2, 16);
    m.SendMessage(caret, UiMsgShow, 0, 0);
    return 1;
}

// Destroying images and emitters reads `layer` and `soundRoot`, so both are zeroed only after the
// manager is cleared.
void UiResources::Shutdown() {
    ui_.DestroyDragLayer(dragLayer);
    ui_.DestroyCaret(caret);
    dragLayer = caret = 0;
    ui_.Clear();
    layer = 0;
    soundRoot = 0;
}

void UiResources::SetNamePrefix(const char* prefix) {
    namePrefix_ = prefix ? prefix : "";
}
void UiResources::SetMediaFolder(const char* folder) {
    mediaFolder_ = folder ? folder : "";
}

// Returns 0 when the layer makes no image. Prefix "ui" and name "ok" give ui\ok.bmp, so the prefix
// needs no separator of its own. A null name means no file: TextItem asks for such an image, then
// fills and draws on it.
uint32_t UiResources::LoadImage(const char* name, int frameCount, int cellWidth, int cellHeight,
                                int flag) const {
    Layer2DHandle l;
    l.Set(layer);
    Image2DHandle img = Img(l.CreateImage(0));
    if (!img.Get()) return 0;
    if (name) {
        const std::string path = namePrefix_ + "\\" + name + ".bmp";
        // Most controls are made with screens not shown yet: their pictures
        // are decoded (or made blank) when first drawn.
        img.Load(path.c_str(), frameCount, cellWidth, cellHeight, flag, true);
    } else {
        img.Load("", frameCount, cellWidth, cellHeight, flag, true);
    }
    return img.Get();
}

void UiResources::DestroyImage(uint32_t image) const {
    if (!image) return;
    Layer2DHandle l;
    l.Set(layer);
    l.DestroyImage(image);
}
void UiResources::ShowImage(uint32_t image, int visible) {
    if (image) Img(image).SetVisible(visible);
}
void UiResources::FillImageFrame(uint32_t image, int frame, uint8_t r, uint8_t g, uint8_t b) {
    if (image) Img(image).FillFrame(frame, r, g, b);
}
void UiResources::SetImageColorKey(uint32_t image, uint8_t r, uint8_t g, uint8_t b, int on) {
    if (image) Img(image).SetColorKey(r, g, b, on);
}
void UiResources::SetImageOpacity(uint32_t image, float opacity) {
    if (image) Img(image).SetOpacity(opacity);
}
void UiResources::MoveImage(uint32_t image, int x, int y) {
    if (image) Img(image).SetPosition(x, y);
}
void UiResources::SetImageDepth(uint32_t image, uint32_t depth) {
    if (image) Img(image).SetDrawOrder(0, 0, static_cast<int>(depth));
}
void UiResources::SetImageDrawOrder(uint32_t image, int xKey, int yKey, uint32_t depth) {
    Img(image).SetDrawOrder(xKey, yKey, static_cast<int>(depth));
}
void UiResources::SetImageFrame(uint32_t image, int surface, int column, int row) {
    if (image) Img(image).SetFrame(surface, column, row);
}
void UiResources::SetImageRect(uint32_t image, int x, int y, int width, int height) {
    Img(image).SetSourceRect(x, y, width, height);
}
void UiResources::SetImageScale(uint32_t image, float h, float v) {
    Img(image).SetScale(h, v);
}
void UiResources::DrawImageText(uint32_t image, const char* text, int x, int y, uint8_t r, uint8_t g,
                                uint8_t b, const char* face, int glyphWidth, int glyphHeight) {
    Img(image).DrawText(0, x, y, text, r, g, b, face, glyphWidth, glyphHeight);
}
int UiResources::MeasureText(const char* text, int glyphWidth, int glyphHeight, const char* face) const {
    Layer2DHandle l;
    l.Set(layer);
    return l.MeasureText(text, face, glyphWidth, glyphHeight);
}

// Zero means that no emitter was made; the result of the file load is not part of the answer. The
// emitter is given back through DestroySound.
uint32_t UiResources::LoadSound(const char* name) const {
    EngineRootHandle r;
    r.Set(soundRoot);
    SoundEmitterHandle e;
    e.Set(r.CreateSoundEmitter());
    if (!e.Get()) return 0;
    const std::string path = mediaFolder_ + "\\" + (name ? name : "") + ".wav";
    e.Load(path.c_str());
    return e.Get();
}
void UiResources::DestroySound(uint32_t emitter) const {
    EngineRootHandle r;
    r.Set(soundRoot);
    r.DestroySoundEmitter(emitter);
}
void UiResources::PlaySound(uint32_t emitter, int mode) {
    SoundEmitterHandle e;
    e.Set(emitter);
    e.Play(mode);
}
void UiResources::StopSound(uint32_t emitter) {
    SoundEmitterHandle e;
    e.Set(emitter);
    e.Stop();
}
void UiResources::HaltSound(uint32_t emitter) {
    SoundEmitterHandle e;
    e.Set(emitter);
    e.Halt();
}

// Pick indexes a name row with the mode unchecked, so it must stay in 1..3: 0 or 4 become 1.
void UiResources::SetMode(int mode) {
    displayMode_ = (mode >= 1 && mode <= 3) ? mode : 1;
}
int UiResources::Scale(int value) const {
    return UiScale(value, displayMode_);
}

int UiScale(int value, DisplayMode mode) {
    if (mode < 1 || mode > 3) mode = 1;
    // 100 gives 78 in mode 2 and 62 in mode 3; -100 gives -78 in mode 2.
    return static_cast<int>(std::trunc(value * DisplayScale[mode]));
}

// Filled from entry 1 so that the mode is the index. With the default prefixes "list" gives
// "list", "Mlist" and "Llist". None of the strings may be null.
NameRow MakeNameRow(const char* base, int w1, int h1, int w2, int h2, int w3, int h3, const char* midPrefix,
                    const char* lowPrefix) {
    NameRow row;
    const std::string names[3] = {base, std::string(midPrefix) + base, std::string(lowPrefix) + base};
    const int sizes[3][2] = {{w1, h1}, {w2, h2}, {w3, h3}};
    for (int i = 0; i < 3; ++i) {
        NameRowEntry& e = row.entry[i + 1];
        // Copies at most 15 characters and no terminator; the ending zero comes from the
        // zero-filled array of a new entry.
        names[i].copy(e.name, sizeof(e.name) - 1);
        e.width = sizes[i][0];
        e.height = sizes[i][1];
    }
    return row;
}
