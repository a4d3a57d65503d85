/*
 * Keeps the images that belong to no widget tree: the pointer marker, the dragged images and the
 * text caret. Pointer moves reach DragLayer::Move, which places the marker at the pointer and each
 * dragged image at its own offset from it. The manager holds one drag layer and one caret at a
 * time, and creating another replaces the one before. The caret is the exception to being loose:
 * AttachCaret makes it a child of the widget that takes it.
 */
#include "ui/drag_layer.h"

#include "ui/ui_manager.h"
#include "ui/widget_factory.h"

namespace {

// An image widget that is neither a root nor a child (pointer, dragged images, caret).
template <class Kind = ImageWidget>
Widget* NewLooseImage(UiManager& m, const char* name, int x, int y, int w, int h, int id,
                      const StyleRecord* style) {
    auto* img = new Kind();
    img->ui = &m;
    // With no parent, nothing else would free a widget whose Create failed, so it is torn down
    // here and the caller gets null.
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

// The caret blinks on its manager's count, whichever widget holds it.
class Caret : public ImageWidget {
  public:
    void Tick(int ticks) override {
        if (ui->StepCaretBlink()) SetVisible(!Visible());
        Widget::Tick(ticks);
    }
};

}  // namespace

DragLayer::~DragLayer() {
    Destroy();
}

void DragLayer::Destroy() {
    FreeLoose(pointer);
    // Cleared because Destroy runs twice when DestroyDragLayer is used: once directly and again
    // from the destructor, which must find nothing left to free.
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

UiHandle UiManager::CreateDragLayer(const char* imageName, int width, int height, const StyleRecord* style) {
    auto layer = std::make_unique<DragLayer>();
    layer->pointer = NewLooseImage(*this, imageName, 0, 0, width, height, 0, style);
    if (layer->pointer) layer->pointer->SetDrawOrder(DragLayer::kPointerOrder);
    layer->handle = RegisterObject(layer.get());
    // With a full table the layer is still kept, without a handle, and still follows the pointer.
    if (ownedDragLayer_) {
        UnregisterObject(ownedDragLayer_->handle);
    }
    // The assignment deletes the previous layer, whose destructor frees its marker and images, so
    // its handle has to be unregistered before this.
    ownedDragLayer_ = std::move(layer);
    dragLayer = ownedDragLayer_.get();
    return dragLayer->handle;
}

void UiManager::DestroyDragLayer(UiHandle h) {
    auto* layer = dynamic_cast<DragLayer*>(Lookup(h));
    if (!layer) return;
    layer->Destroy();
    UnregisterObject(h);
    if (ownedDragLayer_.get() == layer) {
        ownedDragLayer_.reset();
        dragLayer = nullptr;
    }
}

int UiManager::DragAddImage(const char* imageName, int controlId, int width, int height, int dx, int dy,
                            const StyleRecord* style) {
    if (!dragLayer) return 0;
    Widget* img = NewLooseImage(*this, imageName, dx, dy, width, height, controlId, style);
    if (!img) return 0;
    DragLayer& l = *dragLayer;
    // Each image is numbered by how many are already held: the third gets 0x7fff0002, still below
    // the marker's 0x7fffffff.
    img->SetDrawOrder(DragLayer::kImageOrderBase + static_cast<uint32_t>(l.images.size()));
    // A new image starts in place instead of waiting for the next pointer move: with the marker at
    // (100, 50) and an offset of (8, -4) it goes to (108, 46). Without a marker the offset counts
    // from the origin.
    const UiPoint p = l.pointer ? UiPoint{l.pointer->x, l.pointer->y} : UiPoint{};
    img->Move(UiPoint{p.x + dx, p.y + dy});
    l.images.push_back(DragImageRecord{dx, dy, img});
    return 1;
}

void UiManager::DragRemoveImage(int controlId) {
    if (!dragLayer) return;
    auto& images = dragLayer->images;
    // Id 0 stands for all dragged images; another id removes just the first match.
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

void UiManager::ShowDragLayer(int show) {
    if (dragLayer && dragLayer->pointer) dragLayer->pointer->SetVisible(show != 0);
}

UiPoint* UiManager::GetDragLayerPosition(UiPoint* out) const {
    if (out) {
        *out = UiPoint{};
        if (dragLayer && dragLayer->pointer) *out = UiPoint{dragLayer->pointer->x, dragLayer->pointer->y};
    }
    return out;
}

UiHandle UiManager::CreateCaret(const char* imageName, int width, int height) {
    Widget* made = NewLooseImage<Caret>(*this, imageName, 0, 0, width, height, 4096, nullptr);
    if (!made) return 0;
    // The old caret goes only once the new one exists, so a failed creation leaves it in use.
    // DestroyCaret also nulls `caret`, so the new pointer must be stored after it.
    if (caret) DestroyCaret(caret->handle);
    caret = made;
    return made->handle;
}

void UiManager::DestroyCaret(UiHandle h) {
    DestroyWidget(h);
    caret = nullptr;
}

void UiManager::DetachCaret(UiHandle widget) {
    Widget* w = LookupWidget(widget);
    if (!w || !caret) return;
    if (caret->parent == w) w->RemoveChild(caret);
    caret->SetVisible(false);
}

int UiManager::AttachCaret(UiHandle widget, int x, int y) {
    Widget* w = LookupWidget(widget);
    if (!w || !caret) return 0;
    Widget* c = caret;
    // A caret without a parent may have been hidden by DetachCaret, so it is shown again; one
    // taken from another widget keeps its present blink phase.
    if (c->parent)
        c->parent->RemoveChild(c);
    else
        c->SetVisible(true);
    c->x = x;
    c->y = y;
    w->AddChild(c);
    // Sent after AddChild, because an EditBox that is pressed while the caret has another parent
    // calls AttachCaret itself and the two would call each other in turn.
    w->WndProc(UiMsgLButtonDown, 0, 0);
    return 1;
}
