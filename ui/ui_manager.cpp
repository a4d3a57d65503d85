/*
 * Keeps the live UI objects in a fixed table of handles and the parentless widgets in a list of
 * roots, and routes input, ticks and handle-based calls to them. Callers hold handles rather than
 * pointers, so each call looks its handle up first and a handle with no object behind it falls
 * through without effect. Pointer input goes to the capturing widget if there is one, otherwise to
 * the topmost root under the point; keys go to the root that last took a left press. Raw pointers
 * to widgets are kept here for hover, focus, capture and caret, so a widget must be forgotten
 * before it is freed. Font settings and registered sounds live here as well, until Clear drops
 * them.
 */
#include "ui/ui_manager.h"

#include <platform/sys.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "ui/drag_layer.h"
#include "ui/ui_resources.h"
#include "ui/widget_factory.h"

uint32_t UiManager::Now() const {
    return clock_ ? clock_() : plat::Milliseconds();
}

// Moves the real cursor when a mover is set, then feeds the same point in as input, so widgets
// react even without a mover.
void UiManager::MoveCursorTo(uint32_t message, int x, int y) {
    if (cursorMover_) cursorMover_(x, y);
    DispatchInput(message, x, y);
}

// ---------------------------------------------------------------- font

int UiFont::MeasureText(const char* text) const {
    return resources ? resources->MeasureText(text, fontWidth, fontHeight, face.c_str()) : 0;
}

// ---------------------------------------------------------------- manager

UiManager::UiManager() : resources_(std::make_unique<UiResources>(*this)) {}

// Limits list keys to one per repeatMs across all callers, since the time is shared. The first key
// passes at once, and a refused key leaves the time alone. With repeatMs 100 and a key taken at
// 1000, 1050 is refused and 1100 passes. The unsigned subtraction stays right when the millisecond
// clock wraps.
bool UiManager::TakeListKey(uint32_t now, uint32_t repeatMs) {
    if (listKeyTaken_ && now - lastListKey_ < repeatMs) return false;
    listKeyTaken_ = true;
    lastListKey_ = now;
    return true;
}

// True on every 20th call; the counter is shared, so a second caller would make the blink faster.
bool UiManager::StepCaretBlink() {
    if (++caretBlink_ < 20) return false;
    caretBlink_ = 0;
    return true;
}

UiManager::~UiManager() {
    Clear();
}

void UiManager::Clear() {
    // Loose objects (the drag layer, a caret in no edit box) go too, so nothing outlives the UI;
    // the layer's handle goes with it, or a later lookup would find freed memory.
    if (ownedDragLayer_) UnregisterObject(ownedDragLayer_->handle);
    ownedDragLayer_.reset();
    dragLayer = nullptr;
    if (caret && !caret->parent) {
        // Held in a local because Forget nulls the caret member, and the delete still needs the
        // pointer.
        Widget* c = caret;
        c->Destroy();
        UiDeleteWidget(c);
    }
    while (!roots.empty()) {
        Widget* w = roots.front();
        w->Destroy();
        // Destroy may already have taken the widget off the list. It is erased only if still in
        // front; otherwise the next root would be lost, and without the erase the loop would meet
        // a freed widget.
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
    factory.reset();
    dropQueue.clear();
    dragSource = 0;
    shells_.clear();
}

// Searches onward from the last slot given out and returns 0 when the table is full; that check
// also guarantees the search ends. A freed slot is not reused until the cursor comes round: with
// slots 0 to 2 filled and 1 freed, the next object gets 3, so a stale handle to 1 finds nothing
// for a while.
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
    // Keeps a second call for an already emptied slot from lowering the count twice.
    if (!Lookup(h)) return;
    table[h - kUiHandleBase] = nullptr;
    --objectCount;
}

UiObject* UiManager::Lookup(UiHandle h) const {
    if (h < kUiHandleBase || h - kUiHandleBase >= static_cast<UiHandle>(kUiTableSize)) return nullptr;
    return table[h - kUiHandleBase];
}

Widget* UiManager::LookupWidget(UiHandle h) const {
    // Gives null for an empty slot and also for a registered object that is not a widget.
    return dynamic_cast<Widget*>(Lookup(h));
}

// One-based, so that 0 can mean "not a root".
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
    // Roots behind the gap have moved down one place, so their draw order is worked out again.
    for (size_t i = index; i < roots.size(); ++i) roots[i]->UpdateDrawOrder();
}

// Drops the manager's raw pointers to a widget; the root list and the handle table are left as
// they are.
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
        // Right and bottom edges are outside: a root at x 10 with width 20 covers 10 to 29, so
        // touching roots never both claim a pixel.
        if (px < r->x || px >= r->x + r->width || py < r->y || py >= r->y + r->height) continue;
        const uint32_t o = r->GetDrawOrder();
        // The highest draw order wins; on a tie the earlier root stays.
        if (!best || o > bestOrder) {
            best = r;
            bestOrder = o;
        }
    }
    return best;
}

void UiManager::DispatchPointer(uint32_t message, UiParam position) {
    // Runs before the capture test, so the drag layer follows the pointer even while a widget
    // holds the capture.
    if (dragLayer) dragLayer->FollowPointer(message, position);
    const UiParam drag = dragSource ? 1 : 0;
    if (capture) {
        // A capturing widget gets the message wherever the pointer is, and hover and focus stay
        // unchanged.
        capture->WndProc(message, position, drag);
        return;
    }
    // A right press during a drag cancels it: the root under the pointer is told the pointer left,
    // the source gets the cancel, and the press itself goes no further.
    if (drag && message == UiMsgRButtonDown) {
        if (Widget* under = HitTest(position)) under->WndProc(UiMsgMouseLeave, 0, 1);
        if (Widget* source = LookupWidget(dragSource)) {
            // The source receives a copy, so changes to dropQueue while it handles the cancel do
            // not disturb what it reads. The pointer is good only during the call.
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
        // Only a left press on a root moves the focus; pressing empty space keeps the old one.
        if (message == UiMsgLButtonDown) focusRoot = hit;
        hit->WndProc(message, position, drag);
    }
}

void UiManager::DispatchKey(uint32_t message, int key) {
    if (focusRoot) focusRoot->WndProc(message, UiKeyParam(key), 0);
}

// ---------------------------------------------------------------- widget calls

void UiManager::Tick(int ticks) {
    // Goes by index because a tick that adds or removes roots would invalidate iterators.
    for (size_t i = 0; i < roots.size(); ++i) roots[i]->Tick(ticks);
}

UiHandle UiManager::CreateWidget(int type, const char* imageName, int x, int y, int width, int height,
                                 int style, int controlId, UiHandle parent, ScreenHandler handler,
                                 const void* styleRecord) {
    if (type < 1 || type > 12) return 0;
    WidgetFactory fallback;
    WidgetFactory& maker = factory ? *factory : fallback;
    std::unique_ptr<UiObject> object = maker.Create(type);
    auto* w = dynamic_cast<Widget*>(object.get());
    if (!w) return 0;
    w->ui = this;
    Widget* p = LookupWidget(parent);
    // A parent handle that finds no widget makes this a root, listed before Create runs.
    if (!p) AddRoot(w);
    const UiHandle h = w->Create(imageName, x, y, width, height, style, controlId, p, handler, styleRecord);
    if (!h) {
        // Nothing else refers to an object whose registration failed.
        w->Destroy();
        return 0;
    }
    // From here the widget is no longer owned by this function; DestroyWidget or Clear deletes it
    // later.
    object.release();
    return h;
}

void UiManager::DestroyWidget(UiHandle h) {
    Widget* w = LookupWidget(h);
    if (!w) return;
    w->Destroy();
    UiDeleteWidget(w);
}

int UiManager::SendMessage(UiHandle h, uint32_t message, UiParam wparam, UiParam lparam) {
    if (UiObject* o = Lookup(h)) o->HandleMessage(message, wparam, lparam);
    // Reports 1 even when the handle finds no object.
    return 1;
}

UiHandle UiManager::FindChild(UiHandle parent, int controlId) const {
    Widget* p = LookupWidget(parent);
    Widget* c = p ? p->FindChild(controlId) : nullptr;
    return c ? c->handle : 0;
}

void UiManager::SetContext(UiHandle h, void* context) {
    if (Widget* w = LookupWidget(h)) w->context = context;
}

void* UiManager::ContextOf(UiHandle h) const {
    // The widget's own context comes first, then that of the nearest ancestor having one.
    for (const Widget* w = LookupWidget(h); w; w = w->parent)
        if (w->context) return w->context;
    return nullptr;
}

int UiManager::AttachChild(UiHandle newParent, UiHandle child) {
    Widget* p = LookupWidget(newParent);
    Widget* c = LookupWidget(child);
    if (!p || !c) return 0;
    // A widget under itself or its own descendant would make the tree a loop.
    if (p == c || c->IsAncestorOf(p)) return 0;
    // Unlinked from its old place first, so the widget is never listed both as a root and as a
    // child.
    if (c->parent)
        c->parent->RemoveChild(c);
    else
        RemoveRoot(c);
    p->AddChild(c);
    return 1;
}

int UiManager::RemoveChild(UiHandle parent, UiHandle child) {
    Widget* p = LookupWidget(parent);
    Widget* c = LookupWidget(child);
    if (!p || !c || c->parent != p) return 0;
    p->RemoveChild(c);
    return 1;
}

int UiManager::AddTextItem(UiHandle parent, int itemId, int width, int height, uint32_t background, int x,
                           int y) {
    Widget* p = LookupWidget(parent);
    // Item ids are unique within a parent; a duplicate is refused and the existing item kept.
    if (!p || p->FindItem(itemId)) return 0;
    auto item = std::make_unique<TextItem>();
    item->controlId = static_cast<uint16_t>(itemId);
    item->Bind(p, width, height, background);
    item->SetDrawOrder(p->GetDrawOrder() + 1);
    // The move into the parent empties the owning pointer, so the later steps use this one.
    TextItem* raw = item.get();
    p->InsertItem(itemId, std::move(item));
    raw->SetFlag(kUiVisible, true);
    raw->Move(UiPoint{x, y});
    raw->SetVisible(p->Visible());
    return 1;
}

void UiManager::SetItemText(UiHandle parent, int itemId, const char* text, int x, int y) {
    if (Widget* p = LookupWidget(parent)) p->SetItemText(itemId, text, x, y);
}
void UiManager::MoveItem(UiHandle parent, int itemId, int x, int y) {
    if (Widget* p = LookupWidget(parent)) p->MoveItem(itemId, x, y);
}
void UiManager::ClearItem(UiHandle parent, int itemId) {
    if (Widget* p = LookupWidget(parent)) p->ClearItem(itemId);
}

UiFont& UiManager::Font() {
    // Made on first use, and again after Clear, which loses the face, size and colour set earlier.
    if (!font) font = std::make_unique<UiFont>();
    font->resources = resources_.get();
    return *font;
}

void UiManager::SetFont(const char* face, int width, int height) {
    UiFont& f = Font();
    f.face = face ? face : "";
    f.fontWidth = width;
    f.fontHeight = height;
}
void UiManager::SetTextColor(uint32_t colour) {
    Font().colour = colour;
}

int UiManager::LoadSound(const char* name, int soundId) {
    if (!sounds) return 1;
    if (soundMap.count(soundId)) return 1;  // the first sound stays registered
    soundMap[soundId] = sounds->Load(name);
    return 1;
}

int UiManager::UnloadSound(int soundId) {
    const auto it = soundMap.find(soundId);
    if (!sounds || it == soundMap.end() || !it->second) return 0;
    sounds->Release(it->second);
    // The screens load the same ids again for the next game: keep no released value.
    soundMap.erase(it);
    return 1;
}

int UiManager::PlaySound(int soundId, int mode) {
    const auto it = soundMap.find(soundId);
    if (!sounds || it == soundMap.end() || !it->second) return 0;
    sounds->Play(it->second, mode);
    return 1;
}

int UiManager::SetSoundVolume(int soundId, float volume) {
    const auto it = soundMap.find(soundId);
    if (!sounds || it == soundMap.end() || !it->second) return 0;
    sounds->SetVolume(soundId, static_cast<int>(volume));
    return 1;
}
