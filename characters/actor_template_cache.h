// The program-wide cache of template actors: one hidden prototype per
// character file, from which every non-player character of that file copies
// its model, counted by its users. Main thread only.
//
// A user holds a TemplateRef (characters/template_ref.h), not a name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/template_ref.h"

class Actor;

class ActorTemplateCache {
  public:
    // Network id of a template: no message addresses it.
    static constexpr int32_t kTemplateNetId = -2;

    ActorTemplateCache();
    ~ActorTemplateCache();
    ActorTemplateCache(const ActorTemplateCache&) = delete;
    ActorTemplateCache& operator=(const ActorTemplateCache&) = delete;

    // The first template whose name equals `name` exactly (case counts), with
    // its count raised by one; empty when there is none.
    TemplateRef Acquire(const std::string& name);
    // The cache takes the actor as a template with count 1 (for the
    // character being spawned). Null is refused with an empty reference.
    TemplateRef Add(std::unique_ptr<Actor> actor);
    // One user less; the last one releases and deletes the template. A
    // reference to a template that is gone (cleared) does nothing.
    void Release(const TemplateRef& ref);
    // Releases and deletes every template whatever its count.
    void Clear();

    int Size() const { return static_cast<int>(entries_.size()); }
    // The count of the referenced template; 0 when it is gone.
    int32_t CountOf(const TemplateRef& ref) const;
    // The referenced template's network id (kTemplateNetId from Add on); 0
    // when it is gone.
    int32_t NetIdOf(const TemplateRef& ref) const;

  private:
    struct Entry {
        std::unique_ptr<Actor> actor;
        int32_t count = 0;
        uint64_t serial = 0;
    };

    static void Destroy(Entry& e);
    const Entry* Find(const TemplateRef& ref) const;

    std::vector<Entry> entries_;
    uint64_t nextSerial_ = 1;
};
