#include "ui/drag_layer.h"

#include "ui/ui_manager.h"
#include "ui/widget_factory.h"

namespace {

// An image widget that is neither a root nor a child (pointer, dragged images, caret).
Widget* NewLooseImage(const char* name, int x, int y, int w, int h, int id, const StyleRecord* style) {
    auto* img = new ImageWidget();
    if (!img->Create(name, x, y, w, h, 0, id, nullptr, nullptr, style)) {
        img->Destroy();
        delete img;
        return nullptr;
    }
    return img;
}

void FreeLoose(Widget* w) {
    if (!w) return;
    w->Destroy();
    UiDeleteWidget(w);
}

}  // namespace

void UiResetCaretBlink() {
    if (UiManager* m = UiManager::Existing()) m->ResetCaretBlink();
}

DragLayer::~DragLayer() {
    Destroy();
}

void DragLayer::Destroy() {
    FreeLoose(pointer);
    pointer = nullptr;
    for (DragImageRecord& r : images) FreeLoose(r.image);
    images.clear();
}

void DragLayer::Move(int px, int py) {
    if (pointer) pointer->Move(UiPoint{px, py});
    for (DragImageRecord& r : images) r.image->Move(UiPoint{px + r.dx, py + r.dy});
}

void DragLayer::SetVisible(bool on) {
    UiObject::SetVisible(on);
    if (pointer) pointer->SetVisible(on);
    for (DragImageRecord& r : images) r.image->SetVisible(on);
}

void DragLayer::FollowPointer(uint32_t message, UiParam position) {
    if (message == UiMsgMouseMove) Move(UiPointX(position), UiPointY(position));
}

UiHandle UiCreateDragLayer(const char* imageName, int width, int height, const StyleRecord* style) {
    UiManager& m = UiManager::Instance();
    auto layer = std::make_unique<DragLayer>();
    layer->pointer = NewLooseImage(imageName, 0, 0, width, height, 0, style);
    if (layer->pointer) layer->pointer->SetDrawOrder(DragLayer::kPointerOrder);
    layer->handle = m.RegisterObject(layer.get());
    // With a full table the layer is still kept, without a handle, and still follows the pointer.
    if (m.ownedDragLayer_) {
        m.UnregisterObject(m.ownedDragLayer_->handle);
    }
    m.ownedDragLayer_ = std::move(layer);
    m.dragLayer = m.ownedDragLayer_.get();
    return m.dragLayer->handle;
}

void UiDestroyDragLayer(UiHandle h) {
    UiManager& m = UiManager::Instance();
    auto* layer = dynamic_cast<DragLayer*>(m.Lookup(h));
    if (!layer) return;
    layer->Destroy();
    m.UnregisterObject(h);
    if (m.ownedDragLayer_.get() == layer) {
        m.ownedDragLayer_.reset();
        m.dragLayer = nullptr;
    }
}

int UiDragAddImage(const char* imageName, int controlId, int width, int height, int dx, int dy,
                   const StyleRecord* style) {
    UiManager& m = UiManager::Instance();
    if (!m.dragLayer) return 0;
    Widget* img = NewLooseImage(imageName, dx, dy, width, height, controlId, style);
    if (!img) return 0;
    DragLayer& l = *m.dragLayer;
    img->SetDrawOrder(DragLayer::kImageOrderBase + static_cast<uint32_t>(l.images.size()));
    const UiPoint p = l.pointer ? UiPoint{l.pointer->x, l.pointer->y} : UiPoint{};
    img->Move(UiPoint{p.x + dx, p.y + dy});
    l.images.push_back(DragImageRecord{dx, dy, img});
    return 1;
}

void UiDragRemoveImage(int controlId) {
    UiManager& m = UiManager::Instance();
    if (!m.dragLayer) return;
    auto& images = m.dragLayer->images;
    if (controlId == 0) {
        for (DragImageRecord& r : images) FreeLoose(r.image);
        images.clear();
        return;
    }
    for (auto it = images.begin(); it != images.end(); ++it) {
        if (it->image->controlId == static_cast<uint16_t>(controlId)) {
            FreeLoose(it->image);
            images.erase(it);
            return;
        }
    }
}

void UiShowDragLayer(int show) {
    UiManager& m = UiManager::Instance();
    if (m.dragLayer && m.dragLayer->pointer) m.dragLayer->pointer->SetVisible(show != 0);
}

UiPoint* UiGetDragLayerPosition(UiPoint* out) {
    UiManager& m = UiManager::Instance();
    if (out) {
        *out = UiPoint{};
        if (m.dragLayer && m.dragLayer->pointer)
            *out = UiPoint{m.dragLayer->pointer->x, m.dragLayer->pointer->y};
    }
    return out;
}

int CaretBlink(UiHandle caret, int) {
    UiManager& m = UiManager::Instance();
    if (m.StepCaretBlink()) {
        if (Widget* w = m.LookupWidget(caret)) w->SetVisible(!w->Visible());
    }
    return 1;
}

UiHandle UiCreateCaret(const char* imageName, int width, int height) {
    UiManager& m = UiManager::Instance();
    Widget* caret = NewLooseImage(imageName, 0, 0, width, height, 4096, nullptr);
    if (!caret) return 0;
    caret->SetTimer(CaretBlink);
    if (m.caret) UiDestroyCaret(m.caret->handle);
    m.caret = caret;
    return caret->handle;
}

void UiDestroyCaret(UiHandle h) {
    UiManager& m = UiManager::Instance();
    UiDestroyWidget(h);
    m.caret = nullptr;
}

void UiDetachCaret(UiHandle widget) {
    UiManager& m = UiManager::Instance();
    Widget* w = m.LookupWidget(widget);
    if (!w || !m.caret) return;
    if (m.caret->parent == w) w->RemoveChild(m.caret);
    m.caret->SetVisible(false);
}

int AttachCaret(UiHandle widget, int x, int y) {
    UiManager& m = UiManager::Instance();
    Widget* w = m.LookupWidget(widget);
    if (!w || !m.caret) return 0;
    Widget* caret = m.caret;
    if (caret->parent)
        caret->parent->RemoveChild(caret);
    else
        caret->SetVisible(true);
    caret->x = x;
    caret->y = y;
    w->AddChild(caret);
    w->WndProc(UiMsgLButtonDown, 0, 0);
    return 1;
}
