// The characters' effects through the effect manager: each character gets
// one effect view while the manager holds its effects.
#include <algorithm>

#include "characters/actor.h"
#include "effects/actor_effect_view.h"
#include "effects/effect_manager.h"
#include "effects/magic_effects.h"
#include "game/world/program_managers.h"
#include "game/world/world_actor_services.h"
#include "game/world/world_effects.h"

WorldActorServices::WorldActorServices(GameWorld& world) : world_(world), balloons_(world) {}

// The views are taken out of the manager before the members are destroyed. After an earlier
// ReleaseViews the list is empty and this does nothing more.
WorldActorServices::~WorldActorServices() {
    ReleaseViews();
}

void WorldActorServices::ReleaseViews() {
    // No effect may keep reading a view that goes with these services.
    if (EffectManager* m = world_.Programs().MadeEffects())
        for (auto& v : views_) m->RemoveCharacter(*v);
    views_.clear();
}

// Finds the view by the actor's address, so an actor has at most one. The returned pointer stays
// good while the vector grows, because the vector holds owning pointers and not the views
// themselves; RemoveCharacter and ReleaseViews end its life.
ActorEffectView* WorldActorServices::View(Actor& a, bool make) {
    for (auto& v : views_)
        if (&v->GetActor() == &a) return v.get();
    if (!make) return nullptr;
    views_.push_back(std::make_unique<ActorEffectView>(a));
    return views_.back().get();
}

// The one place that asks View to make a view. The other methods pass false, so effects asked for
// a character that was not added here are mostly dropped. Without a manager no view is made
// either.
void WorldActorServices::AddCharacter(Actor& a) {
    if (EffectManager* m = world_.Effects()) m->AddCharacter(*View(a, true));
}

void WorldActorServices::RemoveCharacter(Actor& a) {
    ActorEffectView* v = View(a, false);
    if (v == nullptr) return;
    if (EffectManager* m = world_.Programs().MadeEffects()) m->RemoveCharacter(*v);
    // Erasing destroys the view, so it comes after the manager has let go of it; v must not be
    // used past this line.
    views_.erase(std::find_if(views_.begin(), views_.end(), [v](const auto& p) { return p.get() == v; }));
}

void WorldActorServices::PlayActionEffect(Actor& a, int number, float /*frame*/, int keep) {
    ActorEffectView* v = View(a, false);
    EffectManager* m = world_.Effects();
    if (v == nullptr || m == nullptr) return;
    EffectInstance* i = m->CreateActionEffect(*v, number, keep != 0, true);
    // A kept effect is remembered so that StopActionEffect can end it later; one that is not kept
    // runs without a handle here.
    if (keep != 0) v->actionEffect = i;
}

void WorldActorServices::StopActionEffect(Actor& a) {
    ActorEffectView* v = View(a, false);
    if (v == nullptr || v->actionEffect == nullptr) return;
    // The manager still owns it: it finishes at its next end.
    v->actionEffect->SetLooping(false);
    // Forgotten at once, so a second stop does nothing and no pointer is left to an instance the
    // manager may end.
    v->actionEffect = nullptr;
}

void WorldActorServices::StartEffect(Actor& a, int id, int loop) {
    EffectManager* m = world_.Effects();
    if (ActorEffectView* v = View(a, false); v != nullptr && m != nullptr)
        m->StartCharacterEffect(id, *v, loop != 0);
}

void WorldActorServices::StopEffect(Actor& a, int id) {
    EffectManager* m = world_.Effects();
    if (ActorEffectView* v = View(a, false); v != nullptr && m != nullptr) m->StopCharacterEffect(id, *v);
}

// The code packs two numbers: the part above the low eight bits, and the low four bits. 0x0312
// gives 3 and 2; bits 4 to 7 are ignored. A code of 0 means no magic.
void WorldActorServices::StartMagicEffect(Actor& a, int code, int part, int loop) {
    ActorEffectView* v = View(a, false);
    EffectManager* m = world_.Effects();
    if (v == nullptr || code == 0 || m == nullptr) return;
    EffectInstance* i = m->StartMagicEffect(code >> 8, code & 15, part, *v, loop != 0);
    // A looping magic effect shares the slot of the kept action effect, so StopActionEffect ends
    // it too.
    if (loop != 0) v->actionEffect = i;
}

void WorldActorServices::PlayEffectFile(Actor& a, const char* name) {
    if (name == nullptr || name[0] == 0) return;
    // Unlike the other calls, this one goes ahead without a view: the manager then gets null for
    // the character.
    if (EffectManager* m = world_.Effects()) m->PlayEffectFile(name, View(a, false));
}

float WorldActorServices::StartMagicTargetEffect(Actor& victim, int code) {
    // The table's duration, so a magic whose set is not loaded here still
    // lands on time; a loaded set gives the same value with its effect.
    float delay = MagicDuration(code >> 8, code & 15);
    EffectManager* m = world_.Effects();
    // The manager gets the address of the delay and may replace the table's value; without a view
    // or a manager the table's value is returned unchanged.
    if (ActorEffectView* v = View(victim, false); v != nullptr && m != nullptr)
        m->StartMagicTargetEffect(code >> 8, code & 15, *v, &delay);
    return delay;
}

int WorldActorServices::LaunchMagicProjectile(Actor& caster, int code, Actor* target, float delay) {
    ActorEffectView* v = View(caster, false);
    EffectManager* m = world_.Effects();
    if (v == nullptr || code == 0 || m == nullptr) return 0;
    MagicTarget aim;
    // A null target and a target without a view end the same way: the launch still happens, with
    // no aim passed.
    aim.character = target != nullptr ? View(*target, false) : nullptr;
    return m->LaunchMagicProjectile(code >> 8, code & 15, *v, aim.character != nullptr ? &aim : nullptr,
                                    delay)
               ? 1
               : 0;
}

void WorldActorServices::LaunchPartEffects(Actor& caster, int partKind, const std::vector<Actor*>& targets) {
    ActorEffectView* v = View(caster, false);
    EffectManager* m = world_.Effects();
    if (v == nullptr || m == nullptr) return;
    // A target the manager does not hold has no view: it gets nothing.
    std::vector<EffectActor*> views;
    // Null entries are skipped as well, and the order of the rest is kept. The launch goes ahead
    // even when the list ends up empty.
    for (Actor* t : targets)
        if (ActorEffectView* tv = t != nullptr ? View(*t, false) : nullptr) views.push_back(tv);
    m->LaunchPartEffects(partKind, *v, views);
}
