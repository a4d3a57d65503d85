/*
 * Presents one game character to the effect code through the EffectActor interface. Nothing is
 * cached: each call reads the character's identity, equipment, combat, sector or scene node
 * afresh, so the answers follow its current state and the referenced Actor must outlive the view.
 */
#include "effects/actor_effect_view.h"

#include "characters/actor.h"
#include "gamedata/game_database.h"
#include "scene/scene_facade.h"

namespace {

// Items keep their effect text in cell 117, skills (rows of at most 115
// cells) in cell 114.
constexpr int kItemEffectCell = 117;
constexpr int kSkillEffectCell = 114;

// The column count tells the two layouts apart: 1 to 115 columns reads the skill cell, while 0 or
// more than 115 reads the item cell. An empty record gives null.
const char* EffectTextOf(const DbRecord& r) {
    if (!r) return nullptr;
    const bool skill = r.Columns() > 0 && r.Columns() <= 115;
    return r.Text(skill ? kSkillEffectCell : kItemEffectCell);
}

}  // namespace

EffectCharacterSource* ActorEffectView::EffectSource() {
    return &actor_.EffectSource();
}
int32_t ActorEffectView::EffectId() const {
    return actor_.Identity().NetId();
}
int32_t ActorEffectView::EffectKind() const {
    return actor_.Identity().Kind();
}
int32_t ActorEffectView::EffectNumber() const {
    return actor_.Identity().CharNumber();
}
// Weapon types of 0 and below all become -1, the value ActionEffectState compares against.
int32_t ActorEffectView::EffectWeaponItemType() const {
    return actor_.Equipment().WeaponType(0) > 0 ? actor_.Equipment().WeaponType(0) : -1;
}
int32_t ActorEffectView::EffectMotionSet() const {
    return actor_.Equipment().WeaponNumber();
}

const char* ActorEffectView::EffectText(int slot) const {
    if (slot < 0 || slot > 2) return nullptr;
    // Kind 3 has an attack record for each of the slots 0 to 2; other kinds answer for slot 0
    // only.
    if (actor_.Identity().Kind() == 3) return EffectTextOf(actor_.Combat().AttackRecord(slot));
    return slot == 0 ? EffectTextOf(actor_.Combat().AttackRecord(0)) : nullptr;
}

void ActorEffectView::SetMagicKey(int slot, int32_t key) {
    if (slot >= 0 && slot < 3) actor_.Combat().UseMagicForStage(slot, key);
}

void ActorEffectView::EffectBodyPoint(int /*part*/, float* out3) const {
    // Flying magic aims at the body centre the reach keeps.
    const Vec3& c = actor_.Sector().CentrePoint();
    out3[0] = c.x;
    out3[1] = c.y;
    out3[2] = c.z;
}

void ActorEffectView::EffectFront(float* out3) const {
    // Presetting +y leaves a usable direction in out3 should the pose call write nothing.
    out3[0] = 0.0f;
    out3[1] = 1.0f;
    out3[2] = 0.0f;
    SceneNodeHandle(actor_.Node()).GetWorldPose(nullptr, out3, nullptr);
}
