// Milestone pictures of the end-to-end run: the frame read back from the
// render device, kept whole as a build artefact, and checked for what the
// screens on it must show.
//
// The 3-D parts of a frame (the menu camera's flight, characters whose
// position depends on how many frames a walk took) change from run to run,
// and a stored picture of an earlier run would only restate the program. So
// each milestone names the screens it shows (menu buttons, the creation
// panels, the system menu, the head-up display's buttons), and every control
// on them whose sample picture carries a caption (tools/samplegen/captions.h)
// must show that caption's words, in the caption font, inside the control's
// rectangle: a missing, misplaced, wrongly sized or wrong picture fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"

namespace e2e {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A control on screen and the caption its picture carries.
struct CaptionCheck {
    Rect rect;
    std::string picture;  // as the control names it, for the message
    std::string caption;
};

struct ShotVerdict {
    bool ok = false;
    std::string message;
};

// Writes `frame` as <artefacts>/<name>.bmp, then checks that every caption
// of `checks` shows inside its rectangle; no checks at all is a failure (the
// screens were not there).
ShotVerdict CheckShot(const std::string& name, const RgbaImage& frame,
                      const std::vector<CaptionCheck>& checks, const std::string& artefactDir);

// The region map in `frame`: the share of the map's square `map` that shows
// the ground's fill colour (90, 140, 140), within the rounding of a 16-bit
// picture. A black or covered map shows none.
double RegionMapGroundShare(const RgbaImage& frame, const Rect& map);

}  // namespace e2e
