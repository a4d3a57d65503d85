// What the renderer reads beyond the pictures of the image content: the
// render check's pictures in the texture pack (folder "demo") and the vertex
// shader the sample models name.
#include "tools/samplegen/render_pictures.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

// Position by the matrix in c0..c3, texture coordinates through, diffuse from c4.
constexpr const char* kBasicShader =
    "vs.1.1\n"
    "; position to clip space, texture coordinates through, colour from c4\n"
    "m4x4 oPos, v0, c0\n"
    "mov oT0, v7\n"
    "mov oD0, c4\n";

void WriteRenderContent(SampleContext& ctx) {
    for (const auto& [name, bytes] : renderdemo::Pictures())
        ctx.AddPackEntry("teh001", name, bytes.data(), bytes.size());
    ctx.WriteText("Data/Shader/basic.vsh", kBasicShader);
}

}  // namespace samplegen
