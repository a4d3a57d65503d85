#include "ui/ui_manager.h"

#include <platform/sys.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "ui/drag_layer.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "ui/widget_factory.h"

namespace {

UiManager* g_manager = nullptr;
uint32_t (*g_clock)() = nullptr;
std::function<void(int, int)> g_cursorMover;

// The game's input reaches the manager here while it exists; without one
// there is no widget to take it, and making one for it would bring up a UI
// nobody asked for.
class ToolkitInput : public UiInputHooks {
  public:
    void MouseMove(int x, int y) override { Pointer(UiMsgMouseMove, x, y); }
    void LButtonDown(int x, int y) override { Pointer(UiMsgLButtonDown, x, y); }
    void LButtonUp(int x, int y) override { Pointer(UiMsgLButtonUp, x, y); }
    void RButtonDown(int x, int y) override { Pointer(UiMsgRButtonDown, x, y); }
    void KeyDown(int key) override { Key(UiMsgKeyDown, key); }
    void KeyUp(int key) override { Key(UiMsgKeyUp, key); }
    void Char(int c) override { Key(UiMsgChar, c); }

  private:
    static void Pointer(uint32_t message, int x, int y) {
        if (UiManager::Existing() != nullptr) UiDispatchInput(message, x, y);
    }
    static void Key(uint32_t message, int key) {
        if (UiManager* m = UiManager::Existing()) m->DispatchKey(message, key);
    }
};
ToolkitInput g_toolkitInput;

}  // namespace

uint32_t UiNow() {
    return g_clock ? g_clock() : plat::Milliseconds();
}
void UiSetClock(uint32_t (*clock)()) {
    g_clock = clock;
}
void UiSetCursorMover(std::function<void(int, int)> mover) {
    g_cursorMover = std::move(mover);
}

// ---------------------------------------------------------------- font

int UiFont::MeasureText(const char* text) const {
    return UiResources::MeasureText(text, fontWidth, fontHeight, face.c_str());
}

// ---------------------------------------------------------------- manager

UiManager::UiManager() = default;

bool UiManager::TakeListKey(uint32_t now, uint32_t repeatMs) {
    if (listKeyTaken_ && now - lastListKey_ < repeatMs) return false;
    listKeyTaken_ = true;
    lastListKey_ = now;
    return true;
}

bool UiManager::StepCaretBlink() {
    if (++caretBlink_ < 20) return false;
    caretBlink_ = 0;
    return true;
}

UiInputHooks& UiToolkitInput() {
    return g_toolkitInput;
}
void UiInjectMouseMove(int x, int y) {
    g_toolkitInput.MouseMove(x, y);
}
void UiInjectLButtonDown(int x, int y) {
    g_toolkitInput.LButtonDown(x, y);
}
void UiInjectLButtonUp(int x, int y) {
    g_toolkitInput.LButtonUp(x, y);
}
void UiInjectRButtonDown(int x, int y) {
    g_toolkitInput.RButtonDown(x, y);
}
void UiInjectKeyDown(int key) {
    g_toolkitInput.KeyDown(key);
}
void UiInjectKeyUp(int key) {
    g_toolkitInput.KeyUp(key);
}
void UiInjectChar(int c) {
    g_toolkitInput.Char(c);
}

UiManager& UiManager::Instance() {
    if (!g_manager) g_manager = new UiManager();
    return *g_manager;
}
UiManager* UiManager::Existing() {
    return g_manager;
}
void UiManager::DestroyInstance() {
    UiManager* m = g_manager;
    if (!m) return;
    delete m;
    g_manager = nullptr;
}

UiManager::~UiManager() {
    // Loose objects (the drag layer, a caret in no edit box) go too, so nothing outlives the UI.
    ownedDragLayer_.reset();
    dragLayer = nullptr;
    if (caret && !caret->parent) {
        Widget* c = caret;
        c->Destroy();
        UiDeleteWidget(c);
    }
    while (!roots.empty()) {
        Widget* w = roots.front();
        w->Destroy();
        if (!roots.empty() && roots.front() == w) roots.erase(roots.begin());
        UiDeleteWidget(w);
    }
    // Sounds still registered are released here so none outlives the UI.
    if (sounds)
        for (auto& [id, value] : soundMap)
            if (value) sounds->Release(value);
    soundMap.clear();
    font.reset();
    sounds.reset();
    dropQueue.clear();
    shells_.clear();
}

UiHandle UiManager::RegisterObject(UiObject* o) {
    if (objectCount >= kUiTableSize) return 0;
    int i = slotCursor;
    while (table[i]) i = (i + 1) % kUiTableSize;
    table[i] = o;
    ++objectCount;
    slotCursor = (i + 1) % kUiTableSize;
    return kUiHandleBase + static_cast<UiHandle>(i);
}

void UiManager::UnregisterObject(UiHandle h) {
    if (!Lookup(h)) return;
    table[h - kUiHandleBase] = nullptr;
    --objectCount;
}

UiObject* UiManager::Lookup(UiHandle h) const {
    if (h < kUiHandleBase || h - kUiHandleBase >= static_cast<UiHandle>(kUiTableSize)) return nullptr;
    return table[h - kUiHandleBase];
}

Widget* UiManager::LookupWidget(UiHandle h) const {
    return dynamic_cast<Widget*>(Lookup(h));
}

int UiManager::RootIndex(const Widget* w) const {
    const auto it = std::find(roots.begin(), roots.end(), w);
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin()) + 1;
}

void UiManager::AddRoot(Widget* w) {
    if (!RootIndex(w)) roots.push_back(w);
}

void UiManager::RemoveRoot(Widget* w) {
    const auto it = std::find(roots.begin(), roots.end(), w);
    if (it == roots.end()) return;
    const size_t index = static_cast<size_t>(it - roots.begin());
    roots.erase(it);
    if (hoverRoot == w) hoverRoot = nullptr;
    if (focusRoot == w) focusRoot = nullptr;
    for (size_t i = index; i < roots.size(); ++i) roots[i]->UpdateDrawOrder();
}

void UiManager::Forget(const Widget* w) {
    if (capture == w) capture = nullptr;
    if (caret == w) caret = nullptr;
    if (hoverRoot == w) hoverRoot = nullptr;
    if (focusRoot == w) focusRoot = nullptr;
}

void UiManager::KeepShell(Widget* w) {
    shells_.emplace_back(w);
}

Widget* UiManager::HitTest(UiParam position) const {
    const int px = UiPointX(position), py = UiPointY(position);
    Widget* best = nullptr;
    uint32_t bestOrder = 0;
    for (Widget* r : roots) {
        if (!r->Visible() || r->MouseTransparent()) continue;
        if (px < r->x || px >= r->x + r->width || py < r->y || py >= r->y + r->height) continue;
        const uint32_t o = r->GetDrawOrder();
        if (!best || o > bestOrder) {
            best = r;
            bestOrder = o;
        }
    }
    return best;
}

void UiManager::DispatchPointer(uint32_t message, UiParam position) {
    if (dragLayer) dragLayer->FollowPointer(message, position);
    const UiParam drag = dragSource ? 1 : 0;
    if (capture) {
        capture->WndProc(message, position, drag);
        return;
    }
    if (drag && message == UiMsgRButtonDown) {
        if (Widget* under = HitTest(position)) under->WndProc(UiMsgMouseLeave, 0, 1);
        if (Widget* source = LookupWidget(dragSource)) {
            DropQueue copy = dropQueue;
            source->WndProc(UiMsgDragCancel, reinterpret_cast<UiParam>(&copy), 0);
        }
        return;
    }
    Widget* hit = HitTest(position);
    Widget* previous = hoverRoot;
    hoverRoot = hit;
    if (previous && previous != hit) previous->WndProc(UiMsgMouseLeave, 0, drag);
    if (hit) {
        if (message == UiMsgLButtonDown) focusRoot = hit;
        hit->WndProc(message, position, drag);
    }
}

void UiManager::DispatchKey(uint32_t message, int key) {
    if (focusRoot) focusRoot->WndProc(message, UiKeyParam(key), 0);
}

// ---------------------------------------------------------------- flat calls

void UiDispatchInput(uint32_t message, int x, int y) {
    UiManager::Instance().DispatchPointer(message, UiPackPoint(x, y));
}

void UiMoveCursorTo(uint32_t message, int x, int y) {
    if (g_cursorMover) g_cursorMover(x, y);
    UiDispatchInput(message, x, y);
}

void UiTick(int ticks) {
    UiManager& m = UiManager::Instance();
    for (size_t i = 0; i < m.roots.size(); ++i) m.roots[i]->Tick(ticks);
}

void UiShutdown() {
    if (UiManager* m = UiManager::Existing()) m->factory.reset();
    UiManager::DestroyInstance();
}

UiHandle UiCreateWidget(int type, const char* imageName, int x, int y, int width, int height, int style,
                        int controlId, UiHandle parent, ScreenHandler handler, const void* styleRecord) {
    UiManager& m = UiManager::Instance();
    if (type < 1 || type > 12) return 0;
    WidgetFactory fallback;
    WidgetFactory& factory = m.factory ? *m.factory : fallback;
    std::unique_ptr<UiObject> object = factory.Create(type);
    auto* w = dynamic_cast<Widget*>(object.get());
    if (!w) return 0;
    Widget* p = m.LookupWidget(parent);
    if (!p) m.AddRoot(w);
    const UiHandle h = w->Create(imageName, x, y, width, height, style, controlId, p, handler, styleRecord);
    if (!h) {
        // Nothing else refers to an object whose registration failed.
        w->Destroy();
        return 0;
    }
    object.release();
    return h;
}

void UiDestroyWidget(UiHandle h) {
    Widget* w = UiManager::Instance().LookupWidget(h);
    if (!w) return;
    w->Destroy();
    UiDeleteWidget(w);
}

int UiSendMessage(UiHandle h, uint32_t message, UiParam wparam, UiParam lparam) {
    if (UiObject* o = UiManager::Instance().Lookup(h)) o->HandleMessage(message, wparam, lparam);
    return 1;
}

UiHandle UiFindChild(UiHandle parent, int controlId) {
    Widget* p = UiManager::Instance().LookupWidget(parent);
    Widget* c = p ? p->FindChild(controlId) : nullptr;
    return c ? c->handle : 0;
}

void UiSetContext(UiHandle h, void* context) {
    if (Widget* w = UiManager::Instance().LookupWidget(h)) w->context = context;
}

void* UiContextOf(UiHandle h) {
    for (const Widget* w = UiManager::Instance().LookupWidget(h); w; w = w->parent)
        if (w->context) return w->context;
    return nullptr;
}

int UiAttachChild(UiHandle newParent, UiHandle child) {
    UiManager& m = UiManager::Instance();
    Widget* p = m.LookupWidget(newParent);
    Widget* c = m.LookupWidget(child);
    if (!p || !c) return 0;
    // A widget under itself or its own descendant would make the tree a loop.
    if (p == c || c->IsAncestorOf(p)) return 0;
    if (c->parent)
        c->parent->RemoveChild(c);
    else
        m.RemoveRoot(c);
    p->AddChild(c);
    return 1;
}

int UiRemoveChild(UiHandle parent, UiHandle child) {
    UiManager& m = UiManager::Instance();
    Widget* p = m.LookupWidget(parent);
    Widget* c = m.LookupWidget(child);
    if (!p || !c || c->parent != p) return 0;
    p->RemoveChild(c);
    return 1;
}

int UiAddTextItem(UiHandle parent, int itemId, int width, int height, uint32_t background, int x, int y) {
    UiManager& m = UiManager::Instance();
    Widget* p = m.LookupWidget(parent);
    if (!p || p->FindItem(itemId)) return 0;
    auto item = std::make_unique<TextItem>();
    item->controlId = static_cast<uint16_t>(itemId);
    item->Bind(p, width, height, background);
    item->SetDrawOrder(p->GetDrawOrder() + 1);
    TextItem* raw = item.get();
    p->InsertItem(itemId, std::move(item));
    raw->SetFlag(kUiVisible, true);
    raw->Move(UiPoint{x, y});
    raw->SetVisible(p->Visible());
    return 1;
}

void UiSetItemText(UiHandle parent, int itemId, const char* text, int x, int y) {
    if (Widget* p = UiManager::Instance().LookupWidget(parent)) p->SetItemText(itemId, text, x, y);
}
void UiMoveItem(UiHandle parent, int itemId, int x, int y) {
    if (Widget* p = UiManager::Instance().LookupWidget(parent)) p->MoveItem(itemId, x, y);
}
void UiClearItem(UiHandle parent, int itemId) {
    if (Widget* p = UiManager::Instance().LookupWidget(parent)) p->ClearItem(itemId);
}

static UiFont& Font() {
    UiManager& m = UiManager::Instance();
    if (!m.font) m.font = std::make_unique<UiFont>();
    return *m.font;
}

void UiSetFont(const char* face, int width, int height) {
    UiFont& f = Font();
    f.face = face ? face : "";
    f.fontWidth = width;
    f.fontHeight = height;
}
void UiSetTextColor(uint32_t colour) {
    Font().colour = colour;
}
int UiGetFontHeight() {
    return Font().fontHeight;
}

int UiLoadSound(const char* name, int soundId) {
    UiManager& m = UiManager::Instance();
    if (!m.sounds) return 1;
    if (m.soundMap.count(soundId)) return 1;  // the first sound stays registered
    m.soundMap[soundId] = m.sounds->Load(name);
    return 1;
}

int UiUnloadSound(int soundId) {
    UiManager& m = UiManager::Instance();
    const auto it = m.soundMap.find(soundId);
    if (!m.sounds || it == m.soundMap.end() || !it->second) return 0;
    m.sounds->Release(it->second);
    // The screens load the same ids again for the next game: keep no released value.
    m.soundMap.erase(it);
    return 1;
}

int UiPlaySound(int soundId, int mode) {
    UiManager& m = UiManager::Instance();
    const auto it = m.soundMap.find(soundId);
    if (!m.sounds || it == m.soundMap.end() || !it->second) return 0;
    m.sounds->Play(it->second, mode);
    return 1;
}

int UiSetSoundVolume(int soundId, float volume) {
    UiManager& m = UiManager::Instance();
    const auto it = m.soundMap.find(soundId);
    if (!m.sounds || it == m.soundMap.end() || !it->second) return 0;
    m.sounds->SetVolume(soundId, static_cast<int>(volume));
    return 1;
}

void UiQueueDrop(uintptr_t record) {
    UiManager::Instance().dropQueue.push_back(record);
}
void UiSetDragSource(UiHandle h) {
    UiManager::Instance().dragSource = h;
}
void UiClearDropQueue() {
    UiManager::Instance().dropQueue.clear();
}
