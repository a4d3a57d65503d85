/*
 * Turns parsed scene records into engine nodes, keeps them animated and hides octree cells outside
 * the view. Load makes a graph of its own, while LoadInto borrows one. Reading builds the static
 * part (ambient light, cells, lights, start position) before the objects, because octree objects
 * link to cells by name. Those links let FitOctreeCell size the cells, whose corners CullOctree
 * tests against the camera. Update walks the objects for billboards, animation, moving textures
 * and fades. New objects, grounds, lights and adjacency tables go to the front of their lists, so
 * searches meet the newest first.
 */
#include "game/stage/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_math.h"
#include "engine/files/pack_entry_source.h"
#include "game/stage/text_lines.h"
#include "platform/sys.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

// Morph and looping animations stop beyond this squared distance from the camera.
constexpr float kAnimateDistanceSquared = 800000.0f;
// Alpha change for each call of Update, not scaled by its dt: a full fade takes about 40 calls.
constexpr float kFadeStep = 0.025f;
// A scene file is text of a few hundred kilobytes; a runaway entry is cut.
constexpr size_t kMaxFileBytes = 64u << 20;

// Render options the objects set.
constexpr int kOptionAlphaTest = 5;
constexpr int kOptionLighting = 10;
constexpr int kOptionSourceBlend = 11;
constexpr int kOptionDestBlend = 12;

CharacterModel* Character(uint32_t handle) {
    return handle != 0 ? LookupCharacterModel(handle) : nullptr;
}

bool SameUpper(const char* a, const char* b) {
    return a != nullptr && b != nullptr && plat::EqualsIgnoringCase(a, b);
}

// A vector shorter than 1e-6 is left as it is, which avoids dividing by zero.
void Normalise(Vec3* v) {
    const float l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (l > 1e-6f) {
        v->x /= l;
        v->y /= l;
        v->z /= l;
    }
}

// The world position of the node's bounding-sphere centre.
Vec3 CentreOf(uint32_t node) {
    SceneNode* n = LookupSceneNode(node);
    if (n == nullptr) return {0, 0, 0};
    float c[3] = {0, 0, 0}, r = 0.0f;
    n->GetBoundingSphere(c, &r);
    Matrix44 w;
    std::memcpy(&w, n->GetWorldMatrix(), sizeof w);
    return TransformPoint(w, c);
}

// The distance stays squared to save a root, so limits must be squared too: 800000 stands for
// about 894 units.
float Dist2(const Vec3& a, const Vec3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

}  // namespace

Scene::Scene() = default;

Scene::~Scene() {
    Release();
}

// Makes a graph and reads the scene file into it. Failing to parse the file returns false but
// leaves the new graph and camera in place; they go with the next Release().
bool Scene::Load(uint32_t root, const char* path, const char* sceneName) {
    Release();
    // Set after Release(), which still needs the old root to destroy the old graph.
    rootHandle = root;
    EngineRootHandle r;
    r.Set(root);
    // Group 0 holds the camera and a region's objects, group 1 the menu's.
    const uint32_t graph = r.CreateScene(3);
    if (graph == 0) {
        plat::DebugPrintf("Error: Scene::Load(): no scene graph for \"%s\"\n",
                          plat::EscapeLogText(sceneName ? sceneName : "").c_str());
        return false;
    }
    LoadInto(graph, sceneName);
    // Must follow LoadInto, which clears the flag because it treats the graph as borrowed; in the
    // other order the graph would not be destroyed on release.
    ownsGraph_ = true;
    // A missing path is a success: the caller gets an empty scene with a camera.
    if (path == nullptr || path[0] == '\0') return true;
    // The last dot decides and case is ignored, so "town.old.RSD" is accepted.
    const char* dot = std::strrchr(path, '.');
    if (dot != nullptr && plat::EqualsIgnoringCase(dot + 1, "rsd")) return ReadSceneFile(path);
    // Animated scenes (".rsa") are not loaded by the game.
    plat::DebugPrintf("Error: Scene::Load(): \"%s\" is not a scene file\n",
                      plat::EscapeLogText(path).c_str());
    return false;
}

// Takes on a graph that someone else owns and resets the scene's contents around a new camera.
// Release() will then remove the objects' nodes but leave the graph itself standing.
bool Scene::LoadInto(uint32_t graph, const char* sceneName) {
    if (graphHandle != 0) Release();
    graphHandle = graph;
    ownsGraph_ = false;
    SceneGraphHandle g(graph);
    g.SelectGroup(0);
    cameraHandle = g.CreateCamera(0);
    SceneNodeHandle camera(cameraHandle);
    camera.SetNearPlane(4.0f);
    camera.SetFarPlane(100000.0f);
    camera.SetFieldOfView(60.0f);
    camera.Pitch(90.0f, 0);
    startPosition[0] = startPosition[1] = startPosition[2] = 0.0f;
    objects.clear();
    grounds.clear();
    lights.clear();
    cells.clear();
    // The camera was made in group 0. Later nodes go to group 1 unless a caller selects again, as
    // ReadRegionObjects does.
    g.SelectGroup(1);
    textlines::CopyBounded(name, sizeof name, sceneName != nullptr ? sceneName : "");
    adjacency.clear();
    wallCount = 0;
    cameraFov.clear();
    return cameraHandle != 0;
}

// Can be called repeatedly, since handles and the ownership flag end up cleared. Objects go while
// the graph still exists, because their nodes are destroyed through it; the graph follows only if
// this scene made it.
void Scene::Release() {
    cells.clear();
    ReleaseObjects();
    lights.clear();
    adjacency.clear();
    if (ownsGraph_ && graphHandle != 0) {
        EngineRootHandle r;
        r.Set(rootHandle);
        r.DestroyScene(graphHandle);
    }
    ownsGraph_ = false;
    graphHandle = cameraHandle = 0;
    wallCount = 0;
    cameraFov.clear();
}

// Destroys the engine side only and leaves the lists filled, so a caller has to clear them next,
// as ReleaseObjects does. An object made from a character has the character's segment 0 as its
// node, so either the character or the node is destroyed, not both. If the character no longer
// resolves, the node is destroyed instead.
void Scene::DestroyObjectNodes() {
    SceneGraph* graph = LookupSceneGraph(graphHandle);
    SceneGraphHandle g(graphHandle);
    for (auto& o : objects) {
        if (o->character != 0 && graph != nullptr && Character(o->character) != nullptr)
            graph->DestroyCharacter(o->character);
        else if (o->node != 0)
            g.DestroyNode(o->node);
    }
    for (auto& o : grounds) {
        if (o->node != 0) g.DestroyNode(o->node);
    }
}

void Scene::ReleaseObjects() {
    DestroyObjectNodes();
    objects.clear();
    grounds.clear();
    // The cells outlive the objects (they come from the static part).
    for (auto& c : cells) {
        // These raw links were set by CreateObject and would dangle once the objects are freed.
        // With node 0 a cell also falls back to its file size when it is fitted again.
        c->node = 0;
        c->object = nullptr;
    }
    wallCount = 0;
}

// Looks in the packs first and on disk second. `out` is emptied up front; after a false return its
// contents must not be used, since an oversized entry leaves the chunks read so far.
bool Scene::ReadFile(const char* path, int packIndex, std::vector<uint8_t>* out) const {
    out->clear();
    if (path == nullptr) return false;
    if (packs_ != nullptr && packs_->OpenPackEntry(path, packIndex)) {
        uint8_t chunk[8192];
        for (size_t n; (n = packs_->ReadPackEntry(packIndex, chunk, sizeof chunk)) > 0;) {
            // Tested before appending, so the buffer stays within 64 MiB. The entry is closed on
            // this early exit just as on the normal one.
            if (out->size() + n > kMaxFileBytes) {
                packs_->ClosePackEntry(packIndex);
                plat::DebugPrintf("Error: \"%s\" is larger than a scene file can be\n",
                                  plat::EscapeLogText(path).c_str());
                return false;
            }
            out->insert(out->end(), chunk, chunk + n);
        }
        packs_->ClosePackEntry(packIndex);
        return true;
    }
    // Files outside the packs (the menu scene beside the database).
    std::string disk(path);
    // Scene paths may use backslashes, which are not separators on every platform, so the disk
    // copy of the path uses forward slashes.
    std::replace(disk.begin(), disk.end(), '\\', '/');
    return plat::ReadWholeFile(disk, out);
}

// Shared by the three readers; `part` selects what is parsed and which builders run. False means
// that the file could not be opened or parsed, and then nothing has been built from it.
bool Scene::ReadPart(const char* path, ScenePart part) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, kPackRsd, &bytes)) {
        plat::DebugPrintf("Error: Scene: cannot open scene file \"%s\"\n",
                          plat::EscapeLogText(path ? path : "").c_str());
        return false;
    }
    // The texture folder is a setting of the engine root, not of this scene, so it is set again
    // before each build that may load models.
    if (rootHandle != 0 && !textureFolder_.empty()) {
        EngineRootHandle r;
        r.Set(rootHandle);
        r.SetTextureFolder(textureFolder_.c_str());
    }
    SceneFileData data;
    // The leading :: selects the free parser; a plain ReadSceneFile would find the member function
    // of that name.
    if (!::ReadSceneFile(path, bytes.data(), bytes.size(), part, &data)) return false;
    // Cells have to exist before the objects, because CreateObject looks up an octree object's
    // cell by name.
    if (part != ScenePart::kObjects) BuildStatic(data);
    // The whole file moves the bar on past its octree.
    if (part == ScenePart::kAll && !data.cells.empty()) LoadingStep(5);
    if (part != ScenePart::kStatic) BuildObjects(data);
    return true;
}

// Reads static part and objects in one go. Unlike ReadRegionObjects it does not fill the wall
// list.
bool Scene::ReadSceneFile(const char* path) {
    if (!ReadPart(path, ScenePart::kAll)) return false;
    // The first cell is taken as the root. Fitting waits until the objects are built, since cells
    // get their bounds from the nodes linked to them.
    if (!cells.empty()) FitOctreeCell(cells[0].get());
    LoadingStep(3);
    LinkStairGrounds();
    return true;
}

// First half of a region's load. ReadRegionObjects adds the objects later and can follow
// ReleaseObjects, because the cells made here are kept.
bool Scene::ReadRegionScene(const char* path) {
    return ReadPart(path, ScenePart::kStatic);
}

// Second half of a region's load; it expects the cells from ReadRegionScene, or octree objects
// find nothing to link to. Fitting, stair links and walls all depend on the finished object and
// ground lists, so they come after the build.
bool Scene::ReadRegionObjects(const char* path) {
    SceneGraphHandle(graphHandle).SelectGroup(0);
    if (!ReadPart(path, ScenePart::kObjects)) return false;
    if (!cells.empty()) FitOctreeCell(cells[0].get());
    LinkStairGrounds();
    SceneGraphHandle(graphHandle).SelectGroup(0);
    CollectWalls();
    return true;
}

void Scene::BuildStatic(const SceneFileData& data) {
    if (data.hasAmbient && rootHandle != 0) {
        EngineRootHandle r;
        r.Set(rootHandle);
        r.SetAmbientLight(data.ambient[0], data.ambient[1], data.ambient[2]);
    }
    cells.clear();
    cells.reserve(data.cells.size());
    // Links to children wait for a second pass, because a child may stand later in the file than
    // its parent. The cells are held by pointer, so their addresses stay valid as the list grows.
    for (const SceneCellRecord& rec : data.cells) {
        auto c = std::make_unique<SceneOctreeCell>();
        c->index = rec.index;
        c->parent = rec.parent;
        c->depth = rec.depth;
        std::memcpy(c->boxMin, rec.boxMin, sizeof c->boxMin);
        std::memcpy(c->boxMax, rec.boxMax, sizeof c->boxMax);
        std::memcpy(c->corners, rec.corners, sizeof c->corners);
        std::memcpy(c->centre, rec.centre, sizeof c->centre);
        c->half = rec.half;
        std::memcpy(c->name, rec.name, sizeof c->name);
        cells.push_back(std::move(c));
    }
    // The reader checked every child index against the tree.
    for (size_t i = 0; i < data.cells.size(); ++i) {
        for (int k = 0; k < 8; ++k) {
            const int32_t child = data.cells[i].children[k];
            // A negative index means no child, and the slot keeps its null pointer.
            if (child >= 0 && static_cast<size_t>(child) < cells.size())
                cells[i]->children[k] = cells[static_cast<size_t>(child)].get();
        }
    }
    SceneGraphHandle g(graphHandle);
    for (const SceneLightRecord& rec : data.lights) {
        const uint32_t node = g.CreateLight(0);
        if (node == 0) continue;
        SceneLight* light = AddLight(node, rec.name);
        SceneNodeHandle n(node);
        n.SetLightColor(rec.colour[0], rec.colour[1], rec.colour[2]);
        n.SetLightIntensity(rec.intensity);
        // AddLight has already given the sun its own type; other lights get type 1 and a range
        // here.
        if (!light->isSun) {
            n.SetLightType(1);
            n.SetLightRange(rec.range);
        }
        // The local matrix (4 x 3) times the file's 4 x 4 matrix.
        const float* l = n.GetLocalMatrix();
        float m[12];
        // Vectors are rows, so row 3 holds the translation and also adds the file's own. A local
        // translation of (1, 2, 3) and a file matrix with no rotation and translation (10, 0, 0)
        // give (11, 2, 3). Results go to `m` because each sum still reads the unchanged local row.
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 3; ++col) {
                float s = row == 3 ? rec.matrix[12 + col] : 0.0f;
                for (int k = 0; k < 3; ++k) s += l[row * 3 + k] * rec.matrix[k * 4 + col];
                m[row * 3 + col] = s;
            }
        }
        n.SetMatrix(m, 0);
    }
    cameraFov = data.cameraFov;
    // Without a start in the file, the position keeps the zeros from LoadInto.
    if (data.hasStart) std::memcpy(startPosition, data.startPosition, sizeof startPosition);
}

void Scene::BuildObjects(const SceneFileData& data) {
    int made = 0;
    for (const SceneObjectRecord& rec : data.objects) {
        CreateObject(rec);
        // One step of the loading bar for every fourth object: ten objects move it twice, after
        // the fourth and the eighth.
        if (++made % 4 == 0) LoadingStep(1);
    }
}

// Makes one record's node and files the object under grounds or objects. A ground whose model
// fails, or an object without even a group node, is dropped; an object whose model file fails to
// load is kept with its empty group node, so searches by name still find it.
void Scene::CreateObject(const SceneObjectRecord& rec) {
    auto o = std::make_unique<SceneObject>();
    o->kind = rec.kind;
    o->blendClass = rec.blendClass;
    std::memcpy(o->name, rec.name, sizeof o->name);
    o->flags = rec.flags;
    o->alpha = rec.alpha;
    o->extra = rec.extra;
    o->scrollU = rec.scrollU;
    o->scrollV = rec.scrollV;
    o->textureDelay = rec.textureDelay;
    const std::string file = rec.LoadName();
    SceneGraphHandle g(graphHandle);

    if (rec.IsGround()) {
        o->node = g.CreateModel(file.c_str(), 0);
        if (o->node == 0) {
            plat::DebugPrintf("Error: Scene \"%s\": ground \"%s\" not made\n",
                              plat::EscapeLogText(name).c_str(), plat::EscapeLogText(file).c_str());
            return;
        }
        // Grounds are hidden as soon as they are made. They sit in a list of their own, so
        // ShowObjects and ShowKind do not reach them.
        SceneNodeHandle(o->node).SetVisible(0);
        grounds.insert(grounds.begin(), std::move(o));
        return;
    }

    if ((o->flags & kSceneFlagCharacter) != 0) {
        SceneGraph* graph = LookupSceneGraph(graphHandle);
        CharacterModel* c = graph != nullptr ? Character(graph->LoadCharacter(file.c_str())) : nullptr;
        // A character without segments counts as failed, because segment 0 has to serve as the
        // object's node.
        if (c != nullptr && c->SegmentCount() > 0) {
            o->character = c->Handle();
            c->SetPose(1, 0, 1);
            c->SetAlpha(o->alpha);
            o->node = c->GetSegment(0);
            c->SetPose(1, 0, 1);
            c->SetPose(0, 0, 1);
            // A character that does not loop starts with `playing` at 0, so Update leaves it in
            // its pose until something sets the flag.
            if (rec.looping) {
                c->SetPose(1, 0, 1);
                o->looping = o->playing = 1;
            }
        } else {
            // `c` can be non-null only if `graph` was, so no further test is needed.
            if (c != nullptr) graph->DestroyCharacter(c->Handle());
            // Without its character the object stays as a plain model.
            plat::DebugPrintf("Error: Scene \"%s\": character \"%s\" not loaded\n",
                              plat::EscapeLogText(name).c_str(), plat::EscapeLogText(file).c_str());
            o->flags &= ~static_cast<uint32_t>(kSceneFlagCharacter);
        }
    }
    // Reached with node 0 by plain objects and by those whose character failed; a loaded character
    // already brought its node.
    if (o->node == 0) {
        o->node = g.CreateGroupNode(0);
        if (o->node == 0) return;
        if (!SceneNodeHandle(o->node).LoadModel(file.c_str()))
            plat::DebugPrintf("Error: Scene \"%s\": model \"%s\" not loaded\n",
                              plat::EscapeLogText(name).c_str(), plat::EscapeLogText(file).c_str());
    }

    SceneNodeHandle n(o->node);
    n.SetRenderOption(kOptionLighting, 0);
    o->flags |= kSceneFlagShown;
    n.SetAlpha(o->alpha);
    if (o->blendClass == kSceneBlendAdditive) {
        n.SetRenderOption(kOptionSourceBlend, 2);
        n.SetRenderOption(kOptionDestBlend, 2);
        n.SetRenderOption(kOptionAlphaTest, 0);
    } else if (o->blendClass == kSceneBlendSubtractive) {
        n.SetRenderOption(kOptionSourceBlend, 1);
        n.SetRenderOption(kOptionDestBlend, 4);
        n.SetRenderOption(kOptionAlphaTest, 0);
    }
    switch (o->kind) {
        case kSceneKindWall:
        case kSceneKindCollision:
        case kSceneKindCollisionW:
            n.SetCulling(0);
            n.SetVisible(0);
            // Clearing the flag as well as hiding the node keeps ShowObjects(1) from revealing
            // collision geometry; ShowKind can still show it on purpose.
            o->flags &= ~static_cast<uint32_t>(kSceneFlagShown);
            break;
        case kSceneKindSky:
            n.SetCulling(0);
            break;
        case kSceneKindOctree:
            n.SetCulling(0);
            for (auto& c : cells) {
                // The match is case-sensitive and the first cell of that name wins. The link goes
                // both ways: the cell's node is used to fit its bounds, the object's cell to cull
                // it.
                if (std::strcmp(c->name, o->name) == 0) {
                    c->node = o->node;
                    c->object = o.get();
                    o->cell = c.get();
                    break;
                }
            }
            break;
        case kSceneKindBillboardV:
        case kSceneKindBillboard:
            MakeBillboard(o.get());
            if (o->alpha > 0.99f) o->alpha = 0.99f;
            n.SetRenderOption(kOptionAlphaTest, 0);
            break;
        default:
            break;
    }
    // Moving the pointer does not move the object, so the address stored in its cell stays valid.
    objects.insert(objects.begin(), std::move(o));
}

// Rebuilds the wall list from scratch, so it may run after each object load. The limit protects
// the fixed `wallNodes` array.
void Scene::CollectWalls() {
    wallCount = 0;
    // The list keeps the newest first: walk it backwards for file order.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if ((*it)->kind != kSceneKindWall) continue;
        if (wallCount >= kSceneMaxWalls) {
            plat::DebugPrintf("Scene \"%s\": more than %d walls, the rest are left out\n",
                              plat::EscapeLogText(name).c_str(), kSceneMaxWalls);
            break;
        }
        wallNodes[wallCount++] = (*it)->node;
    }
}

// Records a light node under its upper-case name and makes the light named SUN the sun, whatever
// its case in the file. The returned pointer belongs to `lights` and dies when that list is
// cleared.
SceneLight* Scene::AddLight(uint32_t node, const char* lightName) {
    auto l = std::make_unique<SceneLight>();
    std::string up = textlines::Upper(lightName != nullptr ? lightName : "");
    // A name read with its line end still names the sun.
    while (!up.empty() && (up.back() == '\n' || up.back() == '\r')) up.pop_back();
    textlines::CopyBounded(l->name, sizeof l->name, up);
    l->node = node;
    l->on = 1;
    SceneNodeHandle n(node);
    n.SetVisible(1);
    if (up == "SUN") {
        n.SetLightType(2);
        l->isSun = 1;
    }
    lights.insert(lights.begin(), std::move(l));
    return lights.front().get();
}

// Ignores case, and a null name matches nothing. If names repeat, the object built last is
// returned.
SceneObject* Scene::FindObject(const char* objectName) const {
    for (const auto& o : objects) {
        if (SameUpper(o->name, objectName)) return o.get();
    }
    return nullptr;
}

uint32_t Scene::FindObjectNode(const char* objectName) const {
    const SceneObject* o = FindObject(objectName);
    return o != nullptr ? o->node : 0;
}

uint32_t Scene::FindObjectCharacter(const char* objectName) const {
    const SceneObject* o = FindObject(objectName);
    return o != nullptr ? o->character : 0;
}

// Unlike FindObject this compares case exactly, so the callers' names must match the file's
// spelling.
SceneObject* Scene::FindGround(const char* groundName) const {
    if (groundName == nullptr) return nullptr;
    for (const auto& g : grounds) {
        if (std::strcmp(g->name, groundName) == 0) return g.get();
    }
    return nullptr;
}

// Showing respects each object's own shown flag, so hidden walls stay hidden. The flags are left
// unchanged, which lets a later call with 1 restore the same set.
void Scene::ShowObjects(int on) {
    objectsShown = on;
    for (const auto& o : objects)
        SceneNodeHandle(o->node).SetVisible(on && (o->flags & kSceneFlagShown) ? 1 : 0);
}

// Unlike ShowObjects this rewrites the shown flag, so the choice also holds for later ShowObjects
// and CullOctree calls.
void Scene::ShowKind(int kind, int on) {
    for (const auto& o : objects) {
        if (o->kind != kind) continue;
        SceneNodeHandle(o->node).SetVisible(on ? 1 : 0);
        if (on)
            o->flags |= kSceneFlagShown;
        else
            o->flags &= ~static_cast<uint32_t>(kSceneFlagShown);
    }
}

// Loads the table for a ground that is already in the scene. False covers an unknown ground, a
// ground without mesh information, and a file that is absent or rejected by the parser.
bool Scene::LoadAdjacency(const char* groundName, const char* path) {
    const SceneObject* ground = FindGround(groundName);
    if (ground == nullptr) return false;
    SceneNodeHandle node(ground->node);
    node.SelectPart(-2, 0);
    const void* info = node.GetMeshPartInfo(3);
    if (info == nullptr) {
        plat::DebugPrintf("Scene \"%s\": ground \"%s\" has no mesh for its adjacency\n",
                          plat::EscapeLogText(name).c_str(), plat::EscapeLogText(groundName).c_str());
        return false;
    }
    int32_t faces = 0;
    // The face count is the first integer of the mesh information. It is copied out bytewise
    // because the pointer is untyped, and the parser receives it along with the file's bytes.
    std::memcpy(&faces, info, sizeof faces);
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, kPackAdj, &bytes)) {
        plat::DebugPrintf("Scene \"%s\": no adjacency file \"%s\"\n", plat::EscapeLogText(name).c_str(),
                          plat::EscapeLogText(path ? path : "").c_str());
        return false;
    }
    GroundAdjacency table;
    if (!ReadAdjacencyFile(path, bytes.data(), bytes.size(), faces, groundName, &table)) return false;
    // The newest table goes first, so loading a ground's table again makes FindAdjacency return
    // the new one.
    adjacency.insert(adjacency.begin(), std::move(table));
    return true;
}

// Goes from node to ground to table, because tables are stored under ground names. Null means an
// unknown node or a ground whose table was not loaded.
const GroundAdjacency* Scene::FindAdjacency(uint32_t groundNode) const {
    for (const auto& g : grounds) {
        if (g->node != groundNode) continue;
        for (const GroundAdjacency& a : adjacency) {
            if (std::strcmp(a.groundName, g->name) == 0) return &a;
        }
        // The ground was found but has no table, so looking at further grounds is pointless.
        return nullptr;
    }
    return nullptr;
}

// Connects each stair ground with the flat grounds named in it. The text between underscores gives
// the targets: "A_01_02" looks for "STW_01" and then "STW_02", and what stands before the first
// underscore is ignored.
void Scene::LinkStairGrounds() {
    for (const auto& stair : grounds) {
        if (stair->kind != kSceneKindStairGround) continue;
        std::string_view rest = stair->name;
        size_t under = rest.find('_');
        while (under != std::string_view::npos) {
            rest = rest.substr(under + 1);
            under = rest.find('_');
            const std::string target = "STW_" + std::string(rest.substr(0, under));
            const SceneObject* flat = FindGround(target.c_str());
            // Skipping is fine here because `rest` and `under` have already moved on to the next
            // part.
            if (flat == nullptr) continue;
            // Linked from both sides, so each ground of the pair lists the other as adjacent.
            SceneNodeHandle(stair->node).AddAdjacentGround(flat->node);
            SceneNodeHandle(flat->node).AddAdjacentGround(stair->node);
        }
    }
}

// Replaces a quad's first four corners with an upright rectangle around the local origin, so that
// Update can turn it by setting the node's pose. Each vertex needs eight floats: the position is
// at 0 to 2 and the texture coordinates at 6 and 7. Meshes that do not fit are left unchanged.
void Scene::MakeBillboard(SceneObject* object) {
    SceneNode* n = object != nullptr ? LookupSceneNode(object->node) : nullptr;
    NodePart* part = n != nullptr ? n->CurrentPart() : nullptr;
    MeshData* mesh = part != nullptr ? part->Mesh() : nullptr;
    if (mesh == nullptr || mesh->vertexCount < 4 || mesh->floatsPerVertex < 8 || mesh->current == nullptr)
        return;
    float* v = mesh->current;
    const int stride = mesh->floatsPerVertex;
    float centre[3] = {0, 0, 0};
    for (int i = 0; i < mesh->vertexCount; ++i) {
        for (int k = 0; k < 3; ++k) centre[k] += v[i * stride + k];
    }
    for (float& c : centre) c /= static_cast<float>(mesh->vertexCount);
    // The highest and the lowest of the first four corners.
    int hi = 0, lo = 0;
    for (int i = 1; i < 4; ++i) {
        if (v[i * stride + 2] > v[hi * stride + 2]) hi = i;
        if (v[i * stride + 2] < v[lo * stride + 2]) lo = i;
    }
    // Half the horizontal and vertical spans between these two corners become the half sizes. With
    // the highest at (10, 0, 30) and the lowest at (0, 0, 10), w is 5 and h is 10.
    const float dx = v[hi * stride] - v[lo * stride], dy = v[hi * stride + 1] - v[lo * stride + 1];
    const float w = 0.5f * std::sqrt(dx * dx + dy * dy);
    const float h = 0.5f * (v[hi * stride + 2] - v[lo * stride + 2]);
    for (int i = 0; i < 4; ++i) {
        float* p = v + i * stride;
        // The texture coordinates decide which corner a vertex becomes, so the image keeps its
        // orientation whatever the vertex order. In that example u = 0, t = 1 goes to (-5, 0, 10).
        const float u = p[6], t = p[7];
        p[0] = u < 0.5f ? -w : w;
        p[1] = 0.0f;
        p[2] = t > 0.5f ? h : -h;
    }
    // The corners now lie around the origin, so the node moves by the old centre to put the quad
    // back where it stood.
    n->Translate(centre[0], centre[1], centre[2], 0);
    n->SetPartFlags(1);
}

// Advances each object by one frame. Time-based work uses `dt`, while fades and texture frames
// advance once for each call. Without a camera the default pose at the origin is used.
void Scene::Update(float dt) {
    SceneNode* camera = LookupSceneNode(cameraHandle);
    Vec3 camPos{0, 0, 0}, camFront{0, -1, 0}, camUp{0, 0, 1};
    if (camera != nullptr) camera->GetWorldPose(&camPos, &camFront, &camUp);
    // Billboards face against the camera's forward direction; the upright
    // ones turn about the vertical axis only.
    Vec3 facing{-camFront.x, -camFront.y, -camFront.z};
    Vec3 upright{facing.x, facing.y, 0.0f};
    // A camera looking straight up or down leaves no horizontal direction to face, so a fixed one
    // is used instead of normalising a zero vector.
    if (upright.x * upright.x + upright.y * upright.y < 1e-8f) upright = {0, 1, 0};
    Normalise(&upright);
    for (const auto& op : objects) {
        SceneObject& o = *op;
        // Octree objects take no part in the steps below; CullOctree handles their visibility.
        if (o.kind == kSceneKindOctree) continue;
        SceneNodeHandle n(o.node);
        CharacterModel* ch = Character(o.character);
        if (o.kind == kSceneKindBillboard || o.kind == kSceneKindBillboardV) {
            float front[3], up[3];
            if (o.kind == kSceneKindBillboard) {
                front[0] = facing.x, front[1] = facing.y, front[2] = facing.z;
                up[0] = camUp.x, up[1] = camUp.y, up[2] = camUp.z;
            } else {
                front[0] = upright.x, front[1] = upright.y, front[2] = 0.0f;
                up[0] = 0.0f, up[1] = 0.0f, up[2] = 1.0f;
            }
            // A character billboard is turned by its root and animated here regardless of distance
            // and of `playing`.
            if (ch != nullptr) {
                ch->Animate(dt, 2, 1, 0, 1.0f, 1.0f, 1.0f, 0, 0.0f, 0, 0);
                SceneNodeHandle(ch->GetRootHandle()).SetWorldPose(nullptr, front, up);
            } else {
                n.SetWorldPose(nullptr, front, up);
            }
        }
        // The flag test comes first, so the bounding sphere is looked up only for objects that can
        // use the result.
        const bool near = (o.flags & (kSceneFlagMorph | kSceneFlagCharacter)) != 0 &&
                          Dist2(CentreOf(o.node), camPos) < kAnimateDistanceSquared;
        if ((o.flags & kSceneFlagMorph) != 0 && near) n.StepMorph(dt, 2, 1);
        // Billboards are left out because their characters were animated above and would otherwise
        // advance twice in a frame.
        if (ch != nullptr && o.playing && o.kind != kSceneKindBillboard && o.kind != kSceneKindBillboardV) {
            if (!o.looping) {
                // A one-shot animation runs on at any distance, so it can reach its end; a result
                // of -3 is taken as that end and stops it. Looping ones pause when far away.
                if (ch->Animate(dt, 1, 1, 0, 1.0f, 1.0f, 1.0f, 0, 0.0f, 0, 0) == -3.0f) o.playing = 0;
            } else if (near) {
                ch->Animate(dt, 2, 1, 0, 1.0f, 1.0f, 1.0f, 0, 0.0f, 0, 0);
            }
        }
        if ((o.flags & kSceneFlagScrollTexture) != 0) {
            if (SceneNode* node = LookupSceneNode(o.node)) {
                for (NodePart* p = node->FirstPart(); p != nullptr; p = p->next) {
                    MeshData* m = p->Mesh();
                    // Texture coordinates sit at floats 6 and 7, so shorter vertices have none to
                    // scroll.
                    if (m == nullptr || m->current == nullptr || m->floatsPerVertex < 8) continue;
                    for (int i = 0; i < m->vertexCount; ++i) {
                        float* v = m->current + i * m->floatsPerVertex;
                        // The speed is per unit of `dt`: scrollU of 0.5 and a `dt` of 0.1 shift u
                        // by 0.05. The mesh itself is changed, so the shift adds up from call to
                        // call.
                        v[6] += dt * o.scrollU;
                        v[7] += dt * o.scrollV;
                    }
                }
                n.SetPartFlags(8);
            }
        }
        if ((o.flags & kSceneFlagAnimatedTexture) != 0) {
            // The delay counts calls, not time: with 3, three calls pass and the fourth steps the
            // first frame.
            if (o.textureDelay > 0) {
                --o.textureDelay;
            } else {
                int materials[16];
                const int count = n.GetPartMaterial(materials, 16);
                // Bounded by the array as well as the count, in case the node reports more than 16
                // materials.
                for (int i = 0; i < count && i < 16; ++i) {
                    MaterialHandle m;
                    m.Set(static_cast<uint32_t>(materials[i]));
                    // Looping: a texture animation plays on for as long as
                    // the object stands (the start delay staggers copies).
                    m.StepFrame(1, 2);
                }
            }
        }
        // Remembered before the step, because the last one clears `fade`, and the final alpha of 1
        // or 0 still has to reach the node below.
        const bool fading = o.fade != 0;
        if (o.fade == 1) {
            o.alpha += kFadeStep;
            if (o.alpha >= 1.0f) {
                o.alpha = 1.0f;
                o.fade = 0;
            }
        } else if (o.fade == 2) {
            o.alpha -= kFadeStep;
            if (o.alpha < 0.0f) {
                o.alpha = 0.0f;
                o.fade = 0;
                n.SetVisible(0);
            }
        }
        if (fading) {
            if (ch != nullptr)
                ch->SetAlpha(o.alpha);
            else
                n.SetAlpha(o.alpha);
        }
    }
}

// Gives a cell and its whole subtree one answer and marks them decided, so CullOctree does not
// test them again. The index check protects the fixed arrays; a cell outside the range ends that
// branch.
void Scene::MarkOctreeCell(SceneOctreeCell* cell, int visible) {
    if (cell == nullptr || cell->index < 0 || cell->index >= kSceneMaxCells) return;
    cellVisible[cell->index] = visible ? 1 : 0;
    cellDecided[cell->index] = 1;
    for (SceneOctreeCell* child : cell->children) MarkOctreeCell(child, visible);
}

// Decides which cells the camera can see and shows or hides the octree objects to match. A cell
// wholly outside one plane or wholly inside all six settles its subtree; a cell that straddles a
// plane stays visible and leaves its children to their own tests.
void Scene::CullOctree() {
    if (cells.empty()) return;
    const size_t count = std::min(cells.size(), static_cast<size_t>(kSceneMaxCells));
    // Visible is the default, so a cell left undecided is drawn rather than lost.
    std::memset(cellVisible, 1, count);
    std::memset(cellDecided, 0, count);
    float planes[24];
    // Without planes the object nodes keep the visibility they had.
    if (!SceneNodeHandle(cameraHandle).GetFrustumPlanes(planes, 2)) return;
    // The planes' normals point inward: a corner is outside a plane by
    // d - n.p.
    auto outside = [&](int plane, const float* p) {
        const float* q = planes + plane * 4;
        // With normal (1, 0, 0) and d = 10, a corner at x = 4 gives 6 and is outside, one at x =
        // 12 gives -2 and is inside. The small margin counts corners on the plane as inside.
        return q[3] - (q[0] * p[0] + q[1] * p[1] + q[2] * p[2]) > 0.00001f;
    };
    for (size_t i = 0; i < count; ++i) {
        // Marks are stored by the cell's index but read here by list position, so the two must
        // agree.
        if (cellDecided[i]) continue;
        SceneOctreeCell* cell = cells[i].get();
        bool decided = false;
        bool allInside = true;
        for (int plane = 0; plane < 6 && !decided; ++plane) {
            int out = 0;
            for (const auto& corner : cell->corners) out += outside(plane, corner) ? 1 : 0;
            // All eight corners have to be beyond the same plane. Corners split among different
            // planes prove nothing, as the box may still cross the view.
            if (out == 8) {
                MarkOctreeCell(cell, 0);
                decided = true;
            } else if (out != 0) {
                allInside = false;
            }
        }
        if (!decided && allInside) MarkOctreeCell(cell, 1);
    }
    for (const auto& o : objects) {
        if (o->kind != kSceneKindOctree || o->cell == nullptr) continue;
        const int index = o->cell->index;
        const int shown =
            index >= 0 && index < kSceneMaxCells && cellVisible[index] && (o->flags & kSceneFlagShown) ? 1
                                                                                                       : 0;
        // The node is touched only when its state changes, which saves engine calls while the view
        // is steady.
        if (shown != o->cellShown) {
            SceneNodeHandle(o->node).SetVisible(shown);
            o->cellShown = shown;
        }
    }
}

// Sets a cell's box and corners from what it holds, children before parents. A cell with a node
// takes the node's bounds and stops there; one without starts from its file cube and grows to
// contain its children.
void Scene::FitOctreeCell(SceneOctreeCell* cell) {
    if (cell == nullptr) return;
    auto setCorners = [cell](const float* lo, const float* hi) {
        for (int c = 0; c < 8; ++c) {
            // The bits of the corner number choose the side on each axis: corner 5 is binary 101,
            // so high x, low y and high z.
            cell->corners[c][0] = (c & 1) ? hi[0] : lo[0];
            cell->corners[c][1] = (c & 2) ? hi[1] : lo[1];
            cell->corners[c][2] = (c & 4) ? hi[2] : lo[2];
        }
    };
    if (cell->node != 0) {
        float box[6] = {}, centre[3] = {}, radius = 0.0f;
        if (SceneNodeHandle(cell->node).GetBounds(box, centre, &radius)) {
            for (int k = 0; k < 3; ++k) {
                // The bounds come as minimum and maximum in turn for each axis, so y is in box[2]
                // and box[3].
                cell->boxMin[k] = box[k * 2];
                cell->boxMax[k] = box[k * 2 + 1];
            }
            setCorners(cell->boxMin, cell->boxMax);
        }
        return;
    }
    for (int k = 0; k < 3; ++k) {
        cell->boxMin[k] = cell->centre[k] - cell->half;
        cell->boxMax[k] = cell->centre[k] + cell->half;
    }
    for (SceneOctreeCell* child : cell->children) {
        if (child == nullptr) continue;
        FitOctreeCell(child);
        for (int k = 0; k < 3; ++k) {
            cell->boxMin[k] = std::min(cell->boxMin[k], child->boxMin[k]);
            cell->boxMax[k] = std::max(cell->boxMax[k], child->boxMax[k]);
        }
    }
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        // The corners are made symmetric about the centre by taking the larger reach: centre 0
        // with a box from -10 to 14 gives corners at -14 and 14. The box keeps its tight values,
        // which the parent uses to grow.
        const float ext = std::max(cell->centre[k] - cell->boxMin[k], cell->boxMax[k] - cell->centre[k]);
        lo[k] = cell->centre[k] - ext;
        hi[k] = cell->centre[k] + ext;
    }
    setCorners(lo, hi);
}
