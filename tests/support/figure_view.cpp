#include "tests/support/figure_view.h"

#include <platform/gfx.h>
#include <platform/sys.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "characters/actor.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "scene/geometry/follow_camera.h"
#include "scene/scene_facade.h"

namespace test_support {

bool ReadBackFrame(uint32_t engineRoot, RgbaImage* out) {
    EngineRoot* root = LookupEngineRoot(engineRoot);
    RenderDevice* device = root != nullptr ? LookupRenderDevice(root->Device()) : nullptr;
    if (device == nullptr || !device->device) return false;
    const int w = device->device->GetPresentParams().backBufferWidth,
              h = device->device->GetPresentParams().backBufferHeight;
    std::vector<uint32_t> pixels;
    if (w <= 0 || h <= 0 || device->device->ReadPixels(0, 0, w, h, &pixels) != plat::gfx::Result::Ok)
        return false;
    *out = RgbaImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
            out->Set(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    return true;
}

bool WriteBmp(const std::string& path, const RgbaImage& image) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::vector<uint8_t> bytes = EncodeBmp24(image);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

namespace {

bool Differs(const RgbaImage& a, const RgbaImage& b, int x, int y, int tolerance) {
    const uint8_t* p = a.At(x, y);
    const uint8_t* q = b.At(x, y);
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - q[c]) > tolerance) return true;
    return false;
}

}  // namespace

Figure FindFigure(const RgbaImage& with, const RgbaImage& without, int tolerance) {
    Figure all;
    if (with.width != without.width || with.height != without.height || with.width <= 0) return all;
    const int w = with.width, h = with.height;
    // A body of separate boxes (arms beside the chest) shows as several
    // patches; specks (a raindrop, a flicker) are left out.
    const int least = std::max(40, w * h / 4000);
    all.left = w;
    all.top = h;
    // 0 same, 1 differs and unvisited, 2 visited.
    std::vector<uint8_t> mark(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mark[static_cast<size_t>(y) * w + x] = Differs(with, without, x, y, tolerance);
    std::vector<int> stack;
    std::vector<Figure> patches;
    for (int start = 0; start < w * h; ++start) {
        if (mark[start] != 1) continue;
        Figure f;
        f.left = w;
        f.top = h;
        stack.assign(1, start);
        mark[start] = 2;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            ++f.pixels;
            f.left = std::min(f.left, x);
            f.right = std::max(f.right, x);
            f.top = std::min(f.top, y);
            f.bottom = std::max(f.bottom, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int n = ny * w + nx;
                    if (mark[n] != 1) continue;
                    mark[n] = 2;
                    stack.push_back(n);
                }
        }
        if (f.pixels >= least) patches.push_back(f);
    }
    // The body is the largest patch and those beside it (arms, the weapon,
    // the shadow at its feet). A patch far from it is something else the
    // hidden body changed (a shadow map's edge on a distant wall), not the
    // character.
    if (patches.empty()) return Figure{};
    const Figure& body = *std::max_element(
        patches.begin(), patches.end(), [](const Figure& a, const Figure& b) { return a.pixels < b.pixels; });
    const int reachX = body.Width(), reachY = body.Height();
    for (const Figure& f : patches) {
        if (f.right < body.left - reachX || f.left > body.right + reachX || f.bottom < body.top - reachY ||
            f.top > body.bottom + reachY)
            continue;
        all.pixels += f.pixels;
        all.left = std::min(all.left, f.left);
        all.right = std::max(all.right, f.right);
        all.top = std::min(all.top, f.top);
        all.bottom = std::max(all.bottom, f.bottom);
    }
    if (all.pixels == 0) return Figure{};
    return all;
}

std::string JudgeWholeFigure(const Figure& f, const RgbaImage& without, bool walledIn) {
    const int w = without.width, h = without.height;
    char why[160] = {};
    if (w <= 0 || f.pixels == 0) return "no character shows";
    const double share = static_cast<double>(f.pixels) / (static_cast<double>(w) * h);
    if (share < 0.003) {
        std::snprintf(why, sizeof why, "the character covers only %.2f%% of the frame", share * 100.0);
        return why;
    }
    const bool fills = walledIn ? share > 0.4 || f.Width() > w * 0.8
                                : share > 0.25 || f.Height() > h * 0.8 || f.Width() > w * 0.5;
    if (fills) {
        std::snprintf(why, sizeof why, "the character fills the frame (%.0f%% of it, box %dx%d)",
                      share * 100.0, f.Width(), f.Height());
        return why;
    }
    const int margin = 2;
    if (walledIn) {
        // A camera between the legs looks up at them: no head in the frame.
        if (f.top < margin || f.top > h / 2) return "the frame cuts the character's head";
        if (f.bottom >= h - margin) return "";
    } else if (f.left < margin || f.top < margin || f.right >= w - margin || f.bottom >= h - margin) {
        return "the frame cuts the character";
    }
    if (f.Height() < h / 8) return "the character shows too small to play";
    // Ground around the feet: the strip below the box shows the scene, and
    // not one flat colour (the clear colour of an empty view, or the inside
    // of a wall).
    const int strip = std::max(4, h / 25);
    const int y0 = f.bottom + 1, y1 = std::min(h, f.bottom + 1 + strip);
    if (y1 - y0 < 2) return "nothing below the character's feet";
    const int x0 = std::max(0, f.left - f.Width() / 2), x1 = std::min(w, f.right + 1 + f.Width() / 2);
    const uint8_t* first = without.At(x0, y0);
    int unlike = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = without.At(x, y);
            ++total;
            if (std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) > 12)
                ++unlike;
        }
    if (unlike * 20 < total) return "one flat colour under the character's feet, no ground";
    return {};
}

FigureVerdict LookAtPlayer(GameWorld& world, const std::string& bmpPath) {
    FigureVerdict v;
    Stage* stage = world.CurrentStage();
    if (stage == nullptr || stage->Player() == nullptr) {
        v.problem = "no player to look at";
        return v;
    }
    const uint32_t root = world.ViewState().rootHandle, view = world.ViewState().mainView;
    const Actor& player = *stage->Player();
    // A body: its character model and what it holds.
    const auto show = [](const Actor& a, int on) {
        CharacterModelHandle(a.Equipment().ModelHandle()).SetVisible(on);
        for (int i = 0; i < 2; ++i)
            if (a.Equipment().WeaponNode(i) != 0) SceneNodeHandle(a.Equipment().WeaponNode(i)).SetVisible(on);
    };
    // What is judged is how the camera frames the player: a bandit or
    // another player stepping between them in a fight is play, not a
    // camera fault, so the other characters are left out of both frames.
    std::vector<const Actor*> others;
    const auto note = [&](std::span<const std::unique_ptr<Actor>> list) {
        for (const auto& a : list)
            if (a && a.get() != &player && a->Presentation().Visible()) others.push_back(a.get());
    };
    note(stage->Cast().Npcs());
    note(stage->Cast().RemotePlayers());
    for (const Actor* a : others) show(*a, 0);
    RgbaImage with, without;
    // Drawn as the world draws a frame of play, the scene only.
    stage->PrepareScene();
    stage->RenderScene(view);
    const bool readWith = ReadBackFrame(root, &with);
    show(player, 0);
    stage->PrepareScene();
    stage->RenderScene(view);
    const bool readWithout = ReadBackFrame(root, &without);
    show(player, player.Presentation().Visible());
    for (const Actor* a : others) show(*a, 1);
    if (!readWith || !readWithout) {
        v.problem = "the frame cannot be read back";
        return v;
    }
    if (!bmpPath.empty()) WriteBmp(bmpPath, with);
    const Figure f = FindFigure(with, without);
    // A wall behind the player pulls the camera in, as it should.
    const FollowCamera* camera = stage->Camera();
    const bool walledIn = camera != nullptr && camera->currentDistance < camera->desiredDistance * 0.75f;
    char where[200];
    std::snprintf(where, sizeof where, "%d pixels in %dx%d at (%d,%d) of %dx%d, camera %.0f of %.0f away%s",
                  f.pixels, f.Width(), f.Height(), f.left, f.top, with.width, with.height,
                  camera ? camera->currentDistance : 0.0f, camera ? camera->desiredDistance : 0.0f,
                  walledIn ? ", pulled in by a wall" : "");
    v.summary = where;
    v.problem = JudgeWholeFigure(f, without, walledIn);
    // However close a wall stands, the camera keeps far enough back that
    // the head does not fill the view (half its wanted distance).
    if (v.problem.empty() && camera != nullptr && camera->currentDistance < camera->desiredDistance * 0.45f)
        v.problem = "the camera is too close to show the character";
    return v;
}

}  // namespace test_support
