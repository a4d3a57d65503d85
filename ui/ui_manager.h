// The owner of every UI object of one screen set: the handle table, the
// roots, the pointer, keyboard and capture state, the drag layer and caret,
// the UI font and sound table, the clock of the repeat timings, the pointer
// mover and the input into its widgets. Its widgets reach it through their
// `ui`; game code and screens call it by handle, through its methods. Each
// owner keeps its own (the program one, a test its own). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/ui_input.h"  // UiInputHooks
#include "ui/ui_types.h"
#include "ui/widget.h"

class DragLayer;
class UiResources;
class WidgetFactory;

// The UI font settings (factory type 11).
class UiFont : public UiObject {
  public:
    int MeasureText(const char* text) const;
    int32_t fontHeight = 16;
    int32_t fontWidth = 16;
    uint32_t colour = 0xFFFFFF;
    std::string face = "Arial";
    // What measures with it: its manager's resources.
    const UiResources* resources = nullptr;
};

// An abstract UI sound player; the concrete one is SoundSet.
class UiSoundService : public UiObject {
  public:
    virtual uint32_t Load(const char*) { return 0; }
    virtual void Release(uint32_t) {}
    virtual void Halt(uint32_t) {}
    virtual void Stop(uint32_t) {}
    virtual void Play(uint32_t, int) {}
    virtual void SetVolume(int, int) {}
};

class UiManager {
  public:
    UiManager();
    ~UiManager();
    UiManager(const UiManager&) = delete;
    UiManager& operator=(const UiManager&) = delete;

    UiHandle RegisterObject(UiObject* o);
    void UnregisterObject(UiHandle h);
    UiObject* Lookup(UiHandle h) const;
    Widget* LookupWidget(UiHandle h) const;
    void AddRoot(Widget* w);
    void RemoveRoot(Widget* w);
    Widget* HitTest(UiParam position) const;
    void DispatchPointer(uint32_t message, UiParam position);
    void DispatchKey(uint32_t message, int key);
    int RootIndex(const Widget* w) const;  // one-based; 0 when absent
    // Drops every reference the manager keeps to a widget that is going away.
    void Forget(const Widget* w);
    // A widget emptied by UiMsgDestroy: kept until shutdown.
    void KeepShell(Widget* w);

    // The list boxes' key layout (0 menu, 1 in game) and their key repeat:
    // true when a key pressed at `now` is taken (none within the repeat time).
    void SetListKeyLayout(int layout) { listKeyLayout_ = layout == 1 ? 1 : 0; }
    int ListKeyLayout() const { return listKeyLayout_; }
    bool TakeListKey(uint32_t now, uint32_t repeatMs);
    void ResetListKeyTime() { listKeyTaken_ = false; }
    // One caret blink step; true when the caret toggles (every 20th).
    bool StepCaretBlink();
    void ResetCaretBlink() { caretBlink_ = 0; }

    // The millisecond tick of the repeat timings: the system's unless one
    // is installed (tests move their own).
    uint32_t Now() const;
    void SetClock(uint32_t (*clock)()) { clock_ = clock; }
    // Moves the system pointer before MoveCursorTo dispatches a point; none
    // by default. An empty mover removes it.
    void SetCursorMover(std::function<void(int x, int y)> mover) { cursorMover_ = std::move(mover); }
    void MoveCursorTo(uint32_t message, int x, int y);
    // The game's input into this manager's widgets.
    UiInputHooks& Input() { return input_; }
    // Its images, sounds, file names and display mode.
    UiResources& Resources() { return *resources_; }
    const UiResources& Resources() const { return *resources_; }
    // Takes down every widget, the drag layer, the caret, the sounds still
    // loaded and the font: what lives in the engine goes while it stands.
    void Clear();

    // The widget calls, on this manager's handles.
    UiHandle CreateWidget(int type, const char* imageName, int x, int y, int width, int height, int style,
                          int controlId, UiHandle parent, ScreenHandler handler, const void* styleRecord);
    void DestroyWidget(UiHandle h);
    int SendMessage(UiHandle h, uint32_t message, UiParam wparam, UiParam lparam);
    UiHandle FindChild(UiHandle parent, int controlId) const;
    int AttachChild(UiHandle newParent, UiHandle child);
    int RemoveChild(UiHandle parent, UiHandle child);
    void SetContext(UiHandle h, void* context);
    void* ContextOf(UiHandle h) const;
    int AddTextItem(UiHandle parent, int itemId, int width, int height, uint32_t background, int x, int y);
    void SetItemText(UiHandle parent, int itemId, const char* text, int x, int y);
    void MoveItem(UiHandle parent, int itemId, int x, int y);
    void ClearItem(UiHandle parent, int itemId);
    void Tick(int ticks);
    void DispatchInput(uint32_t message, int x, int y) { DispatchPointer(message, UiPackPoint(x, y)); }

    // The UI font, made on first use.
    UiFont& Font();
    void SetFont(const char* face, int width, int height);
    void SetTextColor(uint32_t colour);
    int GetFontHeight() { return Font().fontHeight; }

    // The drag layer (one a manager) and the text caret.
    UiHandle CreateDragLayer(const char* imageName, int width, int height, const StyleRecord* style);
    void DestroyDragLayer(UiHandle h);
    int DragAddImage(const char* imageName, int controlId, int width, int height, int dx, int dy,
                     const StyleRecord* style);
    void DragRemoveImage(int controlId);
    void ShowDragLayer(int show);
    UiPoint* GetDragLayerPosition(UiPoint* out) const;
    UiHandle CreateCaret(const char* imageName, int width, int height);
    void DestroyCaret(UiHandle h);
    void DetachCaret(UiHandle widget);
    int AttachCaret(UiHandle widget, int x, int y);

    int LoadSound(const char* name, int soundId);
    int UnloadSound(int soundId);
    int PlaySound(int soundId, int mode);
    int SetSoundVolume(int soundId, float volume);

    // Drag and drop: the records of what is dragged, and its source widget.
    void QueueDrop(uintptr_t record) { dropQueue.push_back(record); }
    void SetDragSource(UiHandle h) { dragSource = h; }
    void ClearDropQueue() { dropQueue.clear(); }

    int objectCount = 0;
    int slotCursor = 0;
    UiObject* table[kUiTableSize] = {};
    std::vector<Widget*> roots;
    Widget* hoverRoot = nullptr;
    Widget* focusRoot = nullptr;
    Widget* capture = nullptr;
    DragLayer* dragLayer = nullptr;
    Widget* caret = nullptr;
    std::unique_ptr<UiFont> font;
    std::unique_ptr<UiSoundService> sounds;
    std::unique_ptr<WidgetFactory> factory;
    UiHandle dragSource = 0;
    DropQueue dropQueue;
    std::map<int32_t, uint32_t> soundMap;

  private:
    // Input goes to the manager it was asked of.
    class Router : public UiInputHooks {
      public:
        explicit Router(UiManager& m) : m_(m) {}
        void MouseMove(int x, int y) override { m_.DispatchInput(UiMsgMouseMove, x, y); }
        void LButtonDown(int x, int y) override { m_.DispatchInput(UiMsgLButtonDown, x, y); }
        void LButtonUp(int x, int y) override { m_.DispatchInput(UiMsgLButtonUp, x, y); }
        void RButtonDown(int x, int y) override { m_.DispatchInput(UiMsgRButtonDown, x, y); }
        void KeyDown(int key) override { m_.DispatchKey(UiMsgKeyDown, key); }
        void KeyUp(int key) override { m_.DispatchKey(UiMsgKeyUp, key); }
        void Char(int c) override { m_.DispatchKey(UiMsgChar, c); }

      private:
        UiManager& m_;
    };

    std::unique_ptr<UiResources> resources_;
    std::unique_ptr<DragLayer> ownedDragLayer_;
    std::vector<std::unique_ptr<Widget>> shells_;
    int listKeyLayout_ = 0;
    bool listKeyTaken_ = false;
    uint32_t lastListKey_ = 0;
    int caretBlink_ = 0;
    uint32_t (*clock_)() = nullptr;
    std::function<void(int, int)> cursorMover_;
    Router input_{*this};
};
