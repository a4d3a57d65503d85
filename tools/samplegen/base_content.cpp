// Every pack the game and the engine open exists, so start-up never meets a
// missing file; content areas fill them with entries.
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteBaseContent(SampleContext& ctx) {
    static const char* const kPacks[] = {"dat001", "cha001", "tgr001", "rsd001", "ptk001",
                                         "lvl001", "adj001", "dhe001", "eff001", "stg001",
                                         "slv001", "teh001", "tel001", "mdl001", "img001"};
    for (const char* pack : kPacks) {
        ctx.AddPackText(pack, "readme.txt", "varnholt sample content\r\n");
    }
    ctx.WriteText("Save/.keep", "");
}

}  // namespace samplegen
