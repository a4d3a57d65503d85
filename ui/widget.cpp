/*
 * Keeps the widget tree and pushes position, visibility, enabling and draw order down it to the
 * engine images. Messages enter at WndProc, which splits them into input and commands. Pointer
 * input goes down to the topmost child under the point and key input to the focus child, until a
 * widget without such a child handles it. The outcome goes to that widget's handler or, without
 * one, up the parents as a notification. Parents hold raw pointers to their children, so Destroy
 * has to unlink a widget everywhere before its memory goes.
 */
#include "ui/widget.h"

#include <algorithm>
#include <cstring>

#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

// Frees the memory only. Destroy comes first, as it does the unlinking and the unregistering.
void UiDeleteWidget(Widget* w) {
    delete w;
}

// ---------------------------------------------------------------- text items

TextItem::~TextItem() {
    ReleaseImage();
}

void TextItem::Bind(Widget* owner, int w, int h, uint32_t colour) {
    parent = owner;
    width = w;
    height = h;
    background = colour;
    CreateImage(w, h, colour);
}

void TextItem::CreateImage(int w, int h, uint32_t colour) {
    // Without a manager there is nowhere to make the image, so `image` keeps its former value.
    if (!parent || !parent->ui) return;
    image = parent->ui->Resources().LoadImage(nullptr, 1, w, h, 1);
    // The colour is 0x00BBGGRR: 0x00FF8040 gives r 64, g 128, b 255. Fill and colour key use the
    // same colour, so the background is transparent and only the drawn text shows.
    const uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    UiResources::FillImageFrame(image, 0, r, g, b);
    UiResources::SetImageColorKey(image, r, g, b, 1);
}

// Stores the offset from the parent but places the image on the screen: offset (10, 20) in a
// parent at screen (100, 50) puts it at (110, 70).
void TextItem::Move(const UiPoint& p) {
    x = p.x;
    y = p.y;
    UiPoint s = p;
    if (parent) {
        const UiPoint ps = parent->ScreenPosition();
        s.x += ps.x;
        s.y += ps.y;
    }
    PlaceImage(s);
}

void TextItem::SetVisible(bool on) {
    SetFlag(kUiVisible, on);
    ShowImage(on);
}

void TextItem::SetText(const char* t, int tx, int ty, uint32_t colour, const char* face, int glyphWidth,
                       int glyphHeight) {
    text = t ? t : "";
    // 0xFFFFFFFF marks an item without an image; the text is still remembered.
    if (image == 0xFFFFFFFFu) return;
    UiResources::DrawImageText(image, text.c_str(), tx, ty, colour & 0xFF, (colour >> 8) & 0xFF,
                               (colour >> 16) & 0xFF, face, glyphWidth, glyphHeight);
}

void TextItem::ShowImage(bool on) {
    if (image != 0xFFFFFFFFu) UiResources::ShowImage(image, on);
}
void TextItem::PlaceImage(const UiPoint& s) {
    if (image != 0xFFFFFFFFu) UiResources::MoveImage(image, s.x, s.y);
}
// Needs the owner and its manager still standing. The marker set at the end makes a second call
// harmless, as when the destructor runs after Destroy.
void TextItem::ReleaseImage() {
    if (image != 0xFFFFFFFFu && parent && parent->ui) parent->ui->Resources().DestroyImage(image);
    image = 0xFFFFFFFFu;
}
void TextItem::SetDrawOrder(uint32_t order) {
    if (image != 0xFFFFFFFFu) UiResources::SetImageDepth(image, order);
}
void TextItem::Clear() {
    text.clear();
    // Refilling with the background, which is also the colour key, makes the whole item
    // transparent again.
    if (image != 0xFFFFFFFFu)
        UiResources::FillImageFrame(image, 0, background & 0xFF, (background >> 8) & 0xFF,
                                    (background >> 16) & 0xFF);
}

// ---------------------------------------------------------------- widget

Widget::~Widget() = default;

// Returns the new handle, or 0 when there is no manager or no handle could be had. The image is
// made after registration, so the failure paths have none to release.
UiHandle Widget::Create(const char* name, int px, int py, int w, int h, int st, int id, Widget* parentWidget,
                        ScreenHandler handlerFn, const void* styleRecord) {
    x = px;
    y = py;
    width = w;
    height = h;
    // Ids are kept in 16 bits, and FindChild cuts its argument the same way: -1 is stored and
    // found as 65535.
    controlId = static_cast<uint16_t>(id);
    style = st;
    parent = parentWidget;
    handler = handlerFn;
    if (name) imageName = name;
    if (parent) ui = parent->ui;
    // A widget belongs to the manager that makes it (or its parent's).
    if (!ui) return 0;
    // The place in this list decides the draw order, so the link comes before UpdateDrawOrder.
    if (parent) parent->children.push_back(this);
    handle = ui->RegisterObject(this);
    // Unlinks again, or the parent would keep a pointer to a widget its creator may discard.
    if (!handle) {
        if (parent) parent->RemoveChildEntry(this);
        parent = nullptr;
        return 0;
    }
    CreateImage(name, px, py, w, h, st, styleRecord);
    // The colour key applies to the image, so it follows CreateImage.
    ApplyStyle(static_cast<const StyleRecord*>(styleRecord));
    UpdateDrawOrder();
    Move(UiPoint{px, py});
    SetVisible(true);
    SetEnabled(true);
    SetMouseTransparent(false);
    return handle;
}

// Takes down the whole subtree and frees the children, but not this object: its caller deletes it,
// or the manager keeps it as a shell.
void Widget::Destroy() {
    ReleaseImage();
    // Items release their images through this widget's manager, so they go while it can still be
    // reached.
    for (auto& [id, item] : items) item->Destroy();
    items.clear();
    if (parent) {
        parent->RemoveChildEntry(this);
        parent = nullptr;
    } else if (ui) {
        ui->RemoveRoot(this);
    }
    while (!children.empty()) {
        Widget* c = children.front();
        c->Destroy();  // unlinks itself from this list
        // If the child is still first in the list it is dropped here, so the loop ends in any case
        // and no freed pointer stays behind.
        if (!children.empty() && children.front() == c) children.erase(children.begin());
        UiDeleteWidget(c);
    }
    hoverChild = focusChild = nullptr;
    // The capture, the caret and the roots must never point at a destroyed widget.
    if (ui) {
        ui->Forget(this);
        ui->UnregisterObject(handle);
    }
    handle = 0;
}

// Takes 0x2000 to 0x200C as input and 0x4000 to 0x4FFF as commands; other codes are dropped
// without an answer.
void Widget::WndProc(uint32_t message, UiParam wparam, UiParam lparam) {
    if (message >= 0x2000 && message <= UiMsgInputLast)
        OnInput(message, wparam, lparam);
    else if (message >= 0x4000 && message <= 0x4FFF)
        OnMessage(message, wparam, lparam);
}

UiPoint Widget::ScreenPosition() const {
    UiPoint p{x, y};
    for (const Widget* a = parent; a; a = a->parent) {
        p.x += a->x;
        p.y += a->y;
    }
    return p;
}

// `p` is relative to the parent. Items and children keep their own offsets and are moved to them
// again, which recomputes the screen places of their images.
void Widget::Move(const UiPoint& p) {
    x = p.x;
    y = p.y;
    OnMove(p);
    for (auto& [id, item] : items) item->Move(UiPoint{item->x, item->y});
    for (size_t i = 0; i < children.size(); ++i) children[i]->Move(UiPoint{children[i]->x, children[i]->y});
}

// The state is forced on the whole subtree: a child hidden on its own shows again when its parent
// is shown. SetEnabled works the same way.
void Widget::SetVisible(bool on) {
    ShowImage(on);
    SetFlag(kUiVisible, on);
    for (auto& [id, item] : items) item->SetVisible(on);
    for (Widget* c : children) c->SetVisible(on);
}

void Widget::SetEnabled(bool on) {
    OnEnable(on);
    SetFlag(kUiEnabled, on);
    for (Widget* c : children) c->SetEnabled(on);
}

void Widget::ApplyStyle(const StyleRecord* s) {
    if (s && s->kind == 1) SetColorKey(s->value, 1);
}

int Widget::Depth() const {
    int d = 0;
    for (const Widget* a = parent; a; a = a->parent) ++d;
    return d;
}

// A widget is not its own ancestor, and null gives false.
bool Widget::IsAncestorOf(const Widget* w) const {
    for (const Widget* a = w ? w->parent : nullptr; a; a = a->parent)
        if (a == this) return true;
    return false;
}

// Builds a key that sorts by tree position. Third child of the first root: 0x01000000 + (4 << 16)
// = 0x01040000; that child's second child: 0x01040000 + (3 << 8) = 0x01040300. A level's byte has
// room for 254 siblings before it carries into the level above.
uint32_t Widget::GetDrawOrder() const {
    const int d = Depth();
    uint32_t p = 0;
    if (!parent) {
        p = static_cast<uint32_t>(ui->RootIndex(this));
        return p << 24;
    }
    const auto it = std::find(parent->children.begin(), parent->children.end(), this);
    // Counts from 2 because key + 1 belongs to the parent's own text items, which must lie above
    // its picture and below its children.
    p = 2 + static_cast<uint32_t>(it - parent->children.begin());
    const uint32_t parentKey = parent->GetDrawOrder();
    // The key has one byte per level down to three below the root; deeper
    // widgets draw just above their parent rather than shifting by a negative count.
    if (d > 3) return parentKey + 1;
    return (p << (8 * (3 - d))) + parentKey;
}

void Widget::UpdateDrawOrder() {
    const uint32_t key = GetDrawOrder();
    SetDrawOrder(key);
    for (auto& [id, item] : items) item->SetDrawOrder(key + 1);
    for (Widget* c : children) c->UpdateDrawOrder();
}

// The child must already be off any former parent's list. Its parent is set before the last two
// calls because both read it.
void Widget::AddChild(Widget* child) {
    children.push_back(child);
    child->parent = this;
    child->UpdateDrawOrder();
    child->Move(UiPoint{child->x, child->y});
}

// Leaves `child->parent` as it is; RemoveChild clears it.
bool Widget::RemoveChildEntry(Widget* child) {
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return false;
    const size_t index = static_cast<size_t>(it - children.begin());
    children.erase(it);
    // An unlinked child must not stay this widget's hover or focus child.
    if (hoverChild == child) hoverChild = nullptr;
    if (focusChild == child) focusChild = nullptr;
    // Later siblings move down one place and need new keys: with index 1 removed, the child at
    // index 2 goes from 4 to 3 in its byte. Earlier ones keep theirs.
    for (size_t i = index; i < children.size(); ++i) children[i]->UpdateDrawOrder();
    return true;
}

// The child is only detached: it keeps its handle, and someone else must now attach or destroy it.
void Widget::RemoveChild(Widget* child) {
    RemoveChildEntry(child);
    child->parent = nullptr;
}

// Looks at direct children only and returns the first match.
Widget* Widget::FindChild(int id) const {
    for (Widget* c : children)
        if (c->controlId == static_cast<uint16_t>(id)) return c;
    return nullptr;
}

void Widget::BringChildToFront(int id) {
    Widget* c = FindChild(id);
    if (!c) return;
    children.erase(std::find(children.begin(), children.end(), c));
    // The end of the list has the highest key, so it is drawn on top and hit first: bringing A
    // forward in A, B, C gives B, C, A. The others shift, so all keys are redone.
    children.push_back(c);
    for (Widget* w : children) w->UpdateDrawOrder();
}

TextItem* Widget::FindItem(int id) const {
    const auto it = items.find(id);
    return it == items.end() ? nullptr : it->second.get();
}

// A taken id keeps its old item; the one passed in is then destroyed with the parameter.
bool Widget::InsertItem(int id, std::unique_ptr<TextItem> item) {
    if (items.count(id)) return false;
    items.emplace(id, std::move(item));
    return true;
}

void Widget::MoveItem(int id, int px, int py) {
    if (TextItem* t = FindItem(id)) t->Move(UiPoint{px, py});
}

void Widget::SetItemText(int id, const char* text, int px, int py) {
    TextItem* t = FindItem(id);
    UiFont* f = ui->font.get();
    // Reads the font directly and does not make one, so nothing is drawn before the manager has a
    // font.
    if (!t || !f) return;
    t->SetText(text, px, py, f->colour, f->face.c_str(), f->fontWidth, f->fontHeight);
}

void Widget::ClearItem(int id) {
    if (TextItem* t = FindItem(id)) t->Clear();
}

// A handler gets the event as it is and ends its way up. Without one the parent gets a word of
// event and id: a left press (0x2003) on control 5 arrives as 0x20030005, with the old wparam as
// lparam and the old lparam dropped.
void Widget::Notify(uint32_t event, UiParam wparam, UiParam lparam) {
    if (handler) {
        handler(*ui, handle, event, wparam, lparam);
        return;
    }
    if (!parent) return;
    // A notification already on its way up is passed on unchanged, so it still names the control
    // it started from.
    if (event == UiMsgNotify)
        parent->WndProc(UiMsgNotify, wparam, lparam);
    else
        parent->WndProc(UiMsgNotify, UiNotifyWord(event, controlId), wparam);
}

void Widget::Tick(int ticks) {
    if (timer) {
        // The callback gets 0 on its first call; the count grows only while it returns non-zero.
        const int r = timer(*ui, handle, timerCount);
        if (r)
            ++timerCount;
        else
            SetTimer(nullptr);
    }
    // Goes by index because a callback may add children, which could invalidate an iterator.
    for (size_t i = 0; i < children.size(); ++i) children[i]->Tick(ticks);
}

// ---------------------------------------------------------------- input

Widget* Widget::ChildHitTest(int px, int py) const {
    Widget* best = nullptr;
    uint32_t bestOrder = 0;
    for (Widget* c : children) {
        if (!c->Visible() || c->MouseTransparent()) continue;
        // Right and bottom edges are outside: a child at x 10 with width 20 covers 10 to 29.
        // Disabled children are still hit, so they shield what lies beneath them.
        if (px < c->x || px >= c->x + c->width || py < c->y || py >= c->y + c->height) continue;
        const uint32_t o = c->GetDrawOrder();
        // On equal keys the first in the list wins, as among siblings more than three levels below
        // the root, which share one key.
        if (!best || o > bestOrder) {
            best = c;
            bestOrder = o;
        }
    }
    return best;
}

void Widget::MouseEnter(UiParam drag) {
    mouseState |= kUiOver;
    if (!drag) {
        OnMouseEnter();
    } else {
        // Works on a copy, so a callee that clears the manager's queue does not change the list it
        // is reading.
        DropQueue copy = ui->dropQueue;
        OnDragEnter(&copy);
    }
}

void Widget::MouseLeave(UiParam drag) {
    // The inner widget leaves first. The pressed bits go too, so a press is forgotten once the
    // pointer leaves.
    if (hoverChild) hoverChild->WndProc(UiMsgMouseLeave, 0, drag);
    mouseState &= ~(kUiOver | kUiLeftPressed | kUiRightPressed);
    if (!drag) {
        OnMouseLeave();
    } else {
        DropQueue copy = ui->dropQueue;
        OnDragLeave(&copy);
    }
}

static bool IsPointerMessage(uint32_t m) {
    return m == UiMsgMouseMove || m == UiMsgLButtonDown || m == UiMsgLButtonUp || m == UiMsgRButtonDown ||
           m == UiMsgRButtonUp;
}

// The point in wparam is in the parent's coordinates; a non-zero lparam means a drag is in
// progress.
void Widget::OnInput(uint32_t message, UiParam wparam, UiParam lparam) {
    if (!Visible() || !Enabled()) return;
    if (!AcceptsInput(message, wparam, lparam)) return;
    if (handler) {
        UiInputRecord rec{message, wparam, lparam};
        // The handler sees input before any child does, and a non-zero result swallows it. The
        // record lives on the stack, so its address must not be kept.
        if (handler(*ui, handle, UiMsgInputPreview, reinterpret_cast<UiParam>(&rec), 0)) return;
    }
    if (IsPointerMessage(message)) {
        // With the widget at (100, 50), the point (130, 80) becomes (30, 30), which is what a
        // child gets as its parent's space.
        const int lx = UiPointX(wparam) - x, ly = UiPointY(wparam) - y;
        const UiParam local = UiPackPoint(lx, ly);
        Widget* hit = ChildHitTest(lx, ly);
        Widget* previous = hoverChild;
        // Set before the leave message goes out, so code run by that message already sees the new
        // hover child.
        hoverChild = hit;
        if (previous && previous != hit && previous->Visible() && previous->Enabled())
            previous->WndProc(UiMsgMouseLeave, 0, lparam);
        if (hit) {
            // Being over a child counts as being over this widget too, so it is entered first,
            // from the outside in.
            if (message == UiMsgMouseMove && !(mouseState & kUiOver)) MouseEnter(lparam);
            // Each level records its child on the way down, so one press builds the path that
            // later keys follow. A press on bare ground clears it, and keys then stop at this
            // widget.
            if (message == UiMsgLButtonDown) focusChild = hit;
            hit->WndProc(message, local, lparam);
        } else {
            if (message == UiMsgLButtonDown) focusChild = nullptr;
            HandleInput(message, local, lparam);
        }
        return;
    }
    if (focusChild)
        focusChild->WndProc(message, wparam, lparam);
    else
        HandleInput(message, wparam, lparam);
}

// Reached when no child takes the input. During a drag a left press becomes a drop, and the other
// button messages only change the state bits.
void Widget::HandleInput(uint32_t message, UiParam wparam, UiParam lparam) {
    const int px = static_cast<int>(wparam & 0xFFFF), py = static_cast<int>((wparam >> 16) & 0xFFFF);
    switch (message) {
        case UiMsgMouseMove:
            if (!(mouseState & kUiOver)) MouseEnter(lparam);
            break;
        case UiMsgLButtonDown:
            mouseState |= kUiLeftPressed;
            if (!lparam) {
                OnLButtonDown(px, py);
            } else {
                DropQueue copy = ui->dropQueue;
                OnDrop(&copy);
            }
            break;
        case UiMsgLButtonUp:
            mouseState &= ~kUiLeftPressed;
            if (!lparam) OnLButtonUp(px, py);
            break;
        case UiMsgRButtonDown:
            mouseState |= kUiRightPressed;
            if (!lparam) OnRButtonDown(px, py);
            break;
        case UiMsgRButtonUp:
            mouseState &= ~kUiRightPressed;
            if (!lparam) OnRButtonUp(px, py);
            break;
        case UiMsgChar:
            // Going through intptr_t keeps the sign of UiKeyParam: key 0xC0 arrives as -64.
            OnChar(static_cast<int>(static_cast<intptr_t>(wparam)));
            break;
        case UiMsgKeyDown:
            OnKeyDown(static_cast<int>(static_cast<intptr_t>(wparam)));
            break;
        case UiMsgKeyUp:
            OnKeyUp(static_cast<int>(static_cast<intptr_t>(wparam)));
            break;
        default:
            break;
    }
}

// This and the following handlers change the look first and notify last, touching nothing
// afterwards, because a handler may destroy the widget.
void Widget::OnMouseMove(int px, int py) {
    ShowMouseMove(px, py);
    Notify(UiMsgMouseMove, UiPackPoint(px, py), 0);
}
void Widget::OnMouseEnter() {
    ShowMouseEnter();
    Notify(UiMsgMouseEnter, 0, 0);
}
void Widget::OnMouseLeave() {
    ShowMouseLeave();
    Notify(UiMsgMouseLeave, 0, 0);
}
void Widget::OnLButtonDown(int px, int py) {
    ShowLButtonDown(px, py);
    Notify(UiMsgLButtonDown, UiPackPoint(px, py), 0);
}
void Widget::OnLButtonUp(int px, int py) {
    ShowLButtonUp(px, py);
    Notify(UiMsgLButtonUp, UiPackPoint(px, py), 0);
}
void Widget::OnRButtonDown(int px, int py) {
    ShowRButtonDown(px, py);
    Notify(UiMsgRButtonDown, UiPackPoint(px, py), 0);
}
void Widget::OnRButtonUp(int px, int py) {
    ShowRButtonUp(px, py);
    Notify(UiMsgRButtonUp, UiPackPoint(px, py), 0);
}

// ---------------------------------------------------------------- messages

static void SetFocusPath(Widget* w, bool chain) {
    // With `chain` the whole path is set: for an edit box in a panel in a root, the panel points
    // at the box, the root at the panel, and focusRoot at the root. Without it only the direct
    // parent changes.
    UiManager& m = *w->ui;
    if (!w->parent) {
        m.focusRoot = w;
        return;
    }
    Widget* child = w;
    for (Widget* p = w->parent; p; child = p, p = p->parent) {
        p->focusChild = child;
        if (!chain) return;
    }
    m.focusRoot = child;
}

// Stops at the first parent whose focus is elsewhere, so a widget without focus cannot take it
// from another.
static void KillFocusPath(Widget* w, bool chain) {
    UiManager& m = *w->ui;
    if (!w->parent) {
        if (m.focusRoot == w) m.focusRoot = nullptr;
        return;
    }
    Widget* child = w;
    for (Widget* p = w->parent; p; child = p, p = p->parent) {
        if (p->focusChild != child) return;
        p->focusChild = nullptr;
        if (!chain) return;
    }
    if (m.focusRoot == child) m.focusRoot = nullptr;
}

// Answers go through a pointer in wparam, or in lparam where wparam selects something. Null
// pointers are skipped.
void Widget::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    switch (message) {
        case UiMsgSetUserValue:
            userValue = static_cast<uint32_t>(wparam);
            break;
        case UiMsgGetUserValue:
            if (wparam) *reinterpret_cast<uint32_t*>(wparam) = userValue;
            break;
        case UiMsgGetId:
            if (wparam) *reinterpret_cast<uint32_t*>(wparam) = controlId;
            break;
        case UiMsgNotify:
            // A press on one radio button unchecks the others in the first group that has its id.
            // It arrives only from children without a handler, since a handler ends the
            // notification.
            if ((wparam >> 16) == UiMsgLButtonDown) {
                const uint16_t id = static_cast<uint16_t>(wparam & 0xFFFF);
                for (const RadioGroup& g : radioGroups) {
                    if (std::find(g.members.begin(), g.members.end(), id) == g.members.end()) continue;
                    for (uint16_t other : g.members)
                        if (other != id)
                            if (Widget* c = FindChild(other)) c->WndProc(UiMsgSetCheck, 0, 0);
                    break;
                }
            }
            break;
        case UiMsgMouseEnter:
            MouseEnter(lparam);
            break;
        case UiMsgMouseLeave:
            MouseLeave(lparam);
            break;
        case UiMsgSetPosition:
            if (wparam) Move(*reinterpret_cast<const UiPoint*>(wparam));
            break;
        case UiMsgGetPosition:
            if (wparam) *reinterpret_cast<UiPoint*>(wparam) = UiPoint{x, y};
            break;
        case UiMsgGetScreenPosition:
            if (wparam) *reinterpret_cast<UiPoint*>(wparam) = ScreenPosition();
            break;
        case UiMsgGetSize:
            if (wparam) *reinterpret_cast<UiSize*>(wparam) = UiSize{width, height};
            break;
        case UiMsgShow:
            SetVisible(wparam != 0);
            break;
        case UiMsgEnable:
            SetEnabled(wparam != 0);
            break;
        case UiMsgSetMouseTransparent:
            SetMouseTransparent(wparam != 0);
            break;
        case UiMsgDestroy:
            Destroy();
            // This object's own method is still running, so it is handed to the manager and not
            // deleted. The return skips the closing Notify on an emptied widget.
            ui->KeepShell(this);
            return;
        case UiMsgSetTimer:
            SetTimer(reinterpret_cast<TimerCallback>(wparam));
            break;
        case UiMsgSetOpacity:
            // Opacity comes in percent: 50 gives 0.5.
            SetOpacity(static_cast<float>(static_cast<int32_t>(wparam)) * 0.01f);
            break;
        case UiMsgAddToGroup: {
            const int32_t gid = static_cast<int32_t>(wparam);
            auto it = std::find_if(radioGroups.begin(), radioGroups.end(),
                                   [&](const RadioGroup& g) { return g.id == gid; });
            if (it == radioGroups.end()) {
                radioGroups.push_back(RadioGroup{gid, {}});
                it = radioGroups.end() - 1;
            }
            it->members.push_back(static_cast<uint16_t>(lparam));
            break;
        }
        case UiMsgGetImageName:
            if (wparam && lparam) {
                char* out = reinterpret_cast<char*>(wparam);
                // lparam is the buffer size with its terminator: 8 leaves room for 7 characters.
                // Size 0 was ruled out above, as subtracting 1 would wrap around.
                const size_t n = std::min(imageName.size(), static_cast<size_t>(lparam) - 1);
                std::memcpy(out, imageName.data(), n);
                out[n] = '\0';
            }
            break;
        case UiMsgGetChildren:
            if (wparam)
                for (Widget* c : children)
                    reinterpret_cast<std::vector<UiHandle>*>(wparam)->push_back(c->handle);
            break;
        case UiMsgBringToFront:
            BringChildToFront(static_cast<int>(wparam));
            break;
        case UiMsgSetHover:
            if (wparam)
                MouseEnter(0);
            else
                MouseLeave(0);
            break;
        case UiMsgHoverChild:
            // 0 means no child, so a child with id 0 cannot be chosen here. An unknown id leaves
            // the hover as it is.
            if (wparam == 0) {
                if (hoverChild) {
                    Widget* h = hoverChild;
                    h->MouseLeave(0);
                    hoverChild = nullptr;
                }
            } else if (Widget* c = FindChild(static_cast<int>(wparam))) {
                if (hoverChild) hoverChild->MouseLeave(0);
                c->MouseEnter(0);
                hoverChild = c;
            }
            break;
        case UiMsgClick:
            OnLButtonDown(0, 0);
            break;
        case UiMsgClickChild:
            if (Widget* c = FindChild(static_cast<int>(wparam))) c->WndProc(UiMsgClick, 0, 0);
            break;
        case UiMsgGetHoverChild:
            // Without a hover child the answer is left untouched, so the caller presets it.
            if (wparam && hoverChild) *reinterpret_cast<uint32_t*>(wparam) = hoverChild->controlId;
            break;
        case UiMsgSetFocus:
            SetFocusPath(this, wparam != 0);
            break;
        case UiMsgKillFocus:
            KillFocusPath(this, wparam != 0);
            break;
        case UiMsgHasItem:
            if (lparam) *reinterpret_cast<uint32_t*>(lparam) = FindItem(static_cast<int>(wparam)) ? 1 : 0;
            break;
        case UiMsgGetFlag:
            // wparam is a bit number; shifting a 32-bit value by 32 or more is undefined.
            if (lparam && wparam < 32) *reinterpret_cast<uint32_t*>(lparam) = (flags >> wparam) & 1;
            break;
        case UiMsgSetItemOrder:
            if (TextItem* t = FindItem(static_cast<int>(wparam)))
                t->SetDrawOrder(static_cast<uint32_t>(lparam));
            break;
        default:
            break;
    }
    // Codes 0x4002 to 0x4009 are also reported, after the widget's own handling. This is what
    // carries a child's notification further up, past parents without a handler.
    if (message >= UiMsgSetUserValue && message <= UiMsgNotify) Notify(message, wparam, lparam);
}
