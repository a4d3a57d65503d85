// The versus arena as the server reads it: the region list of each versus
// level in the "slv" pack, the spawn definition file "arena_11.def" in the
// "stg" pack with the places where the flags and the ball are put (the
// game modes ask for them by name: "RED", "BLUE", "ORIGINALPLACE"), and the
// arena's navigation mesh, added to the "gsn.dat" the chapter's content
// wrote (run it after that).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "server/nav_mesh.h"
#include "tools/samplegen/arena_levels.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

namespace {

constexpr const char* kNavFile = "Data/Database/gsn.dat";
// Floor cells per side: the same grid the client's ground has.
constexpr int kCells = 10;

// The floor as a grid of triangles with its boundary walls, clockwise seen
// from above so that they face inward.
gameserver::NavMeshData ArenaFloor() {
    gameserver::NavMeshData m;
    m.boundsMin = {0, 0, 0};
    m.boundsMax = {kArenaSide, kArenaSide, 0};
    const float step = kArenaSide / kCells;
    auto at = [](int x, int y) { return static_cast<uint32_t>(y * (kCells + 1) + x); };
    for (int y = 0; y <= kCells; ++y) {
        for (int x = 0; x <= kCells; ++x) m.vertices.push_back({x * step, y * step, 0});
    }
    for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
            m.triangles.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            m.triangles.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    for (int i = 0; i < kCells; ++i) {
        m.walls.push_back({at(0, i), at(0, i + 1)});            // west, northwards
        m.walls.push_back({at(i, kCells), at(i + 1, kCells)});  // north, eastwards
        m.walls.push_back({at(kCells, i + 1), at(kCells, i)});  // east, southwards
        m.walls.push_back({at(i + 1, 0), at(i, 0)});            // south, westwards
    }
    return m;
}

// A trigger block at (x, y) on the floor; every word ends in a blank, as
// the reader cuts the first word of a line at blanks only.
std::string Place(const char* name, const float xy[2]) {
    char block[256];
    std::snprintf(block, sizeof block,
                  "BEGINTRIGGER %s TRIGGER \r\n"
                  "M 1 0 0 0 1 0 0 0 1 %d %d 0 \r\n"
                  "SM 1 0 0 0 1 0 0 0 1 0 0 0 \r\n"
                  "ENDTRIGGER \r\n",
                  name, static_cast<int>(xy[0]), static_cast<int>(xy[1]));
    return block;
}

// The sections already in "gsn.dat", with the arena's in place of any of
// the same name.
void AddNavSection(SampleContext& ctx) {
    std::vector<uint8_t> old;
    {
        std::ifstream f(ctx.GameDir() + "/" + kNavFile, std::ios::binary);
        old.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const std::string arena = gameserver::NavSectionName(kArenaSceneNumber);
    std::vector<std::pair<std::string, gameserver::NavMeshData>> sections;
    for (const std::string& name : gameserver::NavSectionNames(old.data(), old.size())) {
        if (name == arena) continue;
        gameserver::NavMeshData m;
        if (!gameserver::ReadNavSection(old.data(), old.size(), name, m, kNavFile)) {
            ctx.Fail("arena: the navigation file's section " + name + " does not read back");
            return;
        }
        sections.emplace_back(name, std::move(m));
    }
    sections.emplace_back(arena, ArenaFloor());
    const std::vector<uint8_t> bytes = gameserver::WriteNavFile(sections);
    ctx.WriteFile(kNavFile, bytes.data(), bytes.size());
}

}  // namespace

void WriteArenaServerContent(SampleContext& ctx) {
    const std::string def = std::string(kArenaRegion) + ".def";
    const std::string levels = std::string("; the versus arena \r\n") + "REGION 1 " + kArenaRegion + ".rsd " +
                               def +
                               " \r\n"
                               "GLOBAL 0 0 0 0 \r\n"
                               "END \r\n";
    for (const char* file : kVersusLevels) ctx.AddPackText("slv001", file, levels);
    ctx.AddPackText("stg001", def,
                    Place("RED", kArenaRedBase) + Place("BLUE", kArenaBlueBase) +
                        Place("ORIGINALPLACE", kArenaBallPlace) + "ENDOFFILE \r\n");
    AddNavSection(ctx);
}

}  // namespace samplegen
