/*
 * Holds one visual effect as a list of objects that may follow each other, the effect's placement
 * or points of an attached character. Load or CopyTo fills the list, then times are computed,
 * links are resolved by name and the objects are evaluated at the start time; Load also sorts them
 * so that an object comes after those it links to. Evaluate then moves every object to a given
 * time, taking the root character first. Links and the file order are raw pointers into the owned
 * list, so DestroyObjects drops them together with the objects.
 */
#include "effects/effect.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_map>

#include "effects/effect_audio.h"
#include "effects/effect_context.h"
#include "effects/effect_io.h"
#include "effects/effect_model.h"
#include "effects/effect_particle.h"
#include "effects/effect_shapes.h"
#include "engine/files/pack_entry_source.h"

// Load passes createData as true because each object reads its own data; CopyTo passes false and
// lets the object's CopyTo fill the copy. An unknown kind gives null, which Load treats as an
// error and CopyTo skips.
std::unique_ptr<EffectObject> MakeEffectObject(int kind, Effect* owner, bool createData) {
    switch (kind) {
        case kEffectAudio:
            return std::make_unique<EffectAudio>(owner, createData);
        case kEffectBox:
            return std::make_unique<EffectBox>(owner, createData);
        case kEffectBillboard:
            return std::make_unique<EffectBillboard>(owner, createData);
        case kEffectCylinder:
            return std::make_unique<EffectCylinder>(owner, createData);
        case kEffectDrag:
            return std::make_unique<EffectDrag>(owner, createData);
        case kEffectDonut:
            return std::make_unique<EffectDonut>(owner, createData);
        case kEffectModel:
            return std::make_unique<EffectModel>(owner, createData);
        case kEffectParticle:
            return std::make_unique<EffectParticle>(owner, createData);
        case kEffectPath:
            return std::make_unique<EffectPath>(owner, createData);
        case kEffectPlane:
            return std::make_unique<EffectPlane>(owner, createData);
        case kEffectSphere:
            return std::make_unique<EffectSphere>(owner, createData);
        default:
            return nullptr;
    }
}

Effect::Effect(EffectContext& context) : context_(&context) {
    root = std::make_unique<EffectCharacter>(this, true);
}

Effect::~Effect() {
    // Objects go first: they may still name the root's matrices.
    DestroyObjects();
    root.reset();
}

void Effect::Clear() {
    DestroyObjects();
    // The counter belongs to the context, not to this effect, so resetting it touches whatever
    // else uses that context.
    context_->SetUniqueNameCounter(0);
}

void Effect::ForgetAllLinks() {
    for (auto& o : objects) o->ForgetLinks();
    if (root) root->ForgetLinks();
}

void Effect::DestroyObjects() {
    // Links are dropped while every object still exists; objects are then deleted one by one, and
    // none should be left naming one that is already gone.
    ForgetAllLinks();
    fileOrder_.clear();
    objects.clear();
    names_.clear();
    namesIndexed_ = false;
    evaluationCostKnown_ = false;
}

void Effect::Append(std::unique_ptr<EffectObject> object) {
    object->SetOwner(this);
    context_->IncrementUniqueNameCounter();
    // The raw pointer is taken before the move. It stays valid when SortUpdateOrder reorders the
    // list, since only the owning pointers change places, and Save relies on it to write the file
    // order.
    fileOrder_.push_back(object.get());
    objects.push_back(std::move(object));
    evaluationCostKnown_ = false;
}

// Widens the time range but neither resolves links nor sorts. The new object's links wait for the
// next Restart or ResolveAllLinks.
void Effect::AddObject(std::unique_ptr<EffectObject> object) {
    if (!object) return;
    Append(std::move(object));
    RecomputeTimeRange();
}

uint64_t Effect::UpdateCost(const EffectObject& o) const {
    uint64_t vertices = 0;
    if (o.kind == kEffectSphere) {
        vertices = static_cast<uint64_t>(context_->SphereMesh().vertexCount);
    } else if (o.kind == kEffectParticle) {
        // Four vertices coloured and pushed, and one step, per particle.
        const int capacity = static_cast<const EffectParticle&>(o).capacity;
        // The clamp comes before the multiplication, so a negative capacity counts as 0 and costs
        // 1 in all. A capacity of 20, if the maximum allows it, costs 1 + 5 * 20 = 101.
        vertices = 5u * static_cast<uint64_t>(std::clamp(capacity, 0, EffectParticle::kMaxCapacity));
    } else if (o.data != nullptr) {
        vertices = static_cast<uint64_t>(std::max(o.data->mesh.vertexCount, 0));
    }
    return 1 + vertices;
}

uint64_t Effect::EvaluationCost() {
    // The sum is kept until Append or DestroyObjects changes the list; a change to an object's
    // mesh or capacity alone does not refresh it.
    if (!evaluationCostKnown_) {
        evaluationCost_ = 0;
        for (auto& o : objects) evaluationCost_ += UpdateCost(*o);
        evaluationCostKnown_ = true;
    }
    return evaluationCost_;
}

// Two holders per name are enough: a lookup needs the first object in the list with that name, or
// the first one other than the asking object, which is then the second holder. Further duplicates
// are ignored.
void Effect::IndexNames() {
    names_.clear();
    names_.reserve(objects.size());
    for (auto& o : objects) {
        std::array<EffectObject*, 2>& holders = names_[o->name];
        if (holders[0] == nullptr)
            holders[0] = o.get();
        else if (holders[1] == nullptr)
            holders[1] = o.get();
    }
    namesIndexed_ = true;
}

// Returns 0 so that the loaders can report and fail in one statement. The text is cut to fit 512
// bytes, and the limiter is shared by all effects, so lastError is set even when the log line is
// held back.
int Effect::Fail(const char* fileName, size_t offset, const std::string& reason) {
    char text[512];
    std::snprintf(text, sizeof text, "Error: Effect::Load(), \"%s\" at offset %zu: %s",
                  plat::EscapeLogText(fileName ? fileName : "").c_str(), offset, reason.c_str());
    lastError = text;
    // Effects are named by packs and items: a broken one may be asked for often.
    static plat::LogLimiter limiter;
    limiter.Printf("%s\n", text);
    return 0;
}

int Effect::Load(const char* fileName) {
    PackEntrySource* source = context_->FileSource();
    if (fileName == nullptr || source == nullptr || !source->OpenPackEntry(fileName, kPackEff))
        return Fail(fileName, 0, "the effects pack has no such entry");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    bool tooBig = false;
    for (;;) {
        const size_t n = source->ReadPackEntry(kPackEff, chunk, sizeof chunk);
        if (n == 0) break;
        // Checked before the chunk is added, so the buffer stays within kMaxFileSize. The loop is
        // left by break, not return, so that the entry is closed on this path too.
        if (bytes.size() + n > kMaxFileSize) {
            tooBig = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    source->ClosePackEntry(kPackEff);
    if (tooBig) return Fail(fileName, kMaxFileSize, "the file is larger than any effect");
    return LoadFromMemory(bytes.data(), bytes.size(), fileName);
}

int Effect::LoadFromMemory(const uint8_t* bytes, size_t size, const char* fileName) {
    lastError.clear();
    loadWorkLeft = kLoadWork;
    EffectReader r(bytes, size);
    char magic[11];
    // The magic is tested before Clear, so data of another format leaves the present objects in
    // place. Errors found after this line come when the old objects are already gone.
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
        return Fail(fileName, 0, "not an effect file (wrong magic)");
    Clear();
    int32_t count = 0;
    if (!r.I32(&count)) return Fail(fileName, r.ErrorOffset(), r.Error());
    context_->SetUniqueNameCounter(0);
    // Every object needs at least its kind name and a base record.
    if (count > 0 &&
        !r.CheckCount(static_cast<uint64_t>(count), 16, "the object count runs past the end of the file")) {
        Clear();
        return Fail(fileName, r.ErrorOffset(), r.Error());
    }
    for (int32_t i = 0; i < count; ++i) {
        char kindName[16];
        const size_t at = r.Offset();
        if (!r.Bytes(kindName, sizeof kindName)) {
            Clear();
            return Fail(fileName, r.ErrorOffset(), r.Error());
        }
        const int kind = EffectKindFromName(kindName);
        std::unique_ptr<EffectObject> object = MakeEffectObject(kind, this, true);
        if (!object) {
            Clear();
            char reason[64];
            std::snprintf(reason, sizeof reason, "object %d has an unknown kind", static_cast<int>(i));
            return Fail(fileName, at, reason);
        }
        // Reset for each object because a failed object Load has two meanings. With the flag set,
        // the allowance ran out and the objects before it are kept; without it the data is broken
        // and the whole effect is cleared.
        keysOverAllowance = false;
        const bool loaded = object->Load(r);
        if (!loaded && !keysOverAllowance) {
            Clear();
            RecomputeTimeRange();
            return Fail(fileName, r.ErrorOffset(), r.Error());
        }
        if (loaded) object->Build();
        // Its vertices uploaded once, updated at the restart and at least
        // once when played; the keys and the object itself count as well.
        const uint64_t cost =
            loaded ? kObjectCost + kKeyCost * object->data->keys.size() + 3 * UpdateCost(*object) : 0;
        // An object that does not fit is dropped with all that follow, yet the load still succeeds
        // with the earlier ones. A mesh of 4 vertices, for instance, spends 3 * (1 + 4) = 15 on
        // updates, besides the object and key costs.
        if (!loaded || cost > loadWorkLeft) {
            static plat::LogLimiter limiter;
            limiter.Printf(
                "Warning: Effect::Load(), \"%s\": only %d of %d objects fit the loading allowance; "
                "the rest are left out\n",
                plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str(), static_cast<int>(i),
                static_cast<int>(count));
            loadWorkLeft = 0;
            break;
        }
        loadWorkLeft -= cost;
        // The range grows with each object, so a later broken one leaves
        // the range of what came before without a rescan per object.
        const float start = object->StartTime(), end = object->EndTime();
        Append(std::move(object));
        // Clear leaves the old time range standing, so the first object starts a fresh one instead
        // of widening that of the previous effect.
        if (objects.size() == 1) {
            RecomputeTimeRange();
        } else {
            startTime = std::min(startTime, start);
            endTime = std::max(endTime, end);
            duration = endTime - startTime;
        }
    }
    // The order matters: the range is built from the object times, and Restart evaluates at the
    // startTime that the range gives.
    RecomputeAllTimes();
    RecomputeTimeRange();
    Restart();
    // Ribbons sample their links' paths once the links are resolved.
    bool ribbons = false;
    for (auto& o : objects) {
        if (o->kind != kEffectDrag) continue;
        o->RecomputeTimes();
        ribbons = true;
    }
    if (ribbons) Evaluate(startTime);
    // Sorting reads the link pointers, so it has to come after Restart has resolved them.
    SortUpdateOrder();
    // A loaded effect starts hidden; its user has to call SetVisible to show it.
    SetVisible(0);
    return 1;
}

std::vector<uint8_t> Effect::Save() {
    EffectWriter w;
    w.Bytes(kMagic, 11);
    w.I32(static_cast<int32_t>(objects.size()));
    // Follows fileOrder_ rather than objects, which may have been sorted for updating. Append adds
    // to both, so the count written above fits.
    for (EffectObject* o : fileOrder_) {
        char kindName[16] = {};
        CopyBounded(kindName, sizeof kindName, o->kindName);
        w.Bytes(kindName, sizeof kindName);
        o->Save(w);
    }
    return w.bytes;
}

void Effect::RecomputeAllTimes() {
    for (auto& o : objects) o->RecomputeTimes();
}

// Rebuilds all links from names. During the pass each link slot has its own forest in chainEnd_,
// in which every object begins as the end of its own chain, and AcceptLink joins chains as links
// are accepted. This spares a walk along whole chains for each new link. The old links are
// forgotten first so that they agree with the empty forest.
void Effect::ResolveAllLinks() {
    ForgetAllLinks();
    IndexNames();
    linkPlace_.clear();
    linkPlace_.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) linkPlace_.emplace(objects[i].get(), i);
    for (std::vector<size_t>& ends : chainEnd_) {
        ends.resize(objects.size());
        for (size_t i = 0; i < ends.size(); ++i) ends[i] = i;
    }
    resolving_ = true;
    for (auto& o : objects) o->ResolveLinks();
    resolving_ = false;
    linkPlace_.clear();
    for (std::vector<size_t>& ends : chainEnd_) ends.clear();
    // The name index lives only for this pass. Later lookups scan the list, so they also see
    // objects added or renamed since.
    names_.clear();
    namesIndexed_ = false;
}

// Follows one slot's chain to the object that has no accepted link yet, pointing each visited
// place at its grandparent to shorten later walks. For 0 to 1 to 2 to 3, starting at 0 sets up[0]
// to 2, goes on to 2 and returns 3.
size_t Effect::ChainEnd(int which, size_t i) {
    std::vector<size_t>& up = chainEnd_[static_cast<size_t>(which - 1)];
    while (up[i] != i) {
        ++lookupSteps;
        up[i] = up[up[i]];
        i = up[i];
    }
    return i;
}

// Decides whether self may link to target through slot 1 or 2 without closing a loop in that slot.
// Self links and null pointers are refused.
bool Effect::AcceptLink(const EffectObject* self, const EffectObject* target, int which) {
    if (self == nullptr || target == nullptr || target == self) return false;
    ++lookupSteps;
    if (resolving_) {
        auto s = linkPlace_.find(self), t = linkPlace_.find(target);
        // A target outside the list (the root) links nowhere: no cycle.
        if (t == linkPlace_.end()) return true;
        if (s != linkPlace_.end()) {
            const size_t end = ChainEnd(which, t->second);
            // If the target's chain already ends at self, the new link would close a loop. Once A
            // links to B, A's chain ends at B, so a link from B to A finds B itself and is
            // refused.
            if (end == s->second) return false;
            chainEnd_[static_cast<size_t>(which - 1)][s->second] = end;
            return true;
        }
    }
    // One link set on its own: walk the target's chain, bounded so that a
    // cycle among other objects cannot hold the walk either.
    const size_t limit = objects.size() + 2;
    const EffectObject* from = target;
    for (size_t step = 0; from != nullptr && step <= limit; ++step) {
        ++lookupSteps;
        if (from == self) return false;
        from = which == 1 ? from->linkObject1 : from->linkObject2;
    }
    // Null means that the chain ended without meeting self. Running out of steps leaves from set,
    // and the link is refused.
    return from == nullptr;
}

void Effect::RecomputeTimeRange() {
    // The range begins at 0 and only widens, so objects running from 2 to 5 give 0 to 5 and a
    // duration of 5. With path sampling on, the root's own range is the starting point instead.
    startTime = endTime = 0.0f;
    if (pathSamplingOption != 0 && root) {
        startTime = root->StartTime();
        endTime = root->EndTime();
    }
    for (auto& o : objects) {
        startTime = std::min(startTime, o->StartTime());
        endTime = std::max(endTime, o->EndTime());
    }
    duration = endTime - startTime;
}

void Effect::Evaluate(float t) {
    // The mutex is recursive because an evaluation can start another one on the same thread, which
    // would deadlock on a plain mutex.
    std::lock_guard<std::recursive_mutex> guard(lock);
    time = t;
    const float step = context_->FrameTime();
    elapsedTime += step;
    // elapsedTime takes the frame time as it is, but frameStep does not go below 0.
    frameStep = step < 0.0f ? 0.0f : step;
    // The root goes first so that objects linked to the placement or to character points read this
    // frame's matrices. Without a source the last placement stays.
    if (attachMode == 1 && root) {
        root->SetTime(t);
        if (root->GetSource() != nullptr) placement = root->GetMatrix();
    }
    // Indexed: a ribbon's sampling may evaluate the effect from inside.
    for (size_t i = 0; i < objects.size(); ++i) {
        EffectObject* o = objects[i].get();
        if (o->StartTime() <= endTime) {
            o->SetTime(t);
            ++objectUpdates;
        }
    }
}

void Effect::UpdateVisibility() {
    for (auto& o : objects) o->UpdateVisibility();
}

void Effect::SetVisible(int flag) {
    for (auto& o : objects) o->SetNodeVisible(flag);
}

// Links are resolved before the evaluation that uses them, and the particle pools are reset after
// it.
void Effect::Restart() {
    ResolveAllLinks();
    Evaluate(startTime);
    for (auto& o : objects)
        if (o->kind == kEffectParticle) static_cast<EffectParticle*>(o.get())->ResetPool();
}

// Replaces the target's content with copies of this effect's objects. Link pointers must name the
// target's own objects, so the closing Restart resolves them anew by name. Copying itself or to
// null does nothing and returns 0.
int Effect::CopyTo(Effect* target) {
    if (target == nullptr || target == this) return 0;
    target->attachMode = attachMode;
    target->startTime = startTime;
    target->endTime = endTime;
    target->duration = duration;
    target->looping = looping;
    target->placement = placement;
    target->pathSamplingOption = pathSamplingOption;
    target->pathDisplayOption = pathDisplayOption;
    target->time = 0.0f;
    target->frameStep = 0.0f;
    // Used instead of Clear so that the context's name counter keeps running.
    target->DestroyObjects();
    // Walks the update order, so the copy of a sorted effect needs no sort of its own; this order
    // also becomes the target's file order.
    for (auto& o : objects) {
        std::unique_ptr<EffectObject> copy = MakeEffectObject(o->kind, target, false);
        if (!copy) continue;
        o->CopyTo(copy.get());
        target->Append(std::move(copy));
    }
    // An empty target keeps the range copied above, which a recompute would rebuild from 0.
    if (!target->objects.empty()) target->RecomputeTimeRange();
    target->Restart();
    return 1;
}

// The mode is stored even if binding fails. Only mode 1 uses the character and returns the result
// of Bind, or 0 without a root; other modes return mode - 1, so 0 gives -1 and 2 gives 1.
int Effect::AttachToCharacter(EffectCharacterSource* character, int mode) {
    attachMode = mode;
    if (mode == 1) return root ? root->Bind(character) : 0;
    return mode - 1;
}

void Effect::SortUpdateOrder() {
    // Kahn's order over the link edges, non-particles before particles,
    // keeping the file order among objects that do not depend on each other:
    // of the objects whose links are placed, the earliest goes next.
    const size_t n = objects.size();
    std::unordered_map<const EffectObject*, size_t> at;
    at.reserve(n);
    for (size_t i = 0; i < n; ++i) at.emplace(objects[i].get(), i);
    // A link holds an object back only when it names another object of this
    // list of the same pass (a particle a non-particle links to does not).
    auto dependency = [&](size_t i, const EffectObject* dep) -> size_t {
        const EffectObject* o = objects[i].get();
        if (dep == nullptr || dep == o) return n;
        auto it = at.find(dep);
        if (it == at.end()) return n;
        if ((dep->kind == kEffectParticle) != (o->kind == kEffectParticle)) return n;
        return it->second;
    };
    // Noted in advance because objects[i] becomes null once its object has moved to the sorted
    // list.
    std::vector<char> particle(n, 0);
    for (size_t i = 0; i < n; ++i) particle[i] = objects[i]->kind == kEffectParticle ? 1 : 0;
    std::vector<int> waiting(n, 0);
    std::vector<std::vector<size_t>> followers(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t d1 = dependency(i, objects[i]->linkObject1);
        const size_t d2 = dependency(i, objects[i]->linkObject2);
        // Two links to the same object count as one dependency.
        for (size_t d : {d1, d2 == d1 ? n : d2}) {
            if (d == n) continue;
            ++waiting[i];
            followers[d].push_back(i);
        }
    }
    std::vector<std::unique_ptr<EffectObject>> sorted;
    sorted.reserve(n);
    std::vector<char> done(n, 0);
    for (int pass = 0; pass < 2; ++pass) {
        const bool particles = pass == 1;
        // A min-heap on the place in the list. If object 0 links to 2 and 1 is free, then 1 and 2
        // are ready, 1 goes first, 2 follows and releases 0, giving 1, 2, 0.
        std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;
        for (size_t i = 0; i < n; ++i)
            if ((particle[i] != 0) == particles && waiting[i] == 0) ready.push(i);
        while (!ready.empty()) {
            const size_t i = ready.top();
            ready.pop();
            ++lookupSteps;
            done[i] = 1;
            // Followers belong to the same pass, since dependency ignores links across passes, so
            // no particle enters the queue early.
            for (size_t f : followers[i])
                if (--waiting[f] == 0) ready.push(f);
            sorted.push_back(std::move(objects[i]));
        }
        // Whatever is left (it cannot be, links refuse cycles) keeps its order.
        for (size_t i = 0; i < n; ++i) {
            if (done[i] || (particle[i] != 0) != particles) continue;
            done[i] = 1;
            sorted.push_back(std::move(objects[i]));
        }
    }
    objects = std::move(sorted);
}

EffectObject* Effect::FindObject(const char* name) {
    if (name == nullptr) return nullptr;
    // ROOT stands for the placement, which has no object; FindLinkMatrix handles that name.
    if (std::strcmp(name, "ROOT") == 0) return nullptr;
    // While attached in mode 1, the character's names come before object names and all lead to the
    // root object. In other modes "Character" is looked up like any other name.
    if (attachMode == 1 && root) {
        if (std::strcmp(name, "Character") == 0) return root->GetSource() != nullptr ? root.get() : nullptr;
        if (root->FindPoint(name) >= 0) return root.get();
        for (int w = 0; w < root->GetWeaponCount(); ++w)
            if (root->FindWeaponEnd(w, name) >= 0) return root.get();
    }
    if (namesIndexed_) {
        ++lookupSteps;
        auto it = names_.find(name);
        return it != names_.end() ? it->second[0] : nullptr;
    }
    for (auto& o : objects) {
        ++lookupSteps;
        if (std::strcmp(o->name, name) == 0) return o.get();
    }
    return nullptr;
}

// Gives the matrix a link should follow and does not return null: a name that is not found falls
// back to the placement. outKind becomes 1 for the placement by name and for character or weapon
// points, and 2 for "Character" or another object. It is not written for a name that is not found,
// so the caller must preset it.
const EffectMatrix* Effect::FindLinkMatrix(const char* name, const EffectObject* self, int* outKind) {
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, "ROOT") == 0) {
        if (outKind != nullptr) *outKind = 1;
        // The address is handed out, not a copy, so a link sees each new placement that Evaluate
        // stores.
        return &placement;
    }
    if (std::strcmp(name, "Character") == 0) {
        if (outKind != nullptr) *outKind = 2;
        if (attachMode == 1) return root && root->GetSource() != nullptr ? &root->GetMatrix() : &placement;
    }
    if (attachMode == 1 && root) {
        for (int w = 0; w < root->GetWeaponCount(); ++w)
            for (int e = 0; e < 2; ++e) {
                const char* pointName = EffectCharacter::GetWeaponPointName(w, e);
                const EffectMatrix* m = root->GetWeaponPointMatrix(w, e);
                if (pointName != nullptr && m != nullptr && std::strcmp(pointName, name) == 0) {
                    if (outKind != nullptr) *outKind = 1;
                    return m;
                }
            }
        if (const EffectMatrix* m = root->GetPointMatrixByName(name)) {
            if (outKind != nullptr) *outKind = 1;
            return m;
        }
    }
    EffectObject* named = nullptr;
    if (namesIndexed_) {
        ++lookupSteps;
        auto it = names_.find(name);
        // An object must not follow its own matrix, so one that links to its own name gets the
        // next holder of that name.
        if (it != names_.end()) named = it->second[0] != self ? it->second[0] : it->second[1];
    } else {
        for (auto& o : objects) {
            ++lookupSteps;
            if (o.get() != self && std::strcmp(o->name, name) == 0) {
                named = o.get();
                break;
            }
        }
    }
    if (named != nullptr) {
        if (outKind != nullptr) *outKind = 2;
        return &named->GetMatrix();
    }
    return &placement;
}

int32_t Effect::GetWeaponCount() const {
    return attachMode == 1 && root ? root->GetWeaponCount() : 0;
}

// A valid weapon has two points, its ends; any other index, or a mode other than 1, gives 0.
int32_t Effect::GetWeaponPointCount(int32_t weapon) const {
    return weapon >= 0 && weapon < GetWeaponCount() ? 2 : 0;
}

const char* Effect::GetWeaponPointName(int32_t weapon, int32_t point) const {
    return weapon >= 0 && weapon < GetWeaponCount() ? EffectCharacter::GetWeaponPointName(weapon, point)
                                                    : nullptr;
}

const EffectMatrix* Effect::GetWeaponPointMatrix(int32_t weapon, int32_t point) const {
    return attachMode == 1 && root ? root->GetWeaponPointMatrix(weapon, point) : nullptr;
}

// Null when no character is attached in mode 1, unlike FindLinkMatrix, which falls back to the
// placement.
const EffectMatrix* Effect::GetBoneMatrix(const char* name) const {
    return attachMode == 1 && root ? root->GetPointMatrixByName(name) : nullptr;
}
