/*
 * Builds a character's scene objects from its character file and stores their handles in
 * ActorModelParts. LoadActorModelSet reads and parses the text, then loads the character before
 * ApplyAttachments, which looks up bones on it; FinishModelSet adds the remaining bones and the
 * carrier node. LoadActorAttachments clones a prototype instead and shares only the reading and
 * attachment steps. A mesh or skin that fails to load does not stop the rest.
 */
#include "characters/actor_model_set.h"

#include <platform/sys.h>

#include <cstdio>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/files/pack_entry_source.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

// Largest character file we read: the model section is a few lines.
constexpr size_t kMaxCharacterFile = 1 << 20;

// Files load into node group 2; the scene's normal group is 1.
class LoadGroup {
  public:
    explicit LoadGroup(uint32_t graph) : graph_(graph) { graph_.SelectGroup(2); }
    // Runs on leaving the scope. It sets 1 rather than the group chosen before, so two of these
    // must not be nested.
    ~LoadGroup() { graph_.SelectGroup(1); }

  private:
    SceneGraphHandle graph_;
};

// A node that loads `mesh` (a record word) as ".lb3"; 0 when it does not load.
uint32_t MeshNode(const SceneGraphHandle& graph, const std::string& mesh) {
    const uint32_t node = graph.CreateModel(nullptr, -1);
    if (node == 0) return 0;
    if (!SceneNodeHandle(node).LoadModel(ModelAssetName(mesh, ".lb3").c_str())) {
        // The node exists before its mesh is loaded, so a failed load must remove it or an empty
        // node would stay in the scene.
        graph.DestroyNode(node);
        return 0;
    }
    return node;
}

// A hidden box node centred on its bone: half-sizes 0.6 w, 0.6 d and 0.5 h,
// placed at the record's offset and 3 units higher.
uint32_t CollisionNode(const SceneGraphHandle& graph, CharacterModel* ch, const ModelCollisionDef& c) {
    const uint32_t node = graph.CreateModel(nullptr, -1);
    if (node == 0) return 0;
    const float hx = 0.6f * c.size[0], hy = 0.6f * c.size[1], hz = 0.5f * c.size[2];
    float v[64];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: corner 5 is binary 101, so +hx, -hy, +hz. A part of w
        // 10, d 10, h 20 has half-sizes 6, 6 and 10.
        const float p[8] = {i & 1 ? hx : -hx, i & 2 ? hy : -hy, i & 4 ? hz : -hz, 0, 0, 1, 0, 0};
        for (int k = 0; k < 8; ++k) v[i * 8 + k] = p[k];
    }
    // Corner numbers of the six faces, ordered so that the cross product of successive edges
    // points out of the box; reversing a row would turn its face inward. Each face is split along
    // one diagonal: the first gives triangles 0, 2, 3 and 0, 3, 1.
    static const int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    MeshFace f[12];
    for (int q = 0; q < 6; ++q) {
        f[q * 2] = MeshFace{-1, 0, {kQuads[q][0], kQuads[q][1], kQuads[q][2]}};
        f[q * 2 + 1] = MeshFace{-1, 0, {kQuads[q][0], kQuads[q][2], kQuads[q][3]}};
    }
    const SceneNodeHandle n(node);
    n.AddMeshPart(v, 8, 1, f, 12, 1, kVertexPlain);
    const uint32_t parent = c.bone == "base" ? ch->GetRootHandle() : ch->FindSegment(c.bone.c_str());
    n.SetParent(parent);
    n.Translate(c.offset[0], c.offset[1], c.offset[2] + 3.0f, 0);
    n.SetVisible(0);
    return node;
}

// Weapon 1 of a player's file (first letter m, third character 1) is held
// the other way round.
bool TurnsSecondWeapon(const char* fileName) {
    return fileName != nullptr && (fileName[0] == 'm' || fileName[0] == 'M') && fileName[1] != '\0' &&
           fileName[2] == '1';
}

// Fields whose record is missing keep the value they came in with. Without a character the head
// and weapon meshes are still made but hang on no bone, and collision nodes, which need one, are
// 0.
void ApplyAttachments(const SceneGraphHandle& graph, CharacterModel* ch, const ActorModelFile& f,
                      const char* fileName, ActorModelParts* parts) {
    if (!f.headMesh.empty()) {
        parts->headMesh = MeshNode(graph, f.headMesh);
        if (ch != nullptr && parts->headMesh != 0) ch->AttachNode(parts->headMesh);
    }
    if (f.hasTop) {
        parts->topBone = ch != nullptr ? ch->FindSegment(f.topBone.c_str()) : 0;
        parts->topA = f.topA;
        parts->topB = f.topB;
        parts->topHeight = f.topHeight;
    }
    for (int i = 0; i < 2; ++i) {
        if (!f.collision[i].present) continue;
        parts->collision[i].node = ch != nullptr ? CollisionNode(graph, ch, f.collision[i]) : 0;
        parts->collision[i].flag = f.collision[i].flag;
    }
    if (f.collisionCount > parts->collisionCount) parts->collisionCount = f.collisionCount;
    for (int i = 0; i < 2; ++i) {
        const ModelWeaponDef& w = f.weapons[i];
        if (!w.present) continue;
        ActorWeaponMount& m = parts->weapons[i];
        char bone[16];
        std::snprintf(bone, sizeof bone, "d_wpn_%02d_P", i);
        m.node = MeshNode(graph, w.mesh);
        if (m.node != 0) {
            SceneNodeHandle(m.node).SetParent(ch != nullptr ? ch->FindSegment(bone) : 0);
            if (i == 1 && TurnsSecondWeapon(fileName)) SceneNodeHandle(m.node).Rotate(1, 180.0f, 1);
        }
        for (int k = 0; k < 3; ++k) {
            m.offset[k] = w.offset[k];
            m.rotation[k] = w.rotation[k];
        }
    }
    if (f.weaponCount > parts->weaponCount) parts->weaponCount = f.weaponCount;
}

void FinishModelSet(const SceneGraphHandle& graph, CharacterModel* ch, bool topGiven,
                    ActorModelParts* parts) {
    if (ch == nullptr) return;
    if (!topGiven) parts->topBone = ch->FindSegment("b_Head");
    parts->weaponBones[0] = ch->FindSegment("d_wpn_00_P");
    parts->weaponBones[1] = ch->FindSegment("d_wpn_01_P");
    parts->node = graph.CreateGroupNode(0);
    SceneNodeHandle(ch->GetRootHandle()).SetParent(parts->node);
}

}  // namespace

bool ReadCharacterFileText(PackEntrySource* packs, const char* fileName, std::string* out) {
    out->clear();
    if (packs == nullptr || fileName == nullptr || !packs->OpenPackEntry(fileName, kPackCha)) return false;
    char buffer[4096];
    for (;;) {
        const size_t n = packs->ReadPackEntry(kPackCha, buffer, sizeof buffer);
        if (n == 0) break;
        // Tested before appending, so the text never exceeds 1,048,576 bytes, though exactly that
        // many pass. The entry is closed on this path too, since it was opened above.
        if (out->size() + n > kMaxCharacterFile) {
            plat::DebugPrintf("%s: larger than %zu bytes, refused\n",
                              plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str(),
                              kMaxCharacterFile);
            packs->ClosePackEntry(kPackCha);
            out->clear();
            return false;
        }
        out->append(buffer, n);
    }
    packs->ClosePackEntry(kPackCha);
    return true;
}

int LoadActorModelSet(uint32_t graph, PackEntrySource* packs, const char* fileName, ActorModelParts* parts) {
    const SceneGraphHandle g(graph);
    ActorModelFile f;
    if (fileName != nullptr && HasChaExtension(fileName)) {
        std::string text;
        if (!ReadCharacterFileText(packs, fileName, &text)) {
            plat::DebugPrintf("%s: character file cannot be opened\n",
                              plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str());
            return 0;
        }
        ReadActorModelFile(text.data(), text.size(), false, fileName, &f);
        SceneGraph* scene = LookupSceneGraph(graph);
        // Covers the loads in this block only; its end puts group 1 back before FinishModelSet
        // makes the carrier node.
        LoadGroup group(graph);
        if (scene != nullptr && f.hasNpc) {
            parts->character = scene->LoadCharacter(ModelAssetName(f.skeleton, ".lsk").c_str());
            if (CharacterModel* ch = LookupCharacterModel(parts->character)) {
                if (!ch->LoadMotion(ModelAssetName(f.skin, ".lss").c_str(), 0)) {
                    plat::DebugPrintf("%s: skin \"%s\" did not load\n",
                                      plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str(),
                                      plat::EscapeLogText(f.skin).c_str());
                }
                // Attached before the head mesh, so a loaded body is the first attached node, the
                // one LoadActorAttachments fetches from a clone with index 0.
                parts->bodyMesh = MeshNode(g, f.mesh);
                if (parts->bodyMesh != 0) ch->AttachNode(parts->bodyMesh);
            }
        }
        if (scene != nullptr && !f.character.empty()) {
            parts->character = scene->LoadCharacter(ModelAssetName(f.character, ".lbc").c_str());
        }
        ApplyAttachments(g, LookupCharacterModel(parts->character), f, fileName, parts);
    }
    // For a name without the .cha extension f is still empty, so the character already in parts is
    // used and its top bone becomes b_Head. The result is 1 even when there is no character.
    FinishModelSet(g, LookupCharacterModel(parts->character), f.hasTop, parts);
    return 1;
}

int LoadActorAttachments(uint32_t graph, PackEntrySource* packs, uint32_t prototypeCharacter,
                         const char* prototypeName, ActorModelParts* parts) {
    CharacterModel* proto = LookupCharacterModel(prototypeCharacter);
    if (proto == nullptr) return 0;
    // The name must come without its extension. ApplyAttachments can take it bare because only its
    // first three characters are tested.
    const std::string fileName = std::string(prototypeName != nullptr ? prototypeName : "") + ".cha";
    const SceneGraphHandle g(graph);
    parts->character = proto->Clone();
    CharacterModel* ch = LookupCharacterModel(parts->character);
    if (ch == nullptr) return 0;
    ch->SetVisible(1);
    parts->bodyMesh = ch->GetAttachedNode(0);
    // ApplyAttachments sets this only for a HEADSKIN record, so an old handle must be cleared
    // here.
    parts->headMesh = 0;
    parts->node = g.CreateGroupNode(0);
    const SceneNodeHandle root(ch->GetRootHandle());
    root.SetParent(parts->node);
    root.Translate(0, 0, 0, 0);
    ActorModelFile f;
    std::string text;
    // An unreadable file is no failure: the clone stands without attachments, f stays empty and
    // the top bone falls back to b_Head.
    if (ReadCharacterFileText(packs, fileName.c_str(), &text)) {
        ReadActorModelFile(text.data(), text.size(), true, fileName.c_str(), &f);
        LoadGroup group(graph);
        ApplyAttachments(g, ch, f, prototypeName, parts);
    }
    // FinishModelSet would make a second carrier node, so its bone lookups are repeated here.
    if (!f.hasTop) parts->topBone = ch->FindSegment("b_Head");
    parts->weaponBones[0] = ch->FindSegment("d_wpn_00_P");
    parts->weaponBones[1] = ch->FindSegment("d_wpn_01_P");
    return 1;
}
