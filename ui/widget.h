// The common base of UI objects and the widget: the tree of children, text
// items, flags, handler and timer, input routing through the tree and the
// visual hooks the kinds override. Widgets are created and destroyed only
// through the manager; main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/ui_types.h"

enum UiFlag : uint32_t { kUiVisible = 1, kUiEnabled = 2, kUiMouseTransparent = 4 };
enum UiMouseState : uint32_t { kUiOver = 1, kUiLeftPressed = 2, kUiRightPressed = 4 };

class UiObject {
  public:
    virtual ~UiObject() = default;
    virtual void HandleMessage(uint32_t, UiParam, UiParam) {}
    virtual void Destroy() {}
    virtual void SetPosition(const UiPoint& p) {
        x = p.x;
        y = p.y;
    }
    virtual void SetVisible(bool on) { SetFlag(kUiVisible, on); }
    virtual void SetEnabled(bool on) { SetFlag(kUiEnabled, on); }
    virtual void SetMouseTransparent(bool on) { SetFlag(kUiMouseTransparent, on); }

    bool Visible() const { return flags & kUiVisible; }
    bool Enabled() const { return flags & kUiEnabled; }
    bool MouseTransparent() const { return flags & kUiMouseTransparent; }
    void SetFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

    UiHandle handle = 0;
    uint16_t controlId = 0;
    uint32_t flags = 0;
    uint32_t userValue = 0;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    std::string imageName;
};

class UiManager;
class Widget;

// A text image owned by a widget, addressed by an item id (no handle).
class TextItem : public UiObject {
  public:
    ~TextItem() override;
    void Destroy() override { ReleaseImage(); }
    void Move(const UiPoint& p);
    void SetVisible(bool on) override;
    void SetText(const char* text, int tx, int ty, uint32_t colour, const char* face, int glyphWidth,
                 int glyphHeight);
    void CreateImage(int w, int h, uint32_t colour);
    void ShowImage(bool on);
    void PlaceImage(const UiPoint& screen);
    void ReleaseImage();
    void SetDrawOrder(uint32_t order);
    void Clear();
    // Gives the item its parent, size and background (its image is made here).
    void Bind(Widget* owner, int w, int h, uint32_t colour);

    uint32_t background = 0;
    std::string text;
    Widget* parent = nullptr;
    uint32_t image = 0xFFFFFFFFu;  // none until made
};

struct RadioGroup {
    int32_t id = 0;
    std::vector<uint16_t> members;
};

class Widget : public UiObject {
  public:
    ~Widget() override;

    // UiObject's table, answered by the widget.
    void HandleMessage(uint32_t m, UiParam w, UiParam l) override { WndProc(m, w, l); }
    void SetPosition(const UiPoint& p) override { Move(p); }

    virtual void WndProc(uint32_t message, UiParam wparam, UiParam lparam);
    void Destroy() override;
    virtual void Move(const UiPoint& p);
    void SetVisible(bool on) override;
    void SetEnabled(bool on) override;
    void SetMouseTransparent(bool on) override { SetFlag(kUiMouseTransparent, on); }
    virtual void ReleaseImage() {}
    virtual void ApplyStyle(const StyleRecord* style);
    virtual void SetDrawOrder(uint32_t) {}
    virtual void SetColorKey(uint32_t, int) {}
    virtual void SetAlpha(float) {}
    virtual void CreateImage(const char*, int, int, int, int, int, const void*) {}
    virtual void OnMove(const UiPoint&) {}
    virtual void ShowImage(bool) {}
    virtual void OnEnable(bool) {}
    virtual void OnInput(uint32_t message, UiParam wparam, UiParam lparam);
    virtual void OnMessage(uint32_t message, UiParam wparam, UiParam lparam) {
        OnWidgetMessage(message, wparam, lparam);
    }
    virtual void HandleInput(uint32_t message, UiParam wparam, UiParam lparam);
    virtual int AcceptsInput(uint32_t, UiParam, UiParam) { return 1; }
    virtual void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam);
    virtual void OnMouseMove(int px, int py);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnLButtonDown(int px, int py);
    virtual void OnLButtonUp(int px, int py);
    virtual void OnRButtonDown(int px, int py);
    virtual void OnRButtonUp(int px, int py);
    virtual void OnChar(int c) { Notify(UiMsgChar, UiKeyParam(c), 0); }
    virtual void OnKeyDown(int key) { Notify(UiMsgKeyDown, UiKeyParam(key), 0); }
    virtual void OnKeyUp(int key) { Notify(UiMsgKeyUp, UiKeyParam(key), 0); }
    virtual void OnDragEnter(DropQueue* q) { Notify(UiMsgDragEnter, reinterpret_cast<UiParam>(q), 0); }
    virtual void OnDragLeave(DropQueue* q) { Notify(UiMsgDragLeave, reinterpret_cast<UiParam>(q), 0); }
    virtual void OnDrop(DropQueue* q) { Notify(UiMsgDragDrop, reinterpret_cast<UiParam>(q), 0); }
    virtual void ShowMouseMove(int, int) {}
    virtual void ShowMouseEnter() {}
    virtual void ShowMouseLeave() {}
    virtual void ShowLButtonDown(int, int) {}
    virtual void ShowLButtonUp(int, int) {}
    virtual void ShowRButtonDown(int, int) {}
    virtual void ShowRButtonUp(int, int) {}
    // The creation arguments; the handle, or 0 when the table is full.
    virtual UiHandle Create(const char* name, int px, int py, int w, int h, int style, int id,
                            Widget* parentWidget, ScreenHandler handlerFn, const void* styleRecord);
    uint32_t GetDrawOrder() const;
    virtual void SetOpacity(float value) { SetAlpha(value); }
    virtual void Tick(int ticks);

    // Tree and items.
    void AddChild(Widget* child);
    void RemoveChild(Widget* child);
    bool RemoveChildEntry(Widget* child);
    Widget* FindChild(int id) const;
    void BringChildToFront(int id);
    void UpdateDrawOrder();
    int Depth() const;
    bool IsAncestorOf(const Widget* w) const;
    UiPoint ScreenPosition() const;  // own position plus every ancestor's
    TextItem* FindItem(int id) const;
    bool InsertItem(int id, std::unique_ptr<TextItem> item);
    void MoveItem(int id, int px, int py);
    void SetItemText(int id, const char* text, int px, int py);
    void ClearItem(int id);
    void SetTimer(TimerCallback cb) {
        timer = cb;
        timerCount = 0;
    }
    void Notify(uint32_t event, UiParam wparam, UiParam lparam);

    // Enter and leave steps of the routing.
    void MouseEnter(UiParam drag);
    void MouseLeave(UiParam drag);
    Widget* ChildHitTest(int px, int py) const;

    int32_t style = 0;
    uint32_t mouseState = 0;
    Widget* parent = nullptr;
    Widget* hoverChild = nullptr;
    Widget* focusChild = nullptr;
    std::vector<Widget*> children;  // owned; list order is drawing order
    TimerCallback timer = nullptr;
    int32_t timerCount = 0;
    ScreenHandler handler = nullptr;
    void* context = nullptr;  // the owner's, for handlers and timers (UiManager::SetContext)
    UiManager* ui = nullptr;  // the manager holding its handle; a child takes its parent's
    std::map<int32_t, std::unique_ptr<TextItem>> items;
    std::vector<RadioGroup> radioGroups;
};

// Both the child list and the object table use raw owners: this deletes one.
void UiDeleteWidget(Widget* w);
