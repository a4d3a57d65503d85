/*
 * Turns a ground mesh into a small filled map picture with markers over it. Triangle sides used by
 * a single face are joined into outlines, fitted to a square of pixels, clipped to it and filled
 * into a pixel buffer, which is then copied into a locked image. Build starts that chain from a
 * scene node, while BuildFromOutlines enters it with ready outlines; both throw away the former
 * map first. Draw places markers with the transform the last build left, so building has to come
 * first.
 */
#include "ui/hud/region_map.h"

#include <platform/gfx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "scene/scene_facade.h"

namespace {

// A map coordinate as a whole pixel: truncated toward zero; positions far
// off the map (a player's position from the network) are held to a range
// that still converts.
int ToPixel(float v, int size) {
    // A NaN passes through clamp unchanged and has no int value, so it is caught before the
    // conversion.
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -1.0e6f, 1.0e6f);
    int p = static_cast<int>(v);
    // The far edge of the fitted region lands on size itself and belongs to the last pixel: with
    // size 128, 128.4 truncates to 128 and becomes 127, while 129 stays outside for the clipper to
    // handle.
    if (p == size) p = size - 1;
    return p;
}

struct Edge {
    int a, b, count;
};

// Joins chains that share an end point until no pass joins any; a chain that
// meets its own start is closed without repeating the shared point.
void JoinChains(std::vector<RegionOutline>* chains) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (size_t i = 0; i < chains->size(); ++i) {
            // j moves on only when nothing was joined: erasing brings the next chain into slot j,
            // and that one must be tested too.
            for (size_t j = i + 1; j < chains->size();) {
                RegionOutline& a = (*chains)[i];
                const RegionOutline& b = (*chains)[j];
                const bool tail = a.back() == b.front() || a.back() == b.back();
                const bool head = a.front() == b.front() || a.front() == b.back();
                if (!tail && !head) {
                    ++j;
                    continue;
                }
                RegionOutline piece = b;
                if (tail && head) {
                    // b closes a: only its inner points remain to add.
                    if (a.back() == b.back()) std::reverse(piece.begin(), piece.end());
                    // With a = P, Q, R and b = R, S, P only S is added; a two-point b adds
                    // nothing.
                    a.insert(a.end(), piece.begin() + 1, piece.end() - 1);
                } else if (tail) {
                    if (a.back() == b.back()) std::reverse(piece.begin(), piece.end());
                    a.insert(a.end(), piece.begin() + 1, piece.end());
                } else {
                    // The piece must end on a's first point, which is then left out because a
                    // already has it.
                    if (a.front() == b.front()) std::reverse(piece.begin(), piece.end());
                    a.insert(a.begin(), piece.begin(), piece.end() - 1);
                }
                chains->erase(chains->begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
            }
        }
    }
}

// Moves the outside end p of the segment p-q onto the window border it faces
// (integer arithmetic); false when the segment does not reach that border.
bool MoveOntoBorder(const RegionMapWindow& w, MapPixel p, MapPixel q, int region, MapPixel* out) {
    const bool topSide = region == kRegionTopLeft || region == kRegionTop || region == kRegionTopRight;
    const bool bottomSide =
        region == kRegionBottomLeft || region == kRegionBottom || region == kRegionBottomRight;
    const bool leftSide = region == kRegionTopLeft || region == kRegionLeft || region == kRegionBottomLeft;
    const bool rightSide =
        region == kRegionTopRight || region == kRegionRight || region == kRegionBottomRight;
    if (topSide || bottomSide) {
        const int side = topSide ? w.top : w.bottom;
        const bool reaches = topSide ? q.y >= side : q.y <= side;
        if (reaches && q.y != p.y) {
            // With top 0, p (10, -10) and q (30, 10) give x = 10 + 20 * 10 / 20 = 20. ToPixel lets
            // coordinates reach a million either way, so the product can pass 32 bits and is
            // formed in 64.
            const int64_t x = p.x + static_cast<int64_t>(q.x - p.x) * (side - p.y) / (q.y - p.y);
            // A corner region takes the horizontal side only where the
            // crossing lies within the window's width.
            if (!(leftSide || rightSide) || (x >= w.left && x <= w.right)) {
                *out = MapPixel{static_cast<int>(x), side};
                return true;
            }
        }
        if (!(leftSide || rightSide)) return false;
    }
    const int side = leftSide ? w.left : w.right;
    const bool reaches = leftSide ? q.x >= side : q.x <= side;
    if (!reaches || q.x == p.x) return false;
    // The crossing is not held against top and bottom here; ClipLine tests the moved end's outcode
    // and rejects one beyond a corner of the window.
    const int64_t y = p.y + static_cast<int64_t>(q.y - p.y) * (side - p.x) / (q.x - p.x);
    *out = MapPixel{side, static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))};
    return true;
}

// The border walk: row p's region, column q's region (both in the order TL,
// T, TR, R, BR, B, BL, L); letters name the corners added (A TL, B TR, C BR,
// D BL); "O" walks to the opposite corner, round the side the segment passes.
const char* const kBorderWalk[8][8] = {
    {"A", "A", "AB", "AB", "O", "AD", "AD", "A"},  // TL
    {"A", "", "B", "B", "BC", "", "AD", "A"},      // T
    {"BA", "B", "B", "B", "BC", "BC", "O", "BA"},  // TR
    {"BA", "B", "B", "", "C", "C", "CD", ""},      // R
    {"O", "CB", "CB", "C", "C", "C", "CD", "CD"},  // BR
    {"DA", "", "CB", "C", "C", "", "D", "D"},      // B
    {"DA", "DA", "O", "DC", "DC", "D", "D", "D"},  // BL
    {"A", "A", "AB", "", "DC", "D", "D", ""},      // L
};

// Needed only for the "O" entries of kBorderWalk, whose rows are the four corner regions, so the
// default stands for bottom left.
int CornerOfRegion(int region) {
    switch (region) {
        case kRegionTopLeft:
            return kCornerTL;
        case kRegionTopRight:
            return kCornerTR;
        case kRegionBottomRight:
            return kCornerBR;
        default:
            return kCornerBL;
    }
}

}  // namespace

// Counts how many triangle sides fall on each pair of vertices and keeps the pairs found once,
// which form the rim of the mesh. Returns the number of those sides, not of outlines. The outlines
// are appended to what the vector already holds, and extremes stays as it was when there is no
// rim.
int ExtractRegionOutlines(const float* vertices, int floatsPerVertex, int vertexCount,
                          const int32_t* faceWords, int faceCount, std::vector<RegionOutline>* outlines,
                          RegionExtremes* extremes) {
    if (vertices == nullptr || faceWords == nullptr || faceCount <= 0 || floatsPerVertex < 2) return 0;
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, size_t> index;
    for (int f = 0; f < faceCount; ++f) {
        // A face takes five words and its vertex numbers are the last three: face 2 starts at word
        // 10 and has them at 12, 13 and 14.
        const int32_t* v = faceWords + static_cast<size_t>(f) * 5 + 2;
        // A face with a vertex number out of range is left out whole, so a side it shares with one
        // neighbour counts once and becomes rim.
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[0] >= vertexCount || v[1] >= vertexCount ||
            v[2] >= vertexCount)
            continue;
        const int pairs[3][2] = {{v[0], v[1]}, {v[1], v[2]}, {v[2], v[0]}};
        for (const auto& e : pairs) {
            if (e[0] == e[1]) continue;
            // The smaller number goes in the upper half, so sides 3-7 and 7-3, as two neighbouring
            // faces may list them, get one key.
            const uint64_t key = static_cast<uint64_t>(std::min(e[0], e[1])) << 32 |
                                 static_cast<uint32_t>(std::max(e[0], e[1]));
            auto it = index.find(key);
            if (it != index.end()) {
                ++edges[it->second].count;
            } else {
                index.emplace(key, edges.size());
                edges.push_back(Edge{e[0], e[1], 1});
            }
        }
    }
    std::vector<RegionOutline> chains;
    int boundary = 0;
    for (const Edge& e : edges) {
        // For triangles 0-1-2 and 0-2-3 the side 0-2 is counted twice and dropped, which leaves
        // the four outer sides.
        if (e.count != 1) continue;
        const float* a = vertices + static_cast<size_t>(e.a) * static_cast<size_t>(floatsPerVertex);
        const float* b = vertices + static_cast<size_t>(e.b) * static_cast<size_t>(floatsPerVertex);
        const RegionPoint pa{a[0], a[1]}, pb{b[0], b[1]};
        if (extremes != nullptr) {
            if (boundary == 0) extremes->maxY = extremes->maxX = extremes->minY = extremes->minX = pa;
            for (const RegionPoint& p : {pa, pb}) {
                if (p.y > extremes->maxY.y) extremes->maxY = p;
                if (p.x > extremes->maxX.x) extremes->maxX = p;
                if (p.y < extremes->minY.y) extremes->minY = p;
                if (p.x < extremes->minX.x) extremes->minX = p;
            }
        }
        chains.push_back({pa, pb});
        ++boundary;
    }
    JoinChains(&chains);
    if (outlines != nullptr) outlines->insert(outlines->end(), chains.begin(), chains.end());
    return boundary;
}

MapPixel RegionMapTransform::Map(float x, float y) const {
    return MapPixel{ToPixel((x - originX) * scale, size), ToPixel((originY - y) * scale, size)};
}

RegionMapTransform FitRegionMap(const RegionExtremes& e, int size) {
    RegionMapTransform t;
    t.size = size;
    const float w = e.maxX.x - e.minX.x, h = e.maxY.y - e.minY.y;
    // The longer side fills the square and the shorter is centred. For x 0 to 50, y 0 to 100 and
    // size 200 the scale is 2 and originX is -25, so the point (0, 100) maps to pixel (50, 0).
    if (h > w) {
        t.scale = size / h;
        t.originY = e.maxY.y;
        t.originX = e.minX.x - (h - w) / 2;
    } else {
        // A ground piece without extent (or no outline at all) maps to one corner.
        t.scale = w > 0.0f ? size / w : 0.0f;
        t.originX = e.minX.x;
        t.originY = e.maxY.y + (w - h) / 2;
    }
    return t;
}

int RegionMapWindow::Outcode(MapPixel p) const {
    // One bit for each side the point lies beyond, with points on the border counting as inside.
    // Region relies on the sums: 8 + 1 = 9 is above and to the left.
    int code = 0;
    if (p.y < top) code |= 8;
    if (p.y > bottom) code |= 4;
    if (p.x < left) code |= 1;
    if (p.x > right) code |= 2;
    return code;
}

int RegionMapWindow::Region(MapPixel p) const {
    switch (Outcode(p)) {
        case 9:
            return kRegionTopLeft;
        case 8:
            return kRegionTop;
        case 10:
            return kRegionTopRight;
        case 2:
            return kRegionRight;
        case 6:
            return kRegionBottomRight;
        case 4:
            return kRegionBottom;
        case 5:
            return kRegionBottomLeft;
        case 1:
            return kRegionLeft;
        default:
            return -1;
    }
}

MapPixel RegionMapWindow::Corner(int corner) const {
    switch (corner) {
        case kCornerTL:
            return MapPixel{left, top};
        case kCornerTR:
            return MapPixel{right, top};
        case kCornerBR:
            return MapPixel{right, bottom};
        default:
            return MapPixel{left, bottom};
    }
}

int RegionMapWindow::ClipLine(MapPixel* a, MapPixel* b, int* regionA, int* regionB) const {
    const int ca = Outcode(*a), cb = Outcode(*b);
    const int ra = Region(*a), rb = Region(*b);
    // Given out before the early returns, since BorderWalk needs the regions of a segment that
    // misses.
    if (regionA) *regionA = ra;
    if (regionB) *regionB = rb;
    if (ca == 0 && cb == 0) return kClipInside;
    if (ca != 0 && cb != 0 && ra == rb) return kClipSameRegion;
    MapPixel na = *a, nb = *b;
    if (ca != 0 && !MoveOntoBorder(*this, *a, *b, ra, &na)) return kClipMisses;
    if (cb != 0 && !MoveOntoBorder(*this, *b, *a, rb, &nb)) return kClipMisses;
    // An end can be moved onto a border's line and still lie past the end of that border, which
    // counts as a miss.
    if (Outcode(na) != 0 || Outcode(nb) != 0) return kClipMisses;
    *a = na;
    *b = nb;
    if (ca != 0 && cb != 0) return na == nb ? kClipCollapsed : kClipBothMoved;
    if (na == nb) return kClipCollapsed;
    // The inside end takes the region of the outside one.
    if (ca != 0) {
        if (regionB) *regionB = ra;
        return kClipEnters;
    }
    if (regionA) *regionA = rb;
    return kClipLeaves;
}

std::vector<int> RegionMapWindow::BorderWalk(int rp, int rq, MapPixel p, MapPixel q) const {
    std::vector<int> out;
    if (rp < 0 || rp > 7 || rq < 0 || rq > 7) return out;
    const std::string walk = kBorderWalk[rp][rq];
    if (walk == "O") {
        // The sign tells on which side of the segment the centre lies. With centre (50, 50), p
        // (-10, -200) and q (200, 110) it is 310 * 60 - 250 * 210 = -33900, which picks top left,
        // top right, bottom right.
        const int64_t cross = static_cast<int64_t>(q.y - p.y) * (centre.x - p.x) -
                              static_cast<int64_t>(centre.y - p.y) * (q.x - p.x);
        // From TL, TR, BR, BL: the walk goes round on the side the segment
        // passes the window, so that the corners enclose what the segment
        // would have: by the top-right for cross <= 0 when coming from the
        // top-left (rows grow downwards).
        static const int kPositive[4][3] = {{kCornerTL, kCornerBL, kCornerBR},
                                            {kCornerTR, kCornerTL, kCornerBL},
                                            {kCornerBR, kCornerTR, kCornerTL},
                                            {kCornerBL, kCornerBR, kCornerTR}};
        static const int kNegative[4][3] = {{kCornerTL, kCornerTR, kCornerBR},
                                            {kCornerTR, kCornerBR, kCornerBL},
                                            {kCornerBR, kCornerBL, kCornerTL},
                                            {kCornerBL, kCornerTL, kCornerTR}};
        const int from = CornerOfRegion(rp);
        const int(&row)[3] = cross <= 0 ? kNegative[from] : kPositive[from];
        out.assign(row, row + 3);
        return out;
    }
    // Letters A to D become 0 to 3, so the corner constants must keep the order TL, TR, BR, BL;
    // kPositive and kNegative are indexed by it as well.
    for (char c : walk) out.push_back(c - 'A');
    return out;
}

MapPath TraceRegionMap(const std::vector<RegionOutline>& outlines, const RegionMapTransform& t) {
    MapPath path;
    path.MoveTo(MapPixel{0, 0});
    const RegionMapWindow window(t.size);
    for (const RegionOutline& poly : outlines) {
        bool first = true;
        auto add = [&](MapPixel p) {
            if (first) {
                path.MoveTo(p);
                first = false;
            } else {
                path.LineTo(p);
            }
        };
        for (size_t i = 0; i < poly.size(); ++i) {
            const RegionPoint& p = poly[i];
            // The wrap supplies the closing side, as outlines do not repeat their first point.
            const RegionPoint& q = poly[(i + 1) % poly.size()];
            const MapPixel up = t.Map(p.x, p.y), uq = t.Map(q.x, q.y);
            MapPixel a = up, b = uq;
            int ra = -1, rb = -1;
            const int r = window.ClipLine(&a, &b, &ra, &rb);
            if (r == kClipInside || r == kClipBothMoved) {
                add(a);
                path.LineTo(b);
            } else if (r == kClipMisses) {
                // Corners of the window stand in for the missed segment, so that the fill still
                // covers the part of the window the outline encloses.
                for (int corner : window.BorderWalk(ra, rb, up, uq)) add(window.Corner(corner));
            }
        }
    }
    return path;
}

void FillMapPath(const MapPath& path, int size, uint32_t colour, std::vector<uint32_t>* pixels) {
    if (size <= 0 || pixels == nullptr) return;
    pixels->resize(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    struct Segment {
        double x0, y0, x1, y1;
    };
    std::vector<Segment> segments;
    for (const auto& fig : path.figures) {
        for (size_t i = 0; i < fig.size(); ++i) {
            const MapPixel& a = fig[i];
            const MapPixel& b = fig[(i + 1) % fig.size()];
            // Level sides cross no row centre, and leaving them out keeps the height divided by
            // below from being zero. A figure with one point vanishes the same way.
            if (a.y != b.y) segments.push_back({double(a.x), double(a.y), double(b.x), double(b.y)});
        }
    }
    std::vector<double> xs;
    for (int row = 0; row < size; ++row) {
        // End points are whole numbers, so a centre at row + 0.5 never falls exactly on one, and
        // each closed figure is crossed an even number of times.
        const double yc = row + 0.5;
        xs.clear();
        for (const Segment& s : segments) {
            const double lo = std::min(s.y0, s.y1), hi = std::max(s.y0, s.y1);
            if (yc < lo || yc >= hi) continue;
            xs.push_back(s.x0 + (yc - s.y0) * (s.x1 - s.x0) / (s.y1 - s.y0));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings are taken in pairs, entering then leaving, over all figures together,
        // so a figure within another leaves a hole.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pixels whose centre lies in [xs[k], xs[k + 1]).
            const double from = std::max(std::ceil(xs[k] - 0.5), 0.0);
            // Crossings at 2.2 and 5.8 give 2 and 6, so pixels 2 to 5 are painted; the limits 0
            // and size hold the run within the row.
            const double to = std::min(std::ceil(xs[k + 1] - 0.5), static_cast<double>(size));
            for (int x = static_cast<int>(from); x < static_cast<int>(to); ++x)
                (*pixels)[static_cast<size_t>(row) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                    colour;
        }
    }
}

int MarkerDirectionFrame(float dx, float dy, int current) {
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f) || !std::isfinite(length)) return current;
    const float r = std::fabs(dx) / length;
    // r is the sine of the angle from the y axis, so 0.5 is 30 degrees and 0.866025 is 60. Frames
    // go round from +y through +x: (3, 4) has r 0.6 and gives 1, (-1, 0) has r 1 and gives 6.
    if (r < 0.5f) return dy >= 0.0f ? 0 : 4;
    if (r <= 0.866025f) {
        if (dy >= 0.0f) return dx >= 0.0f ? 1 : 7;
        return dx >= 0.0f ? 3 : 5;
    }
    return dx >= 0.0f ? 2 : 6;
}

// ---------------------------------------------------------------- RegionMap

RegionMap::RegionMap(uint32_t layer, int detail, int size, float range, int x, int y)
    : x_(x), y_(y), detail_(detail), range_(range), size_(size) {
    layer_.Set(layer);
    static const char* const kMarkers[4] = {"mypos", "mypos1", "mypos2", "mypos3"};
    for (int i = 0; i < 4; ++i) {
        Image2DHandle& m = markers_[i];
        m.Set(layer_.CreateImage(0));
        m.Load((std::string("\\") + kMarkers[i] + ".bmp").c_str(), 1, kMarkerSize, kMarkerSize, 1);
        m.SetColorKey(0, 0, 255, 1);
        m.SetDrawOrder(0, 0, 999);
        m.SetVisible(0);
    }
    portal_.Set(layer_.CreateImage(0));
    portal_.Load("\\portal.bmp", 1, 12, 12, 1);
    portal_.SetColorKey(0, 0, 255, 1);
    portal_.SetDrawOrder(0, 0, 900);
    portal_.SetVisible(0);
    for (int i = 0; i < 4; ++i) {
        portalMarkers_[i].Set(markers_[i].Clone());
        portalMarkers_[i].SetVisible(0);
    }
    visible_ = 1;
    mode_ = 0;
}

RegionMap::~RegionMap() {
    Destroy();
}

void RegionMap::ClearOutlines() {
    outlines_.clear();
    extremes_ = RegionExtremes{};
    layer_.DestroyImage(mapImage_.Get());
    mapImage_.Set(0);
}

int RegionMap::Build(const char*, uint32_t groundNode, int) {
    ClearOutlines();
    SceneNodeHandle node(groundNode);
    const auto* vertices = static_cast<const float*>(node.GetMeshPartInfo(0));
    const auto* vertexCount = static_cast<const int*>(node.GetMeshPartInfo(1));
    const auto* faces = static_cast<const int32_t*>(node.GetMeshPartInfo(2));
    const auto* faceCount = static_cast<const int*>(node.GetMeshPartInfo(3));
    const auto* stride = static_cast<const int*>(node.GetMeshPartInfo(5));
    // The former map is already gone here, so a node without mesh data leaves the map empty and
    // returns -1.
    if (vertices == nullptr || vertexCount == nullptr || faces == nullptr || faceCount == nullptr ||
        *faceCount <= 0)
        return -1;
    std::vector<RegionOutline> outlines;
    RegionExtremes extremes;
    ExtractRegionOutlines(vertices, stride != nullptr ? *stride : 8, *vertexCount, faces, *faceCount,
                          &outlines, &extremes);
    BuildFromOutlines(outlines, extremes);
    return 1;
}

void RegionMap::BuildFromOutlines(const std::vector<RegionOutline>& outlines,
                                  const RegionExtremes& extremes) {
    // This empties outlines_ before the copy, so the argument must not be this map's own outlines.
    ClearOutlines();
    outlines_ = outlines;
    extremes_ = outlines.empty() ? RegionExtremes{} : extremes;
    transform_ = FitRegionMap(extremes_, size_);
    DrawMapImage();
}

void RegionMap::DrawMapImage() {
    mapImage_.Set(layer_.CreateImage(0));
    mapImage_.Load("", 1, size_, size_, 0);
    mapImage_.FillFrame(0, 0, 0, 255);
    mapImage_.SetDrawOrder(0, 0, 950);
    mapImage_.SetColorKey(0, 0, 255, 1);
    mapImage_.SetPosition(x_, y_);
    // Zero marks a pixel outside the ground, which CopyPixelsToImage skips. FillMapPath keeps the
    // values of pixels it does not cover, so the buffer is wiped first; a negative size counts as
    // 0 instead of turning into a huge unsigned number.
    pixels_.assign(static_cast<size_t>(std::max(size_, 0)) * static_cast<size_t>(std::max(size_, 0)), 0);
    FillMapPath(TraceRegionMap(outlines_, transform_), size_, kFillColour, &pixels_);
    CopyPixelsToImage();
}

void RegionMap::CopyPixelsToImage() {
    int w = 0, h = 0, pitch = 0, format = 0;
    auto* bits = static_cast<uint8_t*>(mapImage_.LockFrame(0, &w, &h, &pitch, &format));
    if (bits == nullptr) return;
    const auto f = static_cast<plat::gfx::Format>(format);
    const int rows = std::min(h, size_), columns = std::min(w, size_);
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < columns; ++x) {
            const uint32_t v =
                pixels_[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)];
            if (v == 0) continue;
            const uint32_t r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
            if (f == plat::gfx::Format::A8R8G8B8) {
                const uint32_t out = 0xFF000000u | v;
                std::memcpy(row + x * 4, &out, 4);
            } else if (f == plat::gfx::Format::A1R5G5B5) {
                const uint16_t out = static_cast<uint16_t>(0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                std::memcpy(row + x * 2, &out, 2);
            } else if (f == plat::gfx::Format::A4R4G4B4) {
                // Four bits a colour under full alpha: red 200 becomes 12, at bits 8 to 11. For a
                // format other than these three no pixel is written.
                const uint16_t out = static_cast<uint16_t>(0xF000u | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
                std::memcpy(row + x * 2, &out, 2);
            }
        }
    }
    mapImage_.UnlockFrame(0);
    mapImage_.SetColorKey(0, 0, 0, 1);
}

void RegionMap::Draw(int slot, float x, float y, float dirX, float dirY) {
    if (!visible_ || slot < 0 || slot > 3) return;
    Image2DHandle& marker = markers_[slot];
    int w = 0, h = 0;
    marker.GetSize(&w, &h);
    // In mode 0 the marker travels over the map; otherwise it stays at the middle of the square.
    // Half its size is taken off to centre it: map x 800, pixel 30 and width 12 give 824.
    if (mode_ == 0) {
        const MapPixel p = transform_.Map(x, y);
        marker.SetPosition(x_ + p.x - w / 2, y_ + p.y - h / 2);
    } else {
        marker.SetPosition(x_ + size_ / 2 - w / 2, y_ + size_ / 2 - h / 2);
    }
    // Read back so that only the row changes, and so that a marker with no direction can keep the
    // row it has.
    int surface = 0, column = 0, row = 0;
    marker.GetFrame(&surface, &column, &row);
    marker.SetFrame(surface, column, MarkerDirectionFrame(dirX, dirY, row));
}

// The markers are hidden when made and Draw does not show them, so a marker appears through this
// call.
void RegionMap::SetMarkerVisible(int slot, int on) {
    if (slot < 0 || slot > 3) return;
    markers_[slot].SetVisible(on);
}

void RegionMap::Destroy() {
    // Handles are zeroed once their images go, because the destructor runs this again after an
    // explicit call.
    ClearOutlines();
    for (Image2DHandle* set : {markers_, portalMarkers_}) {
        for (int i = 0; i < 4; ++i) {
            layer_.DestroyImage(set[i].Get());
            set[i].Set(0);
        }
    }
    layer_.DestroyImage(portal_.Get());
    portal_.Set(0);
}
