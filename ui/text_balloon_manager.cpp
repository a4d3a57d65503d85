/*
 * Shows speech balloons: a title bar and a body panel as 2D images, text painted on separate
 * surfaces above them, and a triangular tail drawn through a scene node. The manager's Init
 * prepares blank surfaces, which each balloon clones along with the pictures; after that callers
 * address balloons by slot index. Appending text paints it and starts the opening, SetMode steps
 * the animation, and Show projects a world point and places the balloon there. The balloons of one
 * manager share a single tail node, so the tail written last is the one it holds.
 */
#include "ui/text_balloon_manager.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/core/engine_facade.h"
#include "engine/image2d/image2d_facade.h"
#include "scene/scene_facade.h"

namespace {

constexpr int kDepthTop = 0x7FFFFFFF;
// Progress this close to nothing counts as closed: five steps of 0.2 in
// float arithmetic do not land on zero exactly.
constexpr float kClosedEpsilon = 1e-4f;

// The tail triangle: screen-space vertices (x, y, z, 1/w, r, g, b, u, v).
constexpr int kTailFloats = 9;
// Vertices 0 and 1 form the base inside the body; this one is the point that Place sets to the
// anchor.
constexpr int kTailTip = 2;
constexpr float kTailUv[3][2] = {{0.005f, 0.9f}, {0.9f, 0.9f}, {0.5f, 0.05f}};

// The tail's three screen-space vertices at `points`: x, y, z, rhw, white,
// then the tail picture's texture coordinates.
void FillTailVertices(const float points[3][2], float v[3 * kTailFloats]) {
    for (int i = 0; i < 3; ++i) {
        float* out = v + i * kTailFloats;
        out[0] = points[i][0];
        out[1] = points[i][1];
        out[2] = 0.0f;
        out[3] = 1.0f;
        out[4] = out[5] = out[6] = 1.0f;
        out[7] = kTailUv[i][0];
        out[8] = kTailUv[i][1];
    }
}
constexpr int kRenderOptionAlphaTest = 5;

Image2DHandle Image(uint32_t h) {
    Image2DHandle image;
    image.Set(h);
    return image;
}

Layer2DHandle Layer(uint32_t h) {
    Layer2DHandle layer;
    layer.Set(h);
    return layer;
}

// The handles of the five parts in mask order.
uint32_t PartImage(const TextBalloon& b, int bit) {
    // Bit 2 is the tail, which is a scene node and not an image; SetParts handles it before it
    // would get here.
    switch (bit) {
        case 0:
            return b.titleBar;
        case 1:
            return b.bodyPanel;
        case 3:
            return b.titleSurface;
        case 4:
            return b.bodySurface;
        default:
            return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- balloon

TextBalloon::~TextBalloon() {
    // Children go before the title bar, their parent. Handles that are 0 are skipped, which covers
    // a Setup that could clone just some of the images. The tail node is left alone because other
    // balloons use it too.
    Layer2DHandle l = Layer(layer);
    for (uint32_t h : {bodySurface, titleSurface, bodyPanel, titleBar})
        if (h != 0) l.DestroyImage(h);
}

int TextBalloon::Setup(const SetupArgs& a) {
    // A second call reports success without looking at its arguments; a balloon is set up once.
    if (isSetUp) return 1;
    if (a.titleImage == 0 || a.titleBlank == 0 || a.bodyImage == 0 || a.bodyBlank == 0) return 0;
    if (a.glyphWidth < 1 || a.glyphHeight < 1 || a.seconds < 1.0f) return 0;
    layer = Image(a.titleImage).GetLayer();
    titleBar = Image(a.titleImage).Clone();
    titleSurface = Image(a.titleBlank).Clone();
    bodyPanel = Image(a.bodyImage).Clone();
    bodySurface = Image(a.bodyBlank).Clone();
    if (titleBar == 0 || titleSurface == 0 || bodyPanel == 0 || bodySurface == 0) return 0;
    Image(a.titleImage).GetSize(&titleImageWidth, &titleImageHeight);
    Image(a.bodyImage).GetSize(&bodyImageWidth, &bodyImageHeight);

    Image2DHandle bar = Image(titleBar);
    bar.SetDrawOrder(0, 0, kDepthTop);
    Image2DHandle ts = Image(titleSurface);
    // The other three images hang on the title bar, so Place moves the whole balloon by
    // positioning that one image.
    ts.SetParent(titleBar);
    ts.SetPosition(0, 0);
    ts.SetDrawOrder(1, 0, kDepthTop);
    // Zero-filled areas match this colour key, so the panel shows through wherever no text is
    // painted.
    ts.SetColorKey(0, 0, 0, 1);
    ts.FillFrame(0, 0, 0, 0);
    Image2DHandle panel = Image(bodyPanel);
    panel.SetParent(titleBar);
    panel.SetPosition(0, titleImageHeight);
    panel.SetDrawOrder(0, 0, kDepthTop);
    Image2DHandle bs = Image(bodySurface);
    bs.SetParent(titleBar);
    bs.SetPosition(0, titleImageHeight);
    bs.SetDrawOrder(1, 0, kDepthTop);
    bs.SetColorKey(0, 0, 0, 1);
    bs.FillFrame(0, 0, 0, 0);
    // The images and partVisible must start out in agreement, because SetParts skips a part whose
    // recorded state already equals the request.
    for (uint32_t h : {titleBar, titleSurface, bodyPanel, bodySurface}) Image(h).SetVisible(0);
    std::fill(std::begin(partVisible), std::end(partVisible), 0);

    tailShown = 0;
    tailVisible = 0;
    tailNode = a.tailNode;
    if (tailNode != 0) SceneNodeHandle(tailNode).SetVisible(0);
    displayFrames = static_cast<int32_t>(a.seconds * kFramesPerSecond);
    glyphWidth = a.glyphWidth;
    glyphHeight = a.glyphHeight;
    penX = static_cast<float>(leftMargin);
    penY = static_cast<float>(topMargin + glyphHeight);
    lineBytes = lineWidth = mostBytes = widestLine = lineIndex = 0;
    std::memset(face, 0, sizeof face);
    // Copying one byte less than the zeroed buffer holds keeps the name terminated even when it is
    // cut.
    if (a.face != nullptr) std::strncpy(face, a.face, sizeof face - 1);
    SetTitle(nullptr);
    isSetUp = 1;
    SetParts(kBalloonTitleBar | kBalloonTitleSurface, 0);
    bar.SetPosition(400 - bodyImageWidth / 3, 100);
    return 1;
}

// Each bit of the mask picks one part, and a part already in the requested state is skipped.
// States are compared by value, so pass 0 or 1 and not just any nonzero number.
void TextBalloon::SetParts(int mask, int on) {
    for (int bit = 0; bit < 5; ++bit) {
        if (!(mask & (1 << bit))) continue;
        if (partVisible[bit] == on) continue;
        partVisible[bit] = on;
        if (bit == 2) {
            tailVisible = on;
            if (tailNode != 0) SceneNodeHandle(tailNode).SetVisible(on);
        } else {
            Image(PartImage(*this, bit)).SetVisible(on);
        }
    }
}

// Null removes the title and succeeds, even before Setup has finished. An empty string is refused
// and leaves the old title in place.
int TextBalloon::SetTitle(const char* t) {
    if (t == nullptr) {
        hasTitle = 0;
        return 1;
    }
    if (!isSetUp) return 0;
    if (t[0] == '\0') return 0;
    std::memset(title, 0, sizeof title);
    const int length = static_cast<int>(strnlen(t, kTitleCapacity));
    // The title is cut to 32 bytes, never inside a two-byte character.
    int keep = 0;
    while (keep < length) {
        const int step = static_cast<uint8_t>(t[keep]) >= 0x80 && keep + 1 < length ? 2 : 1;
        if (keep + step > kTitleCapacity) break;
        keep += step;
    }
    std::memcpy(title, t, static_cast<size_t>(keep));
    titleLength = keep;
    hasTitle = 1;
    titleDrawn = 0;
    Relayout();
    return 1;
}

void TextBalloon::ClearSurface(uint32_t surface) {
    Image(surface).FillFrame(0, 0, 0, 0);
}

void TextBalloon::DrawTitle(int x, int y) {
    // The colour 8, 8, 8 looks black but differs from the surface's 0, 0, 0 colour key, so the
    // letters are not keyed out.
    Image(titleSurface)
        .DrawText(0, x, y, title, 8, 8, 8, face[0] ? face : nullptr, glyphWidth - 2, glyphHeight - 2);
}

// Adds text after what is already there and paints it all before returning. Text beyond the
// remaining room is cut off, and a full buffer returns 0. The buffer needs kTextCapacity + 1
// bytes, since the terminator goes in after the last character.
int TextBalloon::AppendText(const char* add) {
    if (!isSetUp || add == nullptr || add[0] == '\0' || textLength >= kTextCapacity) return 0;
    if (hasTitle) titleDrawn = 0;
    const int room = kTextCapacity - textLength;
    const int n = static_cast<int>(strnlen(add, static_cast<size_t>(room)));
    std::memcpy(text + textLength, add, static_cast<size_t>(n));
    textLength += n;
    text[textLength] = '\0';
    active = 1;
    typing = 1;
    // Ends because each step moves readPos on by at least one byte. Earlier text is not painted
    // again, as readPos stays where the last call stopped.
    while (TypeStep()) {
    }
    // A hidden balloon starts to open, one still opening carries on, and a closing one returns to
    // full size. For a balloon already shown this does nothing, so its display time is not
    // restarted.
    SetState(kBalloonShown);
    return 1;
}

int TextBalloon::TypeStep() {
    if (hasTitle && !titleDrawn) {
        SetParts(kBalloonTitleBar | kBalloonTitleSurface, 1);
        DrawTitle(1, 1);
        titleDrawn = 1;
    }
    if (readPos >= textLength) {
        typing = 0;
        return 0;
    }
    DrawNextChar();
    SetParts(kBalloonBodyPanel | kBalloonBodySurface, 1);
    return 1;
}

void TextBalloon::DrawNextChar() {
    // The cast matters: where char is signed, a byte from 0x80 up would be negative and the lead
    // byte test below would fail.
    const uint8_t lead = static_cast<uint8_t>(text[readPos]);
    char ch[3] = {};
    int bytes = 1;
    // A lead byte at the very end has no trail: it is drawn alone.
    if (lead >= 0x80 && readPos + 1 < textLength) bytes = 2;
    std::memcpy(ch, text + readPos, static_cast<size_t>(bytes));
    readPos += bytes;
    const int shrink = bytes == 2 ? 2 : 0;
    Image(bodySurface)
        .DrawText(0, static_cast<int>(penX), static_cast<int>(penY), ch, red, green, blue,
                  face[0] ? face : nullptr, glyphWidth - shrink, glyphHeight - shrink);
    AdvancePen(bytes);
}

// Looks back from readPos to find the character just drawn, so readPos must already have moved
// past it.
void TextBalloon::AdvancePen(int bytes) {
    const char* start = text + readPos - bytes;
    char ch[3] = {};
    std::memcpy(ch, start, static_cast<size_t>(bytes));
    const int width = Layer(layer).MeasureText(ch, face[0] ? face : nullptr, glyphWidth, glyphHeight);
    // A character that measures no width neither moves the pen nor counts towards the line.
    if (width < 1) return;
    // The line limit counts bytes, not characters: a two-byte character adds 2, and one that
    // starts on the last free byte takes the line one byte over the limit.
    lineBytes += bytes;
    lineWidth += width;
    mostBytes = std::max(mostBytes, lineBytes);
    widestLine = std::max(widestLine, lineWidth);
    if (lineBytes < kLineBytes) {
        penX += static_cast<float>(width + spacing);
    } else {
        NewLine();
    }
}

// Moves the pen to the start of the next line until the last line is reached. The break is counted
// in either case, and the result is the count before this call.
int TextBalloon::NewLine() {
    if (lineIndex < kLastLine) {
        ++lineIndex;
        penX = static_cast<float>(leftMargin);
        penY = static_cast<float>(topMargin + (lineIndex + 1) * glyphHeight);
        lineBytes = 0;
        lineWidth = 0;
    }
    return lineBreaks++;
}

int TextBalloon::NewPage() {
    ClearSurface(bodySurface);
    mostBytes = 0;
    widestLine = 0;
    return pages++;
}

void TextBalloon::Clear() {
    std::memset(text, 0, sizeof text);
    penX = static_cast<float>(leftMargin);
    penY = static_cast<float>(topMargin + glyphHeight);
    textLength = readPos = 0;
    lineBytes = lineWidth = mostBytes = widestLine = lineIndex = 0;
    titleDrawn = tailShown = typing = 0;
    hasTitle = 0;
    std::memset(title, 0, sizeof title);
    titleLength = 0;
    // Needed in addition to the state change, because SetState returns at once when the balloon is
    // already hidden.
    SetParts(kBalloonTitleBar | kBalloonTitleSurface, 0);
    SetState(kBalloonHidden);
}

// Requests are not always taken literally: asking for shown leads through opening first, and
// Update asks again once the growth is complete. Each accepted change resets progress and the
// frame count to suit the new state.
void TextBalloon::SetState(int32_t requested) {
    if (requested == state) return;
    switch (requested) {
        case kBalloonHidden:
            SetParts(kBalloonAllParts, 0);
            progress = 0.0f;
            shownFrames = 0;
            state = kBalloonHidden;
            break;
        case kBalloonOpening:
            progress = 0.0f;
            shownFrames = 0;
            state = kBalloonOpening;
            break;
        case kBalloonClosing:
            progress = 1.0f;
            shownFrames = 0;
            state = kBalloonClosing;
            break;
        case kBalloonShown:
            if (state == kBalloonHidden) {
                SetState(kBalloonOpening);
            } else if (state == kBalloonOpening && progress < 1.0f) {
                // still growing
            } else {
                // Reached from a finished opening or straight from closing; the latter jumps back
                // to full size without a new opening.
                shownFrames = 0;
                progress = 1.0f;
                SetParts(kBalloonTitleBar | kBalloonBodyPanel | kBalloonTitleSurface | kBalloonBodySurface,
                         1);
                state = kBalloonShown;
            }
            break;
        default:
            state = requested;
            break;
    }
}

void TextBalloon::Update(int frames) {
    if (!active || frames <= 0) return;
    // At most three frames count per call, so a long stall cannot swallow the whole animation.
    // With steps of 0.2, two calls of three frames go 0 to 0.6 to 1.0.
    const int steps = std::min(frames, 3);
    switch (state) {
        case kBalloonOpening:
            progress = std::min(1.0f, progress + static_cast<float>(steps) * kGrowPerFrame);
            // Rounding can leave the sum a hair below 1, which would cost one more frame before
            // the balloon counts as open.
            if (progress > 1.0f - kClosedEpsilon) progress = 1.0f;
            Relayout();
            SetParts(kBalloonTitleBar | kBalloonBodyPanel, 1);
            // Relayout scales the bar and the panel but not the text surfaces, so the text stays
            // hidden until the balloon has its full size.
            SetParts(kBalloonTitleSurface | kBalloonBodySurface, 0);
            if (progress >= 1.0f) SetState(kBalloonShown);
            break;
        case kBalloonShown:
            // A held balloon stops counting but keeps the frames counted so far, and goes on from
            // there when released.
            if (!hold) {
                shownFrames += steps;
                if (shownFrames > displayFrames) SetState(kBalloonClosing);
            }
            break;
        case kBalloonClosing:
            progress -= static_cast<float>(steps) * kGrowPerFrame;
            if (progress > kClosedEpsilon) {
                Relayout();
                SetParts(kBalloonTitleBar | kBalloonBodyPanel, 1);
                SetParts(kBalloonTitleSurface | kBalloonBodySurface, 0);
            } else {
                progress = 0.0f;
                ClearSurface(bodySurface);
                SetState(kBalloonHidden);
                // From here on Update and Place ignore the balloon until AppendText makes it
                // active again.
                active = 0;
            }
            break;
        default:
            break;
    }
}

// Fits both pictures to their text and multiplies the result by progress, which gives the growing
// and shrinking. A title 100 wide with margins of 10 on a picture 240 wide gets a scale of 120 /
// 240 = 0.5.
void TextBalloon::Relayout() {
    if (!isSetUp) return;
    const char* f = face[0] ? face : nullptr;
    const int titleWidth = hasTitle ? Layer(layer).MeasureText(title, f, glyphWidth, glyphHeight) : 0;
    if (titleImageWidth > 0) titleScaleX = static_cast<float>(titleWidth + 2 * leftMargin) / titleImageWidth;
    Image(titleBar).SetScale(titleScaleX * progress, progress);
    ClearSurface(titleSurface);
    if (hasTitle) DrawTitle(leftMargin, topMargin + glyphHeight);

    // The current line counts only if the pen has left the margin. After an automatic break the
    // new line is still empty, so it does not make the panel taller.
    const int lines = lineIndex + (static_cast<int>(penX) != leftMargin ? 1 : 0);
    if (bodyImageHeight > 0)
        bodyScaleY =
            static_cast<float>(glyphHeight * lines + 2 * topMargin) / static_cast<float>(bodyImageHeight);
    // The lower bound keeps the panel from becoming a sliver under very short text.
    if (bodyImageWidth > 0)
        bodyScaleX = std::max(0.4f, static_cast<float>(widestLine + 4 * leftMargin) / bodyImageWidth);
    Image(bodyPanel).SetScale(bodyScaleX * progress, bodyScaleY * progress);
    if (tailShown && tailEnabled) SetParts(kBalloonTail, 1);
    laidOut = 1;
    UpdateTail();
}

// Reads position and scale back from the panel, so the rectangle includes the opening or closing
// progress and is current only after Relayout has set the scale.
void TextBalloon::BodyRect(float* left, float* top, float* width, float* height) const {
    int x = 0, y = 0;
    Image(bodyPanel).GetScreenPosition(&x, &y);
    float sx = 0, sy = 0;
    Image(bodyPanel).GetScale(&sx, &sy);
    *left = static_cast<float>(x);
    *top = static_cast<float>(y);
    *width = static_cast<float>(bodyImageWidth) * sx;
    *height = static_cast<float>(bodyImageHeight) * sy;
}

void TextBalloon::UpdateTail() {
    // Has to come before BodyRect, which reads this position back.
    Image(bodyPanel).SetPosition(0, static_cast<int>(static_cast<float>(titleImageHeight) * titleScaleY));
    float left, top, w, h;
    BodyRect(&left, &top, &w, &h);
    const float cx = left + w * 0.5f, cy = top + h * 0.5f;
    const float tipY = tail[2][1];
    // With the tip level with the body the base stands upright, otherwise it lies flat, so the
    // triangle keeps some width in either direction. A body 90 high gives min(30, 20) = 20, a base
    // from 20 below the centre to 20 above; a body 60 wide gives min(20, 15) = 15.
    if (tipY >= top && tipY <= top + h) {
        const float half = std::min(h / 3.0f, 20.0f);
        tail[0][0] = cx, tail[0][1] = cy + half;
        tail[1][0] = cx, tail[1][1] = cy - half;
    } else {
        const float half = std::min(20.0f, w / 4.0f);
        tail[0][0] = cx + half, tail[0][1] = cy;
        tail[1][0] = cx - half, tail[1][1] = cy;
    }
    WriteTailVertices();
}

void TextBalloon::WriteTailVertices() const {
    if (tailNode == 0) return;
    float v[3 * kTailFloats];
    FillTailVertices(tail, v);
    SceneNodeHandle(tailNode).SetMeshPartVertices(0, 3, v);
}

// Puts the balloon above and to the left of the anchor, keeps it inside the area and aims the tail
// at the anchor. An anchor at y = 400 and a height of 200 give y = 400 - 100 - 70 = 230.
void TextBalloon::Place(int ax, int ay, bool tailWanted, int areaLeft, int areaTop, int areaRight,
                        int areaBottom) {
    if (!active) return;
    const float bodyW = static_cast<float>(bodyImageWidth) * bodyScaleX * progress;
    const float titleW = static_cast<float>(titleImageWidth) * titleScaleX * progress;
    const int width = static_cast<int>(std::max(bodyW, titleW));
    const int height = titleImageHeight + bodyImageHeight;
    int x = ax - 70;
    int y = ay - height / 2 - 70;
    if (x + width > areaRight) x = areaRight - width;
    // Checked after the right edge so that the left one wins when the balloon is too wide. In an
    // area from 10 to 310, a width of 400 first gives -90 and then 10. Top and bottom work the
    // same way.
    if (x < areaLeft) x = areaLeft;
    if (y + height > areaBottom) y = areaBottom - height;
    if (y < areaTop) y = areaTop;
    if (tailWanted && tailEnabled) {
        if (!tailShown) {
            tailShown = 1;
            SetParts(kBalloonTail, 1);
        }
        tail[2][0] = static_cast<float>(ax);
        tail[2][1] = static_cast<float>(ay);
    } else {
        // Must be cleared before the Relayout below, which would otherwise switch the tail on
        // again.
        tailShown = 0;
        SetParts(kBalloonTail, 0);
    }
    if (state == kBalloonClosing) {
        // Shrinks the balloon towards its bottom centre. At progress 0.5, a width of 200 shifts it
        // 50 to the right and a height of 100 shifts it 50 down.
        x += static_cast<int>(static_cast<float>(width) * (1.0f - progress) * 0.5f);
        y += static_cast<int>(static_cast<float>(height) * (1.0f - progress));
    }
    Image(titleBar).SetPosition(x, y);
    // Comes after the move because the tail's base is computed from the panel's position on
    // screen.
    Relayout();
}

// Splits the body into thirds: the top one is no choice, the middle one is 0 and the bottom one is
// 1. For a height of 90, a point 45 down gives 0 and one 75 down gives 1; the borders at exactly
// 30 and 60 give -1, as do the outer edges.
int TextBalloon::HitTestChoice(int x, int y) const {
    float left, top, w, h;
    BodyRect(&left, &top, &w, &h);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fx <= left || fx >= left + w || fy <= top || fy >= top + h) return -1;
    const float d = fy - top;
    if (d > h / 3.0f && d < 2.0f * h / 3.0f) return 0;
    if (d > 2.0f * h / 3.0f) return 1;
    return -1;
}

// ---------------------------------------------------------------- manager

int TextBalloonManager::Init(uint32_t sceneGraph, uint32_t renderView, uint32_t camera, uint32_t titleImage,
                             uint32_t bodyImage, int tailMaterial) {
    // Makes a repeated Init start from nothing, with the old balloons, blanks and tail node
    // released.
    Shutdown();
    sceneGraph_ = sceneGraph;
    renderView_ = renderView;
    camera_ = camera;
    tailMaterial_ = tailMaterial;
    titleImage_ = titleImage;
    bodyImage_ = bodyImage;
    if (titleImage != 0 && bodyImage != 0) {
        Image(titleImage).SetVisible(0);
        Layer2DHandle layer = Layer(Image(titleImage).GetLayer());
        int w = 0, h = 0;
        Image(titleImage).GetSize(&w, &h);
        titleBlank_ = layer.CreateImage(0);
        // Each blank takes the size of its picture, so a text surface covers the same area as the
        // unscaled image below it.
        Image(titleBlank_).Load(nullptr, 1, w, h, 0);
        Image(titleBlank_).SetVisible(0);
        Layer2DHandle bodyLayer = Layer(Image(bodyImage).GetLayer());
        Image(bodyImage).GetSize(&w, &h);
        bodyBlank_ = bodyLayer.CreateImage(0);
        Image(bodyBlank_).Load(nullptr, 1, w, h, 0);
        Image(bodyBlank_).SetVisible(0);
        // The result of Init is 1 either way; this flag is what Get and the create calls go by.
        initialised_ = titleBlank_ != 0 && bodyBlank_ != 0 ? 1 : 0;
        if (!initialised_)
            plat::DebugPrintf("Error: TextBalloonManager::Init(): the balloon images are not usable\n");
    }
    CreateTailNode();
    plat::SRand(static_cast<uint32_t>(std::time(nullptr)));
    return 1;
}

void TextBalloonManager::CreateTailNode() {
    // Without a scene the node stays 0, and balloons then skip their tail drawing.
    if (sceneGraph_ == 0) return;
    SceneGraphHandle scene(sceneGraph_);
    tailNode_ = scene.CreateGroupNode(0);
    if (tailNode_ == 0) return;
    // The mesh starts with its three points in one spot; UpdateTail later overwrites them with
    // real positions.
    const float origin[3][2] = {};
    float v[3 * kTailFloats];
    FillTailVertices(origin, v);
    // Both sides: the tip lies left or right of the base, which turns the
    // triangle's winding over.
    MeshFace face;
    face.material = tailMaterial_;
    face.twoSided = 1;
    face.v[0] = 0, face.v[1] = 1, face.v[2] = kTailTip;
    SceneNodeHandle node(tailNode_);
    if (!node.AddMeshPart(v, 3, 1, &face, 1, 0, kVertexTransformed)) {
        plat::DebugPrintf("Error: TextBalloonManager::CreateTailNode(): the tail mesh was refused\n");
        scene.DestroyNode(tailNode_);
        tailNode_ = 0;
        return;
    }
    node.SetRenderOption(kRenderOptionAlphaTest, 0);
    // Screen-space points have no bounds in the world to cull by.
    node.SetCulling(0);
    node.SetVisible(0);
}

void TextBalloonManager::DestroyAll() {
    balloons_.clear();
    count_ = 0;
}

int TextBalloonManager::Shutdown() {
    TextBalloonManager& m = *this;
    // Balloons go first, while the layers their destructors use are still there. The two source
    // pictures were handed in by the caller, so they are forgotten below and not destroyed.
    m.DestroyAll();
    if (m.titleBlank_ != 0) Layer(Image(m.titleBlank_).GetLayer()).DestroyImage(m.titleBlank_);
    if (m.bodyBlank_ != 0) Layer(Image(m.bodyBlank_).GetLayer()).DestroyImage(m.bodyBlank_);
    m.titleBlank_ = m.bodyBlank_ = 0;
    m.titleImage_ = m.bodyImage_ = 0;
    // A scene already gone took the node with it: the stale handle does nothing.
    if (m.tailNode_ != 0) SceneGraphHandle(m.sceneGraph_).DestroyNode(m.tailNode_);
    m.tailNode_ = 0;
    m.initialised_ = 0;
    return 1;
}

// Affects balloons made afterwards, since each one copies face and size during its setup. A null
// name clears the face, while a size of 0 or less keeps the old one.
void TextBalloonManager::SetDefaults(const char* faceName, int fontSize) {
    std::memset(face_, 0, sizeof face_);
    if (faceName != nullptr) std::strncpy(face_, faceName, sizeof face_ - 1);
    if (fontSize > 0) fontSize_ = fontSize;
}

// The gate for index-based calls: a bad index, an empty slot and a manager without usable images
// all come back as null.
TextBalloon* TextBalloonManager::Get(int index) const {
    if (!initialised_ || index < 0 || index >= static_cast<int>(balloons_.size())) return nullptr;
    return balloons_[static_cast<size_t>(index)].get();
}

std::unique_ptr<TextBalloon> TextBalloonManager::MakeBalloon() const {
    auto balloon = std::make_unique<TextBalloon>();
    TextBalloon::SetupArgs args;
    args.titleImage = titleImage_;
    args.titleBlank = titleBlank_;
    args.bodyImage = bodyImage_;
    args.bodyBlank = bodyBlank_;
    args.tailNode = tailNode_;
    args.face = face_;
    args.glyphWidth = args.glyphHeight = fontSize_;
    args.seconds = 60.0f;
    if (!balloon->Setup(args)) {
        plat::DebugPrintf("Error: TextBalloonManager::CreateBalloon(): the balloon could not be set up\n");
        return nullptr;
    }
    return balloon;
}

int TextBalloonManager::CreateBalloon() {
    if (!initialised_) return -1;
    // Slots below kCharacterSlots are reserved for CreateBalloonAt, so the search for a free one
    // starts behind them.
    size_t slot = kCharacterSlots;
    while (slot < balloons_.size() && balloons_[slot]) ++slot;
    // Grows to at least the wanted slot, doubling where that is more. If the balloon then cannot
    // be made, just empty slots remain, which Get reports as null.
    if (slot >= balloons_.size()) balloons_.resize(std::max<size_t>(slot + 1, balloons_.size() * 2));
    auto balloon = MakeBalloon();
    if (!balloon) return -1;
    balloons_[slot] = std::move(balloon);
    ++count_;
    return static_cast<int>(slot);
}

int TextBalloonManager::CreateBalloonAt(int slot) {
    if (!initialised_ || slot < 0 || slot >= kCharacterSlots) return -1;
    if (balloons_.size() <= static_cast<size_t>(slot)) balloons_.resize(2 * kCharacterSlots);
    // The new balloon is built before the old one is touched, so a failure leaves the slot as it
    // was. Replacing an occupied slot destroys the old balloon and leaves the count unchanged.
    auto balloon = MakeBalloon();
    if (!balloon) return -1;
    std::unique_ptr<TextBalloon>& at = balloons_[static_cast<size_t>(slot)];
    if (!at) ++count_;
    at = std::move(balloon);
    return slot;
}

int TextBalloonManager::DestroyBalloon(int index) {
    if (TextBalloon* b = Get(index)) {
        (void)b;
        // The slot is emptied, not erased, so the indices of the other balloons stay valid.
        balloons_[static_cast<size_t>(index)].reset();
        --count_;
    }
    return 1;
}

// Sets the title; body text goes through AppendText.
int TextBalloonManager::SetText(int index, const char* title) {
    TextBalloon* b = Get(index);
    return b ? b->SetTitle(title) : 0;
}

// A null face and sizes of 0 or less keep the current values, but the colour is replaced each time
// and cut to 8 bits per channel. It applies to text appended later, as earlier text is already
// painted. Pure black would match the body surface's colour key.
int TextBalloonManager::SetLayout(int index, const char* faceName, int w, int h, int r, int g, int bl) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    if (faceName != nullptr) {
        std::memset(b->face, 0, sizeof b->face);
        std::strncpy(b->face, faceName, sizeof b->face - 1);
    }
    if (w > 0) b->glyphWidth = w;
    if (h > 0) b->glyphHeight = h;
    b->red = static_cast<uint8_t>(r);
    b->green = static_cast<uint8_t>(g);
    b->blue = static_cast<uint8_t>(bl);
    return 1;
}

int TextBalloonManager::SetTag(int index, int flag) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    b->tailEnabled = flag;
    return 0;
}

int TextBalloonManager::AppendText(int index, const char* text) {
    TextBalloon* b = Get(index);
    return b ? b->AppendText(text) : 0;
}

int TextBalloonManager::ClearText(int index) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    b->Clear();
    return 1;
}

// Wipes painted text but keeps the stored text and the pen. A wiped title returns with the next
// Relayout, which paints it again; body text does not.
int TextBalloonManager::HideMarker(int index, int which) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    Image(which == 1 ? b->titleSurface : b->bodySurface).FillFrame(0, 0, 0, 0);
    return 1;
}

int TextBalloonManager::NextLine(int index) {
    TextBalloon* b = Get(index);
    return b ? b->NewLine() : -1;
}

int TextBalloonManager::AdvancePage(int index) {
    TextBalloon* b = Get(index);
    return b ? b->NewPage() : -1;
}

int TextBalloonManager::Show(int index, const float* point, int anchored) {
    TextBalloon* b = Get(index);
    if (!b || point == nullptr) return 0;
    float screen[4] = {};
    RenderViewHandle view;
    view.Set(renderView_);
    // Pixels of the view, y downward; the point is written even when it is
    // off screen, so a balloon whose speaker walked off stays at the edge.
    const bool projected = view.ProjectPoint(camera_, point, screen, 2, 0) != 0;
    // A failed projection still places the balloon but leaves out the tail.
    return PlaceAtScreen(index, static_cast<int>(screen[0]), static_cast<int>(screen[1]), projected,
                         anchored);
}

int TextBalloonManager::PlaceAtScreen(int index, int x, int y, bool projected, int anchored) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    // Before the first layout there are no fitted sizes to place the balloon by.
    if (b->laidOut) {
        int vx = 0, vy = 0, vw = 0, vh = 0;
        RenderViewHandle view;
        view.Set(renderView_);
        view.GetRect(&vx, &vy, &vw, &vh);
        const int left = vx + kLeftMargin, top = vy + kTopMargin;
        const int right = left + vw - kLeftMargin, bottom = top + vh - kTopMargin;
        // std::clamp needs an upper bound no smaller than the lower one, which a view narrower
        // than the margin would break.
        x = std::clamp(x, left, std::max(left, right));
        if (y < top) {
            // Anchors above the view are spread by row, 100 pixels apart, so balloons with
            // different rows do not start at the same height.
            y = top + b->row * 100;
        } else if (y > bottom) {
            y = bottom;
        }
        b->Place(x, y, projected && anchored != 0, left, top, right, bottom);
    }
    b->UpdateTail();
    return 1;
}

// Advances the animation by the given number of frames. A result of 0 means that there is no
// balloon or that it has finished closing or has not been given text.
int TextBalloonManager::SetMode(int index, int frames) {
    TextBalloon* b = Get(index);
    if (!b || !b->active) return 0;
    b->Update(frames);
    return 1;
}

int TextBalloonManager::SetDuration(int index, float seconds) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    // Fractions of a frame are dropped. Frames already shown still count, so a shorter time can
    // start the closing at the next update.
    b->displayFrames = static_cast<int32_t>(seconds * TextBalloon::kFramesPerSecond);
    return 0;
}

int TextBalloonManager::SetRow(int index, int row) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    b->row = row;
    return 0;
}

int TextBalloonManager::SetHold(int index, int flag) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    b->hold = flag;
    return 0;
}

int TextBalloonManager::Close(int index) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    b->Close();
    return 0;
}

int TextBalloonManager::SetVisible(int index, int on) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    // Acts on the two title images directly and leaves partVisible as it was, unlike
    // SetPartsVisible, which goes through SetParts.
    Image(b->titleBar).SetVisible(on);
    Image(b->titleSurface).SetVisible(on);
    return 0;
}

int TextBalloonManager::SetPartsVisible(int index, int on) {
    TextBalloon* b = Get(index);
    if (!b) return 0;
    b->SetParts(kBalloonAllParts, on);
    return 0;
}

int TextBalloonManager::HitTestChoice(int index, int x, int y) const {
    const TextBalloon* b = Get(index);
    return b ? b->HitTestChoice(x, y) : -1;
}
