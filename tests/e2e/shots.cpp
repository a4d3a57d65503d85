/*
 * Judges the milestone pictures of a run. CheckShot stores the frame as a bitmap and then searches
 * each control's rectangle for the words of its caption, while RegionMapGroundShare measures how
 * much of a rectangle has one colour. Both read the frame without changing it and keep nothing
 * between calls.
 */
#include "tests/e2e/shots.h"

#include <platform/gfx.h>
#include <platform/sys.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tables.h"
#include "tests/support/caption_search.h"
#include "tests/support/figure_view.h"

namespace e2e {

ShotVerdict CheckShot(const std::string& name, const RgbaImage& frame,
                      const std::vector<CaptionCheck>& checks, const std::string& artefactDir) {
    ShotVerdict v;
    const std::string artefact = artefactDir + "/" + name + ".bmp";
    // Written before any check, so that the messages below can point to a picture that exists.
    if (!test_support::WriteBmp(artefact, frame)) {
        v.message = "cannot write " + artefact;
        return v;
    }
    if (checks.empty()) {
        v.message = name + ": no captioned control on screen (look at " + artefact + ")";
        return v;
    }
    std::string missing;
    // The loop goes on after a miss, so one message names the missing words of all controls.
    for (const CaptionCheck& c : checks) {
        const test_support::PixelRect r{c.rect.x, c.rect.y, c.rect.width, c.rect.height};
        for (const std::string& word : test_support::MissingCaptionWords(frame, r, c.caption))
            missing += " " + word + " (" + c.picture + " at " + std::to_string(r.x) + "," +
                       std::to_string(r.y) + ")";
    }
    v.ok = missing.empty();
    v.message = name + ": " + std::to_string(checks.size()) + " captioned controls" +
                (v.ok ? ", every caption shows" : "; missing:" + missing + " (look at " + artefact + ")");
    return v;
}

double RegionMapGroundShare(const RgbaImage& frame, const Rect& map) {
    int ground = 0, total = 0;
    for (int y = map.y; y < map.y + map.height && y < frame.height; ++y)
        for (int x = map.x; x < map.x + map.width && x < frame.width; ++x) {
            // A rectangle may start left of or above the frame. Such pixels stay out of the total:
            // x = -10 with width 40 counts 30 columns.
            if (x < 0 || y < 0) continue;
            const uint8_t* p = frame.At(x, y);
            ++total;
            if (std::abs(p[0] - 90) <= 12 && std::abs(p[1] - 140) <= 12 && std::abs(p[2] - 140) <= 12)
                ++ground;
        }
    // A rectangle wholly outside the frame has a total of 0 and gives 0.0 instead of a division by
    // zero.
    return total > 0 ? static_cast<double>(ground) / total : 0.0;
}

}  // namespace e2e
