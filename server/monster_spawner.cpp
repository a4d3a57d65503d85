/*
 * Decides when a spawn block releases its next monster, keeps the counts behind that, and hands
 * out monster ids. In each round CheckPlayer fills the nearby list, then EndCheck turns it into
 * the wave bonus and the sleeping state. Tick only proposes a monster; the counts move in
 * OnSpawned, so the caller reports a spawn there before asking again. The totals live in the
 * definition, the timer and wave count in the spawner.
 */
#include "server/monster_spawner.h"

#include <platform/sys.h>

namespace gameserver {

void MonsterSpawner::Start(MonsterSpawnDef* def) {
    definition = def;
    waveCount = 0;
    timer = static_cast<float>(plat::Rand() * 60 / 32767);
}

bool MonsterSpawner::InRange(Vec3 p) const {
    if (!definition) return false;
    float dx = p.x - definition->position.x, dy = p.y - definition->position.y;
    return dx * dx + dy * dy < definition->radius2;
}

bool MonsterSpawner::CheckPlayer(ServerPlayer* player, Vec3 p) {
    if (!definition) return false;
    float dx = p.x - definition->position.x, dy = p.y - definition->position.y;
    float d2 = dx * dx + dy * dy;
    // Waking is tested against radius2 and staying awake against farRadius2, so with a larger
    // second value a player at the edge does not toggle the block.
    if (active) {
        if (!(d2 < definition->farRadius2)) return false;
    } else {
        if (!(d2 < definition->radius2)) return false;
        active = true;
    }
    nearby.push_back(player);
    return true;
}

void MonsterSpawner::EndCheck() {
    extraPlayers = nearby.size() >= 2 ? static_cast<int>(nearby.size()) - 1 : 0;
    if (nearby.empty()) active = false;
}

bool MonsterSpawner::Tick(float dt, int& kind, int& number) {
    MonsterSpawnDef* d = definition;
    if (!d || !ready) return false;
    if (nearby.empty() && !d->immediate) return false;
    if (d->state != 1) return false;
    if (d->maxTotal != 0 && d->spawned >= d->maxTotal) return false;
    timer -= dt;
    if (!(timer < 0)) return false;
    if (waveCount >= d->waveSize + extraPlayers) return false;
    if (d->entryCount <= 0) return false;
    // Dividing by 32768 keeps the index below entryCount for a Rand up to 32767: with 3 entries
    // that gives 98301 / 32768, index 2.
    int i = plat::Rand() * d->entryCount / 32768;
    kind = d->monsterKinds[i];
    number = d->monsterNumbers[i];
    return true;
}

void MonsterSpawner::OnSpawned() {
    MonsterSpawnDef* d = definition;
    if (!d) return;
    ++d->spawned;
    ++d->alive;
    ++waveCount;
    if (waveCount >= d->waveSize + extraPlayers) {
        // The timer stays below zero within a wave, so its monsters follow without a pause. Adding
        // the interval keeps the overshoot: -0.2 plus 10 waits 9.8.
        timer += d->interval;
        if (timer < 0) timer = d->interval;
        if (!d->keepWave) waveCount = 0;
    }
}

bool MonsterSpawner::OnKilled() {
    MonsterSpawnDef* d = definition;
    if (!d) return false;
    if (d->alive > 0) --d->alive;
    if (d->alive != 0) return false;
    waveCount = 0;
    return d->CheckCleared();
}

void MonsterSpawner::OnRemoved() {
    MonsterSpawnDef* d = definition;
    if (!d) return;
    if (d->alive > 0) --d->alive;
    // Unlike a kill, a removal gives back its place under maxTotal.
    if (d->spawned > 0) --d->spawned;
    if (d->alive == 0) waveCount = 0;
}

void MonsterSpawner::Reset() {
    if (definition) {
        definition->state = definition->enabled;
        definition->alive = 0;
        definition->spawned = 0;
    }
    timer = 0;
    waveCount = 0;
}

int MonsterIdAllocator::Take() {
    // Fresh ids first: a released id may still wait in a player's removal
    // list, and a new monster under it would be removed with the old one.
    // Only a scene that has used every id takes back the longest released.
    int id = -1;
    if (next_ < kIds) {
        id = next_++;
    } else if (!freed_.empty()) {
        id = freed_.front();
        freed_.erase(freed_.begin());
    }
    if (id >= 0) {
        taken_[static_cast<size_t>(id)] = 1;
        ++inUse_;
    }
    return id;
}

void MonsterIdAllocator::Release(int id) {
    // The taken_ test ignores a repeated release, which would otherwise queue the id twice and
    // give it to two monsters.
    if (id < 0 || id >= kIds || !taken_[static_cast<size_t>(id)]) return;
    taken_[static_cast<size_t>(id)] = 0;
    --inUse_;
    freed_.push_back(id);
}

}  // namespace gameserver
