// Character model files (".qvc" text, "DBC " binary): rigid characters whose
// segments carry their own meshes and key frames.
#include <platform/sys.h>

#include <cmath>

#include "engine/core/engine_handle.h"
#include "engine/core/motion_data.h"
#include "scene/assets/character_file.h"
#include "scene/character_model.h"
#include "scene/model_loader.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

// Creates the nodes first, then parents and flags them from the relations, then makes key tracks,
// and writes the clips last. A track's layout is taken from the position flag that the relation
// step sets, so those two steps cannot be swapped. The result is 0 only when no motion record can
// be created, which happens before a node has been made.
int BuildCharacter(CharacterModel* ch, CharacterFile& file) {
    SceneGraph* scene = ch->Scene();
    const uint32_t data = CreateMotionData(scene->Root());
    if (data == 0) return 0;
    if (file.hasBase) ch->SetRoot(scene->CreateGroupNode(0));
    std::vector<SceneNode*> nodes;
    for (CharacterSegmentDef& seg : file.segments) {
        SceneNode* n = LookupSceneNode(scene->CreateGroupNode(0));
        if (n == nullptr) break;
        n->SetName(seg.name.c_str());
        n->CopyPivotOffset(seg.pivot);
        const int index = ch->AddSegment(SceneNodeHandleOf(n));
        ch->SetSegmentBoneFlag(index, 0);
        if (seg.hasMesh) {
            ModelFile model;
            // The mesh is moved out of the file structure, not copied, so seg.mesh must not be
            // read after this.
            model.objects.push_back(std::move(seg.mesh));
            if (!ApplyModelFile(*n, model))
                plat::DebugPrintf("character \"%s\": segment %s has no mesh\n",
                                  plat::EscapeLogText(ch->Name()).c_str(),
                                  plat::EscapeLogText(seg.name).c_str());
        }
        nodes.push_back(n);
    }
    SceneNode* base = ch->Root();
    // Child and parent numbers count from 1, and a parent of 0 or less means the base node: child
    // 3 with parent 1 puts nodes[2] under nodes[0].
    for (const CharacterRelation& r : file.relations) {
        SceneNode* child = nodes[static_cast<size_t>(r.child - 1)];
        if (r.parent <= 0) {
            child->SetParent(base != nullptr ? SceneNodeHandleOf(base) : 0);
            ch->SetSegmentPositionFlag(r.child - 1, 1);
        } else {
            child->SetParent(SceneNodeHandleOf(nodes[static_cast<size_t>(r.parent - 1)]));
            ch->SetSegmentPositionFlag(r.child - 1, 0);
        }
    }
    const int F = file.frames;
    if (F > 0) {
        if (base != nullptr) {
            base->CreateKeyTrack(1 | KeyTrack::kWithPosition, F, 1);
            // Stops at the last complete triple. With 8 floats, k = 1 needs index 5 and passes, k
            // = 2 needs index 8 and ends the loop, so two keys are set.
            for (int k = 0; k < F && static_cast<size_t>(k) * 3 + 2 < file.moves.size(); ++k) {
                const float* m = &file.moves[static_cast<size_t>(k) * 3];
                const float key[7] = {1, 0, 0, 0, m[0], m[1], m[2]};
                base->SetKey(k, key);
            }
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            const bool withPosition = ch->SegmentPositionFlag(static_cast<int>(i)) != 0;
            nodes[i]->CreateKeyTrack(1 | (withPosition ? KeyTrack::kWithPosition : 0u), F, 1);
            const CharacterSegmentDef& seg = file.segments[i];
            if (!seg.framesGiven) continue;
            // The shorter of the file's frame count and the keys the segment brings decides: 30
            // frames with keys for 20 fill frames 0 to 19.
            const int frames = std::min<int>(F, static_cast<int>(seg.keys.size() / kCharacterKeyFloats));
            for (int k = 0; k < frames; ++k) {
                const float* v = &seg.keys[static_cast<size_t>(k) * kCharacterKeyFloats];
                Vec3 axis{v[1], v[2], v[3]};
                Vec3Normalize(&axis);
                Quat q{1, 0, 0, 0};
                // A file key is angle, axis, position. When the axis is still zero after
                // normalizing there is no direction to turn about, so the identity rotation is
                // kept.
                if (axis.x != 0 || axis.y != 0 || axis.z != 0) QuatFromAxisAngle(v[0], axis, &q);
                const float key[7] = {q.w, q.x, q.y, q.z, v[4], v[5], v[6]};
                nodes[i]->SetKey(k, key);
            }
        }
    }
    MotionData* motion = LookupMotionData(data);
    for (const MotionClipDef& c : file.clips) {
        motion->SetClip(c.index, c.first, c.last, c.loopStart, c.loopEnd, c.blendFrames, c.transition,
                        c.speed, c.ease);
    }
    // A file without clips still gets clip 0 over its full length, so that SetPose below finds
    // one: 30 frames give 0 to 29, and no frames give 0 to 0.
    if (file.clips.empty()) motion->SetClip(0, 0, std::max(F - 1, 0), 0, std::max(F - 1, 0), 0, 0, 1.0f, 0);
    if (file.probeGiven) ch->SetGroundProbe(file.probe[0], file.probe[1]);
    ch->SetFrameCount(F);
    ch->BindMotionData(data);
    // The nodes hold the record now; it lives while any of them binds it.
    ReleaseMotionData(data);
    if (ch->Root() == nullptr) return 1;
    ch->SetPose(0, 0, 1);
    return 1;
}

}  // namespace

int ReadCharacterFile(CharacterModel* ch, const uint8_t* data, size_t size, int kind) {
    CharacterFile file;
    std::string error;
    // Kind 7 selects the text reader; other kinds go to the binary reader.
    const bool ok = kind == 7 ? ReadCharacterText(reinterpret_cast<const char*>(data), size, &file, &error)
                              : ReadCharacterBinary(data, size, &file, &error);
    if (!ok) {
        plat::DebugPrintf("character \"%s\": %s\n", plat::EscapeLogText(ch->Name()).c_str(),
                          plat::EscapeLogText(error).c_str());
        return 0;
    }
    return BuildCharacter(ch, file);
}
