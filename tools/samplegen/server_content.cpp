// Chapter 1 as the server reads it: the region list "chapter1.lvl" (the
// level list's file name of level 1) in the "slv" pack, a spawn definition
// file per region in the "stg" pack, and the navigation meshes of both
// regions in "gsn.dat". The courtyard's monster block brings the three
// bandits of its Spawn row; potions lie at two points of an item group; the
// villager stands by the gate.
#include <algorithm>
#include <string>
#include <vector>

#include "server/nav_mesh.h"
#include "tools/samplegen/chapter_layout.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

namespace {

// A square hole in a floor, where a solid object stands.
struct Hole {
    float x0, y0, x1, y1;
};

// A square floor with its boundary walls (clockwise, so they face inward)
// and a hole under each solid object that stands on it (walls counter-
// clockwise, facing out of it): without ground there, no server character
// walks or is knocked into an object the players cannot enter. The floor is
// cut into rectangles along every hole's edges.
gameserver::NavMeshData Floor(float x0, float y0, float side, const std::vector<Hole>& holes = {}) {
    gameserver::NavMeshData m;
    m.boundsMin = {x0, y0, 0};
    m.boundsMax = {x0 + side, y0 + side, 0};
    std::vector<float> xs = {x0, x0 + side}, ys = {y0, y0 + side};
    for (const Hole& h : holes) {
        xs.insert(xs.end(), {h.x0, h.x1});
        ys.insert(ys.end(), {h.y0, h.y1});
    }
    for (auto* v : {&xs, &ys}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    const uint32_t columns = static_cast<uint32_t>(xs.size());
    for (float y : ys)
        for (float x : xs) m.vertices.push_back({x, y, 0});
    auto at = [&](float x, float y) {
        const auto i = static_cast<uint32_t>(std::find(xs.begin(), xs.end(), x) - xs.begin());
        const auto j = static_cast<uint32_t>(std::find(ys.begin(), ys.end(), y) - ys.begin());
        return j * columns + i;
    };
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const float cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
            bool open = true;
            for (const Hole& h : holes) open = open && !(cx > h.x0 && cx < h.x1 && cy > h.y0 && cy < h.y1);
            if (!open) continue;
            const uint32_t a = at(xs[i], ys[j]), b = at(xs[i + 1], ys[j]), c = at(xs[i + 1], ys[j + 1]),
                           d = at(xs[i], ys[j + 1]);
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    }
    const float x1 = x0 + side, y1 = y0 + side;
    m.walls = {{at(x0, y0), at(x0, y1)},
               {at(x0, y1), at(x1, y1)},
               {at(x1, y1), at(x1, y0)},
               {at(x1, y0), at(x0, y0)}};
    for (const Hole& h : holes) {
        const uint32_t a = at(h.x0, h.y0), b = at(h.x1, h.y0), c = at(h.x1, h.y1), d = at(h.x0, h.y1);
        m.walls.insert(m.walls.end(), {{d, a}, {a, b}, {b, c}, {c, d}});
    }
    return m;
}

// The identity rows with a translation; every word ends in a blank, as the
// reader cuts the first word of a line at blanks only.
std::string Matrices(float x, float y, float scale) {
    auto f = [](float v) { return std::to_string(static_cast<int>(v)) + " "; };
    std::string m = "M 1 0 0 0 1 0 0 0 1 " + f(x) + f(y) + "0 \r\n";
    m += "SM " + f(scale) + "0 0 0 " + f(scale) + "0 0 0 " + f(scale) + "0 0 0 \r\n";
    return m;
}

}  // namespace

void WriteServerContent(SampleContext& ctx) {
    ctx.AddPackText("slv001", "chapter1.lvl",
                    "; chapter 1: the courtyard and the gate \r\n"
                    "REGION 1 c1_01.rsd c1_01.def \r\n"
                    "REGION 0 c1_02.rsd c1_02.def \r\n"
                    "GLOBAL 0 0 0 0 \r\n"
                    "END \r\n");

    std::string yard;
    yard += "BEGINTRIGGER COURTYARD MONSTER \r\n" + Matrices(600, 400, 40) + "ENDTRIGGER \r\n";
    yard += "BEGINTRIGGER POTIONS TRIGGER \r\n" + Matrices(200, 200, 1) +
            "SCRIPT ITEMGROUPDEF\r\nTRIGGERNUM 2\r\nTIME 60\r\nITEM 20 2\r\nITEM 20 "
            "3\r\nENDDEF\r\nENDTRIGGER \r\n";
    yard += "BEGINTRIGGER POTIONSPOT TRIGGER \r\n" + Matrices(260, 200, 1) +
            "SCRIPT ITEMGROUP POTIONS\r\nENDTRIGGER \r\n";
    yard += "BEGINTRIGGER MONEYBOX TREASURE \r\n" + Matrices(100, 700, 1) +
            "SCRIPT TREASUREID 26 60\r\nENDTRIGGER \r\n";
    // The courtyard's guard stands still: the server hands it out for talks
    // and tells the clients to keep it shown.
    yard += "BEGINTRIGGER GUARD NPC \r\n" + Matrices(560, 900, 1) + "SCRIPT NPCFILE N201 \r\nENDTRIGGER \r\n";
    yard += "ENDOFFILE \r\n";
    ctx.AddPackText("stg001", "c1_01.def", yard);

    std::string gate;
    gate += "BEGINTRIGGER GATE MONSTER \r\n" + Matrices(500, 1500, 30) + "ENDTRIGGER \r\n";
    gate += "BEGINTRIGGER VILLAGER NPC \r\n" + Matrices(300, 1300, 1) +
            "SCRIPT NPCFILE N201 \r\nRANDOMMOVE 80\r\nENDTRIGGER \r\n";
    gate +=
        "BEGINTRIGGER GATEBLOCK TRIGGER \r\n" + Matrices(700, 1700, 1) + "SCRIPT PUSHPULL\r\nENDTRIGGER \r\n";
    gate += "ENDOFFILE \r\n";
    ctx.AddPackText("stg001", "c1_02.def", gate);

    // The courtyard spans (0,0)-(1000,1000), the gate (0,1000)-(1000,2000);
    // the courtyard's well and the gate's post stand where the stage's scene
    // files put them.
    auto solid = [](const float at[2]) {
        return Hole{at[0] - kSolidHalf, at[1] - kSolidHalf, at[0] + kSolidHalf, at[1] + kSolidHalf};
    };
    auto gsn =
        gameserver::WriteNavFile({{gameserver::NavSectionName(1), Floor(0, 0, 1000, {solid(kCourtyardWell)})},
                                  {gameserver::NavSectionName(2), Floor(0, 1000, 1000, {solid(kGatePost)})}});
    ctx.WriteFile("Data/Database/gsn.dat", gsn.data(), gsn.size());
}

}  // namespace samplegen
