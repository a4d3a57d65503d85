/*
 * Looks up magic durations, parses the magic text of an item, and runs the effects of one magic
 * set. A projectile waits in state 1, flies in state 2 and is done in state 3; Init picks the
 * first state and Fire moves it on. The set's Load prepares hidden instances, AddRunning shows one
 * and keeps it, and Update advances everything and drops what has finished. Projectiles hold plain
 * pointers to their effect, caster and target, so the set deletes the effects itself and must be
 * told when a character goes away.
 */
#include "effects/magic_effects.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/effect_actor.h"
#include "effects/effect_instance.h"
#include "scene/scene_facade.h"

namespace {

// Indexed by magic number minus one for 1 to 15, and used again for 21 to 35.
constexpr int32_t kDurations[15] = {15, 28, 18, 25, 30, 0, 30, 18, 0, 0, 28, 25, 30, 30, 0};
constexpr size_t kMaxRest = 31;

// A decimal piece as the parser reads it: leading digits, none = 0.
int32_t ReadPiece(const std::string& piece) {
    int64_t v = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        // Checked after each digit, so the sum cannot overflow however long the piece is. The -1
        // makes the caller refuse the text.
        if (v > 0x7FFFFF) return -1;
    }
    return static_cast<int32_t>(v);
}

}  // namespace

// Gives 0 for a magic or level out of range and -1 for magic 16 to 20. The level is checked but
// does not change the result: magic 22 maps to entry 2 and gives 28 at each level.
float MagicDuration(int32_t magic, int32_t level) {
    if (magic < 1 || magic > 35 || level < 1 || level > 3) return 0.0f;
    if (magic >= 16 && magic <= 20) return -1.0f;
    const int32_t n = magic > 20 ? magic - 20 : magic;
    return static_cast<float>(kDurations[n - 1]);
}

// Magic 3, level 1, part 5 becomes "mgc0315". The magic number is padded to two digits, the other
// two are not.
std::string MagicFileName(int32_t magic, int32_t level, int32_t part) {
    char text[48];
    std::snprintf(text, sizeof text, "mgc%02d%d%d", static_cast<int>(magic), static_cast<int>(level),
                  static_cast<int>(part));
    return text;
}

// "$magic_3_1" gives 3 and 1, and a bare "$magic" gives 1 and 1. Both outputs are written after
// the last check, so a refused text leaves them untouched.
bool ParseMagicText(const char* text, int32_t* magic, int32_t* level) {
    if (text == nullptr || text[0] != '$' || std::strncmp(text + 1, "magic", 5) != 0) return false;
    const char* rest = text + 6;
    // The rest was held in 32 bytes: a longer one is refused, not cut.
    if (std::strlen(rest) > kMaxRest) return false;
    // Runs of underscores count as one separator and none is needed before the first piece, so
    // "$magic7" gives magic 7. Anything after the second piece is ignored.
    std::string pieces[2];
    int n = 0;
    for (const char* p = rest; *p != '\0' && n < 2;) {
        while (*p == '_') ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != '_') ++p;
        pieces[n++].assign(start, p);
    }
    // A missing piece means 1, whereas a piece that starts with no digit reads as 0.
    const int32_t m = n >= 1 ? ReadPiece(pieces[0]) : 1;
    const int32_t l = n >= 2 ? ReadPiece(pieces[1]) : 1;
    // The character reads the level back from the low 4 bits of the key.
    if (m < 0 || l < 0 || l > 15) return false;
    *magic = m;
    *level = l;
    return true;
}

// ---------------------------------------------------------------- flying magic

void MagicProjectile::Init(EffectActor* from, const MagicTarget* to, float wait) {
    speed = 8.0f;
    life = 90.0f;
    caster = from;
    if (to != nullptr && to->character != nullptr) {
        target = to->character;
        targetPart = to->part;
    } else {
        target = nullptr;
        // With no target the projectile flies straight along the caster's front, which is read
        // once here.
        if (caster != nullptr) caster->EffectFront(direction);
    }
    // A delay that is not a number would never count down to zero and would leave the projectile
    // waiting for ever, so it fires at once.
    delay = std::isnan(wait) ? 0.0f : wait;
    if (delay <= 0.0f) {
        Fire();
    } else {
        if (effect != nullptr) effect->visible = 0;
        state = 1;
    }
}

void MagicProjectile::Fire() {
    state = 2;
    EffectCharacterSource* source = caster != nullptr ? caster->EffectSource() : nullptr;
    if (source == nullptr || source->GetWeaponCount() == 0) return;
    if (effect != nullptr) {
        effect->visible = 1;
        if (effect->effect) effect->SetLooping(true);
    }
    const uint32_t weapon = source->GetWeapon(0);
    if (weapon == 0) {
        // Without a weapon node there is no starting point; the next Update reports the projectile
        // as done.
        state = 3;
        return;
    }
    EffectMatrix m;
    if (const float* w = SceneNodeHandle(weapon).GetWorldMatrix()) m.Set(w);
    if (const float* offset = source->GetWeaponOffset(0)) m.Translate(offset[0], offset[1], offset[2], false);
    // Row 3 is the translation, here the weapon's position with its offset applied. It becomes the
    // starting point that Update moves on from.
    m.GetRow(3, position);
    if (effect != nullptr) effect->SetLocalMatrix(m);
}

// Returns true once the projectile is over; the set then deletes its effect and erases it.
bool MagicProjectile::Update(float dt) {
    auto place = [this]() {
        if (effect == nullptr) return;
        EffectMatrix m;
        m.SetRow(3, position);
        effect->SetLocalMatrix(m);
        effect->Update();
    };
    switch (state) {
        case 1:
            delay -= dt;
            // Firing uses up this call, so movement starts with the next one.
            if (delay <= 0.0f) Fire();
            return false;
        case 2:
            if (target != nullptr) {
                float aim[3];
                // The aim point is read afresh on each step, so the projectile follows a moving
                // target.
                target->EffectBodyPoint(targetPart, aim);
                const float d[3] = {aim[0] - position[0], aim[1] - position[1], aim[2] - position[2]};
                const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const float step = dt * speed;
                // Arrival is tested before moving, so it never overshoots: at speed 8 and dt 0.5
                // the step is 4, and a distance of 10 covers 0.4 of the way. The negated test also
                // ends the flight when the distance is not a number.
                if (!(dist > step)) return true;
                for (int k = 0; k < 3; ++k) position[k] += d[k] * step / dist;
                place();
                return false;
            }
            // Life runs down just for a flight without a target. The starting values of 90 and
            // speed 8 let it travel 720 units.
            life -= dt;
            for (int k = 0; k < 3; ++k) position[k] += direction[k] * dt * speed;
            place();
            return life <= 0.0f;
        case 3:
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- sets

MagicEffectSet::MagicEffectSet(const EffectHome& home, int32_t m, int32_t l)
    : magic(m), level(l), home_(&home) {}

MagicEffectSet::~MagicEffectSet() {
    running.clear();
    // The projectile does not free its effect, so wherever one is removed the delete has to come
    // before the erase.
    for (MagicProjectile& p : projectiles) delete p.effect;
    projectiles.clear();
}

void MagicEffectSet::Load(bool withProjectile) {
    auto load = [this](int part) {
        auto i = std::make_unique<EffectInstance>(home_);
        i->SetName(MagicFileName(magic, level, part).c_str());
        i->id = 0;
        i->visible = 0;
        return i;
    };
    // Parts 1 to 3 fill the array, 4 is the target's effect and 5 the flying one. These numbers go
    // into the file names.
    for (int n = 0; n < 3; ++n) parts[n] = load(n + 1);
    targetEffect = load(4);
    if (withProjectile) projectileEffect = load(5);
}

void MagicEffectSet::AddRunning(EffectInstance* i) {
    if (i == nullptr) return;
    // Instances come out of Load hidden, so this is where one becomes visible.
    i->visible = 1;
    running.emplace_back(i);
}

void MagicEffectSet::Update(float dt) {
    for (size_t k = 0; k < running.size();) {
        // Tested before the update, so an instance that finishes during this call stays until the
        // next. After an erase k is kept, because the following entry has moved into its place.
        if (running[k]->finished == 1) {
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        running[k]->Update();
        ++k;
    }
    for (size_t k = 0; k < projectiles.size();) {
        if (projectiles[k].Update(dt)) {
            delete projectiles[k].effect;
            projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        ++k;
    }
}

// Call this while the character still exists, as its source is read here. Running effects are
// matched by that source and skipped if it is null; projectiles are matched by the actor itself,
// as caster or as target, since either pointer would dangle later.
void MagicEffectSet::RemoveForCharacter(const EffectActor* who) {
    if (who == nullptr) return;
    EffectCharacterSource* source = const_cast<EffectActor*>(who)->EffectSource();
    for (size_t k = 0; k < running.size();) {
        if (source != nullptr && running[k]->BoundSource() == source) {
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        ++k;
    }
    for (size_t k = 0; k < projectiles.size();) {
        if (projectiles[k].caster == who || projectiles[k].target == who) {
            delete projectiles[k].effect;
            projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        ++k;
    }
}
