// The pictures of the characters' followers in both texture packs: the digit
// atlas of the floating numbers and the overhead plate's bar and background.
#include "characters/follower_samples.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteFollowerContent(SampleContext& ctx) {
    const struct {
        const char* name;
        RgbaImage image;
    } pictures[] = {
        {kNumberAtlasFile, MakeNumberAtlas(32)},
        {kPlateBarFile, MakePlateBar()},
        {kPlateBackgroundFile, MakePlateBackground()},
    };
    for (const auto& p : pictures) {
        const std::vector<uint8_t> tga = EncodeTga(p.image, 32);
        for (const char* pack : {"teh001", "tel001"})
            if (!ctx.AddPackEntry(pack, p.name, tga.data(), tga.size()))
                ctx.Fail(std::string(pack) + "\\" + p.name);
    }
}

}  // namespace samplegen
