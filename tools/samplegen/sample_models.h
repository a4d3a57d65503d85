// Model pieces the sample writers share.
#pragma once

#include "scene/assets/model_file.h"

namespace samplegen {

// A material with one texture in slot 0 and the sample scenes' ambient.
ModelMaterial TexturedMaterial(const char* texture);
// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1), each side with its
// own four vertices (flat normals, whole textures repeated `repeat` times),
// its faces counter-clockwise seen from outside.
ModelObject BoxBetween(const char* name, float x0, float y0, float z0, float x1, float y1, float z1,
                       const char* texture, float repeat = 1.0f);

}  // namespace samplegen
