// The client's level file of chapter 1, "chapter1.lvl" in the level pack (the
// level list's file name of level 1): the talk file, then the courtyard
// "c1_01" (the start region) and the gate "c1_02", each with its scene and
// trigger file (written by the stage content), its music, far planes, fog
// and, for the gate, rain. The server reads its own "chapter1.lvl" from the
// "slv" pack; the two files share only their name.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/samplegen/sample.h"

namespace samplegen {

namespace {

// One REGION line of a level file. The far planes and fog ranges are given
// for each of the three FarPlane settings; the fog colour is 0..255.
struct LevelRegion {
    int start = 0;
    std::string scene, trigger;
    int music = 0;
    float farPlane[3] = {};
    float fogStart[3] = {};
    float fogEnd[3] = {};
    float fogDensity = 0.0f;
    int fogColour[3] = {};
    int weather = 0;  // 0 clear, 1 snow, 2 rain
    std::string tag;
};

// Words separated by single blanks, as the stage reads them; the file ends at "END".
std::string WriteLevelFile(const std::string& talkFile, const std::vector<LevelRegion>& regions) {
    std::string out;
    if (!talkFile.empty()) out += "SCRIPT " + talkFile + "\r\n";
    char number[32];
    auto add = [&](float v) {
        std::snprintf(number, sizeof number, " %g", static_cast<double>(v));
        out += number;
    };
    for (const LevelRegion& r : regions) {
        out += "REGION " + std::to_string(r.start) + " " + r.scene + " " + r.trigger + " " +
               std::to_string(r.music);
        for (float v : r.farPlane) add(v);
        for (float v : r.fogStart) add(v);
        for (float v : r.fogEnd) add(v);
        add(r.fogDensity);
        for (int c : r.fogColour) out += " " + std::to_string(c);
        out += " " + std::to_string(r.weather);
        if (!r.tag.empty()) out += " " + r.tag;
        out += "\r\n";
    }
    out += "END\r\n";
    return out;
}

}  // namespace

void WriteLevelContent(SampleContext& ctx) {
    // Music 2 of the Sound table is the chapter's tune. The courtyard is 1000
    // units across: even the nearest far plane sees all of it.
    LevelRegion yard;
    yard.start = 1;
    yard.scene = "c1_01.rsd";
    yard.trigger = "c1_01.trg";
    yard.music = 2;
    const float yardFar[3] = {3000, 5000, 8000}, yardFogStart[3] = {800, 1500, 2500},
                yardFogEnd[3] = {2800, 4800, 7800};
    for (int i = 0; i < 3; ++i) {
        yard.farPlane[i] = yardFar[i];
        yard.fogStart[i] = yardFogStart[i];
        yard.fogEnd[i] = yardFogEnd[i];
    }
    yard.fogDensity = 0.5f;
    yard.fogColour[0] = 200, yard.fogColour[1] = 210, yard.fogColour[2] = 225;
    yard.tag = "yard";

    LevelRegion gate = yard;
    gate.start = 0;
    gate.scene = "c1_02.rsd";
    gate.trigger = "c1_02.trg";
    const float gateFogStart[3] = {400, 900, 1800}, gateFogEnd[3] = {2000, 3500, 6000};
    for (int i = 0; i < 3; ++i) {
        gate.fogStart[i] = gateFogStart[i];
        gate.fogEnd[i] = gateFogEnd[i];
    }
    gate.fogDensity = 0.8f;
    gate.fogColour[0] = 120, gate.fogColour[1] = 128, gate.fogColour[2] = 140;
    gate.weather = 2;
    gate.tag = "gate";

    ctx.AddPackText("lvl001", "chapter1.lvl", WriteLevelFile("..\\Data\\Talk\\chapter1.txt", {yard, gate}));
}

}  // namespace samplegen
