// The region map of the head-up display: a square image showing the outline
// of the walkable ground piece under the local player, filled in one colour,
// with a marker for each player slot that points in the player's facing
// direction. The outline comes from the ground mesh's boundary edges; the
// picture is filled on the processor (even-odd rule, scanline by scanline)
// and copied into an engine 2-D image. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/image2d/image2d_facade.h"

struct RegionPoint {
    float x = 0.0f, y = 0.0f;
    bool operator==(const RegionPoint& o) const { return x == o.x && y == o.y; }
};
using RegionOutline = std::vector<RegionPoint>;

// Pixel column and row on the map.
struct MapPixel {
    int x = 0, y = 0;
    bool operator==(const MapPixel& o) const { return x == o.x && y == o.y; }
};

// The outline's points with the largest y, largest x, smallest y, smallest x.
struct RegionExtremes {
    RegionPoint maxY, maxX, minY, minX;
};

// The boundary edges (edges used by one face only) of a mesh, joined into
// outline polygons. `faceWords` holds five 32-bit words a face, the vertex
// indices in the last three; a vertex's first two floats are its map-plane
// x and y. Faces naming a vertex outside [0, vertexCount) are skipped.
// Returns the number of boundary edges; `extremes` is left alone when there
// are none.
int ExtractRegionOutlines(const float* vertices, int floatsPerVertex, int vertexCount,
                          const int32_t* faceWords, int faceCount, std::vector<RegionOutline>* outlines,
                          RegionExtremes* extremes);

// World point to map pixel: the ground piece fills the map in its longer
// direction, centred in the shorter one, larger y up.
struct RegionMapTransform {
    float originX = 0.0f, originY = 0.0f, scale = 0.0f;
    int size = 0;
    MapPixel Map(float x, float y) const;
};
RegionMapTransform FitRegionMap(const RegionExtremes& extremes, int size);

// Where a point lies against the map window: RegionMapRegion 0..7 clockwise
// from top-left, -1 inside.
enum RegionMapRegion : int {
    kRegionTopLeft = 0,
    kRegionTop,
    kRegionTopRight,
    kRegionRight,
    kRegionBottomRight,
    kRegionBottom,
    kRegionBottomLeft,
    kRegionLeft,
};
enum RegionMapCorner : int { kCornerTL = 0, kCornerTR, kCornerBR, kCornerBL };

// Clip results.
enum RegionClipResult : int {
    kClipInside = 2,       // drawn unchanged
    kClipBothMoved = 1,    // crosses the window: both ends moved onto it
    kClipMisses = -1,      // wholly outside, passing the window by
    kClipSameRegion = -2,  // both ends in one outside region
    kClipEnters = -3,      // the first end moved onto the border
    kClipLeaves = -4,      // the second end moved onto the border
    kClipCollapsed = -5,   // what is left inside is a single point
};

struct RegionMapWindow {
    int left = 0, right = 0, top = 0, bottom = 0;
    MapPixel centre;
    explicit RegionMapWindow(int size) : right(size), bottom(size), centre{size / 2, size / 2} {}
    int Outcode(MapPixel p) const;
    // The region of an outside point (-1 inside).
    int Region(MapPixel p) const;
    MapPixel Corner(int corner) const;
    // Clips the segment a-b; moved ends replace a and b for results 1, -3,
    // -4 and -5. The regions of both ends come back in regionA, regionB.
    int ClipLine(MapPixel* a, MapPixel* b, int* regionA, int* regionB) const;
    // The corners the border walk adds for a segment from p (region rp) to
    // q (region rq) that passes the window by; p and q unclipped.
    std::vector<int> BorderWalk(int rp, int rq, MapPixel p, MapPixel q) const;
};

// A path of figures: each starts with a move, the rest are lines; filling
// closes every figure.
struct MapPath {
    std::vector<std::vector<MapPixel>> figures;
    void MoveTo(MapPixel p) { figures.push_back({p}); }
    void LineTo(MapPixel p) {
        if (figures.empty()) figures.push_back({MapPixel{}});
        figures.back().push_back(p);
    }
};

// The map's path for the outlines: the segments of every polygon mapped,
// clipped, with the border walked around for segments outside the window.
MapPath TraceRegionMap(const std::vector<RegionOutline>& outlines, const RegionMapTransform& t);
// Fills the path by the even-odd rule into size x size pixels 0x00RRGGBB
// (top row first): a pixel is filled when its centre lies inside.
void FillMapPath(const MapPath& path, int size, uint32_t colour, std::vector<uint32_t>* pixels);

// Marker frame row for a facing direction: 0..7 clockwise from +y, each
// axis direction covering +-30 degrees and each diagonal 30. A zero or
// invalid direction keeps `current`.
int MarkerDirectionFrame(float dx, float dy, int current);

class RegionMap {
  public:
    static constexpr uint32_t kFillColour = 0x005A8C8C;  // RGB (90, 140, 140)
    static constexpr int kMarkerSize = 16;

    // (layer, 8, map size, 250.0, x, y): the second and fourth values are
    // kept but drive nothing.
    RegionMap(uint32_t layer, int detail, int size, float range, int x, int y);
    virtual ~RegionMap();
    RegionMap(const RegionMap&) = delete;
    RegionMap& operator=(const RegionMap&) = delete;

    // Rebuilds the map for a ground node: 1, or -1 when the node has no mesh
    // faces (the previous map is gone then).
    int Build(const char* regionName, uint32_t groundNode, int overlay);
    // Places and orients the marker of slot 0..3.
    void Draw(int slot, float x, float y, float dirX, float dirY);
    void SetMarkerVisible(int slot, int on);
    void SetMode(int mode) { mode_ = mode; }
    // Build and Draw keep the picture current; a refresh has nothing to add.
    int Refresh(int /*mode*/, uint32_t /*picture*/) { return -1; }
    void Destroy();

    // Builds from outlines already extracted (the node-less half of Build).
    void BuildFromOutlines(const std::vector<RegionOutline>& outlines, const RegionExtremes& extremes);

    uint32_t MapImage() const { return mapImage_.Get(); }
    uint32_t MarkerImage(int slot) const { return slot >= 0 && slot < 4 ? markers_[slot].Get() : 0; }
    const std::vector<RegionOutline>& Outlines() const { return outlines_; }
    const RegionMapTransform& Transform() const { return transform_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    int Size() const { return size_; }
    // The detail and range the map was made with (the panel passes 8 and 250).
    int Detail() const { return detail_; }
    float Range() const { return range_; }

  private:
    void ClearOutlines();
    void DrawMapImage();
    void CopyPixelsToImage();

    Layer2DHandle layer_;
    int x_ = 0, y_ = 0;
    int detail_ = 0;
    float range_ = 0.0f;
    int mode_ = 0;
    int size_ = 0;
    int visible_ = 0;
    RegionMapTransform transform_;
    RegionExtremes extremes_;
    Image2DHandle mapImage_;
    Image2DHandle markers_[4];
    Image2DHandle portal_;
    Image2DHandle portalMarkers_[4];
    std::vector<RegionOutline> outlines_;
    std::vector<uint32_t> pixels_;  // the last picture, 0x00RRGGBB
};
