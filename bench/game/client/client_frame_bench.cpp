// The client's frame time with 30 server characters in view of the player,
// and the bits per second of world snapshots it receives, beside the same
// level with none, in rounds that measure both sides in turn. The whole
// client runs in this process as the program runs it: chapter 1 of the sample content hosted on the
// in-process server thread, the client joined on 127.0.0.1, the world's frames drawn at 1024x768 (the
// offscreen driver unless SDL_VIDEODRIVER says otherwise).
//
// Once the player stands in the courtyard, the server thread is paused
// between two of its steps, the region's monster groups are stopped and
// their bandits sent away, and the thread runs on: a round's first
// measurement. Then the thread is paused again and 30 bandits are made in
// front of the player's camera through the scene's own adoption of monsters
// (idle, so they stay in view and leave the player alive); the round's second
// measurement follows once the client shows them (or 40 seconds have passed;
// a note gives how few it showed). The next round sends them away again. The sample content is only read: the
// run works in a folder of its own with the sample's data linked in.
//
// Environment: VH_SAMPLE_GAME_DIR (default: the build's game folder),
// VH_BENCH_FRAMES (measured frames of each side, default 300, split among
// the rounds), VH_BENCH_ROUNDS (default 3).
#include <platform/sys.h>
#include <platform/window.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/chapter_client.h"
#include "bench/spread.h"
#include "engine/image2d/image_pages.h"
#include "game/app/game_app.h"
#include "game/net/net_game_client.h"
#include "game/net/net_glue.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "gamedata/game_database.h"
#include "link/net_config.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_root.h"
#include "server/local_game_server.h"
#include "server/server_npc.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "tests/support/client_loop.h"
#include "tests/support/game_copy.h"
#include "tests/support/level_visit.h"

using client_loop::Pass;
using client_loop::RunUntil;
using namespace chapter_bench;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kCharacters = 30;
constexpr int kBanditNumber = 101;  // the sample's bandit, E101
constexpr uint32_t kShowMs = 40000;

// 30 idle bandits in six rows of five, 25 to 75 units in front of the
// player's camera (as its last update told the server) and 60 across, facing
// it. A snapshot carries the 8 monsters nearest the camera and, by turns,
// others only up to a squared ground distance of 6000 from it: the crowd
// stands within 77 units of the camera so that the client comes to know all
// 30.
bool AddBandits(const GameWorld* world, gameserver::LocalGameServer& server) {
    gameserver::ServerPlayer* player = nullptr;
    gameserver::ServerScene* scene = PlayerScene(server, &player);
    if (scene == nullptr) return false;
    const GameDatabase* db = world != nullptr ? world->Database() : nullptr;
    const NpcRecord row = FindNpcRecord(db, kBanditNumber);
    if (!row) return false;
    const AiRecord ai = FindAiRecord(db, row.Num(36));
    using gameserver::Vec3;
    const Vec3 eye = player->frustum.position;
    Vec3 ahead{player->frustum.direction.x, player->frustum.direction.y, 0};
    const float len = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y);
    ahead = len > 0 ? Vec3{ahead.x / len, ahead.y / len, 0} : Vec3{0, 1, 0};
    const Vec3 side{ahead.y, -ahead.x, 0};
    for (int i = 0; i < kCharacters; ++i) {
        const int id = scene->MonsterIds().Take();
        if (id < 0) return false;
        const float forward = 25.0f + 10.0f * static_cast<float>(i / 5);
        const float across = 15.0f * static_cast<float>(i % 5 - 2);
        const Vec3 at{eye.x + ahead.x * forward + side.x * across,
                      eye.y + ahead.y * forward + side.y * across, player->position.z};
        auto m = std::make_unique<gameserver::ServerNpc>(
            db, gameserver::ServerNpc::kEnemy, kBanditNumber, id | 0x8000, nullptr, at,
            Vec3{-ahead.x, -ahead.y, 0}, world->Programs().CharDefs());
        m->Configure(row, ai);
        // Idle until long after the run: they stand where they were made.
        m->aiActive = 0;
        m->timer = 1e9f;
        m->isStatic = 1;
        m->speed = 0;
        scene->AdoptMonster(std::move(m));
    }
    return true;
}

struct Figures {
    double median = 0, p95 = 0, p99 = 0, mean = 0;
    double snapshotBitsPerSecond = 0;
    int npcs = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

Figures Measure(GameApp& app, int frames) {
    Figures f;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    gamelink::NetGameClient* client = app.Glue() != nullptr ? app.Glue()->Client() : nullptr;
    const uint64_t bytesBefore = client != nullptr ? client->SnapshotBytesReceived() : 0;
    const auto start = std::chrono::steady_clock::now();
    int npcs = 0;
    while (!app.quit && static_cast<int>(times.size()) < frames) {
        const double ms = Pass(app);
        if (ms >= 0) {
            times.push_back(ms);
            npcs += StageNpcs(app);
        }
        plat::SleepMs(0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t bytes = (client != nullptr ? client->SnapshotBytesReceived() : 0) - bytesBefore;
    f.median = Percentile(times, 0.5);
    f.p95 = Percentile(times, 0.95);
    f.p99 = Percentile(times, 0.99);
    for (double t : times) f.mean += t;
    if (!times.empty()) {
        f.mean /= static_cast<double>(times.size());
        f.npcs = static_cast<int>(std::lround(static_cast<double>(npcs) / static_cast<double>(times.size())));
    }
    f.snapshotBitsPerSecond = seconds > 0 ? static_cast<double>(bytes) * 8.0 / seconds : 0;
    return f;
}

double Ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

using bench::Spread;
using bench::SpreadOf;

// Each round measured both sides in turn: the medians of the rounds' figures
// with their range, and the ratio of each round's pair.
void Report(const std::vector<Figures>& none, const std::vector<Figures>& many, int frames) {
    std::printf(
        "client frame at %dx%d, %zu rounds of %d frames a side, each round no characters then 30 "
        "(ms; snapshot bits per second received; medians of the rounds, range in brackets)\n",
        kWidth, kHeight, none.size(), frames);
    auto column = [](const std::vector<Figures>& runs, double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : runs) v.push_back(f.*field);
        return SpreadOf(v);
    };
    auto ratios = [&](double Figures::*field) {
        std::vector<double> v;
        for (size_t i = 0; i < none.size(); ++i) v.push_back(Ratio(many[i].*field, none[i].*field));
        return SpreadOf(v);
    };
    const std::pair<const char*, double Figures::*> fields[] = {
        {"median", &Figures::median},
        {"p95", &Figures::p95},
        {"p99", &Figures::p99},
        {"mean", &Figures::mean},
        {"snapshot_bps", &Figures::snapshotBitsPerSecond}};
    for (const auto& [name, field] : fields) {
        const Spread a = column(none, field), b = column(many, field), r = ratios(field);
        std::printf(
            "%-13s none %10.2f (%.2f .. %.2f)  30 characters %10.2f (%.2f .. %.2f)  ratio %.2f (%.2f .. "
            "%.2f)\n",
            name, a.median, a.low, a.high, b.median, b.low, b.high, r.median, r.low, r.high);
    }
    int shown = kCharacters;
    for (const Figures& f : many) shown = std::min(shown, f.npcs);
    if (shown < kCharacters)
        std::printf("note: the client showed as few as %d of the %d characters\n", shown, kCharacters);
}

}  // namespace

int main() {
    const char* framesText = std::getenv("VH_BENCH_FRAMES");
    const int frames = std::max(30, framesText != nullptr ? std::atoi(framesText) : 300);
    const char* roundsText = std::getenv("VH_BENCH_ROUNDS");
    const int rounds = std::max(1, roundsText != nullptr ? std::atoi(roundsText) : 3);
    return RunInChapterOne("client_frame_bench", "vh_client_bench", kWidth, kHeight, [&](GameApp& app) {
        std::vector<Figures> none, many;
        for (int round = 0; round < rounds; ++round) {
            if (round > 0 && !WithServerPaused(app, ClearMonsters))
                return Fail("client_frame_bench", "the bandits could not be sent away");
            RunUntil(
                app, [&app] { return StageNpcs(app) == 0; }, kShowMs);
            none.push_back(Measure(app, frames / rounds));
            if (!WithServerPaused(
                    app, [&app](gameserver::LocalGameServer& s) { return AddBandits(app.World(), s); }))
                return Fail("client_frame_bench", "the bandits could not be made");
            RunUntil(
                app, [&app] { return StageNpcs(app) >= kCharacters; }, kShowMs);
            many.push_back(Measure(app, frames / rounds));
        }
        Report(none, many, frames / rounds);
        return 0;
    });
}
