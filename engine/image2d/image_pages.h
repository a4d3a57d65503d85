// Pixel storage and drawing of the 2-D images. Every surface of an Image2D is
// a page: a lockable system-memory texture in its device's pixel format, kept
// in that device's pool of numbered pages (ImagePages) that images name by
// number and share by use count. For drawing, the part of the current frame an image shows is
// copied into tiles of at most 256 × 256 pixels, device textures that
// survive device loss (their system copy is uploaded again), drawn as
// sprites with the image's position, scale and opacity.
//
// The device owns its pool, atlases and image format: they go with it. Main
// thread only.
#pragma once

#include <platform/gfx.h>

#include <cstdint>
#include <vector>

class EngineRoot;
class Image2D;
class ImagePages;
class Layer2D;
class RenderView;
struct RenderDevice;
struct RootObjectHooks;

constexpr int kImageTileSize = 256;
constexpr int kPagePoolStep = 128;
// Tiles up to this size share atlas textures of kAtlasSize pixels, one
// kAtlasCell cell each with a one-pixel border copied from the tile's edges
// (so filtering at the edges never reads a neighbour).
constexpr int kAtlasSize = 512;
constexpr int kAtlasCell = 64;
constexpr int kAtlasTileMax = kAtlasCell - 2;
int AtlasCount(const ImagePages* pages);

// One texture of an image's shown region.
struct ImageTile {
    int row = 0, column = 0;
    uint32_t texture = 0;  // renderer index of a device texture; 0 after a failed creation
    // Small tiles share atlas textures: the tile's top-left corner there, or
    // -1 when the tile has a texture of its own.
    int atlasX = -1, atlasY = -1;
    int textureRect[4] = {};  // 0, 0, tile width, tile height
    int regionRect[4] = {};   // the tile's place in the shown region
    bool filled = false;      // its texels were copied from a page at least once
};

struct ImagePage {
    RenderDevice* device = nullptr;
    plat::gfx::TextureId surface = 0;  // system pool, one level, lockable
    int width = 0, height = 0;
    uint32_t renderTarget = 0;  // renderer index of the drawable copy once the page is a render target
};

// The pages of a device (made when its root starts, gone with the device) or
// of an image's device; null when there are none.
ImagePages* DeviceImagePages(RenderDevice* device);
ImagePages* ImagePagesOf(const Image2D* image);

// Image format: the pixel format of every page of a device (A1R5G5B5 until
// chosen, and for null).
plat::gfx::Format ImageFormat(const ImagePages* pages);
// Chooses the format for the device's colour depth when not yet chosen.
void ChooseImageFormat(RenderDevice* device);
// A format value written at `bytes` per pixel (2 or 4) for an opaque colour.
uint32_t PackImageColor(plat::gfx::Format format, uint8_t r, uint8_t g, uint8_t b);

// A root's device gets its pages when the root starts and loses them when
// the root shuts down.
void InitImagePagePool(EngineRoot* root);
void ReleaseImagePagePool(EngineRoot* root);
int ImagePageCapacity(const ImagePages* pages);

// Page slots, numbered within their device's pages; a null pages or a slot
// out of range is no page.
int NewBlankPage(RenderDevice* device, int width, int height, bool callerFills = false);
// Decodes bytes (an image file, or one entry of an image list when
// listEntry >= 0) into a new page. Slot or -1.
int NewPageFromBytes(RenderDevice* device, const uint8_t* data, size_t size, const char* extension,
                     int listEntry);
void FreePage(ImagePages* pages, int slot);
int AddPageRef(ImagePages* pages, int slot);
int ReleasePageRef(ImagePages* pages, int slot);  // remaining use count; the page is freed at 0
const ImagePage* GetPage(const ImagePages* pages, int slot);
int PageUseCount(const ImagePages* pages, int slot);
int PageTileCount(const ImagePages* pages, int slot);
const std::vector<ImageTile>* PageTiles(const ImagePages* pages, int slot);

// Image operations (see Image2D).
RenderDevice* ImageDevice(const Image2D* image);
int LoadImageFrames(Image2D* image, const char* file, int frameCount, int width, int height, int flag);
// Reads the headers of a frame set without decoding: 1 when every frame's file
// is found, readable and at least one frame large (no file: blank frames),
// with the image's surfaces set to frameCount pages of -1, its frame grid and
// the first page's size as the load would make them; 0 (image unchanged)
// otherwise.
int ProbeImageFrames(Image2D* image, const char* file, int frameCount, int width, int height, int* pageWidth,
                     int* pageHeight);
void MakeBlankFrames(Image2D* image, int frameCount, int width, int height);
void FillPage(ImagePages* pages, int slot, uint8_t r, uint8_t g, uint8_t b);
void ApplyColorKey(Image2D* image, uint32_t key);
void CopyImagePages(Image2D* clone, const Image2D* source);
void ReleaseImagePages(Image2D* image);
void ComputeFrameGrid(Image2D* image);
// Pixel pointer of a whole surface, or null; format is the gfx::Format value.
void* LockImageSurface(Image2D* image, int surface, int* width, int* height, int* pitch, int* format);
void UnlockImageSurface(Image2D* image, int surface);
int IsTransparentPixel(Image2D* image, int x, int y);
void BuildImageTiles(Image2D* image);
void FreeImageTiles(Image2D* image);
void RefreshImageTiles(Image2D* image);
void MakePageRenderTarget(Image2D* image, int surface);

// Drawing.
void DrawImage(Image2D* image, const int viewRect[4]);
void DrawImageInto(Image2D* image, Image2D* target);
int DrawLayerIntoView(RenderView* view, Layer2D* layer, int clear);

// The count of a name list the effect code asks for; no such list is kept.
int EmptyListCount();

// Fills the root's layer, page-pool and layer-drawing hooks; the table is
// handed to each engine root when it is made.
void InstallImage2DHooks(RootObjectHooks& hooks);
