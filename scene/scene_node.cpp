/*
 * Keeps a scene node's local transform, hierarchy links, group-list placement and copies, and
 * samples its animation keys. Transform and parent changes do no matrix work up front: they set
 * dirty on the node and its descendants, and GetWorldMatrix multiplies the local matrices up the
 * parent chain when somebody asks. Changes of visibility or opacity put the node back into its
 * scene's group lists, and opacity also goes to the renderer through the operations table of the
 * scene's environment. Copies are made by creating a node through the scene and filling it,
 * sharing part data by reference count or duplicating it. Key tracks share one reference-counted
 * block, so a copied node reads the same keys as its source.
 */
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine_handle.h"
#include "engine/core/object_list.h"
#include "scene/render_geometry.h"
#include "scene/scene_environment.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"

namespace {

void Identity43(Matrix43* m) {
    Matrix43Identity(m);
}

}  // namespace

// The remainder by 3 picks the component and the half of the range picks the sign: code 4 gives
// index 1 and -1, so (0, -1, 0). Only n equal to 4 touches out[3], so a three-float buffer is
// enough otherwise.
void AxisVector(int code, float* out, int n) {
    if (code < 0 || code > 5) return;
    out[0] = out[1] = out[2] = 0.0f;
    out[code % 3] = code < 3 ? 1.0f : -1.0f;
    if (n == 4) out[3] = 1.0f;
}

// The products are summed in double and narrowed once per component, which limits rounding for
// points far from the origin. The fourth column is ignored, so the matrix must be affine.
Vec3 TransformPoint(const Matrix44& m, const float* p) {
    return Vec3{static_cast<float>(double(p[0]) * m.m[0][0] + double(p[1]) * m.m[1][0] +
                                   double(p[2]) * m.m[2][0] + m.m[3][0]),
                static_cast<float>(double(p[0]) * m.m[0][1] + double(p[1]) * m.m[1][1] +
                                   double(p[2]) * m.m[2][1] + m.m[3][1]),
                static_cast<float>(double(p[0]) * m.m[0][2] + double(p[1]) * m.m[1][2] +
                                   double(p[2]) * m.m[2][2] + m.m[3][2])};
}

// ---------------------------------------------------------------- key tracks

KeyTrack::KeyTrack(uint32_t type, int count, bool clear) {
    const uint32_t format = type & 0xFFFFFF;
    // Only formats 1 and 2 may carry the position bit. Any other format with it leaves type, count
    // and block at their empty defaults, which the other methods accept.
    if (format != 1 && format != 2 && (type & kWithPosition) != 0) return;  // empty track
    type_ = type;
    // The type is already stored here, so a track made with no keys still reports its type, but
    // without a block Grow and SetKey do nothing on it.
    if (count <= 0) return;
    count_ = count;
    block_ = new Block;
    // Floats per key: a quaternion takes 4, or 7 with a position; a 4x3 matrix takes 12; the
    // remaining formats take 3. Ten quaternion keys with positions therefore need 70 floats.
    block_->floatsPerKey = format == 1 ? ((type & kWithPosition) ? 7 : 4) : format == 2 ? 12 : 3;
    block_->data.assign(static_cast<size_t>(count) * block_->floatsPerKey, 0.0f);
    (void)clear;  // the data is always zeroed
}

KeyTrack::~KeyTrack() {
    Release();
}

// Gives up this track's hold on the block and empties the track. The last holder deletes the
// block, the others only lower the count, so calling it twice is harmless.
void KeyTrack::Release() {
    if (block_ != nullptr) {
        if (block_->refs < 2)
            delete block_;
        else
            --block_->refs;
    }
    block_ = nullptr;
    type_ = 0;
    count_ = 0;
}

// Drops the present block, then takes a reference on the other track's block without copying keys.
// The self test must come first, because Release would otherwise empty the source before it is
// read.
void KeyTrack::Share(const KeyTrack& other) {
    if (&other == this) return;
    Release();
    type_ = other.type_;
    count_ = other.count_;
    block_ = other.block_;
    if (block_ != nullptr) ++block_->refs;
}

void KeyTrack::Grow(int extra, bool clear) {
    if (block_ == nullptr || extra <= 0) return;
    (void)clear;
    // New keys are zero-filled after the existing ones. The resize can move the data, so pointers
    // obtained from GetKey do not survive it.
    block_->data.resize(static_cast<size_t>(count_ + extra) * block_->floatsPerKey, 0.0f);
    count_ += extra;
}

// Copies one whole key, so values must hold FloatsPerKey() floats. The write lands in the shared
// block and shows in the other tracks that share it.
void KeyTrack::SetKey(int index, const float* values) {
    if (block_ == nullptr || index < 0 || index >= count_ || values == nullptr) return;
    std::memcpy(&block_->data[static_cast<size_t>(index) * block_->floatsPerKey], values,
                sizeof(float) * block_->floatsPerKey);
}

// Type and stride are filled in even when the index is out of range and null is returned, so a
// caller can query the layout alone. The pointer leads into the shared block, not to a copy.
const float* KeyTrack::GetKey(int index, uint32_t* type, int* stride) const {
    if (type != nullptr) *type = type_;
    if (stride != nullptr) *stride = FloatsPerKey();
    if (index < 0 || block_ == nullptr || index >= count_) return nullptr;
    return &block_->data[static_cast<size_t>(index) * block_->floatsPerKey];
}

// Reads one key as rotation and position. It checks nothing: the caller must supply a valid index
// and a track of format 1 or 2. For quaternion keys without positions, p is left as it was.
void KeyTrack::KeyQuat(int k, Quat* q, Vec3* p) const {
    const float* key = &block_->data[static_cast<size_t>(k) * block_->floatsPerKey];
    if (Format() == 1) {
        *q = Quat{key[0], key[1], key[2], key[3]};
        if (HasPositions()) *p = Vec3{key[4], key[5], key[6]};
    } else {
        // A matrix key is split into a rotation and its fourth row, the translation, so both
        // formats can be blended in the same way.
        Matrix43 m;
        std::memcpy(&m, key, sizeof m);
        QuatFromMatrix(m, q);
        *p = Vec3{m.m[3][0], m.m[3][1], m.m[3][2]};
    }
}

// Blends the two keys around frame: 2.25 takes key 2 and key 3 with t = 0.25, by slerp for the
// rotation and linearly for the position. An empty track or a three-float format gives an all-zero
// quaternion, not the identity, and a zero position.
void KeyTrack::SampleQuat(float frame, Quat* q, Vec3* position) const {
    Vec3 zero{0, 0, 0};
    if (position != nullptr) *position = zero;
    *q = Quat{0, 0, 0, 0};
    if ((Format() != 1 && Format() != 2) || block_ == nullptr || count_ == 0) return;
    const bool withPosition = Format() == 2 || HasPositions();
    // The last key holds for every frame past it.
    int k = static_cast<int>(frame);
    k = std::clamp(k, 0, count_ - 1);
    float t = frame - static_cast<float>(k);
    Vec3 pa = zero, pb = zero;
    Quat qa;
    KeyQuat(k, &qa, &pa);
    // Three cases use a single key: a frame practically on a key, the last key, and a negative
    // frame. With 4 keys, frame 9.5 clamps to k = 3 and t = 6.5, so without the second test key 4
    // would be read past the end.
    if (std::fabs(t) < 0.00001f || k + 1 >= count_ || frame < 0.0f) {
        *q = qa;
        if (position != nullptr && withPosition) *position = pa;
        return;
    }
    Quat qb;
    KeyQuat(k + 1, &qb, &pb);
    QuatSlerp(qa, qb, t, q);
    if (position != nullptr && withPosition) {
        *position = Vec3{(1 - t) * pa.x + t * pb.x, (1 - t) * pa.y + t * pb.y, (1 - t) * pa.z + t * pb.z};
    }
}

// Matrix counterpart of SampleQuat, with the same choice of key, except that a track without
// usable keys gives the identity.
void KeyTrack::SampleMatrix(float frame, Matrix43* m) const {
    if ((Format() != 1 && Format() != 2) || block_ == nullptr || count_ == 0) {
        Identity43(m);
        return;
    }
    const int k = std::clamp(static_cast<int>(frame), 0, count_ - 1);
    const float t = frame - static_cast<float>(k);
    const bool direct = std::fabs(t) < 0.00001f || k + 1 >= count_ || frame < 0.0f;
    // A matrix key hit directly is copied whole, bypassing the conversion to a quaternion and
    // back. Frames between keys are rebuilt from a blended rotation and position.
    if (direct && Format() == 2) {
        std::memcpy(m, &block_->data[static_cast<size_t>(k) * 12], sizeof *m);
        return;
    }
    Quat q;
    Vec3 p;
    SampleQuat(frame, &q, &p);
    QuatToMatrix43(q, m);
    // Quaternion keys without positions supply no translation, so the fourth row is overwritten
    // only when the keys hold one.
    if (HasPositions() || Format() == 2) {
        m->m[3][0] = p.x;
        m->m[3][1] = p.y;
        m->m[3][2] = p.z;
    }
}

// ---------------------------------------------------------------- nodes

const RenderGeometryOps* SceneNode::GeometryOps() const {
    const SceneEnvironment* env = scene != nullptr ? scene->Environment() : nullptr;
    return env != nullptr ? env->GeometryOps() : nullptr;
}

SceneNode::SceneNode(SceneGraph* s) : scene(s) {
    Identity43(&local);
    Matrix44Identity(&world);
    Matrix44Identity(&viewMatrix);
    Matrix44Identity(&skinMatrix);
}

int SceneNode::LiveCount() {
    // Every node is registered when its scene adopts it and unregistered as
    // it is deleted, so the handle table holds exactly the live ones.
    const HandleTable<SceneNode>& table = SceneNodeTable();
    int live = 0;
    for (uint32_t i = 0; i < table.Count(); ++i) live += table.SlotObject(i) != nullptr ? 1 : 0;
    return live;
}

// Cuts the references other objects hold to this node before releasing what it owns. The scene
// pointer has to stay valid throughout, since the group lookup and the renderer's operations are
// reached through it.
SceneNode::~SceneNode() {
    SetMotionData(0);
    RemoveAllCollisionPairs();
    // Nodes standing on this one would keep a dangling ground pointer, so node, part and face are
    // reset together. The sweep is skipped while the whole scene is being destroyed.
    if (scene != nullptr && !scene->Destroying()) {
        scene->ForEachNode([this](SceneNode* n) {
            if (n->groundNode == this) {
                n->groundNode = nullptr;
                n->groundPart = nullptr;
                n->groundFace = -1;
            }
            // No ground keeps this node as a neighbour once it is gone.
            if (n->kind == kNodeModel) {
                auto& grounds = static_cast<ModelNode*>(n)->adjacentGrounds;
                grounds.erase(std::remove(grounds.begin(), grounds.end(), this), grounds.end());
            }
        });
    }
    if (groupEntry != nullptr && scene != nullptr) {
        // Still listed (destroyed without DestroyNode): take it out.
        if (NodeGroup* g = scene->FindGroup(group)) {
            (visible ? g->drawn : g->hidden).Unlink(groupEntry);
        }
        delete groupEntry;
        groupEntry = nullptr;
    }
    keyTrack.reset();
    const RenderGeometryOps* ops = GeometryOps();
    // The renderer's geometry is freed through the scene's environment, and the handle is zeroed
    // so that it cannot be freed again.
    if (renderGeometry != 0 && ops != nullptr && ops->free != nullptr) ops->free(renderGeometry);
    renderGeometry = 0;
    ClearParts();
}

uint32_t SceneNode::Handle() const {
    return SceneNodeHandleOf(this);
}

// Both refusals come before any change, so a result of 0 leaves the old parent in place. The local
// matrix is kept, which means the node generally moves in the world when its parent changes.
int SceneNode::SetParent(uint32_t parentHandle) {
    SceneNode* p = LookupSceneNode(parentHandle);
    if (p == this) return 0;
    // A descendant as parent would close a loop in the hierarchy.
    for (SceneNode* a = p; a != nullptr; a = a->parent) {
        if (a == this) return 0;
    }
    // The node leaves its old sibling chain but keeps its own children, so the whole subtree moves
    // along.
    Unlink(1, 0);
    parent = p;
    if (p != nullptr) {
        // Walking to the end of the chain makes the node the last child, so children stay in the
        // order they were attached.
        SceneNode** link = &p->firstChild;
        while (*link != nullptr) link = &(*link)->nextSibling;
        *link = this;
    }
    // The world matrix now depends on another chain of parents.
    dirty = 1;
    MarkSubtreeDirty(this);
    return 1;
}

uint32_t SceneNode::GetParentHandle() const {
    return SceneNodeHandleOf(parent);
}

// The two flags work independently: one takes this node out of its parent's chain, the other cuts
// its children loose. The first part leaves the dirty flag to the caller; SetParent sets it
// afterwards.
void SceneNode::Unlink(int fromParent, int orphanChildren) {
    if (fromParent) {
        if (parent != nullptr) {
            // Following the address of the link, not the node, lets the first child and later ones
            // be removed by the same assignment.
            SceneNode** link = &parent->firstChild;
            while (*link != nullptr && *link != this) link = &(*link)->nextSibling;
            if (*link == this) *link = nextSibling;
        }
        parent = nullptr;
        nextSibling = nullptr;
    }
    if (orphanChildren) {
        SceneNode* c = firstChild;
        while (c != nullptr) {
            // The next sibling is read before the link is cleared, otherwise the walk would end
            // after one child. Each orphan is marked dirty because its world matrix no longer
            // includes this node.
            SceneNode* next = c->nextSibling;
            c->parent = nullptr;
            c->nextSibling = nullptr;
            c->dirty = 1;
            MarkSubtreeDirty(c);
            c = next;
        }
        firstChild = nullptr;
    }
}

// The node is detached while scene still names the old graph, and only then listed in the target.
int SceneNode::MoveToScene(SceneGraph* target, int detachFromCharacters) {
    if (target == nullptr || target == scene || target->Root() != scene->Root()) return 0;
    scene->DetachNode(this, detachFromCharacters);
    NodeGroup* g = target->FindGroup(group);
    if (g == nullptr) {
        // When the target has no group of this number the node falls into group 0, and its own
        // number is changed to match so later lookups find the list it is in.
        g = target->FindGroup(0);
        group = 0;
    }
    scene = target;
    target->AddToKindList(this);
    target->InsertInGroup(this, g);
    return 1;
}

void SceneNode::ReinsertInGroup() {
    // A node not yet listed (still being built) is placed when it is adopted.
    if (scene == nullptr || groupEntry == nullptr) return;
    NodeGroup* g = scene->FindGroup(group);
    if (g == nullptr) return;
    if (groupEntry != nullptr) {
        // SetVisible has already stored the new flag when this runs, so visible no longer tells
        // which list holds the entry. Both lists are asked to drop it.
        g->drawn.Unlink(groupEntry);
        g->hidden.Unlink(groupEntry);
    }
    scene->InsertInGroup(this, g);
}

void SceneNode::SetVisible(int flag) {
    // Reducing the flag to 0 or 1 makes the comparison reliable: passing 5 to a visible node
    // counts as no change.
    flag = flag != 0 ? 1 : 0;
    if (flag == visible) return;
    visible = flag;
    ReinsertInGroup();
}

void SceneNode::SetAlpha(float a) {
    opacity = a;
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and is stored as 127. Values above 1
    // are capped at 255 in the byte, while opacity keeps the number given.
    float byte = std::trunc(a * 255.0f);
    opacityByte = byte > 255.0f ? 255 : static_cast<int32_t>(byte);
    ReinsertInGroup();
    // This slot is render option 2. It is rewritten on each call, so a value set earlier through
    // SetRenderOption is lost here.
    renderOptions[1] = a >= 0.999f ? 1 : 0;
    const RenderGeometryOps* ops = GeometryOps();
    if (renderGeometry != 0 && ops != nullptr && ops->setAlpha != nullptr) ops->setAlpha(renderGeometry, a);
}

// Wireframe is a flag on each existing part, while unlit is a setting of the render geometry: mode
// 2 switches lighting off and other modes switch it on. Setting the present mode again costs
// nothing.
void SceneNode::SetVertexMode(int mode) {
    if (mode == renderMode) return;
    renderMode = mode;
    geometryChanged = 1;
    for (NodePart* p = firstPart; p != nullptr; p = p->next) {
        if (mode == 3)
            p->flags |= kPartWireframe;
        else
            p->flags &= ~kPartWireframe;
    }
    const RenderGeometryOps* ops = GeometryOps();
    if (renderGeometry != 0 && ops != nullptr && ops->setLighting != nullptr)
        ops->setLighting(renderGeometry, mode == 2 ? 0 : 1);
}

void SceneNode::SetRenderOption(int number, int value) {
    if (number < 1 || number > 12) return;
    renderOptions[number - 1] = value;
    // Option numbers start at 1, so index 1 is option 2: setting option 1 to 0 sets option 2 to 0
    // as well, while setting option 2 leaves option 1 alone.
    if (number == 1) renderOptions[1] = value;
}

void SceneNode::SetName(const char* text) {
    // Null becomes the empty name, as a std::string must not be assigned from a null pointer.
    name = text != nullptr ? text : "";
}

// Looks only at the materials of the current part, not at the whole part list, and returns 1 if
// one is translucent. With apply set it also adjusts the node's opacity and option 2.
int SceneNode::DetectTranslucency(int apply) {
    NodePart* p = currentPart;
    if (p == nullptr || p->kind == kPartLabel || p->data == nullptr) return 0;
    SceneEnvironment* env = scene != nullptr ? scene->Environment() : nullptr;
    if (env == nullptr) return 0;
    int found = 0;
    auto check = [&](int m) {
        if (m >= 0 && env->IsMaterialTranslucent(m)) found = 1;
    };
    if (MeshData* mesh = p->Mesh()) {
        for (const MeshFace& f : mesh->faces) check(f.material);
    } else if (LodMesh* lod = p->Lod()) {
        for (const MeshFace& f : lod->fullFaces) check(f.material);
    } else if (SpriteData* s = p->Sprite()) {
        check(s->material);
    } else if (PointListData* pl = p->PointList()) {
        check(pl->material);
    }
    if (apply && found) {
        // 0.99 lies just under the 0.999 limit used by SetAlpha, so the node stops counting as
        // opaque with hardly a visible change. A node already at 0.5 keeps its opacity.
        if (opacity >= 0.999f) SetAlpha(0.99f);
        // Must follow SetAlpha, which sets this same option to 0 for an opacity of 0.99.
        renderOptions[1] = 1;
    }
    return found;
}

// Walks the subtree with an explicit stack of sibling chains, so deep hierarchies do not use call
// stack. It must not stop at a node already dirty: GetWorldMatrix cleans only the node asked, so a
// dirty parent can have a clean child that still needs marking.
void MarkSubtreeDirty(SceneNode* node) {
    if (node == nullptr) return;
    std::vector<SceneNode*> stack;
    SceneNode* chain = node->FirstChild();
    while (chain != nullptr) {
        for (SceneNode* n = chain; n != nullptr; n = n->NextSibling()) {
            n->dirty = 1;
            if (n->FirstChild() != nullptr) stack.push_back(n->FirstChild());
        }
        if (stack.empty()) break;
        chain = stack.back();
        stack.pop_back();
    }
}

namespace {

// The product is built in a temporary because ApplyMode passes the same matrix as input and
// output.
void Multiply43(Matrix43* out, const Matrix43& a, const Matrix43& b) {
    Matrix43 r;
    Matrix43Multiply(&r, a, b);
    *out = r;
}

// With row vectors the left factor acts first, so r * local applies the change in the node's own
// frame and local * r in the parent's. Another mode leaves the matrix unchanged.
void ApplyMode(Matrix43* local, const Matrix43& r, int mode) {
    if (mode == 0)
        *local = r;
    else if (mode == 1)
        Multiply43(local, r, *local);
    else if (mode == 2)
        Multiply43(local, *local, r);
}

}  // namespace

void SceneNode::Translate(float x, float y, float z, int mode) {
    // Replacing resets the whole matrix, so an earlier rotation is lost along with the old
    // position.
    if (mode == 0) {
        Identity43(&local);
        local.m[3][0] = x;
        local.m[3][1] = y;
        local.m[3][2] = z;
    } else if (mode == 1) {
        // The offset is measured along the node's own axes, the first three rows. After a 90
        // degree turn about Z row 0 is (0, 1, 0), so x = 5 moves the node 5 along the parent's Y.
        for (int c = 0; c < 3; ++c)
            local.m[3][c] += x * local.m[0][c] + y * local.m[1][c] + z * local.m[2][c];
    } else if (mode == 2) {
        local.m[3][0] += x;
        local.m[3][1] += y;
        local.m[3][2] += z;
    }
    dirty = 1;
    MarkSubtreeDirty(this);
}

void SceneNode::Rotate(int axisCode, float degrees, int mode) {
    if (axisCode >= 0 && axisCode <= 5) {
        // Turning about a negative axis equals the opposite turn about the positive one: code 5
        // with 30 degrees becomes code 2 with -30.
        if (axisCode >= 3) {
            axisCode -= 3;
            degrees = -degrees;
        }
        const float angle = degrees * 0.0174533f;
        const float c = std::cos(angle), s = std::sin(angle);
        // The two axes that turn into each other, in cyclic order so that the sign of the sine is
        // right for all three. For Z the pair is X and Y, and 90 degrees carries X to Y.
        static const int kPairs[3][2] = {{1, 2}, {2, 0}, {0, 1}};
        const int i = kPairs[axisCode][0], j = kPairs[axisCode][1];
        Matrix43 r;
        Identity43(&r);
        r.m[i][i] = c;
        r.m[j][j] = c;
        r.m[i][j] = s;
        r.m[j][i] = -s;
        // r has no translation, so mode 0 also clears the position, and mode 2 swings the node
        // around the parent's origin instead of turning it on the spot.
        ApplyMode(&local, r, mode);
    }
    dirty = 1;
    MarkSubtreeDirty(this);
}

void SceneNode::RotateQuat(float q0, float q1, float q2, float q3, int mode) {
    Matrix43 r;
    QuatToMatrix43(Quat{q0, q1, q2, q3}, &r);
    ApplyMode(&local, r, mode);
    dirty = 1;
    MarkSubtreeDirty(this);
}

// Expects 12 floats, row by row, with the translation in the last three. Null leaves the local
// matrix alone but still marks the node and its subtree dirty.
void SceneNode::SetMatrix(const float* m12, int mode) {
    if (m12 != nullptr) {
        Matrix43 m;
        std::memcpy(&m, m12, sizeof m);
        ApplyMode(&local, m, mode);
    }
    dirty = 1;
    MarkSubtreeDirty(this);
}

// Returns the cached matrix when clean. Otherwise it gathers local matrices upwards and stops at
// the first clean ancestor: with a dirty parent and a clean grandparent the result is local *
// parent local * grandparent world. Dirty ancestors passed on the way stay dirty. The pointer
// leads to the node's own field, whose contents change with later updates.
const float* SceneNode::GetWorldMatrix() {
    if (dirty == 0) return &world.m[0][0];
    Matrix43 a;
    Identity43(&a);
    for (SceneNode* n = this; n != nullptr; n = n->parent) {
        if (n->dirty == 0) {
            Matrix44 a44;
            Matrix43ToMatrix44(a, &a44);
            Matrix44MultiplyAffine(&world, a44, n->world);
            dirty = 0;
            return &world.m[0][0];
        }
        Multiply43(&a, a, n->local);
    }
    Matrix43ToMatrix44(a, &world);
    dirty = 0;
    return &world.m[0][0];
}

void SceneNode::CopyPivotOffset(const float* offset) {
    if (offset != nullptr) std::memcpy(pivotOffset, offset, sizeof pivotOffset);
}

// Rebuilds only when geometryChanged is set, and returns whether the node has render geometry
// afterwards. The old handle goes to the update operation, and whatever it returns replaces it,
// including 0.
int SceneNode::UpdateRenderGeometry() {
    if (geometryChanged == 0) return renderGeometry != 0 ? 1 : 0;
    const RenderGeometryOps* ops = GeometryOps();
    if (partCount == 0 || ops == nullptr || ops->update == nullptr) {
        if (renderGeometry != 0 && ops != nullptr && ops->free != nullptr) ops->free(renderGeometry);
        renderGeometry = 0;
        // With parts present but no renderer operations the flag stays set, so a later call can
        // still build the geometry.
        if (partCount == 0) geometryChanged = 0;
        return 0;
    }
    renderGeometry = ops->update(renderGeometry, *this);
    geometryChanged = 0;
    return renderGeometry != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- copies

uint32_t SceneNode::CreateSibling(int nodeKind) {
    if (scene == nullptr) return 0;
    // The scene creates nodes in its current group, so this node's group is selected for the
    // creation and the caller's selection is put back afterwards, also when creation fails.
    const int previous = scene->CurrentGroup();
    if (previous != group) scene->SelectGroup(group);
    uint32_t handle = 0;
    switch (nodeKind) {
        case kNodeCamera:
            handle = scene->CreateCamera(0);
            break;
        case kNodeLight:
            handle = scene->CreateLight(0);
            break;
        case kNodeModel:
            handle = scene->CreateModel(nullptr, -1);
            break;
        default:
            handle = scene->CreateGroupNode(0);
            break;
    }
    if (previous != group) scene->SelectGroup(previous);
    return handle;
}

// The source must be another node, since the parts here are cleared before its parts are read.
// Transform, parent and opacity are not taken over.
void SceneNode::CopyContent(const SceneNode& src) {
    name = src.name;
    ClearParts();
    for (NodePart* p = src.firstPart; p != nullptr; p = p->next) {
        PartData* data = p->data;
        SceneEnvironment* env = scene->Environment();
        if (SpriteData* s = p->Sprite()) {
            // Sprites are duplicated even in a sharing copy, each with its own material clone. The
            // copied record carries the source's reference count, so it is reset to the one part
            // that holds it.
            auto copy = new SpriteData(*s);
            copy->refCount = 1;
            copy->material = env != nullptr && s->material >= 0 ? env->CloneMaterial(s->material) : -1;
            data = copy;
        } else if (data != nullptr) {
            // Other data is shared, and the new part accounts for its own reference.
            ++data->refCount;
        }
        NodePart* part = NewPart(p->kind, data);
        part->subBounds = p->subBounds;
        part->currentFrame = p->currentFrame;
        part->enabled = p->enabled;
        part->flags = data == nullptr ? kPartRebuild : (renderMode == 3 ? kPartRebuild | kPartWireframe : 0);
        AppendPart(part);
    }
    if (src.firstPart != nullptr) geometryChanged = 1;
    if (src.keyTrack) {
        keyTrack = std::make_unique<KeyTrack>(0, 0, false);
        keyTrack->Share(*src.keyTrack);
    } else {
        keyTrack.reset();
    }
    SetMotionData(src.motionData);
    std::memcpy(pivotOffset, src.pivotOffset, sizeof pivotOffset);
    bounds = src.bounds;
    radius = src.radius;
    std::memcpy(centre, src.centre, sizeof centre);
    std::memcpy(renderOptions, src.renderOptions, sizeof renderOptions);
    // Comes after the render options are copied, because it may set option 2 and the copy would
    // overwrite that.
    DetectTranslucency(1);
}

uint32_t SceneNode::Clone() {
    uint32_t handle = CreateSibling(kNodeGroup);
    SceneNode* copy = LookupSceneNode(handle);
    if (copy == nullptr) return 0;
    copy->CopyContent(*this);
    return handle;
}

// The result is a plain group node whatever kind this node is. Mesh, level-of-detail, sprite and
// point list data are duplicated; other kinds, such as labels, still share theirs by reference
// count.
uint32_t SceneNode::DeepCopy() {
    uint32_t handle = CreateSibling(kNodeGroup);
    SceneNode* copy = LookupSceneNode(handle);
    if (copy == nullptr) return 0;
    SceneEnvironment* env = scene->Environment();
    copy->name = name;
    for (NodePart* p = firstPart; p != nullptr; p = p->next) {
        PartData* data = nullptr;
        if (MeshData* mesh = p->Mesh()) {
            data = mesh->Copy().release();
        } else if (LodMesh* lod = p->Lod()) {
            auto c = lod->Copy();
            c->materialCount = 0;
            data = c.release();
        } else if (SpriteData* s = p->Sprite()) {
            auto c = new SpriteData(*s);
            c->refCount = 1;
            c->material = env != nullptr && s->material >= 0 ? env->CloneMaterial(s->material) : -1;
            data = c;
        } else if (PointListData* pl = p->PointList()) {
            auto c = new PointListData(*pl);
            c->refCount = 1;
            c->material = env != nullptr && pl->material >= 0 ? env->CloneMaterial(pl->material) : -1;
            data = c;
        } else if (p->data != nullptr) {
            data = p->data;
            ++data->refCount;
        }
        NodePart* part = copy->NewPart(p->kind, data);
        part->subBounds = p->subBounds;
        part->enabled = p->enabled;
        part->flags = kPartRebuild | copy->ModeFlags();
        copy->AppendPart(part);
        if ((p->kind == kPartMesh || p->kind == kPartLodMesh) && env != nullptr) {
            // Each face already holds a reference of the source's Material;
            // the copy's faces move to a fresh clone of each Material.
            std::vector<MeshFace>* faces =
                part->Mesh() != nullptr ? &part->Mesh()->faces : &part->Lod()->fullFaces;
            // The distinct indices are collected first because the loop below rewrites the faces
            // as it goes. Faces with materials 3, 3, 5 give the list 3, 5, so material 3 is cloned
            // once and its clone gets two references.
            std::vector<int> distinct;
            for (const MeshFace& f : *faces) {
                if (f.material >= 0 &&
                    std::find(distinct.begin(), distinct.end(), f.material) == distinct.end())
                    distinct.push_back(f.material);
            }
            for (int m : distinct) {
                int fresh = env->CloneMaterial(m);
                int uses = 0;
                for (MeshFace& f : *faces) {
                    if (f.material == m) {
                        f.material = fresh;
                        ++uses;
                    }
                }
                if (LodMesh* lod = part->Lod()) {
                    // The reduced-level faces must follow to the same clone, but they are not
                    // counted: references are taken for the full face list only.
                    for (MeshFace& f : lod->levelFaces) {
                        if (f.material == m) f.material = fresh;
                    }
                }
                // A negative index means there is no clone to hold; the faces then carry that
                // index and no references are added.
                if (fresh >= 0) env->AddMaterialRefs(fresh, uses);
            }
            copy->CountPartMaterials(part);
        }
    }
    if (firstPart != nullptr) copy->geometryChanged = 1;
    if (keyTrack) {
        copy->keyTrack = std::make_unique<KeyTrack>(0, 0, false);
        copy->keyTrack->Share(*keyTrack);
    }
    copy->SetMotionData(motionData);
    std::memcpy(copy->pivotOffset, pivotOffset, sizeof pivotOffset);
    copy->bounds = bounds;
    copy->radius = radius;
    std::memcpy(copy->centre, centre, sizeof centre);
    std::memcpy(copy->renderOptions, renderOptions, sizeof renderOptions);
    copy->DetectTranslucency(1);
    return handle;
}

// ---------------------------------------------------------------- bounds

void SceneNode::GetBoundingBox(float* out6) const {
    if (out6 == nullptr) return;
    out6[0] = bounds.minX;
    out6[1] = bounds.maxX;
    out6[2] = bounds.minY;
    out6[3] = bounds.maxY;
    out6[4] = bounds.minZ;
    out6[5] = bounds.maxZ;
}

void SceneNode::GetBoundingSphere(float* centre3, float* r) const {
    if (centre3 != nullptr) std::memcpy(centre3, centre, sizeof centre);
    if (r != nullptr) *r = radius;
}

void SceneNode::SetBoundingBox(const float* b) {
    if (b != nullptr) bounds = Box{b[0], b[1], b[2], b[3], b[4], b[5]};
}

// Box and sphere are stored separately: setting one does not adjust the other, so a caller
// changing the extent must set both.
void SceneNode::SetBoundingSphere(float x, float y, float z, float r) {
    centre[0] = x;
    centre[1] = y;
    centre[2] = z;
    radius = r;
}
