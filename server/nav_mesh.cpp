/*
 * Turns one section of a scene file into a grid of ground triangles and walls, and answers from it
 * how high the ground is and whether a movement step is taken. Load parses through ReadNavSection,
 * which checks sizes and indices so that later code can index the vertices directly. BuildGrid
 * must follow, because the lookups find nothing without cells; it also prunes the wall list, and
 * the cells hold indices into what remains. Move joins the two lookups, wall crossing and ground
 * height. WriteNavFile produces the same layout that the reader takes.
 */
#include "server/nav_mesh.h"

#include <platform/sys.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gameserver {

namespace {

// A bounded little-endian cursor over the file image.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}
    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    // The position is compared with the size first, because a reader may start past the end and
    // the unsigned subtraction would then wrap to a huge remainder.
    bool Has(size_t n) const { return ok_ && pos_ <= size_ && size_ - pos_ >= n; }
    uint32_t U32() {
        if (!Has(4)) return Fail();
        uint32_t v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
                     static_cast<uint32_t>(data_[pos_ + 2]) << 16 |
                     static_cast<uint32_t>(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    uint16_t U16() {
        if (!Has(2)) return static_cast<uint16_t>(Fail());
        uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    float F32() {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    NavVec Vec() {
        NavVec v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }

  private:
    // Failure sticks: Has is false from here on, so later reads give 0 without moving. Callers can
    // read several values and check once, and Pos still tells where the data ran out.
    uint32_t Fail() {
        ok_ = false;
        return 0;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
    bool ok_ = true;
};

class Writer {
  public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Vec(const NavVec& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    std::vector<uint8_t> bytes;
};

// Returns false in every case, so a parser can log and fail in one return statement.
bool Refuse(const char* fileName, const std::string& section, size_t offset, const char* what) {
    // Clients name the scenes they enter, so a hostile one can ask for a
    // missing section with every message: a few lines, then the count.
    static plat::LogLimiter limiter;
    limiter.Printf("%s: section %s at offset %zu: %s\n",
                   plat::EscapeLogText(fileName ? fileName : "").c_str(),
                   plat::EscapeLogText(section).c_str(), offset, what);
    return false;
}

// Reads a count-prefixed list of vertices; the count is checked against the
// bytes that remain before anything is allocated.
bool ReadVertices(Reader& r, std::vector<NavVec>& out) {
    uint16_t n = r.U16();
    if (!r.Has(static_cast<size_t>(n) * 12)) return false;
    out.resize(n);
    for (auto& v : out) v = r.Vec();
    return r.Ok();
}

bool ReadTriangles(Reader& r, std::vector<NavTriangle>& out, size_t vertexCount) {
    // A failed count reads as 0, but Has(0) is false after a failure too, so a missing count is
    // not taken for an empty list.
    uint16_t n = r.U16();
    if (!r.Has(static_cast<size_t>(n) * 6)) return false;
    out.resize(n);
    for (auto& t : out) {
        t.a = r.U16();
        t.b = r.U16();
        t.c = r.U16();
        // BuildGrid and GroundHeight use these indices on the vertex list without a test of their
        // own.
        if (t.a >= vertexCount || t.b >= vertexCount || t.c >= vertexCount) return false;
    }
    return r.Ok();
}

float Dist2(const NavVec& a, const NavVec& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Height of the plane through a triangle at (x, y); false for a triangle
// seen edge-on from above.
bool TriangleHeightAt(const NavVec& a, const NavVec& b, const NavVec& c, float x, float y, float& h) {
    // The cross product of two edges gives the plane's normal, and the plane equation is solved
    // for z. Dividing by nz cancels its sign, so the winding does not matter. For (0,0,0),
    // (10,0,0), (0,10,10) the normal is (0,-100,100), and at (2,5) the height is 0 + 500 / 100 =
    // 5.
    float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (std::fabs(nz) < 1e-12f) return false;
    h = a.z - (nx * (x - a.x) + ny * (y - a.y)) / nz;
    return true;
}

// Inside the triangle seen from above, edges included.
bool InsideFromAbove(const NavVec& a, const NavVec& b, const NavVec& c, float x, float y) {
    auto side = [](const NavVec& p, const NavVec& q, float px, float py) {
        return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    float d1 = side(a, b, x, y), d2 = side(b, c, x, y), d3 = side(c, a, x, y);
    // Only mixed signs put the point outside, so both windings work, and a zero, which means on an
    // edge line, counts for neither side.
    bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Crossing of segment p0-p1 (the wall) with q0-q1 (the movement) in x/y;
// t is the fraction along the movement.
bool SegmentIntersect2D(const NavVec& p0, const NavVec& p1, const NavVec& q0, const NavVec& q1, float& t) {
    float rx = p1.x - p0.x, ry = p1.y - p0.y;
    float sx = q1.x - q0.x, sy = q1.y - q0.y;
    // Zero for parallel segments, which count as not crossing even when they overlap. For a wall
    // from (5,-5) to (5,5) and a movement from (0,0) to (20,0) it is -200, giving u = -100 / -200
    // = 0.5 and v = -50 / -200 = 0.25, so the wall is met a quarter of the way along.
    float denom = rx * sy - ry * sx;
    if (std::fabs(denom) < 1e-12f) return false;
    float qpx = q0.x - p0.x, qpy = q0.y - p0.y;
    float u = (qpx * sy - qpy * sx) / denom;  // along the wall
    float v = (qpx * ry - qpy * rx) / denom;  // along the movement
    if (u < 0 || u > 1 || v < 0 || v > 1) return false;
    t = v;
    return true;
}

}  // namespace

std::string NavSectionName(int sceneNumber) {
    char name[16];
    // At least two hex digits: scene 10 becomes "sn0a" and scene 300 "sn12c".
    std::snprintf(name, sizeof name, "sn%02x", static_cast<unsigned>(sceneNumber));
    return name;
}

bool ReadNavSection(const uint8_t* data, size_t size, const std::string& sectionName, NavMeshData& out,
                    const char* fileName) {
    out = NavMeshData{};
    Reader r(data, size, 0);
    r.U32();
    int32_t entries = static_cast<int32_t>(r.U32());
    if (!r.Ok()) return Refuse(fileName, sectionName, 0, "short header");
    for (int32_t i = 0; i < entries; ++i) {
        size_t at = r.Pos();
        if (!r.Has(16)) return Refuse(fileName, sectionName, at, "short directory");
        // The ninth byte stays zero, so a name that fills all 8 bytes is still terminated.
        char name[9] = {};
        std::memcpy(name, data + at, 8);
        Reader skip(data, size, at + 8);
        uint32_t offset = skip.U32();
        skip.U32();
        r = Reader(data, size, at + 16);
        if (sectionName != name) continue;
        Reader s(data, size, offset);
        if (offset > size) return Refuse(fileName, sectionName, offset, "section offset past the end");
        // Filled locally and moved to `out` only when the whole section has passed, so a refusal
        // partway leaves `out` empty.
        NavMeshData m;
        m.boundsMin = s.Vec();
        m.boundsMax = s.Vec();
        if (!s.Ok() || !ReadVertices(s, m.vertices))
            return Refuse(fileName, sectionName, s.Pos(), "short vertex list");
        if (!ReadTriangles(s, m.triangles, m.vertices.size()))
            return Refuse(fileName, sectionName, s.Pos(), "short triangle list or index past the vertices");
        uint16_t walls = s.U16();
        if (!s.Has(static_cast<size_t>(walls) * 4))
            return Refuse(fileName, sectionName, s.Pos(), "short wall list");
        m.walls.resize(walls);
        for (auto& w : m.walls) {
            w.a = s.U16();
            w.b = s.U16();
            if (w.a >= m.vertices.size() || w.b >= m.vertices.size())
                return Refuse(fileName, sectionName, s.Pos(), "wall index past the vertices");
        }
        if (!ReadVertices(s, m.vertices2))
            return Refuse(fileName, sectionName, s.Pos(), "short second vertex list");
        if (!ReadTriangles(s, m.triangles2, m.vertices2.size()))
            return Refuse(fileName, sectionName, s.Pos(),
                          "short second triangle list or index past its vertices");
        out = std::move(m);
        return true;
    }
    return Refuse(fileName, sectionName, r.Pos(), "no such section");
}

std::vector<std::string> NavSectionNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    Reader r(data, size, 0);
    r.U32();
    const int32_t entries = static_cast<int32_t>(r.U32());
    // The 16 bytes needed per entry end the loop, so a huge count costs no more than the data
    // holds, and a negative one gives no names.
    for (int32_t i = 0; r.Ok() && i < entries && r.Has(16); ++i) {
        const size_t at = r.Pos();
        char name[9] = {};
        std::memcpy(name, data + at, 8);
        names.emplace_back(name);
        r = Reader(data, size, at + 16);
    }
    return names;
}

std::vector<uint8_t> WriteNavFile(const std::vector<std::pair<std::string, NavMeshData>>& sections) {
    std::vector<std::vector<uint8_t>> bodies;
    for (const auto& [name, m] : sections) {
        Writer w;
        w.Vec(m.boundsMin);
        w.Vec(m.boundsMax);
        w.U16(static_cast<uint32_t>(m.vertices.size()));
        for (const auto& v : m.vertices) w.Vec(v);
        w.U16(static_cast<uint32_t>(m.triangles.size()));
        for (const auto& t : m.triangles) {
            w.U16(t.a);
            w.U16(t.b);
            w.U16(t.c);
        }
        w.U16(static_cast<uint32_t>(m.walls.size()));
        for (const auto& x : m.walls) {
            w.U16(x.a);
            w.U16(x.b);
        }
        w.U16(static_cast<uint32_t>(m.vertices2.size()));
        for (const auto& v : m.vertices2) w.Vec(v);
        w.U16(static_cast<uint32_t>(m.triangles2.size()));
        for (const auto& t : m.triangles2) {
            w.U16(t.a);
            w.U16(t.b);
            w.U16(t.c);
        }
        bodies.push_back(std::move(w.bytes));
    }
    Writer f;
    f.U32(0x4E534721u);  // not read back
    f.U32(static_cast<uint32_t>(sections.size()));
    // Offsets count from the start of the file, and the bodies follow the directory without gaps:
    // with two sections the first body starts at 8 + 32 = 40.
    uint32_t offset = 8 + 16 * static_cast<uint32_t>(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        char name[8] = {};
        // Copying at most 7 characters keeps a zero in the last byte; longer names are cut.
        std::strncpy(name, sections[i].first.c_str(), 7);
        for (char c : name) f.bytes.push_back(static_cast<uint8_t>(c));
        f.U32(offset);
        f.U32(static_cast<uint32_t>(bodies[i].size()));
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (const auto& b : bodies) f.bytes.insert(f.bytes.end(), b.begin(), b.end());
    return f.bytes;
}

bool NavMesh::Load(const uint8_t* data, size_t size, const std::string& sectionName) {
    NavMeshData m;
    bool ok = ReadNavSection(data, size, sectionName, m);
    // Replaced on failure too, with an empty mesh. The old cells must go with the old data, since
    // their indices would point into lists that no longer exist.
    data_ = std::move(m);
    cells_.clear();
    gridWidth_ = gridHeight_ = 0;
    return ok;
}

void NavMesh::CellCoords(const NavVec& p, int& x, int& y) const {
    x = y = 0;
    if (cells_.empty() || !(cellSize_ > 0)) return;
    float fx = (p.x - data_.boundsMin.x) / cellSize_;
    float fy = (p.y - data_.boundsMin.y) / cellSize_;
    // NaN and huge values clamp like any point outside the bounds.
    x = !(fx > 0) ? 0 : fx >= static_cast<float>(gridWidth_) ? gridWidth_ - 1 : static_cast<int>(fx);
    y = !(fy > 0) ? 0 : fy >= static_cast<float>(gridHeight_) ? gridHeight_ - 1 : static_cast<int>(fy);
}

int NavMesh::CellIndex(const NavVec& p) const {
    int x, y;
    CellCoords(p, x, y);
    // Cells are stored row by row: in a grid 4 wide, cell (1, 2) is 2 * 4 + 1 = 9. Without a grid
    // this is 0, which is no valid cell.
    return y * gridWidth_ + x;
}

void NavMesh::AddWallToCell(int x, int y, uint32_t wall) {
    x = std::clamp(x, 0, gridWidth_ - 1);
    y = std::clamp(y, 0, gridHeight_ - 1);
    cells_[static_cast<size_t>(y * gridWidth_ + x)].walls.push_back(wall);
}

void NavMesh::BuildGrid(float cellSize) {
    cellSize_ = cellSize > 0 ? cellSize : 100.0f;
    auto span = [&](float lo, float hi) {
        // The part of a cell left over gets no cell of its own: 250 units at size 100 make 2
        // columns, and CellCoords clamps the last 50 units into the second.
        float n = (hi - lo) / cellSize_;
        // A mesh narrower than one cell still gets one; absurd bounds are
        // capped so a hostile file cannot ask for a huge grid.
        if (!(n >= 1)) return 1;
        return n > 1024 ? 1024 : static_cast<int>(n);
    };
    gridWidth_ = span(data_.boundsMin.x, data_.boundsMax.x);
    gridHeight_ = span(data_.boundsMin.y, data_.boundsMax.y);
    // Bounds the total as well as each side: 1024 by 1024 is cut to 1024 by 64.
    if (gridWidth_ * gridHeight_ > (1 << 16)) gridHeight_ = std::max(1, (1 << 16) / gridWidth_);
    cells_.assign(static_cast<size_t>(gridWidth_) * static_cast<size_t>(gridHeight_), Cell{});

    const auto& V = data_.vertices;
    for (uint32_t i = 0; i < data_.triangles.size(); ++i) {
        const NavTriangle& t = data_.triangles[i];
        int xs[3], ys[3];
        CellCoords(V[t.a], xs[0], ys[0]);
        CellCoords(V[t.b], xs[1], ys[1]);
        CellCoords(V[t.c], xs[2], ys[2]);
        int x0 = std::min({xs[0], xs[1], xs[2]}), x1 = std::max({xs[0], xs[1], xs[2]});
        int y0 = std::min({ys[0], ys[1], ys[2]}), y1 = std::max({ys[0], ys[1], ys[2]});
        // Filling the whole bounding rectangle lists the triangle in each cell it may touch. Cells
        // it misses may list it too, which is harmless because GroundHeight tests the exact shape.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                cells_[static_cast<size_t>(y * gridWidth_ + x)].triangles.push_back(i);
    }

    // Walls two pieces of ground share (same segment, opposite ways) are not
    // boundaries.
    auto& W = data_.walls;
    for (size_t i = 0; i < W.size();) {
        bool removed = false;
        for (size_t j = i + 1; j < W.size(); ++j) {
            // Compares squared distances of crosswise ends, height included: ends 0.5 apart at
            // both sides sum to 0.5 and match. The later wall is erased first so that i stays
            // valid, and i is not advanced because the next wall has slid into its place.
            if (Dist2(V[W[i].a], V[W[j].b]) + Dist2(V[W[i].b], V[W[j].a]) < 1.0f) {
                W.erase(W.begin() + static_cast<std::ptrdiff_t>(j));
                W.erase(W.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
        }
        if (!removed) ++i;
    }

    for (size_t i = 0; i < W.size();) {
        const NavVec& a = V[W[i].a];
        const NavVec& b = V[W[i].b];
        float dx = b.x - a.x, dy = b.y - a.y;
        float L = std::sqrt(dx * dx + dy * dy);
        // Without length there is no normal to divide out. Erasing here is still in time: the
        // cells filled so far refer only to walls before i, whose indices do not shift.
        if (!(L > 1e-6f)) {
            W.erase(W.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The normal points to the right of the way from a to b: a wall from (0,0) to (10,0) gets
        // (0,-1). The order of the two ends therefore decides which side the wall faces.
        W[i].nx = dy / L;
        W[i].ny = -dx / L;
        W[i].nz = 0;
        int ax, ay, bx, by;
        CellCoords(a, ax, ay);
        CellCoords(b, bx, by);
        uint32_t idx = static_cast<uint32_t>(i);
        int sx = bx - ax >= 0 ? 1 : -1, nx = std::abs(bx - ax) + 1;
        int sy = by - ay >= 0 ? 1 : -1, ny = std::abs(by - ay) + 1;
        AddWallToCell(ax, ay, idx);
        // Steps one cell at a time along the axis with more cells and works out the other from the
        // slope. From cell (2,1) to (6,3) the slope is 0.5, which adds (3,1), (4,2), (5,2) and
        // (6,3) to the start cell.
        if (nx >= ny) {
            float slope = bx != ax ? static_cast<float>(by - ay) / static_cast<float>(bx - ax) : 0.0f;
            int x = ax + sx;
            for (int k = 0; k < nx - 1; ++k, x += sx)
                AddWallToCell(
                    x, static_cast<int>(static_cast<float>(x - ax) * slope + static_cast<float>(ay)), idx);
        } else {
            // No zero test is needed: ny is greater than nx, which is at least 1, so the rows
            // differ.
            float slope = static_cast<float>(bx - ax) / static_cast<float>(by - ay);
            int y = ay + sy;
            for (int k = 0; k < ny - 1; ++k, y += sy)
                AddWallToCell(static_cast<int>(static_cast<float>(y - ay) * slope + static_cast<float>(ax)),
                              y, idx);
        }
        ++i;
    }
}

bool NavMesh::GroundHeight(const NavVec& p, NavVec& out, float step) const {
    // `out` must not be the same object as `p`, because its z is cleared here while p.z is still
    // to be read.
    out = {p.x, p.y, 0};
    if (cells_.empty()) return false;
    float best = -FLT_MAX;
    bool found = false;
    const auto& V = data_.vertices;
    for (uint32_t ti : cells_[static_cast<size_t>(CellIndex(p))].triangles) {
        const NavTriangle& t = data_.triangles[ti];
        if (!InsideFromAbove(V[t.a], V[t.b], V[t.c], p.x, p.y)) continue;
        float h;
        if (!TriangleHeightAt(V[t.a], V[t.b], V[t.c], p.x, p.y, h)) continue;
        // With p.z at 100 and a step of 40, floors at 90, 130 and 200 give 130: 200 lies above the
        // limit of 140, and 130 is higher than 90.
        if (h <= p.z + step && h > best) {
            best = h;
            found = true;
        }
    }
    if (found) out.z = best;
    return found;
}

bool NavMesh::CrossesWall(const NavWall& w, const NavVec& from, const NavVec& to, float& t) const {
    const NavVec& a = data_.vertices[w.a];
    const NavVec& b = data_.vertices[w.b];
    float zlo = std::min(a.z, b.z), zhi = std::max(a.z, b.z);
    // A movement wholly above or below the wall by more than 10 passes it. For a wall between
    // heights 50 and 60, one at 71 is let through and one at 70 is tested.
    if (std::min(from.z, to.z) > zhi + 10.0f) return false;
    if (std::max(from.z, to.z) < zlo - 10.0f) return false;
    return SegmentIntersect2D(a, b, from, to, t);
}

bool NavMesh::Move(const NavVec& pos, const NavVec& dir, float distance, float radius, NavVec& outPos,
                   NavVec& outDir) {
    // Copies, because the outputs may be the same objects as the inputs and are written before the
    // last use of these.
    const NavVec P = pos, D = dir;
    auto blocked = [&](const NavVec& normal) {
        lastWallNormal_ = normal;
        outPos = P;
        outDir = D;
        return false;
    };
    if (cells_.empty()) return blocked({-D.x, -D.y, -D.z});
    // The radius takes the sign of the distance so that the probes lie on the side moved towards:
    // a distance of -5 with radius 2 puts B at -7 along D.
    float r = distance >= 0 ? radius : -radius;
    NavVec T{P.x + D.x * distance, P.y + D.y * distance, P.z + D.z * distance};
    NavVec A{P.x + D.x * r, P.y + D.y * r, P.z + D.z * r};
    NavVec B{T.x + D.x * r, T.y + D.y * r, T.z + D.z * r};

    int px, py, bx, by;
    CellCoords(P, px, py);
    CellCoords(B, bx, by);
    int candidates[30];
    int count = 0;
    for (int y = std::min(py, by); y <= std::max(py, by) && count < 30; ++y) {
        for (int x = std::min(px, bx); x <= std::max(px, bx) && count < 30; ++x) {
            int c = y * gridWidth_ + x;
            if (!cells_[static_cast<size_t>(c)].walls.empty()) candidates[count++] = c;
        }
    }

    NavVec G, probe;
    // A is one radius ahead of the start and T is the target; both need ground no more than 40
    // above them. G is set only if A passed, so it may be used only when ok is true.
    bool ok = GroundHeight(A, probe, 40.0f) && GroundHeight(T, G, 40.0f);

    const NavWall* nearest = nullptr;
    float best = FLT_MAX;
    for (int k = 0; k < count; ++k) {
        for (uint32_t wi : cells_[static_cast<size_t>(candidates[k])].walls) {
            const NavWall& w = data_.walls[wi];
            if (w.nx * D.x + w.ny * D.y + w.nz * D.z >= 0) continue;
            float t;
            // A wall listed in several cells is tested again for each, but the strict comparison
            // keeps the first result.
            if (CrossesWall(w, P, B, t) && t < best) {
                best = t;
                nearest = &w;
            }
        }
    }

    bool take;
    if (nearest) {
        // Crossing a wall does not block by itself: the step is still taken when both probes found
        // ground and the target's ground is within 12 of the start height. From z 100, ground at
        // 110 lets it through and ground at 115 blocks it with the wall's normal.
        take = ok && std::fabs(P.z - G.z) <= 12.0f;
        if (!take) return blocked({nearest->nx, nearest->ny, nearest->nz});
    } else {
        take = ok;
        if (!take) return blocked({-D.x, -D.y, -D.z});
    }
    // The height comes from the ground found, not from the direction's z, so a taken step follows
    // slopes. The last wall normal keeps its value from an earlier blocked move.
    outPos = G;
    outDir = D;
    return true;
}

}  // namespace gameserver
