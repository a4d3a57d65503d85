// Motion loading of character models: find the motion file, read it with the
// reader of its kind (at once, or in the background with the completion run
// in PollMotionLoads), and bind its keys and clips to the skeleton.
#include <platform/async_read.h>
#include <platform/sys.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/core/motion_data.h"
#include "engine/files/data_pack.h"
#include "engine/files/file_lookup.h"
#include "scene/assets/motion_file.h"
#include "scene/character_model.h"
#include "scene/model_loader.h"
#include "scene/scene_environment.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

// One background read. LoadMotionAsync creates it and hands it to pending_ as a raw pointer; after
// that either the read's completion or CancelPendingRead deletes it.
struct CharacterModel::PendingRead {
    uint32_t id = 0;
    int kind = 0;
    int append = 0;
    std::string path;
    MotionLoaded callback = nullptr;
    void* argument = nullptr;
};

namespace {

constexpr const char* kMotionExt1 = "lss";
constexpr const char* kMotionExt2 = "lmt";

// Pack slot 5 then 1, then the model folder on disk.
// With `diskPath` only the disk is searched and the path is handed back unread.
bool FindMotionBytes(SceneEnvironment* env, const char* fileName, std::vector<uint8_t>* bytes, int* kind,
                     std::string* diskPath) {
    // The name is cut to 255 characters here, before it is split into folder, name and extension.
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", fileName);
    char folder[256], name[128], ext[32];
    ParseFileName(copy, folder, name, ext);
    char key[512];
    if (env != nullptr && diskPath == nullptr) {
        DataPack* pack = OpenFileInPacks(key, sizeof key, folder, name, ext, env->GetPack(5), env->GetPack(1),
                                         kMotionExt1, kMotionExt2, kMotionExt2);
        if (pack != nullptr) {
            // Once a pack has the file its result is final: a failed read here does not fall back
            // to the disk.
            return ReadOpenedAsset(pack, key, bytes, kind);
        }
    }
    char found[512];
    // The parts are split again so that the disk search starts from freshly filled buffers,
    // whatever the pack search did with them.
    ParseFileName(copy, folder, name, ext);
    if (!FindFile(found, sizeof found, folder, name, ext, env != nullptr ? env->ModelFolder() : ".", nullptr,
                  kMotionExt1, kMotionExt2, kMotionExt2))
        return false;
    *kind = AssetKindOf(found);
    // The background loader needs the path and kind alone, so it leaves here and may pass null for
    // `bytes`.
    if (diskPath != nullptr) {
        *diskPath = plat::ResolvePath(found);
        return true;
    }
    return plat::ReadWholeFile(plat::ResolvePath(found), bytes);
}

}  // namespace

// Finds and reads the file in the calling thread, then shares LoadMotionBytes with the background
// path. A return of 0 covers a null name, no scene, a file that was not found and data that could
// not be read or bound.
int CharacterModel::LoadMotion(const char* fileName, int append) {
    if (fileName == nullptr || scene_ == nullptr) return 0;
    std::vector<uint8_t> bytes;
    int kind = 0;
    if (!FindMotionBytes(scene_->Environment(), fileName, &bytes, &kind, nullptr)) {
        plat::DebugPrintf("motion \"%s\" not found\n",
                          plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str());
        return 0;
    }
    return LoadMotionBytes(bytes.data(), bytes.size(), kind, append, fileName);
}

// Picks the reader by kind, 12 for text and 11 for binary, and binds nothing unless the whole file
// was read, so a bad file leaves the current motion in place. `where` is used for the log message
// alone.
int CharacterModel::LoadMotionBytes(const uint8_t* data, size_t size, int kind, int append,
                                    const char* where) {
    MotionFile file;
    std::string error;
    // The readers are given the number of floats per segment key, so the position flags must be
    // final before a motion is loaded. Segments with widths 7, 4 and 4 make 15 floats per frame.
    const std::vector<int> widths = SegmentKeyWidths();
    bool ok;
    if (kind == 12)
        ok = ReadMotionText(reinterpret_cast<const char*>(data), size, widths, &file, &error);
    else if (kind == 11)
        ok = ReadMotionBinary(data, size, widths, &file, &error);
    else
        return 0;
    if (!ok) {
        plat::DebugPrintf("motion \"%s\": %s\n", plat::EscapeLogText(where != nullptr ? where : "").c_str(),
                          plat::EscapeLogText(error).c_str());
        return 0;
    }
    return BindFile(file, append);
}

// Either replaces the motion or adds frames behind the existing ones. File frame numbers start at
// 0, so `first` is added to clips, keys and natural pose: appended to 40 frames, a clip from 0 to
// 19 becomes 40 to 59.
int CharacterModel::BindFile(const MotionFile& file, int append) {
    if (root_ == nullptr) return 0;
    // Appending to a character without frames is treated as a first load, because there is no
    // record or track to extend.
    const bool appending = append != 0 && frameCount_ > 0;
    const int first = appending ? frameCount_ : 0;
    if (!appending) {
        // The old motion goes before the new record is created, so a failure on the next lines
        // leaves the character without motion.
        ClearMotion();
        const uint32_t data = CreateMotionData(scene_->Root());
        if (data == 0) return 0;
        BindMotionData(data);
        // The nodes hold the record now; it lives while any of them binds it.
        ReleaseMotionData(data);
    }
    MotionData* motion = LookupMotionData(motion_);
    if (motion == nullptr) return 0;
    const int F = file.frames;
    if (file.fpsGiven) fps_ = file.fps;

    for (const MotionClipDef& c : file.clips) {
        // A negative loop bound means that none is set and must stay negative; shifted by 40, -1
        // would turn into the real frame 39.
        const int loopStart = c.loopStart < 0 ? -1 : c.loopStart + first;
        const int loopEnd = c.loopEnd < 0 ? -1 : c.loopEnd + first;
        if (c.index < 0) {
            // The transition point is an absolute frame like the clip bounds and is shifted with
            // them. The number of blend frames is a length and is not.
            motion->AddClip(c.first + first, c.last + first, loopStart, loopEnd, c.blendFrames,
                            c.transition + first, c.speed, c.ease);
        } else {
            motion->SetClip(c.index, c.first + first, c.last + first, loopStart, loopEnd, c.blendFrames,
                            c.transition + first, c.speed, c.ease);
        }
    }

    const uint32_t format = static_cast<uint32_t>(file.keyFormat);
    // Root track: movement per frame, or zeroed keys.
    const uint32_t rootType = file.rootKind != kRootNone ? (format | KeyTrack::kWithPosition | 0x10000000u)
                                                         : (format | KeyTrack::kWithPosition);
    // A root that already has a track is extended by F keys. Otherwise a new track covers first +
    // F keys, so that frame numbers mean the same on the root as on the segments.
    if (appending && root_->keyTrack)
        root_->CreateKeyTrack(rootType, F, 1);
    else
        root_->keyTrack = std::make_unique<KeyTrack>(rootType, first + F, true);
    if (file.rootKind != kRootNone && format == 1) {
        for (int k = 0; k < F; ++k) {
            const float* v = &file.root[static_cast<size_t>(k) * 7];
            float key[7] = {v[3], v[4], v[5], v[6], v[0], v[1], v[2]};
            // Positions along a path become steps from one frame to the next, because
            // ApplyRootMotion expects movement per frame. x values of 0, 3 and 7 give 3, 4 and 0;
            // the last frame has no successor and stands still.
            if (file.rootKind == kRootDistance) {
                key[0] = key[1] = key[2] = key[3] = 0.0f;
                if (k + 1 < F) {
                    const float* n = &file.root[static_cast<size_t>(k + 1) * 7];
                    key[4] = n[0] - v[0];
                    key[5] = n[1] - v[1];
                    key[6] = n[2] - v[2];
                } else {
                    key[4] = key[5] = key[6] = 0.0f;
                }
            } else if (file.rootKind == kRootSpeed) {
                // Here the file's values are movement per frame already and are kept. The zeroed
                // rotation gives ApplyRootMotion no turn to apply.
                key[0] = key[1] = key[2] = key[3] = 0.0f;
            }
            root_->SetKey(first + k, key);
        }
    }

    // Segment tracks.
    if (file.hasMotion || appending) {
        // The number of floats one frame takes over the live segments; it is the stride between
        // frames in segmentKeys. When appending, this block runs even for a file without segment
        // motion, so that the segment tracks grow along with the root's.
        const size_t perFrame = [&] {
            size_t n = 0;
            for (int w : SegmentKeyWidths()) n += static_cast<size_t>(w);
            return n;
        }();
        size_t offset = 0;
        for (SegmentSlot& s : segments_) {
            if (s.node == nullptr) continue;
            const uint32_t type = format | (s.positionFlag ? KeyTrack::kWithPosition : 0u);
            const int width = s.positionFlag ? 7 : 4;
            // A segment that got no track from the earlier motion receives one for first + F keys,
            // so index first + k is valid for it too: 40 old and 20 new frames make 60.
            if (appending && s.node->keyTrack)
                s.node->CreateKeyTrack(type, F, 1);
            else
                s.node->keyTrack = std::make_unique<KeyTrack>(type, first + F, true);
            // Keys are copied only when the array has exactly the expected size, which also keeps
            // the index arithmetic below inside it.
            if (file.hasMotion && format == 1 &&
                file.segmentKeys.size() == perFrame * static_cast<size_t>(F)) {
                for (int k = 0; k < F; ++k) {
                    const float* v = &file.segmentKeys[static_cast<size_t>(k) * perFrame + offset];
                    float key[7];
                    if (width == 7) {
                        // Files give the position first; tracks keep the quaternion first.
                        key[0] = v[3], key[1] = v[4], key[2] = v[5], key[3] = v[6];
                        key[4] = v[0], key[5] = v[1], key[6] = v[2];
                    } else {
                        key[0] = v[0], key[1] = v[1], key[2] = v[2], key[3] = v[3];
                    }
                    s.node->SetKey(first + k, key);
                }
            }
            // Moves to the next segment's place within a frame. Empty slots are skipped both here
            // and in SegmentKeyWidths, so the offsets match the widths the reader was given.
            offset += static_cast<size_t>(width);
        }
    }

    frameCount_ = first + F;
    // Without clips a first load gets one over the whole file; for 30 frames it runs from 0 to 29
    // with the transition point at 30. Appended frames get no clip of their own.
    if (file.clips.empty() && !appending) motion->SetClip(0, 0, F - 1, 0, F - 1, 0, F, 1.0f, 0);
    // The bounds are kept per motion frame, so the arrays are resized to the new count and marked
    // as not yet computed.
    ResetAttachedBounds(frameCount_);
    if (file.naturalPose < 0)
        SetNaturalPose(0);
    else
        SetNaturalPose(first + std::min(file.naturalPose, F - 1));
    // A replaced motion starts at its first frame. When appending, the clip and frame being played
    // are left alone.
    if (!appending) SetPose(0, 0, 1);
    return 1;
}

// ---------------------------------------------------------------- background reads

int CharacterModel::LoadMotionAsync(const char* fileName, int append, MotionLoaded callback, void* argument) {
    if (fileName == nullptr || scene_ == nullptr) return 0;
    // No pack is read in the background: the file is read from disk.
    auto read = std::make_unique<PendingRead>();
    // Nothing has been queued when this or a later check returns 0, and the callback is not run
    // for it.
    if (!FindMotionBytes(scene_->Environment(), fileName, nullptr, &read->kind, &read->path)) return 0;
    if (read->kind != 11 && read->kind != 12) return 0;
    read->append = append;
    read->callback = callback;
    read->argument = argument;
    PendingRead* r = read.get();
    // The completion captures the model and the record as raw pointers, so both must outlive the
    // read; the destructor cancels pending reads for that reason.
    r->id = plat::StartAsyncRead(r->path, [this, r](bool ok, std::vector<uint8_t>& bytes) {
        if (ok)
            LoadMotionBytes(bytes.data(), bytes.size(), r->kind, r->append, r->path.c_str());
        else
            plat::DebugPrintf("motion \"%s\": read failed\n", plat::EscapeLogText(r->path).c_str());
        // The callback runs after a failed read or a rejected file as well, and is not told the
        // outcome. The record is still listed in pending_ at this point.
        if (r->callback != nullptr) r->callback(r->argument);
        for (size_t i = 0; i < pending_.size(); ++i) {
            if (pending_[i] == r) {
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        delete r;
    });
    if (r->id == 0) return 0;
    // Ownership passes to pending_ once the read has an id; until then the unique_ptr frees the
    // record on an early return.
    pending_.push_back(read.release());
    return 1;
}

// Completions run from here replace or extend the motion and call user callbacks, so clip pointers
// taken before this call should not be used after it.
int CharacterModel::PollMotionLoads() {
    plat::CompleteAsyncReads(1);
    return PendingMotionLoads();
}

void CharacterModel::CancelPendingRead(PendingRead* read) {
    // The read is cancelled before the record is freed, because its completion would use the
    // record. Taking the pointer out of pending_ is left to the caller.
    plat::CancelAsyncRead(read->id);
    delete read;
}
