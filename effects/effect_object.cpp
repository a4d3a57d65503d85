/*
 * Carries an effect object through loading, key timing, evaluation, linking, copying and release.
 * SetTime is the centre: the track is evaluated, Apply builds the matrix from link frame,
 * position, rotation and scale, and the bounds and the engine node follow from it. Keys, track,
 * mesh and material sit in a data block that copies share by reference count, so a change made
 * through one object reaches the others. A link exists twice, as a pointer here and as an entry in
 * the target's follower list, and both must change together. Path-name helpers and a separate
 * parent and child node tree close the code.
 */
#include "effects/effect_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/effect.h"
#include "effects/effect_context.h"
#include "effects/effect_io.h"
#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

namespace {

struct KindRow {
    int32_t code;
    char name[16];
};

const KindRow kKinds[12] = {
    {2, "AUDIO"}, {3, "BOX"},      {4, "BILLBOARD"}, {5, "CYLINDER"}, {6, "DRAG"},    {7, "DONUT"},
    {8, "MODEL"}, {9, "PARTICLE"}, {10, "PATH"},     {11, "PLANE"},   {12, "SPHERE"}, {13, "TRAPE"},
};

// The position is the index stored in a material, the value is what the engine's render option
// receives: index 6 becomes 9.
const int32_t kBlendFactors[10] = {2, 1, 3, 4, 5, 6, 9, 10, 7, 8};

}  // namespace

// The compare takes in the row's terminator, so only a whole name in the same case matches: "BOX"
// gives 3, "BOXES" and "box" give 0.
int EffectKindFromName(const char* name) {
    if (name == nullptr) return 0;
    for (const KindRow& k : kKinds)
        if (std::strncmp(k.name, name, sizeof k.name) == 0) return k.code;
    return 0;
}

// Null for a code outside the table, such as 0 or 1, so check the result before using it as text.
const char* EffectKindName(int code) {
    for (const KindRow& k : kKinds)
        if (k.code == code) return k.name;
    return nullptr;
}

// The -1 for an index of 10 or more is what ApplyBlendOptions tests for before it falls back to
// the opaque pair.
int EffectBlendFactor(uint32_t index) {
    return index < 10 ? kBlendFactors[index] : -1;
}

EffectMaterial::EffectMaterial() {
    for (auto& c : moreColours)
        for (float& v : c) v = 1.0f;
}

// The order of these writes is the file layout; Load must read the same sequence.
void EffectMaterial::Save(EffectWriter& w) const {
    w.String(texture);
    w.U32(value);
    w.F32s(colour, 3);
    for (const auto& c : moreColours) w.F32s(c, 3);
    w.F32(alpha);
    w.F32(value2);
    w.Bytes(options, 5);
    w.U32(meshOption);
    w.U32(hide);
    w.F32s(uvSpeed, 2);
    w.U32(blendMode);
    w.U32(blendSource);
    w.U32(blendDestination);
}

// Stops at the first failed read, with the earlier fields already overwritten. The 36 bytes
// skipped are the room of the nine floats Save writes from moreColours, so those keep the white
// set by the constructor.
bool EffectMaterial::Load(EffectReader& r) {
    return r.String(texture, sizeof texture) && r.U32(&value) && r.F32s(colour, 3) && r.Skip(36) &&
           r.F32(&alpha) && r.F32(&value2) && r.Bytes(options, 5) && r.U32(&meshOption) && r.U32(&hide) &&
           r.F32s(uvSpeed, 2) && r.U32(&blendMode) && r.U32(&blendSource) && r.U32(&blendDestination);
}

EffectObjectData::EffectObjectData() = default;

// The context has to outlive the block, because ReleaseMaterial asks it for the scene.
EffectObjectData::~EffectObjectData() {
    mesh.Clear();
    ReleaseMaterial();
    keys.clear();
    track.reset();
}

// Going back to -1 makes a repeated call return at once, which matters because both
// ReleaseResources and the destructor come here. It also lets Build create the material again.
void EffectObjectData::ReleaseMaterial() {
    if (material.material < 0) return;
    EngineRootHandle root;
    root.Set(SceneGraphHandle(context != nullptr ? context->Scene() : 0).GetRoot());
    root.ReleaseMaterial(material.material);
    material.material = -1;
}

// ---------------------------------------------------------------------------

EffectObject::EffectObject(Effect* o, bool createData) : owner(o) {
    CopyBounded(kindName, sizeof kindName, "BASE");
    CopyBounded(name, sizeof name, "Channel");
    // Until links are resolved, the effect's own placement serves as the frame.
    linkMatrix1 = linkMatrix2 = owner != nullptr ? &owner->placement : nullptr;
    // An object made without data gets its block from CopyBase, which attaches the source's.
    if (createData) {
        data = new EffectObjectData();
        data->context = owner != nullptr ? &owner->Context() : nullptr;
        ownsData = 1;
    }
}

// The order matters: ReleaseResources still reads the data block and its count, so DropData comes
// last. Being called from a destructor, ReleaseResources runs in this class's version even when a
// derived class overrides it.
EffectObject::~EffectObject() {
    ReleaseResources();
    LeaveFollowers();
    DropData();
}

// The count includes this object: at 2 the block stays for the other user, at 1 it is deleted.
void EffectObject::DropData() {
    if (data == nullptr) return;
    if (--data->refCount <= 0) delete data;
    data = nullptr;
}

// Cuts the links in both directions, so that no other object is left holding a pointer to this
// one.
void EffectObject::LeaveFollowers() {
    auto erase = [this](EffectObject* target, int which) {
        if (target == nullptr) return;
        auto& list = which == 1 ? target->followers1 : target->followers2;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    };
    // The link pointers tell which follower lists to search, so they are cleared only at the end.
    erase(linkObject1, 1);
    erase(linkObject2, 2);
    // Objects that follow this one lose their link to it.
    for (EffectObject* f : followers1)
        if (f->linkObject1 == this) f->linkObject1 = nullptr;
    for (EffectObject* f : followers2)
        if (f->linkObject2 == this) f->linkObject2 = nullptr;
    followers1.clear();
    followers2.clear();
    linkObject1 = linkObject2 = nullptr;
}

void EffectObject::SetName(const char* text) {
    CopyBounded(name, sizeof name, text);
}

// Needs an owner, since the counter belongs to its context. The word "Model" with a counter of 7
// gives "Model_7".
void EffectObject::SetUniqueName(const char* word) {
    char text[64];
    std::snprintf(text, sizeof text, "%s_%d", word, Context().UniqueNameCounter());
    SetName(text);
}

EffectContext& EffectObject::Context() const {
    return owner->Context();
}

uint32_t EffectObject::EngineRoot() const {
    return SceneGraphHandle(Context().Scene()).GetRoot();
}

// The new track starts without key data; RecomputeTimes rebuilds it from the keys. The type passed
// in is not stored in data->trackType, which Build reads.
void EffectObject::SetTrackType(uint32_t type) {
    if (data == nullptr) return;
    data->track.reset();
    data->track = MakeEffectTrack(type, this);
    RecomputeTimes();
}

int EffectObject::SaveKeys(EffectWriter& w) const {
    w.U32(static_cast<uint32_t>(data->keys.size()));
    for (const auto& k : data->keys) k->Save(w);
    return 1;
}

// Replaces the present keys. When a key fails to read, those before it stay in the list and the
// times are not recomputed, so a false result has to end the load.
bool EffectObject::LoadKeys(EffectReader& r) {
    FreeKeys();
    uint32_t count = 0;
    if (!r.U32(&count) ||
        !r.CheckCount(count, EffectKeyframe::kRecordSize, "the key count runs past the end of the file"))
        return false;
    // Keys are read before the object is weighed against the loading
    // allowance: a count that cannot fit stops the load before the reading.
    if (owner != nullptr && static_cast<uint64_t>(count) * Effect::kKeyCost > owner->loadWorkLeft) {
        owner->keysOverAllowance = true;
        r.Fail("the keys need more work than an effect may take");
        return false;
    }
    // The count has passed the file-size check and, with an owner, the work allowance, so a
    // damaged count cannot drive this reservation.
    data->keys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto k = std::make_unique<EffectKeyframe>(this);
        if (!k->Load(r)) return false;
        data->keys.push_back(std::move(k));
    }
    RecomputeTimes();
    return true;
}

// Adds a wave around the path by moving the track's own position, so it has to run before
// ApplyPosition reads that. Mode 1 circles around the direction of travel, mode 2 swings along one
// axis across it, other values change nothing.
void EffectObject::ApplyPathMotion() {
    EffectTrack* track = Track();
    if (data->pathMotion == 0 || track == nullptr) return;
    float t[3];
    track->TangentAt(t, time);
    float p[3];
    EffectVectorPerpendicular(p, t[0], t[1], t[2]);
    float x[3];
    EffectVectorCross(p, t, x);
    EffectMatrix f;
    // The rows form a frame at the track position: two axes across the path, then the tangent. The
    // offset's third component stays 0, so the wave never moves the point along the tangent.
    f.SetRow(0, x);
    f.SetRow(1, p);
    f.SetRow(2, t);
    f.SetRow(3, track->position);
    // Whole turns are dropped before the angle is formed. At time 0.375 and frequency 2 there are
    // 0.75 turns, or 270 degrees, and mode 1 gives an offset of about (0, -amplitude, 0).
    const float phaseTurns = time * track->waveFrequency;
    const float a = (phaseTurns - std::trunc(phaseTurns)) * kEffectTwoPi;
    const float amp = track->waveAmplitude;
    float offset[3] = {0, 0, 0};
    if (data->pathMotion == 1) {
        offset[0] = std::cos(a) * amp;
        offset[1] = std::sin(a) * amp;
    } else if (data->pathMotion == 2) {
        offset[1] = std::sin(a) * amp;
    } else {
        return;
    }
    // Row 3 of the frame holds its own copy of the position, so the result can overwrite the
    // original.
    EffectTransformPoint(track->position, offset, f);
}

// Link 1 supplies the place and link 2 the orientation. Both are read as they stand, so linked
// objects have to be evaluated for the same time before this one.
void EffectObject::ApplyLinkFrame() {
    float pos[3];
    // A path gives its evaluated point directly; for other links the translation row of the link
    // matrix is used.
    if (linkObject1 != nullptr && linkObject1->kind == kEffectPath) {
        std::memcpy(pos, linkObject1->position, sizeof pos);
    } else if (linkMatrix1 != nullptr) {
        linkMatrix1->GetRow(3, pos);
    } else {
        pos[0] = pos[1] = pos[2] = 0;
    }
    if (linkObject2 != nullptr && linkMatrix2 != nullptr)
        baseMatrix = *linkMatrix2;
    else
        baseMatrix.SetIdentity();
    baseMatrix.SetRow(3, pos);
    if (!baseMatrix.Inverse(&inverseBaseMatrix)) ++singularInverses;
    // This discards the matrix of the previous evaluation; the later steps build on the fresh
    // base.
    matrix = baseMatrix;
    inverseMatrix = inverseBaseMatrix;
}

void EffectObject::ApplyPosition() {
    EffectTrack* track = Track();
    if (track == nullptr) return;
    const float* p = track->position;
    if (data->localPosition != 0) {
        matrix.Translate(p[0], p[1], p[2], false);
    } else {
        // Added straight to the translation row, so the rotation taken from link 2 does not turn
        // the offset: a base at (10, 0, 0) with a track position of (1, 2, 3) ends at (11, 2, 3).
        matrix.At(3, 0) += p[0];
        matrix.At(3, 1) += p[1];
        matrix.At(3, 2) += p[2];
    }
}

void EffectObject::ApplyRotationScale() {
    EffectTrack* track = Track();
    if (track != nullptr) {
        const float* q = track->rotation;
        matrix.RotateQuaternion(q[0], q[1], q[2], q[3]);
        matrix.Scale(track->scale[0], track->scale[1], track->scale[2]);
    }
    // Taken after the last change to the matrix, and also without a track, so that the inverse
    // belongs to the finished matrix. A scale of 0 on an axis leaves nothing to invert.
    if (!matrix.Inverse(&inverseMatrix)) ++singularInverses;
}

void EffectObject::ApplyMaterial() {
    EffectTrack* track = Track();
    if (track == nullptr) return;
    EffectMaterial& m = data->material;
    // The mesh may be shared with copies that have other colours at this moment, so the colour is
    // written again right before the push to this object's node.
    if (data->mesh.vertexCount > 0 && node != 0) {
        data->mesh.SetColour(track->colour[0], track->colour[1], track->colour[2], track->alpha);
        PushEffectMesh(node, 7, data->mesh);
    }
    if ((m.uvSpeed[0] != 0.0f || m.uvSpeed[1] != 0.0f) && owner != nullptr && node != 0) {
        // The shift is applied, pushed and taken back, so the stored coordinates stay the base
        // ones apart from rounding. With a speed of 0.5 and an elapsed time of 3 the node receives
        // coordinates moved by 1.5; leaving that in the mesh would add the next shift on top.
        const float du = m.uvSpeed[0] * owner->elapsedTime, dv = m.uvSpeed[1] * owner->elapsedTime;
        data->mesh.OffsetTexCoords(du, dv);
        PushEffectMesh(node, 4, data->mesh);
        data->mesh.OffsetTexCoords(-du, -dv);
    }
    ApplyBlendAndFrames(*track);
}

void EffectObject::ApplyBlendAndFrames(const EffectTrack& track) {
    const EffectMaterial& m = data->material;
    // An alpha of exactly 1 goes to a node with a non-zero blend mode as 0.99; lower values pass
    // unchanged.
    if (m.blendMode != 0 && node != 0)
        SceneNodeHandle(node).SetAlpha(track.alpha == 1.0f ? 0.99f : track.alpha);
    // The clock counts up until it exceeds a thirtieth of a second, then restarts. With frame
    // times of 0.02 the first call passes a step of 0 (0.6 truncated), the second a step of 1 (1.2
    // truncated) and sets the clock to 0.
    if (m.isImageList != 0 && owner != nullptr && m.material >= 0) {
        owner->imageListClock += Context().FrameTime();
        MaterialHandle mh;
        mh.Set(static_cast<uint32_t>(m.material));
        mh.StepFrame(static_cast<int>(std::trunc(owner->imageListClock * 30.0f)), 2);
        if (owner->imageListClock > 1.0f / 30.0f) owner->imageListClock = 0.0f;
    }
}

void EffectObject::ComputeBounds() {
    boundsMatrix = matrix;
    boundsMatrix.Translate(pivotOffset[0], pivotOffset[1], pivotOffset[2], false);
    float corners[8][3];
    EffectBoxCorners(halfExtents, boundsMatrix, corners);
    // Starting from a real corner instead of zero keeps the origin out of the box: extents of 1
    // around x = 5 give 4 to 6. Zero extents, as the base Build leaves them, shrink the box to the
    // pivot point.
    for (int c = 0; c < 3; ++c) boundsMin[c] = boundsMax[c] = corners[0][c];
    for (auto& p : corners)
        for (int c = 0; c < 3; ++c) {
            boundsMin[c] = std::min(boundsMin[c], p[c]);
            boundsMax[c] = std::max(boundsMax[c], p[c]);
        }
}

// Needs a data block. The kind is not written here, and Load depends on this exact order.
void EffectObject::Save(EffectWriter& w) {
    w.String(name);
    w.U32(data->anchorMode);
    w.U32(data->trackType);
    w.U32(data->pathMotion);
    w.U32(data->localPosition);
    w.String(data->link1Name.c_str());
    w.String(data->link2Name.c_str());
    data->material.Save(w);
    SaveKeys(w);
    w.U32(static_cast<uint32_t>(data->extraBytes.size()));
    w.Bytes(data->extraBytes.data(), data->extraBytes.size());
}

// Reads the link names without resolving them; ResolveLinks has to follow once the owner can find
// the other objects.
bool EffectObject::Load(EffectReader& r) {
    if (!r.String(name, sizeof name) || !r.U32(&data->anchorMode) || !r.U32(&data->trackType) ||
        !r.U32(&data->pathMotion) || !r.U32(&data->localPosition) ||
        !r.String(&data->link1Name, kEffectLinkNameMax) || !r.String(&data->link2Name, kEffectLinkNameMax) ||
        !data->material.Load(r) || !LoadKeys(r))
        return false;
    uint32_t extra = 0;
    if (!r.U32(&extra) || !r.CheckCount(extra, 1, "the extra block runs past the end of the file"))
        return false;
    // The trailing block is kept as raw bytes, so Save can write it back unchanged.
    data->extraBytes.resize(extra);
    return r.Bytes(data->extraBytes.data(), extra);
}

// Stores a copy of the key behind those with the same time: a key at 1 added to 0, 1, 1, 2 lands
// just before the 2. The lock is recursive, so a thread that already holds it may call this.
void EffectObject::InsertKey(const EffectKeyframe& key) {
    std::unique_lock<std::recursive_mutex> guard;
    if (owner != nullptr) guard = std::unique_lock<std::recursive_mutex>(owner->lock);
    auto k = std::make_unique<EffectKeyframe>(key);
    auto& keys = data->keys;
    auto at = std::find_if(keys.begin(), keys.end(), [&](const auto& e) { return e->time > k->time; });
    keys.insert(at, std::move(k));
    RecomputeTimes();
}

// Has to run after every change to the keys, since indices, segments, time range and track all
// derive from them. Without keys the range keeps its former values and only the track is rebuilt.
void EffectObject::RecomputeTimes() {
    auto& keys = data->keys;
    if (keys.empty()) {
        if (data->track) data->track->Rebuild();
        return;
    }
    SortKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i]->index = static_cast<int32_t>(i);
        keys[i]->UpdateSegment(i + 1 < keys.size() ? keys[i + 1].get() : nullptr);
    }
    data->startTime = keys.front()->time;
    // The end is the last key's nextTime, not its time, so the segment loop has to come first.
    data->endTime = keys.back()->nextTime;
    data->duration = data->endTime - data->startTime;
    // The track is rebuilt before the sampling, which evaluates it through SetTime.
    if (data->track) data->track->Rebuild();
    if (owner != nullptr && owner->pathDisplayOption != 0) SamplePath();
}

// Initialise uses this to give an object a visible range from 0 to 1.
void EffectObject::AddKeyPair(float t0, float t1) {
    EffectKeyframe a(this);
    a.time = t0;
    a.hidden = 0;
    EffectKeyframe b = a;
    b.time = t1;
    InsertKey(a);
    InsertKey(b);
    RecomputeTimes();
}

// Both ends of the range count as inside. Outside it the new time is stored, but matrix, bounds
// and node keep their last state and the result is 0.
int EffectObject::SetTime(float t) {
    time = t;
    if (t < data->startTime || t > data->endTime) return 0;
    EffectTrack* track = Track();
    if (kind != kEffectAudio && track != nullptr) track->Evaluate(t);
    Apply();
    if (kind != kEffectAudio && track != nullptr) {
        // Copied after Apply so that the wave from ApplyPathMotion is included; objects linked to
        // a path read this position.
        std::memcpy(position, track->position, sizeof position);
        std::memcpy(rotation, track->rotation, sizeof rotation);
    }
    ComputeBounds();
    // Particles and billboards do not get their node matrix from here.
    if (kind != kEffectParticle && kind != kEffectBillboard && node != 0) {
        float m12[12];
        matrix.Get4x3(m12);
        SceneNodeHandle(node).SetMatrix(m12, 0);
    }
    return 1;
}

void EffectObject::SortKeys() {
    // Stable, so keys that share a time keep their order on every platform;
    // a time that is not a number sorts last instead of breaking the order.
    std::stable_sort(data->keys.begin(), data->keys.end(), [](const auto& a, const auto& b) {
        if (std::isnan(a->time)) return false;
        if (std::isnan(b->time)) return true;
        return a->time < b->time;
    });
}

int EffectObject::Build() {
    SetTrackType(data->trackType);
    EffectMaterial& m = data->material;
    // A material that already exists is kept, so building again does not create a second one.
    if (m.material < 0 && m.texture[0] != '\0') {
        const std::string file = PathFileName(m.texture);
        EngineRootHandle root;
        root.Set(EngineRoot());
        const float white[3] = {1, 1, 1};
        m.material =
            root.CreateMaterial(file.c_str(), 0, white, white, white, 1.0f, white, m.options[0], m.options[1],
                                m.options[2], m.options[3], nullptr, nullptr, 0, nullptr, 0, 0);
    }
    const std::string ext = PathExtension(m.texture);
    // Only these two spellings count as an image list; PathExtension does not change the case.
    m.isImageList = (ext == "IFL" || ext == "ifl") ? 1 : 0;
    // Cleared first, so a derived Build that calls this one has to set its extents afterwards.
    for (int i = 0; i < 3; ++i) halfExtents[i] = pivotOffset[i] = 0.0f;
    if (data->pathSampling[0] != 0 && data->pathSampling[1] != 0 && owner != nullptr &&
        owner->pathSamplingOption != 0)
        data->pathSamples.assign(static_cast<size_t>(kPathSamples) * 6, 0.0f);
    return 1;
}

// Copies have ownsData 0 and give up only their node here; the shared block cleans up in its
// destructor when its last user drops it.
void EffectObject::ReleaseResources() {
    if (node != 0) {
        SceneNodeHandle n(node);
        // A clone may have been moved to the context's clone scene by CopyTo, so it is brought
        // back to the scene that destroys it.
        n.MoveToScene(Context().Scene());
        SceneGraphHandle(Context().Scene()).DestroyNode(node);
        node = 0;
    }
    // Shared resources go with the last user: a template deleted before its
    // copies leaves them whole.
    if (ownsData != 0 && data != nullptr && data->refCount <= 1) {
        data->mesh.Clear();
        data->ReleaseMaterial();
        data->pathSamples.clear();
        data->pathSampleCount = 0;
        data->track.reset();
    }
}

// Matches by address, so the pointer must come from the key list; the key once handed to InsertKey
// was copied and is not found. After a removal the pointer is dead.
void EffectObject::RemoveKey(const EffectKeyframe* key) {
    auto& keys = data->keys;
    auto at = std::find_if(keys.begin(), keys.end(), [&](const auto& e) { return e.get() == key; });
    if (at == keys.end()) return;
    keys.erase(at);
    RecomputeTimes();
}

// Links come first because recomputing the times may sample the path, which evaluates the linked
// objects.
void EffectObject::Initialise(bool addDefaultKeys) {
    ResolveLinks();
    if (addDefaultKeys) AddKeyPair(0.0f, 1.0f);
    RecomputeTimes();
    Build();
}

void EffectObject::SamplePoint(float* outWorld, float* outLocal) {
    matrix.GetRow(3, outWorld);
    if (outLocal != nullptr) matrix.GetRow(3, outLocal);
}

int EffectObject::ContainsPoint(const float*) {
    return 0;
}

// The order is fixed: path motion changes the position that ApplyPosition adds, and the link frame
// resets the matrix the later steps extend.
void EffectObject::Apply() {
    ApplyPathMotion();
    ApplyLinkFrame();
    ApplyPosition();
    ApplyRotationScale();
    ApplyMaterial();
}

void EffectObject::FreeKeys() {
    data->keys.clear();
}

int EffectObject::ResolveLinks() {
    return SetLinks(data->link1Name.c_str(), data->link2Name.c_str());
}

void EffectObject::SamplePath() {
    if (data->pathSampling[0] == 0 || data->pathSampling[1] == 0 || owner == nullptr ||
        owner->pathSamplingOption == 0 || data->pathSamples.empty())
        return;
    data->pathLength = 0.0f;
    data->pathSampleCount = 0;
    // The step is 1/49 of the duration: 4.9 seconds give samples 0.1 apart.
    const float step = data->duration * 0.020408163f;
    float previous[3] = {0, 0, 0};
    for (float t = data->startTime; t < data->endTime && data->pathSampleCount < kPathSamples; t += step) {
        // The linked objects move to the sample's time first, because this object's frame is read
        // from them.
        if (linkObject1 != nullptr) linkObject1->SetTime(t);
        if (linkObject2 != nullptr) linkObject2->SetTime(t);
        SetTime(t);
        float p[3];
        if (kind == kEffectPath && linkMatrix1 != nullptr)
            EffectTransformPoint(p, position, *linkMatrix1);
        else
            matrix.GetRow(3, p);
        float* s = &data->pathSamples[static_cast<size_t>(data->pathSampleCount) * 6];
        s[0] = p[0];
        s[1] = p[1];
        s[2] = p[2];
        s[3] = -1.0f;
        s[4] = s[5] = 0.0f;
        // The length is the sum of straight pieces between samples, so the first one adds nothing.
        if (data->pathSampleCount > 0) {
            const float d[3] = {p[0] - previous[0], p[1] - previous[1], p[2] - previous[2]};
            data->pathLength += EffectVectorLength(d);
        }
        std::memcpy(previous, p, sizeof previous);
        ++data->pathSampleCount;
        // With a step of zero the loop would only repeat the same sample until the buffer is full.
        if (step <= 0.0f) break;
    }
    // The sampling moved this object through its whole range, so it returns to the owner's current
    // time.
    SetTime(owner->time);
}

// Uses the same inclusive range as SetTime. An object without a track counts as not hidden.
bool EffectObject::VisibleByRule() const {
    if (owner == nullptr) return false;
    const float t = owner->time;
    if (t < data->startTime || t > data->endTime) return false;
    if (data->material.hide != 0) return false;
    const EffectTrack* track = Track();
    return track == nullptr || track->hidden == 0;
}

void EffectObject::UpdateVisibility() {
    if (node == 0) return;
    SceneNodeHandle(node).SetVisible(VisibleByRule() ? 1 : 0);
}

// Shares the data block instead of duplicating it. The target loses its links and followers and
// falls back to its own effect's placement; the link names arrive with the block, so ResolveLinks
// can connect it again within that effect.
int EffectObject::CopyBase(EffectObject* target) {
    if (target == nullptr || target->kind != kind) return 0;
    std::memcpy(target->kindName, kindName, sizeof kindName);
    std::memcpy(target->name, name, sizeof name);
    target->time = time;
    std::memcpy(target->position, position, sizeof position);
    std::memcpy(target->rotation, rotation, sizeof rotation);
    target->matrix = matrix;
    target->inverseMatrix = inverseMatrix;
    target->baseMatrix = baseMatrix;
    target->inverseBaseMatrix = inverseBaseMatrix;
    std::memcpy(target->halfExtents, halfExtents, sizeof halfExtents);
    std::memcpy(target->pivotOffset, pivotOffset, sizeof pivotOffset);
    target->boundsMatrix = boundsMatrix;
    target->LeaveFollowers();
    target->linkMatrix1 = target->linkMatrix2 =
        target->owner != nullptr ? &target->owner->placement : nullptr;
    // When both already use the same block, dropping and taking it again is skipped and the count
    // stays right.
    if (target->data != data) {
        target->DropData();
        target->data = data;
        ++data->refCount;
        target->ownsData = 0;
    }
    return 1;
}

int EffectObject::CopyDataTo(EffectObject* target) {
    return CopyBase(target);
}

int EffectObject::CopyTo(EffectObject* target) {
    if (!CopyBase(target)) return 0;
    if (kind != kEffectAudio && kind != kEffectParticle && node != 0) {
        const uint32_t clone = SceneNodeHandle(node).DeepCopy();
        if (target->node != 0) SceneGraphHandle(target->Context().Scene()).DestroyNode(target->node);
        target->node = clone;
        SceneNodeHandle c(clone);
        if (target->Context().CloneScene() != 0) c.MoveToScene(target->Context().CloneScene());
        // The clone starts detached and hidden, and appears only when its visibility is next set.
        c.SetParent(0);
        c.SetVisible(0);
        target->ApplyBlendOptions();
    }
    return 1;
}

int EffectObject::SetLinks(const char* name1, const char* name2) {
    // Copied before the assignments below, because ResolveLinks passes pointers into the very
    // strings they replace.
    const std::string n1 = name1 != nullptr ? std::string(name1) : std::string();
    const std::string n2 = name2 != nullptr ? std::string(name2) : std::string();
    data->link1Name = n1.substr(0, kEffectLinkNameMax);
    data->link2Name = n2.substr(0, kEffectLinkNameMax);
    auto erase = [this](EffectObject* target, int which) {
        if (target == nullptr) return;
        auto& list = which == 1 ? target->followers1 : target->followers2;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    };
    erase(linkObject1, 1);
    erase(linkObject2, 2);
    linkObject1 = linkObject2 = nullptr;
    if (owner == nullptr) return 0;
    EffectObject* c1 = owner->FindObject(data->link1Name.c_str());
    EffectObject* c2 = owner->FindObject(data->link2Name.c_str());
    // A link that leads back to this object along its own chain would be a
    // cycle; the owner refuses it. This object left its old targets' follower
    // lists above, so it is on no list of the new ones: no search before
    // adding it.
    if (c1 != nullptr && owner->AcceptLink(this, c1, 1)) {
        linkObject1 = c1;
        c1->followers1.push_back(this);
    }
    if (c2 != nullptr && owner->AcceptLink(this, c2, 2)) {
        linkObject2 = c2;
        c2->followers2.push_back(this);
    }
    linkMatrix1 = owner->FindLinkMatrix(data->link1Name.c_str(), this, nullptr);
    linkMatrix2 = owner->FindLinkMatrix(data->link2Name.c_str(), this, nullptr);
    // A 0 does not mean failure: an object with a single working link also returns it.
    return linkObject1 != nullptr && linkObject2 != nullptr ? 1 : 0;
}

// Clears this side only. Other objects keep their pointers and list entries for this one, so they
// have to be cleared or dropped as well; LeaveFollowers is the call that tidies both sides.
void EffectObject::ForgetLinks() {
    followers1.clear();
    followers2.clear();
    linkObject1 = linkObject2 = nullptr;
}

void EffectObject::SetNodeVisible(int flag) {
    if (node != 0) SceneNodeHandle(node).SetVisible(flag);
}

// Modes 0 to 3 are fixed pairs in the engine's own values, while mode 4 translates stored indices:
// source 4 and destination 5 become 5 and 6, the pair of mode 3. A higher mode leaves the node's
// options as they are.
void EffectObject::ApplyBlendOptions() {
    if (node == 0 || data == nullptr) return;
    const EffectMaterial& m = data->material;
    int src = -1, dst = -1;
    switch (m.blendMode) {
        case 0:
            src = 2, dst = 1;
            break;
        case 1:
            src = 3, dst = 2;
            break;
        case 2:
            src = 1, dst = 4;
            break;
        case 3:
            src = 5, dst = 6;
            break;
        case 4:
            src = EffectBlendFactor(m.blendSource);
            dst = EffectBlendFactor(m.blendDestination);
            // An index outside the table of ten draws the object opaque.
            if (src < 0 || dst < 0) src = 2, dst = 1;
            break;
        default:
            return;
    }
    SceneNodeHandle n(node);
    n.SetRenderOption(11, src);
    n.SetRenderOption(12, dst);
}

// ---------------------------------------------------------------------------

namespace {

// Start of the name part after the last folder separator.
const char* NamePart(const char* path) {
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    return start;
}

}  // namespace

// The folder goes first, so a dot in a folder name does no harm, and only the last dot cuts:
// "fx/fire.01.tga" gives "fire.01".
std::string PathFileName(const char* path) {
    if (path == nullptr) return {};
    std::string name = NamePart(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// Keeps the closing separator, so a file name can be appended directly: "fx/fire.tga" gives "fx/",
// and "fire.tga" gives an empty string.
std::string PathFolder(const char* path) {
    if (path == nullptr) return {};
    return std::string(path, NamePart(path));
}

std::string PathExtension(const char* path) {
    if (path == nullptr) return {};
    const std::string name = NamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// ---------------------------------------------------------------------------

EffectNode::EffectNode() = default;

// Children are not owned: they stay alive and become roots.
EffectNode::~EffectNode() {
    SetParent(nullptr);
    for (EffectNode* c : children)
        if (c->parent == this) c->parent = nullptr;
    children.clear();
}

// Works from the stored world matrix, so UpdateWorldMatrix has to run first after a local change.
// Outputs passed as null are skipped. With an identity matrix, a centre of (0, 1, 0) and extents
// of 1, the corners span 0 to 2 in y.
void EffectNode::GetWorldTransform(EffectMatrix* outMatrix, float* outHalfExtents, float (*outCorners)[3]) {
    EffectMatrix m = worldMatrix;
    float centre[3];
    EffectTransformPoint(centre, localCentre, worldMatrix);
    m.SetRow(3, centre);
    if (outMatrix != nullptr) *outMatrix = m;
    if (outHalfExtents != nullptr) std::memcpy(outHalfExtents, nodeHalfExtents, sizeof nodeHalfExtents);
    if (outCorners != nullptr) EffectBoxCorners(nodeHalfExtents, m, outCorners);
}

// Only widens the present box and never resets it, so a tight box needs fresh limits set
// beforehand.
void EffectNode::ComputeBounds() {
    float corners[8][3];
    GetWorldTransform(nullptr, nullptr, corners);
    for (auto& p : corners)
        for (int c = 0; c < 3; ++c) {
            boxMax[c] = std::max(boxMax[c], p[c]);
            boxMin[c] = std::min(boxMin[c], p[c]);
        }
}

void EffectNode::CopyTo(EffectNode* target) const {
    std::memcpy(target->name, name, sizeof name);
    target->localMatrix = localMatrix;
    target->worldMatrix = worldMatrix;
    target->thirdMatrix = thirdMatrix;
    target->visible = visible;
    target->enabled = enabled;
    target->dirty = dirty;
    std::memcpy(target->boxMax, boxMax, sizeof boxMax);
    std::memcpy(target->boxMin, boxMin, sizeof boxMin);
    std::memcpy(target->localCentre, localCentre, sizeof localCentre);
    std::memcpy(target->nodeHalfExtents, nodeHalfExtents, sizeof nodeHalfExtents);
    target->parent = parent;
}

// Recomputes the ancestors up to the root first, whatever their dirty flags say. The recursion
// ends because SetParent refuses cycles.
void EffectNode::UpdateWorldMatrix() {
    if (parent != nullptr) {
        parent->UpdateWorldMatrix();
        EffectMatrixMultiply(&worldMatrix, localMatrix, parent->worldMatrix);
    } else {
        worldMatrix = localMatrix;
    }
    dirty = 0;
}

// The world matrix stays old until UpdateWorldMatrix runs; only this node is marked, not its
// children.
void EffectNode::SetLocalTransform(const float* m12) {
    localMatrix.SetFrom4x3(m12);
    dirty = 1;
}

void EffectNode::SetLocalMatrix(const EffectMatrix& m) {
    localMatrix = m;
    dirty = 1;
}

// Null detaches the node. A refused parent changes nothing and is not reported: with A above B
// above C, hanging A below C walks up from C, meets A and returns.
void EffectNode::SetParent(EffectNode* node) {
    if (node == parent) return;
    // A node cannot hang below itself or one of its descendants.
    for (EffectNode* p = node; p != nullptr; p = p->parent)
        if (p == this) return;
    if (parent != nullptr) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent = node;
    if (parent != nullptr) parent->children.push_back(this);
    dirty = 1;
}
