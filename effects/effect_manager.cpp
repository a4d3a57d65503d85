/*
 * Owns the effect templates and the copies playing from them, and decides what stays loaded.
 * Templates, named effects and magic sets are reference counted; a count that falls to zero only
 * requests a purge, which the frame update carries out. Playback clones a template, binds the
 * clone to a character and hands it to the world list, a per-character group or a magic set; the
 * update advances the lists and deletes finished copies. Templates are meant to load into the
 * manager's own scene, which the first LoadStageEffects creates, so load the index before that
 * call.
 */
#include "effects/effect_manager.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstring>

#include "effects/effect_context.h"
#include "effects/effect_index.h"
#include "effects/stage_effects.h"
#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

namespace {

// Deletes finished instances (the next moves up) and advances the others.
void UpdateList(std::vector<std::unique_ptr<EffectInstance>>& list) {
    // Update sets finished on one pass and the deletion comes on the next, so a copy still exists
    // at the end of the pass in which it ends.
    for (size_t k = 0; k < list.size();) {
        if (list[k]->finished == 1) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        list[k]->Update();
        ++k;
    }
}

// The manager as the game's effect player: the copies it hands out are its
// own instances, played into its lists.
class ManagerEffectPlayer : public EffectPlayer {
  public:
    explicit ManagerEffectPlayer(EffectManager& m) : manager_(m) {}
    EffectManager& Manager() const { return manager_; }

    std::unique_ptr<GameEffect> CreateEffect(int id) override {
        return std::unique_ptr<GameEffect>(manager_.CreateEffect(id));
    }
    std::unique_ptr<GameEffect> CreateActionEffect(Actor& character, int action) override {
        EffectActor* view = manager_.FindCharacter(&character);
        if (view == nullptr) return nullptr;
        return std::unique_ptr<GameEffect>(manager_.CreateActionEffect(*view, action, false, false));
    }
    std::unique_ptr<GameEffect> CreateNamedEffect(const char* name) override {
        return std::unique_ptr<GameEffect>(manager_.CreateNamedEffect(name));
    }
    GameEffect* Play(std::unique_ptr<GameEffect> effect, Actor* character) override {
        // Only the manager's own instance type can join its lists. Returning null here or below
        // destroys the copy, since the unique_ptr still owns it.
        auto* instance = dynamic_cast<EffectInstance*>(effect.get());
        if (instance == nullptr) return nullptr;
        const EffectActor* owner = nullptr;
        if (character != nullptr) {
            // A copy bound to a character the manager does not hold would
            // outlive that character unnoticed: it is dropped instead.
            owner = manager_.FindCharacter(character);
            if (owner == nullptr) return nullptr;
        }
        // Ownership passes to the manager's list through the raw pointer; the pointer returned to
        // the caller is borrowed and dies when the copy is deleted.
        effect.release();
        manager_.Play(instance, owner);
        return instance;
    }

  private:
    EffectManager& manager_;
};

}  // namespace

// ================================================================ manager life

EffectManager::EffectManager() : player_(std::make_unique<ManagerEffectPlayer>(*this)) {
    // Instances keep a pointer to home_, and the lookup captures this, so the manager must stay at
    // one address for its whole life.
    home_.world = &world_;
    home_.context = &context_;
    home_.findCharacter = [this](const Actor* character) { return FindCharacter(character); };
}

EffectManager::~EffectManager() {
    // Order matters: playing copies go first, then the templates unload through context_ while
    // ownScene_ still exists, and the scene is destroyed last.
    StopAll();
    for (EffectTemplate& t : templates_) t.UnloadEffect();
    magicSets_.clear();
    named_.clear();
    registered_.clear();
    if (ownScene_ != 0) {
        EngineRootHandle root;
        root.Set(world_.engineRoot);
        root.DestroyScene(ownScene_);
    }
}

void EffectManager::LoadIndex(const char* path) {
    std::vector<uint8_t> bytes;
    if (path == nullptr || !plat::ReadWholeFile(path, &bytes)) {
        plat::DebugPrintf("EffectManager: no effect index \"%s\"; characters show no action effects\n",
                          plat::EscapeLogText(path != nullptr ? path : "").c_str());
        // A missing index is not fatal: with both emptied, lookups of action effects simply give
        // null.
        templates_.clear();
        tables_.Clear();
        return;
    }
    LoadIndexFromMemory(bytes.data(), bytes.size(), "effect.idx");
}

void EffectManager::LoadIndexFromMemory(const uint8_t* data, size_t size, const char* fileName) {
    EffectIndex index;
    ReadEffectIndex(data, size, fileName, &index);
    static plat::LogLimiter limiter;
    for (const std::string& p : index.problems)
        limiter.Printf("EffectManager: %s\n", plat::EscapeLogText(p).c_str());
    tables_.Clear();
    templates_.clear();
    // Templates are not movable once effects point into them: sized once.
    templates_ = std::vector<EffectTemplate>(index.records.size());
    // A refused record still takes its slot, so position r means the same template here and in
    // tables_.
    for (size_t r = 0; r < index.records.size(); ++r) {
        templates_[r].name = index.records[r].name;
        templates_[r].SetHome(&home_);
        tables_.Register(index.records[r], static_cast<int32_t>(r));
    }
}

void EffectManager::SetContextToOwnScene() {
    context_.SetScene(ownScene_, 2, 0);
}
void EffectManager::SetContextToStage() {
    context_.SetScene(world_.stageScene, 2, 0);
}

// The first failure is remembered in missing, so a bad file is tried once per index load.
// UnloadEffect is needed because a failed LoadEffect leaves an Effect object behind, which the
// first test would take for a loaded one.
bool EffectManager::EnsureLoaded(EffectTemplate& t) {
    if (t.effect) return true;
    if (t.missing) return false;
    if (!t.LoadEffect()) {
        plat::DebugPrintf(
            "EffectManager: effect.idx names \"%s\", which does not load; that effect is left out\n",
            plat::EscapeLogText(t.name).c_str());
        t.UnloadEffect();
        t.missing = true;
        return false;
    }
    t.visible = 0;
    return true;
}

// ================================================================ instances

EffectInstance* EffectManager::CreateEffect(int32_t id) {
    // Two routes follow: a per-instance entry is read from its file again on each call, while any
    // other loads once, at registration or on first use, and is cloned from then on. An unknown id
    // gives null.
    RegisteredEffect* r = nullptr;
    for (auto& e : registered_)
        if (e->id == id) {
            r = e.get();
            break;
        }
    if (r == nullptr) return nullptr;
    if (!r->loaded) {
        if (r->perInstance) {
            // The nodes of this copy belong in the stage scene, and LoadEffect records whichever
            // scene the context has at that moment, so the context is switched for the load and
            // put back afterwards.
            SetContextToStage();
            auto i = std::make_unique<EffectInstance>(&home_);
            i->SetName(r->name.c_str());
            SetContextToOwnScene();
            i->id = id;
            i->finished = 0;
            i->visible = 1;
            return i.release();
        }
        // Set whatever the load returns, so the on-demand read happens only once.
        r->loaded = 1;
        r->LoadEffect();
        r->id = id;
        r->visible = 0;
    }
    return CloneEffect(*r);
}

// The caller owns the result. Null comes back when the source holds no effect, for instance a
// template that was purged or never loaded.
EffectInstance* EffectManager::CloneEffect(const EffectInstance& source) {
    auto i = std::make_unique<EffectInstance>(&home_);
    if (!i->CopyFrom(source)) return nullptr;
    return i.release();
}

EffectInstance* EffectManager::CreateNamedEffect(const char* text) {
    if (text == nullptr) return nullptr;
    // Finds only names that AcquireItemEffect has put in the list; nothing is loaded here.
    for (auto& t : named_)
        if (t->name == text) return CloneEffect(*t);
    return nullptr;
}

EffectGroup* EffectManager::FindGroup(std::vector<EffectGroup>& groups, const EffectActor* who) {
    for (EffectGroup& g : groups)
        if (g.owner == who) return &g;
    return nullptr;
}

void EffectManager::Play(EffectInstance* instance, const EffectActor* character) {
    if (instance == nullptr) return;
    instance->visible = 1;
    // Takes ownership from the caller at once, so the copy is freed if growing a list throws.
    // Copies without a character go to the world list; the others share one group per character
    // view, matched by address.
    std::unique_ptr<EffectInstance> owned(instance);
    if (character == nullptr) {
        worldList_.push_back(std::move(owned));
        return;
    }
    if (EffectGroup* g = FindGroup(playGroups_, character)) {
        g->list.push_back(std::move(owned));
        return;
    }
    EffectGroup g;
    g.owner = character;
    g.id = character->EffectId();
    g.list.push_back(std::move(owned));
    playGroups_.push_back(std::move(g));
}

void EffectManager::PlayEffectFile(const char* text, EffectActor* character) {
    if (text == nullptr) return;
    // Bypasses the templates: the file is loaded straight into the stage scene for this one
    // playback, and a fresh key serves as its id.
    SetContextToStage();
    auto i = std::make_unique<EffectInstance>(&home_);
    i->SetName(text);
    i->id = nextKey_++;
    i->AttachTo(character != nullptr ? character->EffectSource() : nullptr);
    Play(i.release(), character);
    SetContextToOwnScene();
}

// ================================================================ frame

void EffectManager::Update(float frameStep) {
    // frameStep is passed on to the magic sets alone; the clock that instances read runs on
    // measured milliseconds.
    UpdateAt(frameStep, plat::Milliseconds());
}

void EffectManager::UpdateAt(float frameStep, uint32_t nowMs) {
    if (previousMs_ == 0) previousMs_ = nowMs;
    // The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ms,
    // giving 0.032. A zero or negative step, as on the first frame, becomes 0.03, and a 250 ms
    // stall is held to 0.1 so that effects do not jump far ahead.
    float dt = static_cast<float>(static_cast<int32_t>(nowMs - previousMs_)) * 0.001f;
    previousMs_ = nowMs;
    if (dt <= 0.0f)
        dt = 0.03f;
    else if (dt > 0.1f)
        dt = 0.1f;
    lastStep_ = dt;
    // Must come before the lists, because instances take their time step from the context.
    context_.AdvanceClock(dt);
    // Without a camera node, or when the node has no world matrix, the context keeps the camera it
    // had.
    if (world_.cameraNode != 0) {
        if (const float* w = SceneNodeHandle(world_.cameraNode).GetWorldMatrix()) {
            EffectMatrix camera;
            camera.Set(w);
            context_.SetCamera(&camera);
        }
    }
    UpdateList(worldList_);
    for (EffectGroup& g : playGroups_) UpdateList(g.list);
    for (EffectGroup& g : idGroups_) UpdateList(g.list);
    // Emptied groups go, so the lists do not grow with every character seen.
    auto empty = [](const EffectGroup& g) { return g.list.empty(); };
    playGroups_.erase(std::remove_if(playGroups_.begin(), playGroups_.end(), empty), playGroups_.end());
    idGroups_.erase(std::remove_if(idGroups_.begin(), idGroups_.end(), empty), idGroups_.end());
    for (auto& s : magicSets_) s->Update(frameStep);
    // The purge waits until the lists and sets have been updated. The delay also lets a character
    // give back a template and take it again without a reload, since its count is above zero again
    // by the time this runs.
    if (purgePending_) {
        PurgeUnused();
        purgePending_ = false;
    }
}

void EffectManager::StopAll() {
    // Characters forget their action effects, which may be among these.
    for (CharacterRecord& r : characters_) r.who->actionEffect = nullptr;
    // keyed_ holds plain pointers to copies in worldList_, so both are emptied together. Copies
    // run by the magic sets are not touched here.
    worldList_.clear();
    playGroups_.clear();
    idGroups_.clear();
    keyed_.clear();
}

void EffectManager::PurgeUnused() {
    // Templates are unloaded in place because the tables and character records refer to them by
    // index; magic sets and named effects are found by value and can be erased.
    for (EffectTemplate& t : templates_)
        if (t.effect && t.refCount == 0) t.UnloadEffect();
    magicSets_.erase(
        std::remove_if(magicSets_.begin(), magicSets_.end(),
                       [](const std::unique_ptr<MagicEffectSet>& s) { return s->refCount == 0; }),
        magicSets_.end());
    named_.erase(std::remove_if(named_.begin(), named_.end(),
                                [](const std::unique_ptr<EffectTemplate>& t) { return t->refCount == 0; }),
                 named_.end());
}

size_t EffectManager::PlayingCount() const {
    size_t n = worldList_.size();
    for (const EffectGroup& g : playGroups_) n += g.list.size();
    for (const EffectGroup& g : idGroups_) n += g.list.size();
    return n;
}

// Looks at played copies only; effects started by id sit in idGroups_ and are not counted.
size_t EffectManager::PlayingOn(const Actor* character, const char* name) const {
    const EffectActor* who = FindCharacter(character);
    size_t n = 0;
    for (const EffectGroup& g : playGroups_) {
        if (who == nullptr || g.owner != who) continue;
        for (const auto& i : g.list) n += i && name != nullptr && i->name == name ? 1 : 0;
    }
    return n;
}

// An effect told to stop has lost its looping flag, so it counts as off while it plays out.
bool EffectManager::CharacterEffectOn(int32_t id, const Actor* character) const {
    const EffectActor* who = FindCharacter(character);
    for (const EffectGroup& g : idGroups_) {
        if (who == nullptr || g.owner != who) continue;
        for (const auto& i : g.list)
            if (i && i->id == id && i->looping) return true;
    }
    return false;
}

size_t EffectManager::LoadedTemplateCount() const {
    size_t n = 0;
    for (const EffectTemplate& t : templates_) n += t.effect ? 1 : 0;
    return n;
}

// ================================================================ characters

EffectActor* EffectManager::FindCharacter(const Actor* character) const {
    if (character == nullptr) return nullptr;
    for (const CharacterRecord& r : characters_)
        if (r.who->EffectCharacter() == character) return r.who;
    return nullptr;
}

// With rebind, effects started by id survive and are attached to the character's current source;
// without it their group is deleted. Played copies are dropped in both cases, and the magic sets
// are told to remove theirs.
void EffectManager::ClearCharacterEffects(EffectActor& character, bool rebind) {
    if (EffectGroup* g = FindGroup(idGroups_, &character)) {
        if (rebind) {
            for (auto& i : g->list) i->AttachTo(character.EffectSource());
        } else {
            // g points into the vector, so the subtraction gives its index; g must not be used
            // after the erase.
            idGroups_.erase(idGroups_.begin() + (g - idGroups_.data()));
        }
    }
    // Cleared before the play group goes, as it may point at a copy in it.
    character.actionEffect = nullptr;
    if (EffectGroup* g = FindGroup(playGroups_, &character))
        playGroups_.erase(playGroups_.begin() + (g - playGroups_.data()));
    for (auto& s : magicSets_) s->RemoveForCharacter(&character);
}

void EffectManager::AcquireActionEffects(CharacterRecord& record, int32_t kind, int32_t number,
                                         int32_t state) {
    for (int32_t index : tables_.Referenced(kind, number, state)) {
        if (index < 0 || static_cast<size_t>(index) >= templates_.size()) continue;
        EffectTemplate& t = templates_[static_cast<size_t>(index)];
        // A template that fails to load is still counted and recorded, so every later release
        // matches one acquire.
        EnsureLoaded(t);
        ++t.refCount;
        record.templates.push_back(index);
    }
}

void EffectManager::ReleaseTemplate(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= templates_.size()) return;
    EffectTemplate& t = templates_[static_cast<size_t>(index)];
    if (t.refCount > 0) --t.refCount;
    // Nothing is deleted here: a loaded template whose last holder is gone only asks for a purge
    // at the next update.
    if (t.refCount == 0 && t.effect) purgePending_ = true;
}

// Returns 0 for no effect (null, empty, starting with '0', or a '$' text that does not parse), 1
// for a magic set named by a '$' text, with its key in outKey, and 2 for a named effect file.
// Results 1 and 2 raise a count that ReleaseItemEffect lowers when given the same text.
int EffectManager::AcquireItemEffect(const char* text, int32_t* outKey) {
    if (text == nullptr || text[0] == '0' || text[0] == '\0') return 0;
    if (text[0] == '$') {
        int32_t m = 0, l = 0;
        if (!ParseMagicText(text, &m, &l)) return 0;
        MagicEffectSet* set = FindMagicSet(m, l);
        // The first user creates the set; later ones share it and only raise its count.
        if (set == nullptr) {
            auto made = std::make_unique<MagicEffectSet>(home_, m, l);
            made->Load(m != 8 && m != 28);
            made->duration = MagicDuration(m, l);
            set = made.get();
            magicSets_.push_back(std::move(made));
        }
        ++set->refCount;
        if (outKey != nullptr) *outKey = MagicKey(m, l);
        return 1;
    }
    EffectTemplate* t = nullptr;
    for (auto& n : named_)
        if (n->name == text) {
            t = n.get();
            break;
        }
    if (t == nullptr) {
        auto made = std::make_unique<EffectTemplate>(&home_);
        if (!made->SetName(text)) {
            // Items and skills come from packs and peers' records: escaped,
            // and a few lines however often they are used.
            static plat::LogLimiter limiter;
            limiter.Printf("EffectManager: effect \"%s\" named by an item or skill does not load\n",
                           plat::EscapeLogText(text != nullptr ? text : "").c_str());
        }
        made->id = nextKey_++;
        made->visible = 0;
        t = made.get();
        // Kept even when the load failed, so further uses of the name find this entry and do not
        // read the file again until a purge removes it.
        named_.push_back(std::move(made));
    }
    ++t->refCount;
    return 2;
}

void EffectManager::ReleaseNamedEffect(const std::string& text) {
    for (auto& t : named_) {
        if (t->name != text) continue;
        if (t->refCount > 0) --t->refCount;
        if (t->refCount == 0) purgePending_ = true;
        return;
    }
}

// Sorts texts by the same tests as AcquireItemEffect, which keeps both sides on the same counter.
void EffectManager::ReleaseItemEffect(const std::string& text) {
    if (text.empty() || text[0] == '0') return;
    if (text[0] == '$') {
        int32_t m = 0, l = 0;
        if (!ParseMagicText(text.c_str(), &m, &l)) return;
        if (MagicEffectSet* s = FindMagicSet(m, l)) {
            if (s->refCount > 0) --s->refCount;
            if (s->refCount == 0) purgePending_ = true;
        }
        return;
    }
    ReleaseNamedEffect(text);
}

// Kinds 0 and 1 use text slot 0 only, and a magic key from it fills all three key slots; kind 3
// has a text and a key of its own for each slot. Other kinds take nothing.
void EffectManager::AcquireWeaponEffects(EffectActor& character, CharacterRecord& record) {
    const int32_t kind = character.EffectKind();
    auto take = [&](int slot, int keySlotFirst, int keySlotLast) {
        const char* text = character.EffectText(slot);
        if (text == nullptr) return;
        int32_t key = 0;
        const int result = AcquireItemEffect(text, &key);
        if (result == 0) return;
        // Recorded only after a successful acquire, so the release gives back exactly what was
        // taken.
        record.texts.emplace_back(text);
        if (result == 1)
            for (int k = keySlotFirst; k <= keySlotLast; ++k) character.SetMagicKey(k, key);
    };
    if (kind == 0 || kind == 1) {
        for (int k = 0; k < 3; ++k) character.SetMagicKey(k, 0);
        take(0, 0, 2);
    } else if (kind == 3) {
        for (int i = 0; i < 3; ++i) {
            character.SetMagicKey(i, 0);
            take(i, i, i);
        }
    }
}

void EffectManager::AddCharacter(EffectActor& character) {
    // Whatever an earlier add acquired is given back first, so that adding
    // again after a change of equipment cannot make the counts drift.
    ReleaseCharacterEffects(character);
    CharacterRecord record;
    record.who = &character;
    const int32_t kind = character.EffectKind();
    if (kind == 0 || kind == 1 || kind == 3) {
        // The state comes from the weapon and motion set of this moment, so the character has to
        // be added again after either changes.
        const int32_t state =
            ActionEffectState(kind, character.EffectWeaponItemType(), character.EffectMotionSet());
        AcquireActionEffects(record, kind, character.EffectNumber(), state);
        AcquireWeaponEffects(character, record);
    }
    characters_.push_back(std::move(record));
    ClearCharacterEffects(character, true);
}

void EffectManager::ReleaseCharacterEffects(EffectActor& character) {
    auto it = std::find_if(characters_.begin(), characters_.end(),
                           [&](const CharacterRecord& r) { return r.who == &character; });
    if (it == characters_.end()) return;
    // Moved out before the erase, which would otherwise destroy the lists of indexes and texts
    // walked below.
    const CharacterRecord record = std::move(*it);
    characters_.erase(it);
    for (int32_t index : record.templates) ReleaseTemplate(index);
    for (const std::string& text : record.texts) ReleaseItemEffect(text);
    // Old keys would still name magic sets that this release may have let go.
    for (int k = 0; k < 3; ++k) character.SetMagicKey(k, 0);
    // The action effect may belong to a set that a purge deletes.
    character.actionEffect = nullptr;
}

// Unlike AddCharacter, this also deletes the effects started by id. Call it before the character
// goes away, since the groups and records hold its address.
void EffectManager::RemoveCharacter(EffectActor& character) {
    ClearCharacterEffects(character, false);
    ReleaseCharacterEffects(character);
}

EffectTemplate* EffectManager::FindActionEffect(int32_t number, int32_t state, int32_t action) {
    const int32_t index = tables_.Find(number, state, action);
    if (index < 0 || static_cast<size_t>(index) >= templates_.size()) return nullptr;
    EffectTemplate& t = templates_[static_cast<size_t>(index)];
    // A template without a holder is refused even when the tables list it, since the next purge
    // would unload it again.
    if (t.refCount < 1) return nullptr;
    if (!EnsureLoaded(t)) return nullptr;
    return &t;
}

// With play false the caller owns the copy; with play true the manager does, and the returned
// pointer is good only until the copy is deleted, after it finishes or when the character's
// effects are cleared.
EffectInstance* EffectManager::CreateActionEffect(EffectActor& character, int32_t action, bool looping,
                                                  bool play) {
    const int32_t state = ActionEffectState(character.EffectKind(), character.EffectWeaponItemType(),
                                            character.EffectMotionSet());
    EffectTemplate* t = FindActionEffect(character.EffectNumber(), state, action);
    if (t == nullptr) return nullptr;
    EffectInstance* i = CloneEffect(*t);
    if (i == nullptr) return nullptr;
    i->AttachTo(character.EffectSource());
    i->SetLooping(looping);
    if (play) Play(i, &character);
    return i;
}

// One copy per id and character: while one is in the group, even one playing out after a stop, a
// new start does nothing.
void EffectManager::StartCharacterEffect(int32_t id, EffectActor& character, bool looping) {
    EffectGroup* g = FindGroup(idGroups_, &character);
    if (g != nullptr)
        for (auto& i : g->list)
            if (i->id == id) return;
    EffectInstance* i = CreateEffect(id);
    if (i == nullptr) return;
    i->AttachTo(character.EffectSource());
    i->SetLooping(looping);
    i->visible = 1;
    i->id = id;
    if (g != nullptr) {
        g->list.emplace_back(i);
        return;
    }
    EffectGroup made;
    made.owner = &character;
    made.id = character.EffectId();
    made.list.emplace_back(i);
    idGroups_.push_back(std::move(made));
}

void EffectManager::StopCharacterEffect(int32_t id, const EffectActor& character) {
    EffectGroup* g = FindGroup(idGroups_, &character);
    if (g == nullptr) return;
    for (auto& i : g->list)
        if (i->id == id) {
            // The copy is not cut off: without looping it runs to its end time, Update marks it
            // finished and the next pass deletes it.
            i->SetLooping(false);
            return;
        }
}

MagicEffectSet* EffectManager::FindMagicSet(int32_t magic, int32_t level) {
    for (auto& s : magicSets_)
        if (s->magic == magic && s->level == level) return s.get();
    return nullptr;
}

EffectInstance* EffectManager::StartMagicEffect(int32_t magic, int32_t level, int32_t part,
                                                EffectActor& character, bool looping) {
    // Guards the index into parts, where only 0 to 2 are accepted.
    if (part < 0 || part > 2) return nullptr;
    MagicEffectSet* s = FindMagicSet(magic, level);
    // Sets are not created here; the magic must have been acquired through AcquireItemEffect
    // first.
    if (s == nullptr || !s->parts[part]) return nullptr;
    EffectInstance* i = CloneEffect(*s->parts[part]);
    if (i == nullptr) return nullptr;
    i->AttachTo(character.EffectSource());
    i->SetLooping(looping);
    // Handed to the set instead of the play groups, so PlayingCount and PlayingOn do not see it.
    s->AddRunning(i);
    return i;
}

EffectInstance* EffectManager::StartMagicTargetEffect(int32_t magic, int32_t level, EffectActor& character,
                                                      float* outDuration) {
    MagicEffectSet* s = FindMagicSet(magic, level);
    if (s == nullptr) return nullptr;
    // Written as soon as the set is found, so the caller gets the duration even when null is
    // returned for want of a target effect. Without a set it stays untouched.
    if (outDuration != nullptr) *outDuration = s->duration;
    if (!s->targetEffect) return nullptr;
    EffectInstance* i = CloneEffect(*s->targetEffect);
    if (i == nullptr) return nullptr;
    i->AttachTo(character.EffectSource());
    i->SetLooping(false);
    s->AddRunning(i);
    return i;
}

bool EffectManager::LaunchMagicProjectile(int32_t magic, int32_t level, EffectActor& caster,
                                          const MagicTarget* target, float delay) {
    MagicEffectSet* s = FindMagicSet(magic, level);
    if (s == nullptr || !s->projectileEffect) return false;
    MagicProjectile p;
    // Each launch flies its own clone; if cloning fails, the function returns before the set has
    // been given anything.
    p.effect = CloneEffect(*s->projectileEffect);
    if (p.effect == nullptr) return false;
    p.Init(&caster, target, delay);
    s->AddProjectile(p);
    return true;
}

EffectInstance* EffectManager::CreatePartEffect(int32_t kind) {
    // Each listed kind maps to a registered stage effect: kind 16, for example, gives id 57. Other
    // kinds, and ids that were not registered, give null. The caller owns the copy.
    switch (kind) {
        case 1:
            return CreateEffect(39);
        case 2:
            return CreateEffect(41);
        case 16:
            return CreateEffect(57);
        case 19:
            return CreateEffect(61);
        default:
            return nullptr;
    }
}

EffectInstance* EffectManager::CreatePartTargetEffect(int32_t kind) {
    // Kind 8 alone has an effect for its targets, and it has none for the caster, so
    // LaunchPartEffects fills one side of its result or the other.
    return kind == 8 ? CreateEffect(48) : nullptr;
}

EffectManager::PartEffects EffectManager::LaunchPartEffects(int32_t kind, EffectActor& caster,
                                                            const std::vector<EffectActor*>& targets) {
    PartEffects out;
    // The caster's effect loops until its looping is turned off or it is cleared, and out.caster
    // is the handle for doing so; the manager keeps the ownership.
    if (EffectInstance* i = CreatePartEffect(kind)) {
        i->SetLooping(true);
        i->AttachTo(caster.EffectSource());
        Play(i, &caster);
        out.caster = i;
    }
    // Null targets are filtered out first: the loop below relies on the last entry being real, or
    // the original would be left without an owner.
    std::vector<EffectActor*> live;
    for (EffectActor* t : targets)
        if (t != nullptr) live.push_back(t);
    if (live.empty()) return out;
    EffectInstance* shared = CreatePartTargetEffect(kind);
    if (shared == nullptr) return out;
    // With three targets the first two get clones and the third gets the original. The clones are
    // taken while the original is still unbound, as it is attached last.
    for (size_t k = 0; k < live.size(); ++k) {
        // The last target takes the original, so no copy is left over.
        EffectInstance* i = k + 1 < live.size() ? CloneEffect(*shared) : shared;
        if (i == nullptr) continue;
        i->SetLooping(false);
        i->AttachTo(live[k]->EffectSource());
        Play(i, live[k]);
        out.targets.push_back(i);
    }
    return out;
}

// ================================================================ stage and world

void EffectManager::LoadStageEffects(uint32_t engineRoot, uint32_t stageScene) {
    // These two are updated on every call, while the block below is skipped once ownScene_ exists.
    // If the scene could not be created, the next call tries again.
    world_.engineRoot = engineRoot;
    world_.stageScene = stageScene;
    if (ownScene_ == 0) {
        EngineRootHandle root;
        root.Set(engineRoot);
        ownScene_ = root.CreateScene(0);
        if (ownScene_ != 0) {
            // Preloaded effects take the context's current scene as their creation scene, so this
            // has to come before the registration.
            SetContextToOwnScene();
            size_t count = 0;
            const StageEffectEntry* table = StageEffectTable(&count);
            for (size_t k = 0; k < count; ++k)
                RegisterEffect(table[k].id, table[k].name, table[k].preload, table[k].perInstance);
            // Every non-player character's generic action effects stay loaded.
            for (const auto& g : tables_.npc.GenericList()) {
                if (g.templateIndex < 0 || static_cast<size_t>(g.templateIndex) >= templates_.size())
                    continue;
                EffectTemplate& t = templates_[static_cast<size_t>(g.templateIndex)];
                EnsureLoaded(t);
                // No character's release matches this extra count, so it keeps the template out of
                // the purges. The index has to be loaded by now: a later load replaces the
                // templates, and this loop does not run again.
                ++t.refCount;
            }
        }
    }
    // Outside the block because each call may bring another stage scene for the copies to go to.
    context_.SetCloneScene(stageScene);
}

RegisteredEffect* EffectManager::FindRegisteredByName(const char* text) {
    for (auto& r : registered_)
        if (r->name == text) return r.get();
    return nullptr;
}

void EffectManager::RegisterEffect(int32_t id, const char* text, bool preload, bool perInstance) {
    // The first registration of a name stands; a repeat is ignored even when it comes with another
    // id.
    if (text == nullptr || FindRegisteredByName(text) != nullptr) return;
    auto r = std::make_unique<RegisteredEffect>(&home_);
    // A preloaded entry ignores perInstance, since CreateEffect looks at that flag only while
    // loaded is 0.
    r->loaded = 1;
    r->perInstance = 0;
    if (!preload) {
        r->name = text;
        r->loaded = 0;
        r->perInstance = perInstance ? 1 : 0;
        r->id = id;
    } else {
        if (!r->SetName(text)) {
            static plat::LogLimiter limiter;
            limiter.Printf("EffectManager: stage effect \"%s\" does not load\n",
                           plat::EscapeLogText(text != nullptr ? text : "").c_str());
        }
        r->id = id;
        r->visible = 0;
    }
    registered_.push_back(std::move(r));
}

void EffectManager::PlayEffectAt(int32_t key, int32_t id, const float* position3, bool looping) {
    EffectInstance* i = CreateEffect(id);
    if (i == nullptr) return;
    EffectMatrix m;
    if (position3 != nullptr) m.Translate(position3[0], position3[1], position3[2], false);
    i->SetLocalMatrix(m);
    i->SetLooping(looping);
    // The key replaces the effect's own id, because StopEffectAt searches by it.
    i->id = key;
    if (looping) {
        // One remembered effect per key: a second start under the same key
        // lets the first one finish instead of leaving it looping for good.
        StopEffectAt(key);
        // Added after the stop above; the other way round, a first start under a key would find
        // and stop itself.
        keyed_.push_back(i);
    }
    Play(i, nullptr);
}

void EffectManager::StopEffectAt(int32_t key) {
    for (auto it = keyed_.begin(); it != keyed_.end(); ++it) {
        if ((*it)->id != key) continue;
        (*it)->SetLooping(false);
        // Forgotten at once, because the copy stays in worldList_ only until it finishes, and a
        // pointer kept here would dangle after its deletion.
        keyed_.erase(it);
        return;
    }
}
