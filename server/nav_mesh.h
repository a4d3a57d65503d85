// The server's picture of one scene's walkable ground: ground triangles for
// heights, boundary walls that stop movement, and a uniform grid over the
// ground plane (x/y; z is up) that keeps both lookups to a few cells.
// Read from one section of "gsn.dat"; built once, then only queried.
// Server thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/sim_math.h"

namespace gameserver {

using NavVec = Vec3;

struct NavTriangle {
    uint32_t a = 0, b = 0, c = 0;
};

struct NavWall {
    uint32_t a = 0, b = 0;
    float nx = 0, ny = 0, nz = 0;
};

// The mesh data of one section as the file stores it (also what the sample
// builder writes).
struct NavMeshData {
    NavVec boundsMin, boundsMax;
    std::vector<NavVec> vertices;
    std::vector<NavTriangle> triangles;
    std::vector<NavWall> walls;
    std::vector<NavVec> vertices2;
    std::vector<NavTriangle> triangles2;
};

// The section name of a scene: "sn%02x".
std::string NavSectionName(int sceneNumber);

// Reads the section `sectionName` of a "gsn.dat" image into `out`. False,
// with a log line naming the file and the offset, when the header, the
// directory or the section is short, an index lies outside its vertex list,
// or no entry has that name.
bool ReadNavSection(const uint8_t* data, size_t size, const std::string& sectionName, NavMeshData& out,
                    const char* fileName = "gsn.dat");

// The section names of a "gsn.dat" image's directory, in order; what a short
// directory holds before it ends.
std::vector<std::string> NavSectionNames(const uint8_t* data, size_t size);

// The bytes of a "gsn.dat" with one section per entry, in order.
std::vector<uint8_t> WriteNavFile(const std::vector<std::pair<std::string, NavMeshData>>& sections);

class NavMesh {
  public:
    NavMesh() = default;
    virtual ~NavMesh() = default;

    // Loads the named section from a "gsn.dat" image; a failure leaves the
    // mesh empty (every lookup finds nothing, every move is blocked).
    bool Load(const uint8_t* data, size_t size, const std::string& sectionName);
    void SetData(NavMeshData data) { data_ = std::move(data); }
    // Builds the grid of `cellSize` cells (at least one cell each way), drops
    // walls shared by two pieces of ground and zero-length walls, and works
    // out the wall normals.
    void BuildGrid(float cellSize);

    void CellCoords(const NavVec& p, int& x, int& y) const;
    int CellIndex(const NavVec& p) const;
    // The highest ground under `p` not more than `step` above it.
    bool GroundHeight(const NavVec& p, NavVec& out, float step) const;
    bool CrossesWall(const NavWall& w, const NavVec& from, const NavVec& to, float& t) const;
    // One movement step along unit direction `dir` by `distance` (negative
    // moves backwards); true when taken. outPos/outDir may alias pos/dir.
    bool Move(const NavVec& pos, const NavVec& dir, float distance, float radius, NavVec& outPos,
              NavVec& outDir);

    const NavVec& LastWallNormal() const { return lastWallNormal_; }
    const NavMeshData& Data() const { return data_; }
    int GridWidth() const { return gridWidth_; }
    int GridHeight() const { return gridHeight_; }
    bool Empty() const { return cells_.empty(); }
    // The lists of a cell (tests).
    const std::vector<uint32_t>& CellTriangles(int index) const {
        return cells_[static_cast<size_t>(index)].triangles;
    }
    const std::vector<uint32_t>& CellWalls(int index) const {
        return cells_[static_cast<size_t>(index)].walls;
    }

  private:
    struct Cell {
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> walls;
    };
    void AddWallToCell(int x, int y, uint32_t wall);

    NavMeshData data_;
    float cellSize_ = 0;
    int gridWidth_ = 0, gridHeight_ = 0;
    std::vector<Cell> cells_;
    NavVec lastWallNormal_;
};

}  // namespace gameserver
