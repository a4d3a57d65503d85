/*
 * Keeps one shared actor per name and counts its users. A caller tries Acquire first and hands a
 * newly built actor to Add when that comes back empty; each successful call of either is paired
 * with one Release. References are matched by serial number, so a stale one finds nothing and its
 * pointer is not followed.
 */
#include "characters/actor_template_cache.h"

#include "characters/actor.h"

ActorTemplateCache::ActorTemplateCache() {
    entries_.reserve(10);
}

ActorTemplateCache::~ActorTemplateCache() {
    Clear();
}

void ActorTemplateCache::Destroy(Entry& e) {
    // The actor's own Release runs while the object still exists; the reset then deletes it.
    if (e.actor) e.actor->Release();
    e.actor.reset();
}

TemplateRef ActorTemplateCache::Acquire(const std::string& name) {
    for (Entry& e : entries_) {
        if (e.actor && e.actor->Identity().Name() == name) {
            ++e.count;
            return TemplateRef{e.actor.get(), e.serial};
        }
    }
    return TemplateRef();
}

TemplateRef ActorTemplateCache::Add(std::unique_ptr<Actor> actor) {
    if (!actor) return TemplateRef();
    Entry e;
    e.actor = std::move(actor);
    // No message may address a template.
    e.actor->Identity().SetNetId(kTemplateNetId);
    e.count = 1;
    // Serials start at 1 and are not reused, which leaves 0 to mean an empty reference.
    e.serial = nextSerial_++;
    const TemplateRef ref{e.actor.get(), e.serial};
    entries_.push_back(std::move(e));
    return ref;
}

void ActorTemplateCache::Release(const TemplateRef& ref) {
    if (ref.serial == 0) return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->serial != ref.serial) continue;
        if (--it->count <= 0) {
            Destroy(*it);
            entries_.erase(it);
        }
        // The erase invalidated the iterator, so the loop must end here.
        return;
    }
}

void ActorTemplateCache::Clear() {
    for (Entry& e : entries_) Destroy(e);
    entries_.clear();
}

const ActorTemplateCache::Entry* ActorTemplateCache::Find(const TemplateRef& ref) const {
    for (const Entry& e : entries_) {
        if (ref.serial != 0 && e.serial == ref.serial) return &e;
    }
    return nullptr;
}

int32_t ActorTemplateCache::CountOf(const TemplateRef& ref) const {
    const Entry* e = Find(ref);
    return e != nullptr ? e->count : 0;
}

int32_t ActorTemplateCache::NetIdOf(const TemplateRef& ref) const {
    const Entry* e = Find(ref);
    return e != nullptr ? e->actor->Identity().NetId() : 0;
}
