// Arbitrary "gsn.dat" images: the reader refuses what does not hold
// together, and a mesh built from whatever it accepts answers lookups and
// moves without reading outside its lists.
#include <cstddef>
#include <cstdint>

#include "server/nav_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gameserver;
    for (const char* name : {"sn01", "sn0a"}) {
        NavMesh mesh;
        mesh.Load(data, size, name);
        mesh.BuildGrid(100.0f);
        NavVec p{150, 150, 0}, g, d{1, 0, 0};
        mesh.GroundHeight(p, g, 40.0f);
        for (float dist : {30.0f, -30.0f, 400.0f}) mesh.Move(p, d, dist, 20.0f, p, d);
    }
    return 0;
}
