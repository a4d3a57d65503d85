/*
 * Decides which positions, carried objects and message rates reported by a client the server
 * takes. SceneBox turns a scene's navigation mesh into bounds, and GuestMotion keeps a record per
 * client id whose distance allowance grows with time and is spent by accepted moves. Placed resets
 * that allowance on entry to a scene; AcceptMove spends it and hands longer jumps to
 * WatchFarPlace. AcceptCarry reads the step that AcceptMove left behind, so a move must be judged
 * before the block carried with it. The free functions at the end match messages and names to
 * scenes.
 */
#include "server/guest_motion.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>

#include "characters/actor_stats.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "server/spawn_defs.h"

namespace gameserver {

namespace {

float Distance(Vec3 a, Vec3 b) {
    return Length(a - b);
}

}  // namespace

bool IsFinite(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

SceneBox SceneBox::Of(const ServerScene* scene) {
    SceneBox box;
    const NavMesh* mesh = scene ? scene->Mesh() : nullptr;
    // Without a usable mesh the default box stays, a million units each way from the origin.
    if (!mesh || mesh->Empty()) return box;
    const NavMeshData& d = mesh->Data();
    if (!IsFinite(d.boundsMin) || !IsFinite(d.boundsMax)) return box;
    // Bounds of 0 to 1000 on x become -200 to 1200, while z is widened by 2000 at each end.
    box.min = {d.boundsMin.x - kSideMargin, d.boundsMin.y - kSideMargin, d.boundsMin.z - kHeightMargin};
    box.max = {d.boundsMax.x + kSideMargin, d.boundsMax.y + kSideMargin, d.boundsMax.z + kHeightMargin};
    return box;
}

bool SceneBox::Contains(Vec3 p) const {
    return IsFinite(p) && p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
           p.z <= max.z;
}

Vec3 SceneBox::Clamp(Vec3 p) const {
    // std::clamp would hand a NaN straight back, since comparisons with it are false.
    if (!IsFinite(p)) return (min + max) * 0.5f;
    return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z)};
}

bool GuestRate::Take(uint32_t nowMs) {
    // The first call skips the refill because lastMs_ holds no real time yet. Later, 200 ms at 5
    // per second give back one token, up to the burst.
    if (started_) {
        tokens_ = std::min(burst_, tokens_ + static_cast<float>(nowMs - lastMs_) * perSecond_ / 1000.0f);
    }
    started_ = true;
    // Stored on a refusal too, since the time up to now has already been turned into tokens.
    lastMs_ = nowMs;
    if (tokens_ < 1.0f) return false;
    tokens_ -= 1.0f;
    return true;
}

float GuestMotion::RunRate(const ServerPlayer& player) {
    // The record counts tenths: 37 means 3.7 units a frame. After the clamp and the factor of two
    // the rate lies between 7.4 and 20.
    const float recorded = static_cast<float>(player.stats.Word(stats_id::kRunSpeed)) * 0.1f;
    return kRunFactor * std::clamp(recorded, kDefaultRun, kFastestRun);
}

void GuestMotion::Placed(ServerPlayer& player, const ServerScene* scene, uint32_t nowMs) {
    const SceneBox box = SceneBox::Of(scene);
    if (!box.Contains(player.position)) {
        static plat::LogLimiter limiter;
        limiter.Printf("server: client %d entered scene %d outside it; placed at its edge\n", player.Id(),
                       player.sceneNumber);
        const Vec3 inside = box.Clamp(player.position);
        // The three vectors and the wire copy move together, so none still holds the outside
        // point.
        player.position = player.predicted = player.lastPosition = inside;
        player.previousPos = {inside.x, inside.y, inside.z};
    }
    // A client's first report may still be a step and a knock-back from
    // where it entered.
    Guest& g = guests_[player.Id()];
    g.allowance = kKnockbackSlack;
    g.lastMs = nowMs;
    g.lastStep = 0;
    // Drops a watch begun in the former scene. The relocation time and the chat and relay buckets
    // are kept.
    g.far = false;
}

bool GuestMotion::AcceptMove(const ServerPlayer& player, const ServerScene* scene,
                             const gamelink::Vec3f& reported, uint32_t nowMs) {
    const Vec3 to = ToVec3(reported);
    Guest& g = guests_[player.Id()];
    const float rate = RunRate(player);
    // 0.03 frames pass per millisecond. At a rate of 7.4, 100 ms add 22.2 units, and the total
    // stops at 7.4 * 45 + 200 = 533.
    g.allowance = std::min(g.allowance + rate * static_cast<float>(nowMs - g.lastMs) * 0.03f,
                           rate * kHeldFrames + kKnockbackSlack);
    g.lastMs = nowMs;
    // Zero until a move is accepted, so a refused report gives a carried block no more than the
    // slack.
    g.lastStep = 0;
    static plat::LogLimiter limiter;
    if (!SceneBox::Of(scene).Contains(to)) {
        limiter.Printf("server: client %d reported a position outside scene %d (%g %g %g); refused\n",
                       player.Id(), player.sceneNumber, static_cast<double>(to.x), static_cast<double>(to.y),
                       static_cast<double>(to.z));
        return false;
    }
    const float d = Distance(player.position, to);
    if (d <= g.allowance) {
        g.allowance -= d;
        g.lastStep = d;
        g.far = false;
        return true;
    }
    if (WatchFarPlace(g, player, scene, to, nowMs)) return true;
    limiter.Printf("server: client %d moved %.0f units in one update (%.0f allowed); refused\n", player.Id(),
                   static_cast<double>(d), static_cast<double>(g.allowance));
    return false;
}

bool GuestMotion::WatchFarPlace(Guest& g, const ServerPlayer& player, const ServerScene* scene, Vec3 to,
                                uint32_t nowMs) {
    // Nobody is put where there is no ground under them (inside a solid
    // object, off the floor).
    const NavMesh* mesh = scene ? scene->Mesh() : nullptr;
    NavVec ground;
    if (mesh && !mesh->Empty() && !mesh->GroundHeight(to, ground, SceneBox::kHeightMargin)) {
        g.far = false;
        return false;
    }
    // The watched place moves on with the client at an honest pace; a report
    // that leaves it starts the watch again.
    const float pace = RunRate(player) * static_cast<float>(nowMs - g.farLastMs) * 0.03f + kCarrySlack;
    if (!g.far || Distance(g.farPlace, to) > pace) {
        g.far = true;
        g.farSince = nowMs;
    }
    // The place follows each report while farSince stays, so the settling time runs from the first
    // report of an unbroken chain.
    g.farPlace = to;
    g.farLastMs = nowMs;
    const bool settled = nowMs - g.farSince >= kRelocationSettleMs;
    const bool spaced = !g.relocated || nowMs - g.lastRelocationMs >= kRelocationGapMs;
    // The watch goes on here, so a place that settled during the gap is taken by the first report
    // after it.
    if (!settled || !spaced) return false;
    g.far = false;
    g.relocated = true;
    g.lastRelocationMs = nowMs;
    g.lastStep = Distance(player.position, to);
    // The relocation uses up the whole allowance; the next move must be earned by time.
    g.allowance = 0;
    return true;
}

float GuestMotion::LastStep(int clientId) const {
    // Looked up with find, so asking about an unknown client creates no record.
    auto it = guests_.find(clientId);
    return it == guests_.end() ? 0.0f : it->second.lastStep;
}

bool GuestMotion::AcceptCarry(const ServerPlayer& player, const ServerScene* scene, Vec3 from,
                              const gamelink::Vec3f& reported) const {
    const Vec3 to = ToVec3(reported);
    const char* why = nullptr;
    if (!SceneBox::Of(scene).Contains(to)) {
        why = "outside the scene";
    } else if (Distance(to, player.position) > kHoldReach) {
        // If the holder moved 20 units, the block may lie up to 70 from its old place. An old
        // place that is not finite skips this test, so such a block can be put right.
        why = "away from its holder";
    } else if (IsFinite(from) && Distance(from, to) > LastStep(player.Id()) + kCarrySlack) {
        why = "farther than its holder moved";
    }
    if (!why) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d carried a block %s; left where it was\n", player.Id(), why);
    return false;
}

bool GuestMotion::AcceptLed(const ServerPlayer& player, const ServerScene* scene,
                            const gamelink::Vec3f& reported) const {
    const Vec3 to = ToVec3(reported);
    if (SceneBox::Of(scene).Contains(to) && Distance(to, player.position) <= kHoldReach) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d reported the character it leads away from it; ignored\n", player.Id());
    return false;
}

bool GuestMotion::MayChat(int clientId, uint32_t nowMs) {
    // Indexing creates the record on first use, with full buckets.
    if (guests_[clientId].chat.Take(nowMs)) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d chats faster than anyone types; line dropped\n", clientId);
    return false;
}

bool GuestMotion::MayRelay(int clientId, uint32_t nowMs) {
    if (guests_[clientId].relays.Take(nowMs)) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d sends notices for the others too fast; dropped\n", clientId);
    return false;
}

bool FromOwnScene(const ServerPlayer* sender, int sceneNumber, int clientId, const char* what) {
    // A sender in no scene has a negative number and is refused, even when the message names scene
    // -1 too.
    if (sender && sender->sceneNumber >= 0 && sender->sceneNumber == sceneNumber) return true;
    static plat::LogLimiter limiter;
    limiter.Printf("server: client %d (in scene %d) may not change %s of scene %d; refused\n", clientId,
                   sender ? sender->sceneNumber : -1, what, sceneNumber);
    return false;
}

int PlacementRegion(const LevelDefinitions& defs, const std::string& name) {
    for (const auto& r : defs.regions) {
        for (const auto& p : r->placements) {
            // The match is exact and the first one wins; MoveNpcByName passes its name in upper
            // case.
            if (p->name == name) return r->number;
        }
    }
    return -1;
}

int ObjectNameRegion(const std::string& text) {
    // Empty text gives -1, unlike a name without digits. "rg1f_x" gives 1 * 16 + 15 = 31, and
    // "rg2_x" stops at the underscore with 2.
    if (text.empty()) return -1;
    int v = 0;
    for (size_t i = 2; i < 4 && i < text.size(); ++i) {
        const char c = text[i];
        int d = 0;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            break;
        }
        v = v * 16 + d;
    }
    return v;
}

bool LevelHasScene(const LevelDefinitions& defs, int sceneNumber) {
    if (sceneNumber < 0 || sceneNumber > 255) return false;
    return defs.regions.empty() || defs.FindRegion(sceneNumber) != nullptr;
}

}  // namespace gameserver
