// SceneGraph::LoadCharacter: find a skin or character file, read it, and
// build the CharacterModel: the skeleton's nodes, their bone lines, the motion
// and the skinned meshes.
#include <platform/sys.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/files/data_pack.h"
#include "engine/files/file_lookup.h"
#include "scene/assets/skin_file.h"
#include "scene/character_model.h"
#include "scene/model_loader.h"
#include "scene/scene_environment.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

// Looks in the packs first and on disk only if no pack has the file. Once a pack has opened it,
// the result of that read is final: a failed read does not fall through to a loose file.
bool FindCharacterBytes(SceneEnvironment* env, const char* fileName, std::vector<uint8_t>* bytes, int* kind) {
    char copy[256];
    // ParseFileName gets a writable copy, cut to 255 characters if the caller's name is longer.
    std::snprintf(copy, sizeof copy, "%s", fileName);
    char folder[256], name[128], ext[32];
    ParseFileName(copy, folder, name, ext);
    char key[512];
    if (env != nullptr) {
        DataPack* pack = OpenFileInPacks(key, sizeof key, folder, name, ext, env->GetPack(5), env->GetPack(1),
                                         "lss", "lsk", "qvc");
        if (pack != nullptr) {
            return ReadOpenedAsset(pack, key, bytes, kind);
        }
    }
    char found[512];
    // Parsed again so that the disk search starts from the caller's name, whatever the pack search
    // did with the three buffers.
    ParseFileName(copy, folder, name, ext);
    if (!FindFile(found, sizeof found, folder, name, ext, env != nullptr ? env->ModelFolder() : ".", nullptr,
                  "lss", "lsk", "qvc"))
        return false;
    *kind = AssetKindOf(found);
    return plat::ReadWholeFile(plat::ResolvePath(found), bytes);
}

// Adds a two-point line to the node, from the given point to the node's own origin.
void LineBetween(SceneNode* node, const float* to) {
    const float points[6] = {to[0], to[1], to[2], 0, 0, 0};
    node->AddPointListPart(1, -1, points, 2);
}

}  // namespace

// Builds the skeleton, motion and meshes of a skin already read.
int BuildSkin(CharacterModel* ch, const SkinFile& skin, const char* folder, const uint8_t* binary,
              size_t binarySize) {
    SceneGraph* scene = ch->Scene();
    for (const std::string& w : skin.warnings)
        plat::DebugPrintf("skin \"%s\": %s\n", plat::EscapeLogText(ch->Name()).c_str(),
                          plat::EscapeLogText(w).c_str());
    if (skin.fpsGiven) ch->SetFramesPerSecond(skin.fps);
    const uint32_t root = scene->CreateGroupNode(0);
    ch->SetRoot(root);
    std::vector<SceneNode*> nodes;
    // The first pass only creates and registers the nodes. Parents are linked in a second pass, so
    // a segment may name a parent that stands later in the file.
    for (const SkinSegment& s : skin.segments) {
        SceneNode* n = LookupSceneNode(scene->CreateGroupNode(0));
        if (n == nullptr) return 0;
        n->SetVisible(0);
        n->SetName(s.name.c_str());
        n->CopyPivotOffset(s.pivot);
        const int index = ch->AddSegment(SceneNodeHandleOf(n));
        ch->SetSegmentPositionFlag(index, s.root ? 1 : 0);
        ch->SetSegmentBoneFlag(index, 1);
        nodes.push_back(n);
    }
    float longest = 0.0f;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const SkinSegment& s = skin.segments[i];
        // A segment whose parent is "NULL" hangs on the group node made above. One that names an
        // unknown parent is left unlinked and gets no line.
        if (StrEqual(s.parent.c_str(), "NULL", 1)) {
            nodes[i]->SetParent(root);
        } else if (SceneNode* parent = LookupSceneNode(ch->FindSegment(s.parent.c_str()));
                   parent != nullptr) {
            // The child's pivot is taken as a point in the parent's space, so the bone line
            // belongs to the parent and runs from that pivot to the parent's origin. It is drawn
            // only if the link was accepted.
            if (nodes[i]->SetParent(SceneNodeHandleOf(parent)) == 1) LineBetween(parent, s.pivot);
        }
        longest = std::max(
            longest, std::sqrt(s.pivot[0] * s.pivot[0] + s.pivot[1] * s.pivot[1] + s.pivot[2] * s.pivot[2]));
    }
    for (SceneNode* n : nodes) {
        // A node with no line yet, such as the end of a limb, gets a stub along its x axis, a
        // fifth of the longest pivot distance: if that is 10, the stub is 2 long.
        const float tip[3] = {0.2f * longest, 0, 0};
        if (n->PartCount() == 0) LineBetween(n, tip);
    }
    // Only a binary skin arrives with its bytes, and its motion is read from those same bytes. A
    // motion name is followed only when no bytes were passed.
    if (binary != nullptr) {
        if (skin.carriesMotion) ch->LoadMotionBytes(binary, binarySize, 11, 0, ch->Name().c_str());
    } else if (!skin.motion.empty()) {
        const std::string motion = skin.motion + ".lmt";
        // If the direct load fails, the load is started asynchronously and waited for here. The
        // polling happens in the loop's condition, which ends at a result of 0 or after a million
        // polls; the meshes are built either way.
        if (!ch->LoadMotion(motion.c_str(), 0) && ch->LoadMotionAsync(motion.c_str(), 0, nullptr, nullptr)) {
            for (int i = 0; i < 1000000 && ch->PollMotionLoads() != 0; ++i) {
            }
        }
    }
    for (const std::string& mesh : skin.meshes) {
        const uint32_t node = scene->CreateGroupNode(0);
        SceneNode* n = LookupSceneNode(node);
        if (n == nullptr) continue;
        const std::string path =
            folder != nullptr && folder[0] != '\0' ? std::string(folder) + "\\" + mesh : mesh;
        // A mesh that cannot be loaded is logged and its node attached all the same, so one bad
        // mesh does not fail the whole skin.
        if (!n->LoadModel(path.c_str()))
            plat::DebugPrintf("skin \"%s\": model \"%s\" not loaded\n",
                              plat::EscapeLogText(ch->Name()).c_str(), plat::EscapeLogText(path).c_str());
        ch->AttachNode(node);
    }
    if (ch->MotionDataHandle() != 0 && ch->CurrentClip() >= 0) ch->SetPose(ch->CurrentClip(), 0, 1);
    return 1;
}

int ReadCharacterFile(CharacterModel* ch, const uint8_t* data, size_t size, int kind);

uint32_t SceneGraph::LoadCharacter(const char* fileName) {
    if (fileName == nullptr) return 0;
    std::vector<uint8_t> bytes;
    int kind = 0;
    if (!FindCharacterBytes(env_, fileName, &bytes, &kind)) {
        plat::DebugPrintf("character \"%s\" not found\n",
                          plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str());
        return 0;
    }
    char copy[256], folder[256], name[128], ext[32];
    std::snprintf(copy, sizeof copy, "%s", fileName);
    ParseFileName(copy, folder, name, ext);
    // The model belongs to this unique_ptr until it is registered, so each failure return below
    // also destroys whatever was already built.
    auto ch = std::make_unique<CharacterModel>(this);
    ch->SetName(name);
    int ok = 0;
    std::string error;
    if (kind == 10 || kind == 11) {
        SkinFile skin;
        const bool read = kind == 10 ? ReadSkinText(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                                    &skin, &error)
                                     : ReadSkinBinary(bytes.data(), bytes.size(), &skin, &error);
        // The bytes are passed on only for kind 11. For a text skin the null pointer sends
        // BuildSkin to the separate motion file.
        if (read) ok = BuildSkin(ch.get(), skin, folder, kind == 11 ? bytes.data() : nullptr, bytes.size());
    } else if (kind == 7 || kind == 8) {
        ok = ReadCharacterFile(ch.get(), bytes.data(), bytes.size(), kind);
    } else {
        error = "not a skin or character file";
    }
    if (!ok) {
        plat::DebugPrintf("character \"%s\": %s\n",
                          plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str(),
                          plat::EscapeLogText(error.empty() ? "refused" : error).c_str());
        return 0;
    }
    const uint32_t handle = RegisterCharacterModel(ch.get());
    // Ownership is given up only once a handle exists. If registration returned 0, the model is
    // deleted here.
    if (handle != 0) ch.release();
    return handle;
}
