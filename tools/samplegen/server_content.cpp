// Chapter 1 as the server reads it: the region list "chapter1.lvl" (the
// level list's file name of level 1) in the "slv" pack, a spawn definition
// file per region in the "stg" pack, and the navigation meshes of both
// regions in "gsn.dat". The courtyard's monster block brings the three
// bandits of its Spawn row; potions lie at two points of an item group; the
// villager stands by the gate.
#include <string>
#include <vector>

#include "server/nav_mesh.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

namespace {

// A square floor with its boundary walls (clockwise, so they face inward).
gameserver::NavMeshData Floor(float x0, float y0, float side) {
    gameserver::NavMeshData m;
    m.boundsMin = {x0, y0, 0};
    m.boundsMax = {x0 + side, y0 + side, 0};
    m.vertices = {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}};
    m.triangles = {{0, 1, 2}, {0, 2, 3}};
    m.walls = {{0, 3}, {3, 2}, {2, 1}, {1, 0}};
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
            "SCRIPT ITEMGROUPDEF\r\nTRIGGERNUM 2\r\nTIME 60\r\nITEM 20 1\r\nITEM 20 2\r\nENDDEF\r\nENDTRIGGER \r\n";
    yard += "BEGINTRIGGER POTIONSPOT TRIGGER \r\n" + Matrices(260, 200, 1) + "SCRIPT ITEMGROUP POTIONS\r\nENDTRIGGER \r\n";
    yard += "BEGINTRIGGER MONEYBOX TREASURE \r\n" + Matrices(100, 700, 1) + "SCRIPT TREASUREID 26 60\r\nENDTRIGGER \r\n";
    yard += "ENDOFFILE \r\n";
    ctx.AddPackText("stg001", "c1_01.def", yard);

    std::string gate;
    gate += "BEGINTRIGGER GATE MONSTER \r\n" + Matrices(500, 1500, 30) + "ENDTRIGGER \r\n";
    gate += "BEGINTRIGGER VILLAGER NPC \r\n" + Matrices(300, 1300, 1) + "SCRIPT NPCFILE N201 \r\nRANDOMMOVE 80\r\nENDTRIGGER \r\n";
    gate += "BEGINTRIGGER GATEBLOCK TRIGGER \r\n" + Matrices(700, 1700, 1) + "SCRIPT PUSHPULL\r\nENDTRIGGER \r\n";
    gate += "ENDOFFILE \r\n";
    ctx.AddPackText("stg001", "c1_02.def", gate);

    // The courtyard spans (0,0)-(1000,1000), the gate (0,1000)-(1000,2000).
    auto gsn = gameserver::WriteNavFile({{gameserver::NavSectionName(1), Floor(0, 0, 1000)},
                                         {gameserver::NavSectionName(2), Floor(0, 1000, 1000)}});
    ctx.WriteFile("Data/Database/gsn.dat", gsn.data(), gsn.size());
}

}  // namespace samplegen
