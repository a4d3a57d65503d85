#include "server/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gameserver;

namespace {

// A floor at `height` from (0,0) to (side,side). The normal of a wall a->b is
// (d.y, -d.x)/L, so walls running clockwise round the floor face into it and
// count against movers heading out.
NavMeshData Floor(float side = 300, float height = 0) {
    NavMeshData m;
    m.boundsMin = {0, 0, height};
    m.boundsMax = {side, side, height};
    m.vertices = {{0, 0, height}, {side, 0, height}, {side, side, height}, {0, side, height}};
    m.triangles = {{0, 1, 2}, {0, 2, 3}};
    m.walls = {{0, 3}, {3, 2}, {2, 1}, {1, 0}};
    return m;
}

NavMesh Built(NavMeshData m, float cell = 100) {
    NavMesh mesh;
    mesh.SetData(std::move(m));
    mesh.BuildGrid(cell);
    return mesh;
}

}  // namespace

TEST(NavMesh, FileRoundTripsAndFindsItsSectionByExactName) {
    NavMeshData a = Floor(), b = Floor(150, 5);
    b.vertices2 = {{1, 2, 3}};
    b.triangles2 = {{0, 0, 0}};
    auto bytes = WriteNavFile({{NavSectionName(1), a}, {NavSectionName(10), b}});
    EXPECT_EQ(NavSectionName(10), "sn0a");
    NavMeshData out;
    ASSERT_TRUE(ReadNavSection(bytes.data(), bytes.size(), "sn0a", out));
    EXPECT_EQ(out.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(out.boundsMax.x, 150);
    EXPECT_EQ(out.vertices2.size(), 1u);
    EXPECT_EQ(out.walls[2].a, 2u);
    EXPECT_FALSE(ReadNavSection(bytes.data(), bytes.size(), "SN0A", out)) << "names compare case-sensitively";
    EXPECT_TRUE(out.vertices.empty());
}

TEST(NavMesh, BrokenFilesAreRefusedAndLeaveTheMeshEmpty) {
    auto good = WriteNavFile({{"sn01", Floor()}});
    NavMeshData out;
    // Every cut of the file is refused, the whole one read.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(ReadNavSection(good.data(), n, "sn01", out)) << n;
    EXPECT_TRUE(ReadNavSection(good.data(), good.size(), "sn01", out));

    NavMeshData badTri = Floor();
    badTri.triangles[1].c = 4;
    auto bytes = WriteNavFile({{"sn01", badTri}});
    EXPECT_FALSE(ReadNavSection(bytes.data(), bytes.size(), "sn01", out))
        << "triangle index past the vertices";
    NavMeshData badWall = Floor();
    badWall.walls[0].b = 60000;
    bytes = WriteNavFile({{"sn01", badWall}});
    EXPECT_FALSE(ReadNavSection(bytes.data(), bytes.size(), "sn01", out)) << "wall index past the vertices";

    // A directory offset past the end, and a count larger than the data.
    bytes = good;
    bytes[16] = 0xFF, bytes[17] = 0xFF;
    EXPECT_FALSE(ReadNavSection(bytes.data(), bytes.size(), "sn01", out));
    bytes = good;
    bytes[4] = 9;
    EXPECT_TRUE(ReadNavSection(bytes.data(), bytes.size(), "sn01", out))
        << "the match comes before the short entries";
    EXPECT_FALSE(ReadNavSection(bytes.data(), bytes.size(), "sn02", out));

    NavMesh mesh;
    EXPECT_FALSE(mesh.Load(good.data(), 30, "sn01"));
    mesh.BuildGrid(100);
    NavVec p{50, 50, 0}, g;
    EXPECT_FALSE(mesh.GroundHeight(p, g, 40));
    NavVec d{1, 0, 0};
    EXPECT_FALSE(mesh.Move(p, d, 10, 20, p, d));
    EXPECT_FLOAT_EQ(mesh.LastWallNormal().x, -1);
}

TEST(NavMesh, GridListsTrianglesAndWallsAndTinyMeshesGetOneCell) {
    NavMesh mesh = Built(Floor());
    EXPECT_EQ(mesh.GridWidth(), 3);
    EXPECT_EQ(mesh.GridHeight(), 3);
    EXPECT_EQ(mesh.CellTriangles(0).size(), 2u);
    EXPECT_EQ(mesh.CellIndex({250, 150, 0}), 5);
    EXPECT_EQ(mesh.CellIndex({-50, 1e9f, 0}), 6) << "points outside clamp to the border";
    EXPECT_EQ(mesh.CellIndex({NAN, NAN, 0}), 0);
    // The west wall (0,0)->(0,300) lies in the three cells of column 0.
    for (int c : {0, 3, 6}) EXPECT_EQ(mesh.CellWalls(c).front(), 0u) << c;
    EXPECT_FLOAT_EQ(mesh.Data().walls[0].nx, 1) << "normal faces into the floor";

    NavMesh tiny = Built(Floor(40));
    EXPECT_EQ(tiny.GridWidth(), 1);
    EXPECT_EQ(tiny.GridHeight(), 1);
    NavVec g;
    EXPECT_TRUE(tiny.GroundHeight({20, 20, 0}, g, 40));
}

TEST(NavMesh, SharedAndZeroLengthWallsAreDropped) {
    NavMeshData m = Floor();
    m.vertices.push_back({0, 0, 0});  // a copy of vertex 0
    m.walls = {{0, 1}, {2, 3}, {1, 0}, {0, 4}, {3, 0}};
    NavMesh mesh = Built(m);
    ASSERT_EQ(mesh.Data().walls.size(), 2u);
    EXPECT_EQ(mesh.Data().walls[0].a, 2u);
    EXPECT_EQ(mesh.Data().walls[1].a, 3u);
    for (int c = 0; c < 9; ++c)
        for (uint32_t w : mesh.CellWalls(c)) EXPECT_LT(w, 2u) << "later indices shift down";
}

TEST(NavMesh, GroundHeightTakesTheHighestFloorWithinTheStep) {
    NavMeshData m = Floor();
    // A second floor 30 up and a third 100 up over the same ground.
    for (float h : {30.0f, 100.0f}) {
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        m.vertices.insert(m.vertices.end(), {{0, 0, h}, {300, 0, h}, {300, 300, h}, {0, 300, h}});
        m.triangles.push_back({base, base + 1, base + 2});
        m.triangles.push_back({base, base + 2, base + 3});
    }
    NavMesh mesh = Built(m);
    NavVec g;
    ASSERT_TRUE(mesh.GroundHeight({150, 100, 5}, g, 40));
    EXPECT_FLOAT_EQ(g.z, 30);
    ASSERT_TRUE(mesh.GroundHeight({150, 100, 70}, g, 40));
    EXPECT_FLOAT_EQ(g.z, 100);
    ASSERT_TRUE(mesh.GroundHeight({150, 100, -5}, g, 10));
    EXPECT_FLOAT_EQ(g.z, 0);
}

TEST(NavMesh, MovesStopAtWallsGapsAndHighSteps) {
    NavMesh mesh = Built(Floor());
    NavVec p{150, 150, 0}, d{1, 0, 0}, out, outDir;
    ASSERT_TRUE(mesh.Move(p, d, 50, 20, out, outDir));
    EXPECT_FLOAT_EQ(out.x, 200);
    // Within the floor a wall in reach of the far probe lets the step through;
    // past the edge it blocks with its normal.
    EXPECT_TRUE(mesh.Move({270, 150, 0}, d, 20, 20, out, outDir));
    EXPECT_FALSE(mesh.Move({270, 150, 0}, d, 40, 20, out, outDir));
    EXPECT_FLOAT_EQ(mesh.LastWallNormal().x, -1);
    EXPECT_FLOAT_EQ(out.x, 270);
    // Backwards probes one radius behind: 15 from the west edge, moving back 5 with radius 20.
    NavVec east{1, 0, 0};
    EXPECT_FALSE(mesh.Move({15, 150, 0}, east, -5, 20, out, outDir));
    EXPECT_TRUE(mesh.Move({60, 150, 0}, east, -15, 20, out, outDir));
    EXPECT_FLOAT_EQ(out.x, 45);
    // A wall whose normal points along the movement does not count; with no
    // ground beyond, the move is still blocked and reports -D.
    NavMeshData m = Floor();
    m.walls = {{1, 2}};  // the east wall running anticlockwise: normal outward
    NavMesh open = Built(m);
    EXPECT_FALSE(open.Move({270, 150, 0}, d, 40, 20, out, outDir));
    EXPECT_FLOAT_EQ(open.LastWallNormal().x, -1);
    EXPECT_FLOAT_EQ(open.LastWallNormal().y, 0);

    // Two floors side by side with a wall between them: a step of 12 is taken, 13 is not.
    for (float step : {12.0f, 13.0f}) {
        NavMeshData s;
        s.boundsMin = {0, 0, 0};
        s.boundsMax = {600, 300, step};
        s.vertices = {{0, 0, 0},      {300, 0, 0},    {300, 300, 0},    {0, 300, 0},
                      {300, 0, step}, {600, 0, step}, {600, 300, step}, {300, 300, step}};
        s.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
        s.walls = {{2, 1}};  // normal (-1, 0): faces a mover heading east
        NavMesh twoFloors = Built(s);
        bool taken = twoFloors.Move({270, 150, 0}, d, 40, 20, out, outDir);
        EXPECT_EQ(taken, step <= 12) << step;
        if (taken) {
            EXPECT_FLOAT_EQ(out.z, step);
        } else {
            EXPECT_FLOAT_EQ(twoFloors.LastWallNormal().x, -1);
        }
    }
    // A wall far above the movement does not block it.
    NavMeshData high = Floor();
    high.vertices.push_back({200, 0, 60});
    high.vertices.push_back({200, 300, 60});
    high.walls = {{5, 4}};
    NavMesh under = Built(high);
    EXPECT_TRUE(under.Move({150, 150, 0}, d, 100, 20, out, outDir));
}
