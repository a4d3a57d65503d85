// Milestone pictures of the end-to-end run: the frame read back from the
// render device, kept whole as a build artefact, and compared with a stored
// fixture only where the picture is deterministic.
//
// The 3-D parts of a frame (the menu camera's flight, characters whose
// position depends on how many frames a walk took) change from run to run,
// so each milestone names the rectangles of the 2-D screens it shows (menu
// buttons, the creation panels, the system menu, the head-up display's
// buttons) and only those are compared. The fixture keeps the frame reduced
// to the mean colour of every 8 x 8 block: small to store, and blind to the
// one-pixel shifts and rounding that differ between GL drivers, while a
// missing, misplaced or wrongly drawn screen still changes whole blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"

namespace e2e {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Side of the blocks the fixtures store.
constexpr int kBlock = 8;
// A block differs when one channel's mean is further off than this: the
// drivers' rounding and filtering moves means by a few levels, a different
// picture by far more.
constexpr int kBlockTolerance = 24;
// Share of the compared blocks that may differ (per mille): colour-keyed
// holes in the screens let a little of the moving 3-D scene through.
constexpr int kDifferingBlocksPerMille = 60;

// The current back buffer of the engine root's render device, top row first.
bool CaptureFrame(uint32_t engineRoot, RgbaImage* out);

// The mean colour of each block x block square (edges averaged over what there is).
RgbaImage ReduceToBlocks(const RgbaImage& frame, int block);

bool ReadBmp24(const std::string& path, RgbaImage* out);
bool WriteBmp24(const std::string& path, const RgbaImage& image);

struct ShotVerdict {
    bool ok = false;
    std::string message;
};

// Writes `frame` as <artefacts>/<name>.bmp, then compares its blocks inside
// `compare` with <fixtures>/<name>.bmp. With writeGolden a fixture is written
// from this frame (only then: a missing fixture is a failure).
ShotVerdict CheckShot(const std::string& name, const RgbaImage& frame, const std::vector<Rect>& compare,
                      const std::string& fixtureDir, const std::string& artefactDir, bool writeGolden);

}  // namespace e2e
