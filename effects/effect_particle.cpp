/*
 * Simulates a pool of particles and draws them as quads through one mesh shared by the particle
 * objects of a context. ResolveLinks turns the stored names into emitter, target and path. Build
 * uploads a node sized for the full capacity, and SetTime fills the pool on the first step past
 * the start time. Apply then moves the particles, while UpdateVisibility turns their state into
 * vertices and pushes them to the node. Because the mesh is shared, its contents and counts hold
 * only until another particle object writes to it, so each method sets what it needs just before
 * pushing or uploading. The live particles occupy the front of the pool, slots 0 to liveCount - 1.
 */
#include "effects/effect_particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effects/effect.h"
#include "effects/effect_context.h"
#include "effects/effect_io.h"
#include "effects/effect_shapes.h"
#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

namespace {

// A denominator that is not positive (a life of 0 from the file, a fade
// fraction of 0 or 1) makes the ratio "done" instead of inf or NaN.
float Ratio(float num, float den) {
    // The test is also false for a NaN denominator, which therefore gives 1 as well. Ratio(1, 4)
    // is 0.25 and Ratio(1, 0) is 1.
    return den > 0.0f ? num / den : 1.0f;
}

// Linear, so the two ends may come in either order: a fraction of 0.25 gives 3 for Between(2, 6)
// and 5 for Between(6, 2).
float Between(float a, float b) {
    return a + EffectRandomFraction() * (b - a);
}

}  // namespace

// The mesh belongs to the context, not to this object, so this needs an owner whose context can be
// reached.
EffectMesh& EffectParticle::SharedMesh() const {
    return Context().ParticleMesh();
}

EffectParticle::EffectParticle(Effect* o, bool createData) : EffectObject(o, createData) {
    kind = kEffectParticle;
    CopyBounded(kindName, sizeof kindName, EffectKindName(kEffectParticle));
    SetUniqueName("Particle");
    // EffectObjectData starts both sampling flags at 1; a particle object clears them. There is no
    // data to change when createData left it null.
    if (data != nullptr) data->pathSampling[0] = data->pathSampling[1] = 0;
    // The owner's placement serves as emitter and target frame until ResolveLinks looks up the
    // names.
    emitterMatrix = targetMatrix = owner != nullptr ? &owner->placement : nullptr;
    EffectMesh& mesh = SharedMesh();
    // Only the first particle object to find the mesh empty allocates and fills it. Texture
    // coordinates and indices are the same for each quad, so they are written once here for the
    // largest capacity; later code changes positions, colours and counts only.
    if (mesh.words.empty() && mesh.Allocate(4 * kMaxCapacity, 2 * kMaxCapacity, 6 * kMaxCapacity)) {
        for (int q = 0; q < kMaxCapacity; ++q) {
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k)
                mesh.SetVertex(4 * q + k, 0, 0, 0, nullptr, 0xFFFFFFFFu, uv[k][0], uv[k][1]);
            // Two triangles share the diagonal from corner 0 to corner 2. Quad 1 gets the indices
            // 4, 5, 6 and 4, 6, 7.
            const int t[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
            for (int k = 0; k < 6; ++k)
                mesh.indices[static_cast<size_t>(6 * q + k)] = static_cast<uint16_t>(t[k]);
        }
    }
}

EffectParticle::~EffectParticle() {
    EffectParticle::ReleaseResources();
}

// Spin, triangles, spinRange and turnJitter travel in the extra block of the shared data, so that
// block must be filled before the base class saves. The remaining fields follow in a fixed order,
// some ranges with element 1 before element 0, and Load must read them in exactly that order.
void EffectParticle::Save(EffectWriter& w) {
    EffectWriter extra;
    extra.I32(spin);
    extra.I32(triangles);
    extra.F32s(spinRange, 2);
    extra.F32s(turnJitter, 3);
    data->extraBytes = extra.bytes;
    EffectObject::Save(w);
    w.I32(capacity);
    w.F32(sizeRange[1]);
    w.F32(sizeRange[0]);
    w.F32(storedValues[1]);
    w.F32(storedValues[0]);
    w.F32(steering);
    w.F32s(lifeRange, 2);
    w.F32(speedRange[1]);
    w.F32(speedRange[0]);
    w.F32s(turnRange, 2);
    w.F32s(directionBox[0], 3);
    w.F32s(directionBox[1], 3);
    w.I32(removeAtEnd);
    w.I32(slowDown);
    w.I32(fadeIn);
    w.F32(fadeInFraction);
    w.I32(fadeOut);
    w.F32(fadeOutStart);
    w.String(emitterName);
    w.String(targetName);
    w.String(pathName);
}

bool EffectParticle::Load(EffectReader& r) {
    if (!EffectObject::Load(r)) return false;
    // Reading stops at the first field that fails, so a false return can leave the object partly
    // loaded. The capacity is taken as it stands here; Build and ResetPool clamp it before use.
    if (!r.I32(&capacity) || !r.F32(&sizeRange[1]) || !r.F32(&sizeRange[0]) || !r.F32(&storedValues[1]) ||
        !r.F32(&storedValues[0]) || !r.F32(&steering) || !r.F32s(lifeRange, 2) || !r.F32(&speedRange[1]) ||
        !r.F32(&speedRange[0]) || !r.F32s(turnRange, 2) || !r.F32s(directionBox[0], 3) ||
        !r.F32s(directionBox[1], 3) || !r.I32(&removeAtEnd) || !r.I32(&slowDown) || !r.I32(&fadeIn) ||
        !r.F32(&fadeInFraction) || !r.I32(&fadeOut) || !r.F32(&fadeOutStart) ||
        !r.String(emitterName, sizeof emitterName) || !r.String(targetName, sizeof targetName) ||
        !r.String(pathName, sizeof pathName))
        return false;
    // The seven values of the extra block, as far as it goes.
    const std::vector<uint8_t>& x = data->extraBytes;
    // A shorter block is accepted: values it does not reach keep what the object already had.
    EffectReader e(x.data(), std::min(x.size(), kExtraSize));
    int32_t v = 0;
    if (e.I32(&v)) spin = v;
    if (e.I32(&v)) triangles = v;
    float f = 0;
    if (e.F32(&f)) spinRange[0] = f;
    if (e.F32(&f)) spinRange[1] = f;
    for (float& j : turnJitter)
        if (e.F32(&f)) j = f;
    return true;
}

int EffectParticle::ResolveLinks() {
    if (owner == nullptr) return 0;
    linkMatrix1 = linkMatrix2 = &owner->placement;
    emitter = owner->FindObject(emitterName);
    target = owner->FindObject(targetName);
    path = owner->FindObject(pathName);
    // A particle object never steers by or emits from itself.
    if (emitter == this) emitter = nullptr;
    if (target == this) target = nullptr;
    if (path == this) path = nullptr;
    // The matrices are looked up apart from the object pointers, and the lookup also reports a
    // link kind. Spawn samples a point of the linked object only when that kind is 2 and the
    // pointer is set; otherwise it uses the matrix.
    emitterMatrix = owner->FindLinkMatrix(emitterName, this, &emitterLinkKind);
    targetMatrix = owner->FindLinkMatrix(targetName, this, &targetLinkKind);
    return 1;
}

int EffectParticle::Build() {
    EffectObject::Build();
    // The linked objects are put at the start time before the pool can be filled, since Spawn
    // reads points and matrices from them. A path takes precedence, and an object that is both
    // emitter and target is moved once.
    if (path != nullptr) {
        path->SetTime(StartTime());
    } else {
        if (emitter != nullptr) emitter->SetTime(StartTime());
        if (target != nullptr && target != emitter) target->SetTime(StartTime());
    }
    // The file's capacity is a signed count: it is held to 0..2000.
    capacity = std::clamp(capacity, 0, kMaxCapacity);
    // With this option the particles exist straight after Build; otherwise they wait for the first
    // SetTime inside the time window.
    if (owner != nullptr && owner->pathSamplingOption != 0) ResetPool();
    for (int i = 0; i < 3; ++i) halfExtents[i] = pivotOffset[i] = 0.0f;
    EffectMesh& mesh = SharedMesh();
    // The node is uploaded with room for the whole capacity, whatever the live count. A capacity
    // of 100 gives 400 vertices, 200 faces and 600 indices.
    mesh.vertexCount = 4 * capacity;
    mesh.faceCount = 2 * capacity;
    mesh.indexCount = 6 * capacity;
    node = UploadEffectMesh(Context(), Context().Scene(), &mesh, data->material.material,
                            data->material.meshOption);
    ApplyBlendOptions();
    return 1;
}

void EffectParticle::ReleaseResources() {
    EffectObject::ReleaseResources();
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<EffectParticleRecord>().swap(pool);
    liveCount = 0;
}

void EffectParticle::ResetPool() {
    capacity = std::clamp(capacity, 0, kMaxCapacity);
    // A pool of the right size is reused without allocating. If allocation fails the pool stays
    // empty, and Simulate, BuildQuads and ComputeBounds all return early on an empty pool.
    if (pool.size() != static_cast<size_t>(capacity)) {
        try {
            pool.assign(static_cast<size_t>(capacity), EffectParticleRecord{});
        } catch (const std::bad_alloc&) {
            pool.clear();
            liveCount = 0;
            return;
        }
    }
    liveCount = capacity;
    for (int i = 0; i < capacity; ++i) {
        pool[static_cast<size_t>(i)].index = i;
        Spawn(pool[static_cast<size_t>(i)]);
    }
}

void EffectParticle::Spawn(EffectParticleRecord& p) {
    p.alive = 1;
    if (path != nullptr) {
        // A path particle starts at the path's first key; when the path has no keys it keeps the
        // position already in the record.
        if (!path->data->keys.empty())
            std::memcpy(p.position, path->data->keys.front()->position, sizeof p.position);
    } else {
        if (emitter != nullptr && emitterLinkKind == 2)
            emitter->SamplePoint(p.position, nullptr);
        else if (emitterMatrix != nullptr)
            emitterMatrix->GetRow(3, p.position);
        if (target != nullptr && targetLinkKind == 2)
            target->SamplePoint(p.targetPoint, p.targetLocal);
        else if (targetMatrix != nullptr)
            targetMatrix->GetRow(3, p.targetPoint);
    }
    // One draw sets both sides, so a particle starts out square.
    p.width = p.height = Between(sizeRange[1], sizeRange[0]);
    p.direction[2] = Between(directionBox[0][2], directionBox[1][2]);
    p.direction[1] = Between(directionBox[0][1], directionBox[1][1]);
    p.direction[0] = Between(directionBox[0][0], directionBox[1][0]);
    EffectVectorNormalise(p.direction);
    p.speed = p.startSpeed = Between(speedRange[1], speedRange[0]);
    // Maps a fraction from 0..1 onto -1..1: 0.25 becomes -0.5. The axis is then normalised for the
    // rotation in Simulate.
    p.spinAxis[2] = 2 * EffectRandomFraction() - 1;
    p.spinAxis[1] = 2 * EffectRandomFraction() - 1;
    p.spinAxis[0] = 2 * EffectRandomFraction() - 1;
    EffectVectorNormalise(p.spinAxis);
    p.spinAngle = EffectRandomFraction() * 3.14159f;
    // The range is in degrees per unit of time; the stored speed is in radians.
    p.spinSpeed = Between(spinRange[0], spinRange[1]) * kEffectDegToRad;
    p.age = 0;
    p.turnTimer = 0;
    p.life = Between(lifeRange[0], lifeRange[1]);
    p.turnInterval = Between(turnRange[0], turnRange[1]);
}

// Keeps the live records contiguous by swapping the last one into the gap, so order is not
// preserved. With five live, removing slot 1 moves record 4 into slot 1, marks slot 4 dead and
// leaves four live.
void EffectParticle::Remove(int slot) {
    const int last = liveCount - 1;
    if (slot < 0 || slot > last) return;
    std::swap(pool[static_cast<size_t>(slot)], pool[static_cast<size_t>(last)]);
    pool[static_cast<size_t>(slot)].index = slot;
    pool[static_cast<size_t>(last)].index = last;
    pool[static_cast<size_t>(last)].alive = 0;
    --liveCount;
}

// Ends a particle's life: removed (the caller examines the slot again) or
// born again. `slot` is lowered by one after a removal.
void EffectParticle::Respawn(int* slot) {
    // Lowering the slot cancels the loop's increment, so the record just swapped in is not
    // skipped. It can become -1 for slot 0, so the caller must continue at once without using it.
    if (removeAtEnd != 0) {
        Remove(*slot);
        --*slot;
    } else {
        Spawn(pool[static_cast<size_t>(*slot)]);
    }
}

int EffectParticle::SetTime(float t) {
    time = t;
    // A looping effect keeps `started` when time returns to the start, so its particles carry on
    // into the next pass. Otherwise the flag is cleared and the next step inside the window
    // refills the pool.
    if (t <= StartTime()) {
        if (owner != nullptr && owner->looping != 0) return 0;
        started = 0;
        return 0;
    }
    if (t > EndTime()) return 0;
    // The pool must be filled before the base class handles the new time, so that the first step
    // has particles to work on.
    if (started == 0) {
        ResetPool();
        started = 1;
    }
    EffectObject::SetTime(t);
    return 1;
}

void EffectParticle::Apply() {
    ApplyLinkFrame();
    ApplyMaterial();
    Simulate();
}

void EffectParticle::ApplyMaterial() {
    EffectMesh& mesh = SharedMesh();
    EffectTrack* track = Track();
    if (mesh.words.empty() || track == nullptr) return;
    // This gives the live vertices one common colour; BuildQuads later replaces it with a colour
    // per particle that includes the fades.
    mesh.vertexCount = 4 * liveCount;
    mesh.SetColour(track->colour[0], track->colour[1], track->colour[2], track->alpha);
    PushEffectMesh(node, 2, mesh);
    ApplyBlendAndFrames(*track);
}

void EffectParticle::Simulate() {
    if (pool.empty() || owner == nullptr) return;
    owner->particleSteps += static_cast<uint64_t>(std::max(liveCount, 0));
    const float dt = owner->frameStep;
    for (int i = 0; i < liveCount; ++i) {
        EffectParticleRecord& p = pool[static_cast<size_t>(i)];
        // Speed falls linearly from startSpeed to zero over the life: a start speed of 8 at age 1
        // of 4 gives 6.
        if (slowDown != 0) p.speed = (1.0f - Ratio(p.age, p.life)) * p.startSpeed;
        if (path != nullptr) {
            const float length = path->data->pathLength;
            // The share of the path covered: age 3 at speed 2 on a length of 10 gives 0.6. A path
            // without length counts as finished.
            const float progress = length > 0.0f ? p.age * p.speed / length : 1.0f;
            if (progress >= 1.0f) {
                // A removed particle's slot is examined again; one born again
                // at the path's start ages, turns, steers and spins from there.
                if (removeAtEnd != 0) {
                    Respawn(&i);
                    continue;
                }
                Spawn(p);
            } else {
                // The path object itself is moved to this particle's time to read its position, so
                // afterwards it stands where the last particle handled left it.
                path->SetTime(path->StartTime() + progress * path->data->duration);
                const float* pp = path->Track() != nullptr ? path->Track()->position : p.position;
                // Steering blends two positions: 1 puts the particle on the path, 0 lets it fly
                // freely along its direction, and 0.25 takes a quarter from the path.
                for (int c = 0; c < 3; ++c)
                    p.position[c] =
                        steering * pp[c] + (1 - steering) * (p.position[c] + dt * p.speed * p.direction[c]);
            }
        } else {
            for (int c = 0; c < 3; ++c) p.position[c] += dt * p.speed * p.direction[c];
        }
        p.age += dt;
        p.turnTimer += dt;
        // The age > 0 test keeps a newborn particle with a life of 0 from ending on a step of zero
        // length.
        if (p.age > 0 && p.age >= p.life) {
            Respawn(&i);
            continue;
        }
        // Each turn shifts the heading by up to turnJitter per axis and draws a new speed. A
        // component of 0.5 with a jitter of 0.2 lands between 0.3 and 0.7 before normalising.
        // startSpeed changes too, because slowDown works from it.
        if (p.turnTimer > p.turnInterval) {
            for (int c = 2; c >= 0; --c)
                p.direction[c] = Between(p.direction[c] - turnJitter[c], p.direction[c] + turnJitter[c]);
            EffectVectorNormalise(p.direction);
            p.speed = p.startSpeed = Between(speedRange[1], speedRange[0]);
            p.turnTimer = 0;
        }
        bool steer = false;
        if (target != nullptr && targetLinkKind == 2) {
            // The point is kept in the target's local space and transformed again each step, so it
            // follows a moving target. Reaching the inside of the target ends the particle's life.
            EffectTransformPoint(p.targetPoint, p.targetLocal, target->GetMatrix());
            if (target->ContainsPoint(p.position)) {
                Respawn(&i);
                continue;
            }
            steer = true;
        } else if (targetMatrix != nullptr) {
            EffectTransformPoint(p.targetPoint, p.targetLocal, *targetMatrix);
            steer = true;
        }
        if (steer) {
            float to[3] = {p.targetPoint[0] - p.position[0], p.targetPoint[1] - p.position[1],
                           p.targetPoint[2] - p.position[2]};
            EffectVectorNormalise(to);
            // Only the heading bends; normalising leaves the speed alone. With dt 0.5 and steering
            // 0.2, direction (1, 0, 0) and a target along y give (1, 0.1, 0) before normalising.
            for (int c = 0; c < 3; ++c) p.direction[c] += to[c] * dt * steering;
            EffectVectorNormalise(p.direction);
        }
        if (spin != 0) {
            p.spinAngle += Context().FrameTime() * p.spinSpeed;
            // The matrix is rebuilt from the accumulated angle each step, so rounding errors do
            // not pile up in it. BuildQuads takes rows 0 and 1 as the quad's side vectors.
            p.matrix.SetIdentity();
            p.matrix.RotateAxisAngle(p.spinAngle, p.spinAxis[0], p.spinAxis[1], p.spinAxis[2], false);
            p.matrix.SetRow(3, p.position);
        }
    }
}

void EffectParticle::BuildQuads() {
    EffectMesh& mesh = SharedMesh();
    EffectTrack* track = Track();
    if (mesh.words.empty() || pool.empty() || track == nullptr) return;
    const float* right = Context().CameraVector(0);
    const float* up = Context().CameraVector(1);
    float R0[3], U0[3];
    for (int c = 0; c < 3; ++c) {
        // Without spin, the quads share the camera's right and up vectors, scaled by the track,
        // and so face the camera.
        R0[c] = -right[c] * track->scale[0];
        U0[c] = up[c] * track->scale[1];
    }
    mesh.vertexCount = 4 * liveCount;
    for (int i = 0; i < liveCount; ++i) {
        const EffectParticleRecord& p = pool[static_cast<size_t>(i)];
        float R[3], U[3];
        if (spin != 0) {
            p.matrix.GetRow(0, R);
            p.matrix.GetRow(1, U);
        } else {
            std::memcpy(R, R0, sizeof R);
            std::memcpy(U, U0, sizeof U);
        }
        float v[4][3];
        for (int c = 0; c < 3; ++c) {
            // With position 0, width 2, height 4 and unit axes, the corners are (-1, -2), (1, -2),
            // (1, 2) and (-1, 2). In triangle mode the last two both become (0, 2), so the quad's
            // second triangle has no area and the index list can stay the same.
            v[0][c] = p.position[c] - R[c] * p.width / 2 - U[c] * p.height / 2;
            v[1][c] = v[0][c] + R[c] * p.width;
            if (triangles != 0) {
                v[2][c] = v[1][c] + U[c] * p.height - R[c] * p.width / 2;
                v[3][c] = v[2][c];
            } else {
                v[2][c] = v[1][c] + U[c] * p.height;
                v[3][c] = v[0][c] + U[c] * p.height;
            }
        }
        float alpha = track->alpha;
        // The fades run on the share of life used. With fadeInFraction 0.2, a share of 0.05 shows
        // a quarter of the track's alpha; with fadeOutStart 0.8, a share of 0.9 shows half. Where
        // both apply, the fade-out value replaces the fade-in one.
        const float a = Ratio(p.age, p.life);
        if (fadeIn != 0 && a < fadeInFraction)
            alpha = (1 - Ratio(fadeInFraction - a, fadeInFraction)) * track->alpha;
        if (fadeOut != 0 && a > fadeOutStart)
            alpha = (1 - Ratio(a - fadeOutStart, 1 - fadeOutStart)) * track->alpha;
        const uint32_t colour = ColourFromFloats(track->colour[0], track->colour[1], track->colour[2], alpha);
        for (int k = 0; k < 4; ++k) {
            std::memcpy(mesh.Position(4 * i + k), v[k], sizeof v[k]);
            mesh.Colour(4 * i + k) = colour;
        }
    }
}

void EffectParticle::UpdateVisibility() {
    if (node == 0 || owner == nullptr) return;
    SceneNodeHandle n(node);
    const float t = owner->time;
    const EffectTrack* track = Track();
    // The test uses the effect's time, not the object's. Past the end time a looping effect keeps
    // its particles on show.
    const bool hidden = t < StartTime() || (t > EndTime() && owner->looping == 0) ||
                        data->material.hide != 0 || (track != nullptr && track->hidden != 0);
    if (hidden) {
        n.SetVisible(0);
        return;
    }
    n.SetVisible(1);
    // The shared mesh is filled and pushed within this one call, so another particle object cannot
    // overwrite it in between.
    BuildQuads();
    EffectMesh& mesh = SharedMesh();
    // Slots past the live count collapse to nothing, so removed particles
    // vanish and no other object's quads show through.
    const int* count = static_cast<const int*>(n.GetMeshPartInfo(1));
    float* v = static_cast<float*>(const_cast<void*>(n.GetMeshPartInfo(0)));
    // The node's vertices are 8 floats apart and only the first three, the position, are zeroed.
    // With 10 live particles this starts at vertex 40.
    if (count != nullptr && v != nullptr)
        for (int i = 4 * liveCount; i < *count; ++i)
            std::memset(v + static_cast<size_t>(i) * 8, 0, 3 * sizeof(float));
    mesh.vertexCount = 4 * liveCount;
    PushEffectMesh(node, 1 | 2, mesh);
}

void EffectParticle::ComputeBounds() {
    // An empty pool leaves the previous bounds in place. Otherwise the box encloses the particles'
    // positions, without the size of their quads: x from 2 to 6 gives centre 4 and half extent 2.
    if (pool.empty()) return;
    float lo[3] = {1e10f, 1e10f, 1e10f}, hi[3] = {-1e10f, -1e10f, -1e10f};
    for (int i = 0; i < liveCount; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], pool[static_cast<size_t>(i)].position[c]);
            hi[c] = std::max(hi[c], pool[static_cast<size_t>(i)].position[c]);
        }
    boundsMatrix.SetIdentity();
    const float centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    boundsMatrix.SetRow(3, centre);
    for (int c = 0; c < 3; ++c) {
        halfExtents[c] = (hi[c] - lo[c]) / 2;
        boundsMin[c] = lo[c];
        boundsMax[c] = hi[c];
    }
}

int EffectParticle::CopyTo(EffectObject* t) {
    // The base copy fails unless both objects are of the same kind, which is what makes the cast
    // below valid.
    if (!EffectObject::CopyTo(t)) return 0;
    auto* p = static_cast<EffectParticle*>(t);
    p->capacity = capacity;
    p->removeAtEnd = removeAtEnd;
    p->slowDown = slowDown;
    p->fadeInFraction = fadeInFraction;
    p->fadeOutStart = fadeOutStart;
    p->fadeIn = fadeIn;
    p->fadeOut = fadeOut;
    // Names are copied, not the resolved pointers, so the copy needs its own ResolveLinks to find
    // the objects in its owner.
    std::memcpy(p->emitterName, emitterName, sizeof emitterName);
    std::memcpy(p->targetName, targetName, sizeof targetName);
    std::memcpy(p->pathName, pathName, sizeof pathName);
    p->steering = steering;
    std::memcpy(p->lifeRange, lifeRange, sizeof lifeRange);
    std::memcpy(p->sizeRange, sizeRange, sizeof sizeRange);
    std::memcpy(p->storedValues, storedValues, sizeof storedValues);
    std::memcpy(p->speedRange, speedRange, sizeof speedRange);
    std::memcpy(p->turnRange, turnRange, sizeof turnRange);
    std::memcpy(p->spinRange, spinRange, sizeof spinRange);
    p->spin = spin;
    p->triangles = triangles;
    std::memcpy(p->directionBox, directionBox, sizeof directionBox);
    std::memcpy(p->turnJitter, turnJitter, sizeof turnJitter);
    // Live particles are not copied. With `started` at 0 the copy fills its own pool on its first
    // step inside the time window.
    p->pool.clear();
    p->liveCount = 0;
    p->started = 0;
    EffectContext& context = p->Context();
    EffectMesh& mesh = p->SharedMesh();
    mesh.vertexCount = 4 * capacity;
    mesh.faceCount = 2 * capacity;
    mesh.indexCount = 6 * capacity;
    // The clone scene is used when the context has one, else the normal scene. A node the copy
    // already holds is destroyed first, so that replacing the handle does not leave it behind.
    const uint32_t scene = context.CloneScene() != 0 ? context.CloneScene() : context.Scene();
    if (p->node != 0) SceneGraphHandle(context.Scene()).DestroyNode(p->node);
    p->node = UploadEffectMesh(context, scene, &mesh, data->material.material, data->material.meshOption);
    p->ApplyBlendOptions();
    return 1;
}
