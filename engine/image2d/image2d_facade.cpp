/*
 * Forwards each call on a layer or image handle to the object the handle names at that moment. No
 * object pointer is kept between calls, so a handle whose object has been destroyed is noticed at
 * the next call. Image methods that return nothing are reported here as 1, while those with a
 * result of their own pass it through unchanged, so for these a 0 can come from the lookup or from
 * the image.
 */
#include "engine/image2d/image2d_facade.h"

#include "engine/image2d/image2d.h"

// ------------------------------------------------------------------ layers

uint32_t Layer2DHandle::CreateImage(uint32_t parentImage) {
    Layer2D* l = LookupLayer2D(Get());
    return l ? l->CreateImage(parentImage) : 0;
}

// A result of 1 says that the layer was found. The layer's own DestroyImage returns nothing, so a
// handle that names no image of it is not reported.
int Layer2DHandle::DestroyImage(uint32_t image) {
    Layer2D* l = LookupLayer2D(Get());
    if (!l) return 0;
    l->DestroyImage(image);
    return 1;
}

int Layer2DHandle::HitTest(const uint32_t* handles, int count, int x, int y, uint32_t* outHandle,
                           int alphaTest, int last) {
    Layer2D* l = LookupLayer2D(Get());
    return l ? l->HitTest(handles, count, x, y, outHandle, alphaTest, last) : 0;
}

int Layer2DHandle::SetFont(const char* face) {
    Layer2D* l = LookupLayer2D(Get());
    return l ? l->SetFont(face) : 0;
}

int Layer2DHandle::MeasureText(const char* text, const char* face, int cellWidth, int cellHeight) {
    Layer2D* l = LookupLayer2D(Get());
    return l ? l->MeasureText(text, face, cellWidth, cellHeight) : 0;
}

// ------------------------------------------------------------------ images

#define VH_IMAGE_OR(result)                \
    Image2D* image = LookupImage2D(Get()); \
    if (!image) return result

int Image2DHandle::GetSize(int* width, int* height) {
    // The macro declares the local `image` and leaves the method with the given value when the
    // lookup fails, so it has to stand before the first use of `image`.
    VH_IMAGE_OR(0);
    image->GetSize(width, height);
    return 1;
}

int Image2DHandle::DrawInto(uint32_t target) {
    VH_IMAGE_OR(0);
    // Both handles are resolved before any drawing, so a stale target leaves the source image
    // untouched as well.
    Image2D* t = LookupImage2D(target);
    if (!t) return 0;
    image->DrawInto(t);
    return 1;
}

int Image2DHandle::GetPosition(int* x, int* y) {
    VH_IMAGE_OR(0);
    image->GetPosition(x, y);
    return 1;
}

int Image2DHandle::SetPosition(int x, int y) {
    VH_IMAGE_OR(0);
    image->SetPosition(x, y);
    return 1;
}

int Image2DHandle::GetScreenPosition(int* x, int* y) {
    VH_IMAGE_OR(0);
    image->GetScreenPosition(x, y);
    return 1;
}

int Image2DHandle::SetDrawOrder(int xKey, int yKey, int depthKey) {
    VH_IMAGE_OR(0);
    image->SetDrawOrder(xKey, yKey, depthKey);
    return 1;
}

int Image2DHandle::SetScale(float x, float y) {
    VH_IMAGE_OR(0);
    image->SetScale(x, y);
    return 1;
}

int Image2DHandle::GetScale(float* x, float* y) {
    VH_IMAGE_OR(0);
    // Either pointer may be null when the caller wants only one of the two factors.
    if (x) *x = image->scaleX;
    if (y) *y = image->scaleY;
    return 1;
}

int Image2DHandle::SetSourceRect(int x, int y, int width, int height) {
    VH_IMAGE_OR(0);
    image->SetSourceRect(x, y, width, height);
    return 1;
}

int Image2DHandle::SetParent(uint32_t parent) {
    VH_IMAGE_OR(0);
    return image->SetParent(parent);
}

uint32_t Image2DHandle::GetParent() {
    VH_IMAGE_OR(0);
    return image->GetParent();
}

int Image2DHandle::Load(const char* file, int frameCount, int width, int height, int flag,
                        bool decodeWhenDrawn) {
    VH_IMAGE_OR(0);
    // The image's -1 for blank frames passes through, so callers that test only for non-zero count
    // it as loaded.
    return image->Load(file, frameCount, width, height, flag, decodeWhenDrawn);
}

int Image2DHandle::FillFrame(int surface, uint8_t r, uint8_t g, uint8_t b) {
    VH_IMAGE_OR(0);
    image->FillFrame(surface, r, g, b);
    return 1;
}

int Image2DHandle::GetFrame(int* surface, int* column, int* row) {
    VH_IMAGE_OR(0);
    image->GetFrame(surface, column, row);
    return 1;
}

int Image2DHandle::SetFrame(int surface, int column, int row) {
    VH_IMAGE_OR(0);
    image->SetFrame(surface, column, row);
    return 1;
}

int Image2DHandle::StepFrame(int step, int loop) {
    VH_IMAGE_OR(0);
    return image->StepFrame(step, loop);
}

int Image2DHandle::SetColorKey(uint8_t r, uint8_t g, uint8_t b, int on) {
    VH_IMAGE_OR(0);
    image->SetColorKey(r, g, b, on);
    return 1;
}

int Image2DHandle::SetVisible(int visible) {
    VH_IMAGE_OR(0);
    image->SetVisible(visible);
    return 1;
}

int Image2DHandle::SetOpacity(float opacity) {
    VH_IMAGE_OR(0);
    image->SetOpacity(opacity);
    return 1;
}

int Image2DHandle::IsOpaque() {
    VH_IMAGE_OR(0);
    // Being flagged visible is not enough: an image that was never given surfaces draws no pixels.
    const bool shown = (image->flags & kImageVisible) != 0 && image->surfaceCount > 0;
    // Opacity has to reach 1.0: a value of 0.99 gives 0, since the scene behind would still show
    // through.
    return shown && !(image->flags & kImageColorKeyOn) && image->opacity >= 1.0f ? 1 : 0;
}

int Image2DHandle::DrawText(int surface, int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b,
                            const char* face, int cellWidth, int cellHeight) {
    VH_IMAGE_OR(0);
    image->DrawText(surface, x, y, text, r, g, b, face, cellWidth, cellHeight);
    return 1;
}

uint32_t Image2DHandle::Clone() {
    VH_IMAGE_OR(0);
    return image->Clone();
}

void* Image2DHandle::LockFrame(int surface, int* width, int* height, int* pitch, int* format) {
    // The macro's argument is the failure result, here a null pointer instead of 0.
    VH_IMAGE_OR(nullptr);
    return image->LockFrame(surface, width, height, pitch, format);
}

int Image2DHandle::UnlockFrame(int surface) {
    VH_IMAGE_OR(0);
    image->UnlockFrame(surface);
    return 1;
}

uint32_t Image2DHandle::GetLayer() {
    VH_IMAGE_OR(0);
    // The image holds its layer as a plain pointer, so the handle has to be found from the object;
    // an image without a layer gives 0.
    return image->layer ? FindLayer2DHandle(image->layer) : 0;
}

#undef VH_IMAGE_OR
