// The engine's 2-D overlay: a Layer2D holds Image2Ds, rectangular pictures
// with a position (relative to an optional parent image), frames cut from
// their surfaces (pages, see image_pages.h), a source rectangle, scale,
// opacity, an optional colour key and three draw-order keys. A layer is drawn
// once per frame into a render view over the 3-D scene; the game also asks it
// which image lies under the mouse.
//
// Layers and images are engine objects named by handles of kinds 0x04 and
// 0x0A. A layer owns its images; an image is always in exactly one of its
// layer's two lists (visible in draw order, or hidden). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_list.h"

class EngineRoot;
class LayerFont;
class Layer2D;
class SpriteBatch;

// Image flag word bits.
enum Image2DFlags : uint32_t {
    kImageVisible = 0x10,
    kImageColorKeyOn = 0x20,
    kImageLoadFlag = 0x100,       // stored, read by nothing else
    kImagePositionStale = 0x200,  // cached screen position must be recomputed
    kImageRebuildTiles = 0x800,
    kImageClipPending = 0x2000,  // screen rectangle must be clipped before drawing
    kImageRefreshTiles = 0x4000,
    kImageInitialFlags = 0x0A10,
};

struct ImageRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class Image2D {
  public:
    explicit Image2D(Layer2D* layer);
    ~Image2D();  // releases its pages and tiles
    Image2D(const Image2D&) = delete;
    Image2D& operator=(const Image2D&) = delete;

    void GetPosition(int* x, int* y) const;
    void SetPosition(int x, int y);
    void GetScreenPosition(int* x, int* y) const;
    void SetDrawOrder(int xKey, int yKey, int depthKey);
    void SetSize(int width, int height);
    void GetSize(int* width, int* height) const;
    void SetScale(float x, float y);
    void SetSourceRect(int x, int y, int width, int height);
    // 1 set, 0 refused: the handle named no image of this layer is taken as
    // "none", but a parent whose chain of parents leads back to this image
    // is refused and the old parent kept.
    int SetParent(uint32_t parentHandle);
    uint32_t GetParent() const;
    // 1 loaded, 0 failed (no surfaces), -1 replaced by blank frames.
    // decodeWhenDrawn: when every frame's file is there and large enough
    // (read from its header), the pixels are decoded only when the image is
    // first drawn or its pixels are first used; sizes, frame counts and the
    // result are known at once. Blank frames (no file) and their fills are
    // made then too.
    int Load(const char* file, int frameCount, int width, int height, int flag, bool decodeWhenDrawn = false);
    // Decodes the pictures of a load left for the first draw; no-op otherwise.
    void DecodePending();
    void FillFrame(int surface, uint8_t r, uint8_t g, uint8_t b);
    void GetFrame(int* surface, int* column, int* row) const;
    void SetFrame(int surface, int column, int row);
    int StepFrame(int step, int loop);
    void SetColorKey(uint8_t r, uint8_t g, uint8_t b, int on);
    void SetVisible(int visible);
    void SetOpacity(float value) { opacity = value; }
    uint32_t Clone();
    void DrawInto(Image2D* target);
    void DrawText(int surface, int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b,
                  const char* face, int cellWidth, int cellHeight);
    void* LockFrame(int surface, int* width, int* height, int* pitch, int* format);
    void UnlockFrame(int surface);

    // Layer bookkeeping and drawing.
    void ComputeScreenPosition();
    void ComputeRects(bool source, bool screen);
    void ClipToRect(int left, int right, int top, int bottom);
    // Draw-order comparison: <0 this sorts before other, >0 after, 0 equal.
    int CompareOrder(const Image2D& other) const;
    void Draw(int viewLeft, int viewTop, int viewRight, int viewBottom);

    // A parent chain from `candidate` reaches this image.
    bool WouldCycle(const Image2D* candidate) const;

    Layer2D* layer;
    Image2D* parent = nullptr;
    int x = 0, y = 0;
    int width = 0, height = 0;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float opacity = 1.0f;
    uint32_t flags = kImageInitialFlags;
    int clipped = 0;
    uint32_t colorKey = 0;
    int orderX = 0, orderY = 0, orderDepth = 0;
    int frameSurface = 0, frameColumn = 0, frameRow = 0;
    int surfaceCount = 0, columns = 0, rows = 0;
    std::vector<int> surfaces;  // page number per surface
    int screenX = 0, screenY = 0;
    ImageRect source;  // in page coordinates
    ImageRect screen;
    Image2D* drawTarget = nullptr;
    // Set when the tiles were last filled if every texel they show is
    // oneColour (0xAARRGGBB): such a picture (the black fade) draws as plain
    // quads of that colour, the same pixels without sampling a texture.
    bool oneColourTiles = false;
    uint32_t oneColour = 0;
    int targetFlag = 0;
    // A load left for the first draw: its surfaces are page -1 until then.
    struct PendingLoad {
        std::string file;
        int frameCount = 1, width = 0, height = 0, flag = 0;
        int pageWidth = 0, pageHeight = 0;  // the first frame's file, from its header
        std::vector<uint32_t> fills;        // blank frames: 0xFFRRGGBB per frame filled, else 0
    };
    std::unique_ptr<PendingLoad> pendingLoad;
};

class Layer2D {
  public:
    explicit Layer2D(EngineRoot* owner);
    // Unregisters and destroys every image of both lists and releases the font.
    ~Layer2D();
    Layer2D(const Layer2D&) = delete;
    Layer2D& operator=(const Layer2D&) = delete;

    uint32_t CreateImage(uint32_t parentHandle);
    void DestroyImage(uint32_t handle);
    int HitTest(const uint32_t* handles, int count, int x, int y, uint32_t* outHandle, int alphaTest,
                int last);
    int SetFont(const char* face);
    int MeasureText(const char* text, const char* face, int cellWidth, int cellHeight);

    void SortImages();
    void MarkPositionsDirty();
    void UpdateScreenRects();
    // The bookkeeping before a draw: positions, then order.
    void PrepareForDraw();

    // Images of both lists (visible first, in order).
    std::vector<Image2D*> AllImages() const;

    EngineRoot* owner;
    ObjectList visible;
    ObjectList hidden;
    int positionsChanged = 1;
    int orderChanged = 1;
    std::unique_ptr<LayerFont> font;
    // The sprite batch of the draw under way; null between draws.
    SpriteBatch* sprites = nullptr;
};

// Both lists of the layer holding `image`: the entry of the image, or null.
ObjectListEntry* FindImageEntry(Layer2D* layer, const Image2D* image, ObjectList** list);
