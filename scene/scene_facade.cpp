/*
 * Turns numeric handles into scenes, nodes and character models for the length of one call and
 * forwards the call to them. A lookup by Get() yields the object or null; the pointer lives in a
 * local and is not kept in the handle, so a handle may outlive its object. Camera, light, sound,
 * model and particle calls also need the node to be of that kind. The result for a stale handle
 * differs by method: 0 or null in many, -1 or -3 in others, so callers must know which one they
 * are testing for.
 */
#include "scene/scene_facade.h"

#include "scene/character_model.h"
#include "scene/particle_nodes.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/sound_node.h"

namespace {

// Resolves a node handle and casts only when the node's stored kind equals the one asked for, so a
// stale handle and a node of another kind both give null. The compiler does not check that T and
// kind belong together: a mismatched pair would pass the test and make the static_cast invalid.
template <class T>
T* As(uint32_t handle, int kind) {
    SceneNode* n = LookupSceneNode(handle);
    return n != nullptr && n->kind == kind ? static_cast<T*>(n) : nullptr;
}

}  // namespace

// Declares the local s and returns 0 from the enclosing method when the scene is gone. It expands
// to several statements, so it must stand on its own at the top of a body, never as the single
// statement of an unbraced if.
#define VH_SCENE(s)                          \
    SceneGraph* s = LookupSceneGraph(Get()); \
    if (s == nullptr) return 0
// The same guard for nodes of whatever kind. Use it only where 0 is an acceptable answer for a
// stale handle; methods that need another value spell the lookup out or use VH_MOVER.
#define VH_NODE(n)                         \
    SceneNode* n = LookupSceneNode(Get()); \
    if (n == nullptr) return 0

uint32_t SceneGraphHandle::GetRoot() const {
    VH_SCENE(s);
    // The scene holds its root as an object, so the handle has to be searched for before it can be
    // given out.
    return FindEngineRootHandle(s->Root());
}
int SceneGraphHandle::SelectGroup(int group) const {
    VH_SCENE(s);
    // The result is the selected group's number, not a success flag, so it must not be tested as
    // 1/0.
    return s->SelectGroup(group)->number;
}
uint32_t SceneGraphHandle::CreateGroupNode(uint32_t parent) const {
    VH_SCENE(s);
    return s->CreateGroupNode(parent);
}
uint32_t SceneGraphHandle::CreateCamera(uint32_t parent) const {
    VH_SCENE(s);
    return s->CreateCamera(parent);
}
uint32_t SceneGraphHandle::CreateLight(uint32_t parent) const {
    VH_SCENE(s);
    return s->CreateLight(parent);
}
uint32_t SceneGraphHandle::CreateSoundNode(uint32_t parent) const {
    VH_SCENE(s);
    return s->CreateSoundNode(parent);
}
uint32_t SceneGraphHandle::CreateModel(const char* file, int adjacency) const {
    VH_SCENE(s);
    return s->CreateModel(file, adjacency);
}
int SceneGraphHandle::DestroyNode(uint32_t node) const {
    VH_SCENE(s);
    // The 1 below says only that the scene was live. Whether the node handle named anything is not
    // reported; DestroyCharacter answers in the same way.
    s->DestroyNode(node);
    return 1;
}
uint32_t SceneGraphHandle::CreateParticleEmitter(uint32_t parent) const {
    VH_SCENE(s);
    return s->CreateParticleEmitter(parent);
}
uint32_t SceneGraphHandle::CreateParticleForce(uint32_t parent) const {
    VH_SCENE(s);
    return s->CreateParticleForce(parent);
}
uint32_t SceneGraphHandle::LoadCharacter(const char* file) const {
    VH_SCENE(s);
    return s->LoadCharacter(file);
}
int SceneGraphHandle::DestroyCharacter(uint32_t character) const {
    VH_SCENE(s);
    s->DestroyCharacter(character);
    return 1;
}
int SceneGraphHandle::CastRay(const uint32_t* nodes, int count, const float* origin3, const float* direction3,
                              uint32_t* hitNode, float* hitPoint3) const {
    VH_SCENE(s);
    // On a stale scene the guard has already returned 0 and hitNode and hitPoint3 are left
    // unwritten, so read them only after checking the result.
    return s->RayCast(nodes, count, origin3, direction3, hitNode, hitPoint3);
}

// Guard for the movement calls, whose result comes from the node itself: -3 marks a stale handle
// instead of 0. As -3 counts as true in a plain if, callers have to compare the value. DropOnto
// uses VH_NODE and gives 0 instead.
#define VH_MOVER(n)                        \
    SceneNode* n = LookupSceneNode(Get()); \
    if (n == nullptr) return -3

int SceneNodeHandle::GetWorldPose(float* position3, float* front3, float* up3) const {
    VH_NODE(n);
    Vec3 p{}, f{}, u{};
    // The pose is read into locals first, so the node gets three valid pointers even when the
    // caller wants only part of the pose.
    n->GetWorldPose(&p, &f, &u);
    const Vec3* from[3] = {&p, &f, &u};
    float* to[3] = {position3, front3, up3};
    for (int i = 0; i < 3; ++i) {
        // A null output is skipped, not an error: with position3 and up3 given and front3 null, i
        // = 0 and i = 2 are copied, i = 1 is passed over and the result is still 1.
        if (to[i] == nullptr) continue;
        to[i][0] = from[i]->x;
        to[i][1] = from[i]->y;
        to[i][2] = from[i]->z;
    }
    return 1;
}
int SceneNodeHandle::SetWorldPose(const float* position3, float* front3, float* up3) const {
    VH_NODE(n);
    // front3 and up3 are not const here and go straight to the node, so do not count on the
    // caller's arrays keeping their values. position3 is read-only.
    n->SetWorldPose(position3, front3, up3);
    return 1;
}
int SceneNodeHandle::MoveForward(float distance, int followGround, float heightOffset, int alignToGround,
                                 int collision) const {
    VH_MOVER(n);
    return n->MoveForward(distance, followGround, heightOffset, alignToGround, collision);
}
int SceneNodeHandle::MoveSideways(float distance, int followGround, float heightOffset, int alignToGround,
                                  int collision) const {
    VH_MOVER(n);
    return n->MoveSideways(distance, followGround, heightOffset, alignToGround, collision);
}
int SceneNodeHandle::DropOnto(uint32_t ground, float heightOffset) const {
    VH_NODE(n);
    return n->DropOnto(ground, heightOffset);
}
uint32_t SceneNodeHandle::GetGround() const {
    VH_NODE(n);
    // 0 stands both for a stale handle and for a live node with no ground under it.
    return n->groundNode != nullptr ? n->groundNode->Handle() : 0;
}
int SceneNodeHandle::GetGroundFace() const {
    VH_NODE(n);
    // A stale handle gives 0 as well, so the number alone does not prove that the node exists;
    // GetGround tells whether there is a ground to which the face could belong.
    return n->groundFace;
}
int SceneNodeHandle::SetCollisionPair(uint32_t other, int ownShape, int otherShape, int ownProbe,
                                      int otherProbe) const {
    VH_NODE(n);
    return n->SetCollisionPair(other, ownShape, otherShape, ownProbe, otherProbe);
}
int SceneNodeHandle::RemoveCollisionPair(uint32_t other) const {
    VH_NODE(n);
    return n->RemoveCollisionPair(other);
}
int SceneNodeHandle::SetGroundProbe(float distance, float degrees) const {
    VH_NODE(n);
    n->SetGroundProbe(distance, degrees);
    return 1;
}
int SceneNodeHandle::MoveUp(float distance, int collision) const {
    VH_MOVER(n);
    return n->MoveUp(distance, collision);
}
int SceneNodeHandle::Turn(float degrees, int collision) const {
    VH_MOVER(n);
    return n->Turn(degrees, collision);
}
int SceneNodeHandle::Pitch(float degrees, int collision) const {
    VH_MOVER(n);
    return n->Pitch(degrees, collision);
}

uint32_t SceneNodeHandle::GetParent() const {
    VH_NODE(n);
    return n->GetParentHandle();
}
int SceneNodeHandle::SetParent(uint32_t node) const {
    VH_NODE(n);
    return n->SetParent(node);
}
int SceneNodeHandle::SetVisible(int flag) const {
    VH_NODE(n);
    n->SetVisible(flag);
    return 1;
}
int SceneNodeHandle::SetAlpha(float a) const {
    VH_NODE(n);
    n->SetAlpha(a);
    return 1;
}
int SceneNodeHandle::SetVertexMode(int mode) const {
    VH_NODE(n);
    n->SetVertexMode(mode);
    return 1;
}
int SceneNodeHandle::SetRenderOption(int option, int value) const {
    VH_NODE(n);
    n->SetRenderOption(option, value);
    return 1;
}
int SceneNodeHandle::SetMatrix(const float* m, int mode) const {
    VH_NODE(n);
    n->SetMatrix(m, mode);
    return 1;
}
int SceneNodeHandle::Translate(float x, float y, float z, int mode) const {
    VH_NODE(n);
    n->Translate(x, y, z, mode);
    return 1;
}
int SceneNodeHandle::Rotate(int axis, float degrees, int mode) const {
    VH_NODE(n);
    n->Rotate(axis, degrees, mode);
    return 1;
}
int SceneNodeHandle::MoveToScene(uint32_t scene) const {
    VH_NODE(n);
    // Two handles are resolved here, the node's own and the target scene's. Either one being stale
    // gives 0 before anything is changed.
    SceneGraph* target = LookupSceneGraph(scene);
    if (target == nullptr) return 0;
    return n->MoveToScene(target, 1);
}
int SceneNodeHandle::SetCulling(int flag) const {
    VH_NODE(n);
    // Stored directly in the node, with no method call that could react to the change;
    // SetShowBounds works the same way, unlike SetVisible and SetAlpha.
    n->culling = flag;
    return 1;
}
int SceneNodeHandle::SetShowBounds(int flag) const {
    VH_NODE(n);
    n->showBounds = flag;
    return 1;
}
const float* SceneNodeHandle::GetWorldMatrix() const {
    SceneNode* n = LookupSceneNode(Get());
    // The node's own pointer is passed on and no copy is made here. Copy the matrix if it is
    // needed after the node may have moved or been destroyed.
    return n != nullptr ? n->GetWorldMatrix() : nullptr;
}
const float* SceneNodeHandle::GetLocalMatrix() const {
    SceneNode* n = LookupSceneNode(Get());
    return n != nullptr ? n->GetLocalMatrix() : nullptr;
}
int SceneNodeHandle::GetBounds(float* box6, float* centre3, float* radius) const {
    VH_NODE(n);
    // The three outputs go to the node unfiltered; the null test that makes outputs optional in
    // GetWorldPose is not repeated here.
    n->GetBoundingBox(box6);
    n->GetBoundingSphere(centre3, radius);
    return 1;
}
int SceneNodeHandle::LoadModel(const char* file) const {
    VH_NODE(n);
    return n->LoadModel(file);
}
uint32_t SceneNodeHandle::Clone() const {
    VH_NODE(n);
    return n->Clone();
}
uint32_t SceneNodeHandle::DeepCopy() const {
    VH_NODE(n);
    return n->DeepCopy();
}
int SceneNodeHandle::SelectPart(int id, int step) const {
    VH_NODE(n);
    return n->SelectPart(id, step);
}
int SceneNodeHandle::DeletePart() const {
    VH_NODE(n);
    n->DeletePart();
    return 1;
}
int SceneNodeHandle::CountPartMaterials() const {
    VH_NODE(n);
    return n->CountPartMaterials();
}
int SceneNodeHandle::GetPartMaterial(int* out, int capacity) const {
    VH_NODE(n);
    return n->GetPartMaterials(out, capacity);
}
int SceneNodeHandle::ReplacePartMaterial(int oldIndex, int newIndex) const {
    VH_NODE(n);
    return n->ReplacePartMaterial(oldIndex, newIndex, 1);
}
int SceneNodeHandle::SetPartFlags(uint32_t bits) const {
    VH_NODE(n);
    n->SetPartFlags(bits);
    return 1;
}
int SceneNodeHandle::AddPartLabel(int id) const {
    VH_NODE(n);
    n->AddLabelPart(id);
    return 1;
}
int SceneNodeHandle::AddMeshPart(const float* vertices, int vertexCount, int frameCount,
                                 const MeshFace* faces, int faceCount, int updateBounds, int vertexKind,
                                 const VertexWeight* weights) const {
    VH_NODE(n);
    // The weights come last in this method but second in the node's. The new part's pointer is
    // reduced to 1 or 0, so callers never hold a part and reach it through the part calls instead.
    return n->AddWeightedMeshPart(vertices, weights, vertexCount, frameCount, faces, faceCount, updateBounds,
                                  vertexKind) != nullptr;
}
const void* SceneNodeHandle::GetMeshPartInfo(int field) const {
    SceneNode* n = LookupSceneNode(Get());
    return n != nullptr ? n->GetMeshPartInfo(field) : nullptr;
}
int SceneNodeHandle::SetMeshPartVertices(int first, int count, const float* vertices) const {
    VH_NODE(n);
    return n->SetMeshVertices(first, count, vertices);
}
int SceneNodeHandle::AddPointListPart(int mode, int material, const float* points, int count) const {
    VH_NODE(n);
    // As with mesh parts, only success is reported, not the part itself.
    return n->AddPointListPart(mode, material, points, count) != nullptr;
}
int SceneNodeHandle::AddSpritePart(const float* centre, float width, float height, const char* texture,
                                   int frames, int option1, int option2, int option3, int option4,
                                   int updateBounds) const {
    SceneNode* n = LookupSceneNode(Get());
    // A stale handle gives -1 here, not the 0 of VH_NODE, so this result needs its own test and
    // cannot be treated as 1/0 like AddMeshPart's.
    if (n == nullptr) return -1;
    return n->AddSpritePart(centre, width, height, texture, frames, option1, option2, option3, option4,
                            updateBounds);
}
int SceneNodeHandle::StepMorph(float step, int mode, int option) const {
    VH_NODE(n);
    return n->StepMorph(step, mode, option);
}
int SceneNodeHandle::SetDetail(float fraction, int ownMinimum) const {
    VH_NODE(n);
    // Stored before SetDetail runs, because that call takes only the fraction: a minimum set
    // afterwards could not count for this change.
    n->ownMinimum = ownMinimum;
    n->SetDetail(fraction);
    return 1;
}
int SceneNodeHandle::SetAutoDetail(int flag, int ownMinimum) const {
    VH_NODE(n);
    n->SetAutoDetail(flag, ownMinimum);
    return 1;
}
const char* SceneNodeHandle::GetName() const {
    SceneNode* n = LookupSceneNode(Get());
    // The characters belong to the node's string and are not copied, so a caller that keeps the
    // name must copy it before the node is renamed or destroyed.
    return n != nullptr ? n->Name().c_str() : nullptr;
}

// Camera guard: 0 for a stale handle and also for a live node that is not a camera. The setters
// therefore cannot tell the caller which of the two it was.
#define VH_CAMERA(c)                                    \
    CameraNode* c = As<CameraNode>(Get(), kNodeCamera); \
    if (c == nullptr) return 0
int SceneNodeHandle::SetAspect(float v) const {
    VH_CAMERA(c);
    c->SetAspect(v);
    return 1;
}
int SceneNodeHandle::SetNearPlane(float v) const {
    VH_CAMERA(c);
    c->SetNearPlane(v);
    return 1;
}
int SceneNodeHandle::SetFarPlane(float v) const {
    VH_CAMERA(c);
    c->SetFarPlane(v);
    return 1;
}
int SceneNodeHandle::SetFieldOfView(float v) const {
    VH_CAMERA(c);
    c->SetFieldOfView(v);
    return 1;
}
int SceneNodeHandle::GetFrustumPlanes(float* out, int space) const {
    VH_CAMERA(c);
    c->GetFrustumPlanes(out, space);
    return 1;
}
float SceneNodeHandle::GetNearPlane() const {
    CameraNode* c = As<CameraNode>(Get(), kNodeCamera);
    // The three camera getters return the value itself, so failure is -1.0f and not 0; this covers
    // nodes of another kind too.
    return c != nullptr ? c->nearPlane : -1.0f;
}
float SceneNodeHandle::GetFarPlane() const {
    CameraNode* c = As<CameraNode>(Get(), kNodeCamera);
    return c != nullptr ? c->farPlane : -1.0f;
}
float SceneNodeHandle::GetFieldOfView() const {
    CameraNode* c = As<CameraNode>(Get(), kNodeCamera);
    return c != nullptr ? c->fieldOfView : -1.0f;
}

// Light guard, with 0 for a stale handle or a node that is not a light.
#define VH_LIGHT(l)                                  \
    LightNode* l = As<LightNode>(Get(), kNodeLight); \
    if (l == nullptr) return 0
int SceneNodeHandle::SetLightType(int t) const {
    VH_LIGHT(l);
    // Type, intensity and range are written to the fields as given, with no range check here, so a
    // caller has to pass values the drawing code accepts.
    l->lightType = t;
    return 1;
}
int SceneNodeHandle::SetLightIntensity(float v) const {
    VH_LIGHT(l);
    l->intensity = v;
    return 1;
}
int SceneNodeHandle::SetLightRange(float v) const {
    VH_LIGHT(l);
    l->range = v;
    return 1;
}
int SceneNodeHandle::SetLightColor(float r, float g, float b) const {
    VH_LIGHT(l);
    l->SetColor(r, g, b);
    return 1;
}

// Sound guard. It also names its local n, but as a SoundNode, so it cannot be combined with
// VH_NODE(n) in one body.
#define VH_SOUND_NODE(n)                             \
    SoundNode* n = As<SoundNode>(Get(), kNodeSound); \
    if (n == nullptr) return 0

int SceneNodeHandle::SetSound(const char* file) const {
    VH_SOUND_NODE(n);
    return n->SetSound(file);
}
int SceneNodeHandle::PlaySound(int mode) const {
    VH_SOUND_NODE(n);
    return n->Play(mode);
}
int SceneNodeHandle::StopSound() const {
    VH_SOUND_NODE(n);
    n->Stop();
    return 1;
}

int SceneNodeHandle::LoadFaceAdjacency(const char* file) const {
    // The 0 for a wrong kind is the same as a stale handle's; only model nodes have adjacency to
    // load, and AddAdjacentGround has the same limit.
    ModelNode* m = As<ModelNode>(Get(), kNodeModel);
    return m != nullptr ? m->LoadAdjacency(file) : 0;
}
int SceneNodeHandle::AddAdjacentGround(uint32_t node) const {
    ModelNode* m = As<ModelNode>(Get(), kNodeModel);
    return m != nullptr ? m->AddAdjacentGround(node) : 0;
}

// Forces and emitters are separate node kinds with separate guards: an emitter handle given to
// SetForceStrength returns 0 and changes nothing, as does a force handle given to an emitter call.
#define VH_FORCE(f)                                                          \
    ParticleForceNode* f = As<ParticleForceNode>(Get(), kNodeParticleForce); \
    if (f == nullptr) return 0
#define VH_EMITTER(e)                                                              \
    ParticleEmitterNode* e = As<ParticleEmitterNode>(Get(), kNodeParticleEmitter); \
    if (e == nullptr) return 0

int SceneNodeHandle::SetForceStrength(float v) const {
    VH_FORCE(f);
    f->SetStrength(v);
    return 1;
}
int SceneNodeHandle::SetForceMode(int mode) const {
    VH_FORCE(f);
    f->SetMode(mode);
    return 1;
}
int SceneNodeHandle::SetEmitterMode(int mode) const {
    VH_EMITTER(e);
    e->SetEmitterMode(mode);
    return 1;
}
int SceneNodeHandle::SetParticleCapacity(int n) const {
    VH_EMITTER(e);
    // A capacity below 1 is refused before the emitter sees it, so 0 or -5 leaves the old capacity
    // in place. SetParticlesPerEmit and SetEmitRate have no such test and pass n on as it is.
    if (n < 1) return 0;
    e->SetCapacity(n);
    return 1;
}
int SceneNodeHandle::SetParticlesPerEmit(int n) const {
    VH_EMITTER(e);
    e->SetParticlesPerEmit(n);
    return 1;
}
int SceneNodeHandle::SetEmitRate(int n) const {
    VH_EMITTER(e);
    e->SetEmitRate(n);
    return 1;
}
int SceneNodeHandle::SetParticleLife(float life) const {
    VH_EMITTER(e);
    e->SetParticleLife(life);
    return 1;
}
int SceneNodeHandle::SetEmitterShape(int count, const float* values) const {
    VH_EMITTER(e);
    // The count goes with the array so that the emitter knows how many values it may read; a null
    // array or a count below 1 returns 0 without calling it.
    return values != nullptr && count > 0 ? e->SetEmitterShape(values, count) : 0;
}
int SceneNodeHandle::EmitParticles(float count) const {
    VH_EMITTER(e);
    e->Emit(count);
    return 1;
}
int SceneNodeHandle::RewindParticles() const {
    VH_EMITTER(e);
    // The handle keeps no place in the particle list, so two walks over the same emitter with
    // NextParticle should not be interleaved.
    e->RewindParticles();
    return 1;
}
int SceneNodeHandle::NextParticle(int* outIndex, float* position3) const {
    VH_EMITTER(e);
    return e->NextParticle(outIndex, position3);
}
int SceneNodeHandle::KillParticle(int index) const {
    VH_EMITTER(e);
    // Looked up first so that FreeParticle is reached only with an index that names a particle;
    // otherwise the result is 0 and nothing is freed.
    if (e->GetParticle(index) == nullptr) return 0;
    e->FreeParticle(index);
    return 1;
}
int SceneNodeHandle::SetParticlePosition(int index, const float* position3) const {
    VH_EMITTER(e);
    Particle* p = e->GetParticle(index);
    if (p == nullptr || position3 == nullptr) return 0;
    // Only the position is overwritten; the velocity stays, so a moved particle keeps its motion.
    for (int i = 0; i < 3; ++i) p->position[i] = position3[i];
    return 1;
}
int SceneNodeHandle::GetParticleVector(int index, float* velocity3) const {
    VH_EMITTER(e);
    const Particle* p = e->GetParticle(index);
    if (p == nullptr || velocity3 == nullptr) return 0;
    // The vector is the velocity. A position comes from NextParticle, not from here.
    for (int i = 0; i < 3; ++i) velocity3[i] = p->velocity[i];
    return 1;
}

// ---------------------------------------------------------------- character models

#define VH_CHARACTER_OR(c, stale)                    \
    CharacterModel* c = LookupCharacterModel(Get()); \
    if (c == nullptr) return stale

uint32_t CharacterModelHandle::FindSegment(const char* name) const {
    VH_CHARACTER_OR(c, 0);
    // A null name is answered with 0 here and never reaches the model's search.
    return name != nullptr ? c->FindSegment(name) : 0;
}
uint32_t CharacterModelHandle::GetSegment(int i) const {
    VH_CHARACTER_OR(c, 0);
    return c->GetSegment(i);
}
int CharacterModelHandle::GetSegmentCount() const {
    // -1 for a stale handle keeps it apart from a model with 0 segments. A loop running i from 0
    // while i < count simply does nothing in both cases.
    VH_CHARACTER_OR(c, -1);
    return c->SegmentCount();
}
uint32_t CharacterModelHandle::GetRootNode() const {
    VH_CHARACTER_OR(c, 0);
    return c->GetRootHandle();
}
uint32_t CharacterModelHandle::GetAttachedNode(int i) const {
    VH_CHARACTER_OR(c, 0);
    return c->GetAttachedNode(i);
}
uint32_t CharacterModelHandle::GetMotionData() const {
    VH_CHARACTER_OR(c, 0);
    return c->MotionDataHandle();
}
int CharacterModelHandle::AttachNode(uint32_t node) const {
    // Stale is -1 here but 0 in DetachNode, so the two results cannot share one test.
    VH_CHARACTER_OR(c, -1);
    return c->AttachNode(node);
}
int CharacterModelHandle::DetachNode(uint32_t node) const {
    VH_CHARACTER_OR(c, 0);
    return c->DetachNode(node);
}
int CharacterModelHandle::SetPose(int clip, int frame, int apply) const {
    VH_CHARACTER_OR(c, 0);
    // The pose call reports nothing back; the 1 below confirms a live model, not that clip and
    // frame exist.
    c->SetPose(clip, frame, apply);
    return 1;
}
int CharacterModelHandle::SetTransitionPose(int clipA, int clipB, int frame, float turn, int fadeFlag,
                                            int apply) const {
    VH_CHARACTER_OR(c, 0);
    c->SetTransitionPose(clipA, clipB, frame, turn, fadeFlag, apply);
    return 1;
}
int CharacterModelHandle::SetNextClip(int clip) const {
    VH_CHARACTER_OR(c, 0);
    c->SetNextClip(clip);
    return 1;
}
int CharacterModelHandle::SetVisible(int flag) const {
    VH_CHARACTER_OR(c, 0);
    c->SetVisible(flag);
    return 1;
}
int CharacterModelHandle::SetAlpha(float a) const {
    VH_CHARACTER_OR(c, 0);
    c->SetAlpha(a);
    return 1;
}
uint32_t CharacterModelHandle::Clone() const {
    VH_CHARACTER_OR(c, 0);
    return c->Clone();
}
int CharacterModelHandle::SetCollisionPair(uint32_t node, int ownShape, int otherShape, int ownProbe,
                                           int otherProbe) const {
    VH_CHARACTER_OR(c, 0);
    return c->SetCollisionPair(node, ownShape, otherShape, ownProbe, otherProbe);
}
int CharacterModelHandle::RemoveCollisionPair(uint32_t node) const {
    VH_CHARACTER_OR(c, 0);
    return c->RemoveCollisionPair(node);
}
int CharacterModelHandle::LoadMotion(const char* file, int append) const {
    VH_CHARACTER_OR(c, 0);
    // A null file gives 0 before the model is asked, so the motion already loaded is not touched
    // by such a call.
    return file != nullptr ? c->LoadMotion(file, append) : 0;
}
float CharacterModelHandle::Animate(float step, int mode, int apply) const {
    VH_CHARACTER_OR(c, -1.0f);
    // Plays in place: the fourth argument, 0, turns root motion off, and the rest are neutral
    // fillers, namely scales of 1 and no ground following, height offset, alignment or collision.
    return c->Animate(step, mode, apply, 0, 1.0f, 1.0f, 1.0f, 0, 0.0f, 0, 0);
}
float CharacterModelHandle::AnimateWithRootMotion(float step, int mode, int apply, float forwardScale,
                                                  float upScale, float sideScale, int followGround,
                                                  float heightOffset, int alignToGround,
                                                  int collision) const {
    VH_CHARACTER_OR(c, -1.0f);
    // The same model call as Animate with the fourth argument 1, so the caller's scales, ground
    // and collision settings take effect. A change to the model's parameter order has to be made
    // in both places.
    return c->Animate(step, mode, apply, 1, forwardScale, upScale, sideScale, followGround, heightOffset,
                      alignToGround, collision);
}
float CharacterModelHandle::PredictFrame(float step, int mode, int* outClip) const {
    // On a stale handle the result is -1.0f and outClip is not written, so check the frame before
    // using the clip.
    VH_CHARACTER_OR(c, -1.0f);
    return c->PredictFrame(step, mode, outClip);
}
int CharacterModelHandle::MoveUp(float distance, int collision) const {
    // -3 for a stale handle, matching the movement calls of nodes.
    VH_CHARACTER_OR(c, -3);
    return c->MoveUp(distance, collision);
}
int CharacterModelHandle::GetWorldPose(float* position3, float* front3, float* up3) const {
    VH_CHARACTER_OR(c, 0);
    // The model's pose is that of its root node. Going through a node handle repeats the lookup,
    // so a root that no longer exists gives 0, and null outputs are skipped as they are for nodes.
    return SceneNodeHandle(c->GetRootHandle()).GetWorldPose(position3, front3, up3);
}
int CharacterModelHandle::SetWorldPose(const float* position3, float* front3, float* up3) const {
    VH_CHARACTER_OR(c, 0);
    return SceneNodeHandle(c->GetRootHandle()).SetWorldPose(position3, front3, up3);
}
int CharacterModelHandle::GetClip() const {
    // -1, since 0 could be a real clip number; GetFrame uses -1.0f in the same way.
    VH_CHARACTER_OR(c, -1);
    return c->CurrentClip();
}
float CharacterModelHandle::GetFrame() const {
    VH_CHARACTER_OR(c, -1.0f);
    return c->CurrentFrame();
}
int CharacterModelHandle::GetMotionFrameCount() const {
    // Unlike GetClip and GetFrame, a stale handle gives 0 here, the same as a motion without
    // frames. Test for 0 before dividing by the count or wrapping a frame with it.
    VH_CHARACTER_OR(c, 0);
    return c->FrameCount();
}
