/*
 * Fills a region from pack entries: level text, scene, objects, adjacency data and the blocks of
 * the trigger file. For the scene calls the Scene is handed the pack source and reads for itself,
 * while level text, face adjacency and triggers pass through ReadEntry, which gathers an entry in
 * memory. LoadTriggers parses those bytes, and Place sorts the blocks into the region's fixed
 * arrays of triggers, sound areas and characters, each filled at its first free slot. The nodes
 * are made in the region's scene graph, so the scene has to be loaded before the triggers.
 */
#include "game/stage/pack_region_loader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "characters/trigger_prop.h"
#include "engine/files/pack_entry_source.h"
#include "game/stage/region.h"
#include "game/stage/text_lines.h"
#include "game/stage/trigger_file.h"
#include "platform/sys.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"

namespace {

// Level, trigger and adjacency files are small; a runaway entry is refused.
constexpr size_t kMaxEntryBytes = 64u << 20;

// The base name of a path: no folder, no extension.
std::string BaseName(const char* path) {
    std::string s = path != nullptr ? path : "";
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    // Cuts at the first dot, not the last: "maps/town.old.lvl" gives "town". A null path gives an
    // empty name.
    const size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// Holds no state of a region: what it places goes into the region or scene passed in, so one
// loader can serve several regions in turn.
class PackRegionLoader : public RegionLoader {
  public:
    PackRegionLoader(PackEntrySource* packs, ActorServices& actors, uint32_t root, const char* levelFolder)
        : packs_(packs),
          actors_(actors),
          root_(root),
          levelFolder_(levelFolder != nullptr ? levelFolder : "") {}

    bool ReadLevelFile(const char* name, std::string* text) override {
        if (name == nullptr) return false;
        // Packs find entries by file name; the folder only shows in the log.
        const std::string path = levelFolder_ + name;
        std::vector<uint8_t> bytes;
        // `text` is written only after the whole entry has been read, so a failure leaves the
        // caller's string as it was.
        if (!ReadEntry(path.c_str(), kPackLvl, &bytes)) return false;
        text->assign(bytes.begin(), bytes.end());
        return true;
    }

    bool ReadRegionScene(const char* path, Scene* scene) override {
        if (scene == nullptr) return false;
        scene->SetPackSource(packs_);
        // The scene is loaded under the file's base name first, and the region file is read into
        // it only if that worked.
        if (!scene->Load(root_, nullptr, BaseName(path).c_str())) return false;
        return scene->ReadRegionScene(path);
    }

    bool ReadRegionObjects(const char* path, Scene* scene) override {
        // Objects need a scene that already has its graph, so this call comes after
        // ReadRegionScene.
        if (scene == nullptr || scene->graphHandle == 0) return false;
        scene->SetPackSource(packs_);
        return scene->ReadRegionObjects(path);
    }

    bool LoadAdjacency(const char* path, Scene* scene, const char* groundName) override {
        if (scene == nullptr) return false;
        scene->SetPackSource(packs_);
        return scene->LoadAdjacency(groundName, path);
    }

    bool LoadFaceAdjacency(const char* path, uint32_t ground) override {
        SceneNode* n = LookupSceneNode(ground);
        // The kind test is what makes the downcast to ModelNode below valid; a handle of another
        // kind of node is refused before the pack is touched.
        if (n == nullptr || n->kind != kNodeModel) return false;
        std::vector<uint8_t> bytes;
        if (!ReadEntry(path, kPackDhe, &bytes)) return false;
        return static_cast<ModelNode*>(n)->LoadAdjacencyBytes(bytes.data(), bytes.size()) != 0;
    }

    bool LoadTriggers(const char* path, Region* region) override {
        if (region == nullptr) return false;
        std::vector<uint8_t> bytes;
        if (!ReadEntry(path, kPackTgr, &bytes)) {
            plat::DebugPrintf("Error: cannot open trigger file \"%s\"\n",
                              plat::EscapeLogText(path ? path : "").c_str());
            return false;
        }
        TriggerFileData data;
        // A file cut short still places the blocks completed before the cut.
        const bool whole = ReadTriggerFile(path != nullptr ? path : "", bytes.data(), bytes.size(), &data);
        // Placing happens before the result is known to the caller, so false can still mean a
        // partly filled region. Calling again would place the same blocks a second time, in the
        // next free slots.
        Place(data, region);
        return whole;
    }

  private:
    // Reads a whole pack entry into `out`, which is emptied first, even when the entry cannot be
    // opened. After a refusal for size `out` still holds the bytes read so far, so callers have to
    // go by the result.
    bool ReadEntry(const char* name, int pack, std::vector<uint8_t>* out) {
        out->clear();
        if (packs_ == nullptr || name == nullptr || !packs_->OpenPackEntry(name, pack)) return false;
        uint8_t chunk[8192];
        bool ok = true;
        for (size_t n; (n = packs_->ReadPackEntry(pack, chunk, sizeof chunk)) > 0;) {
            // Tested before the chunk is appended, so the buffer never grows past the limit. An
            // entry of exactly 64 MiB (67108864 bytes) still passes; one byte more is refused.
            if (out->size() + n > kMaxEntryBytes) {
                plat::DebugPrintf("Error: \"%s\" is larger than its format allows\n",
                                  plat::EscapeLogText(name).c_str());
                ok = false;
                break;
            }
            out->insert(out->end(), chunk, chunk + n);
        }
        // Reached by the size refusal too, since that leaves the loop with break; an opened entry
        // is thus closed on both ways out.
        packs_->ClosePackEntry(pack);
        return ok;
    }

    // A node at the block's placement in the region's scene. A volume or a
    // ladder end is a copy of the region's trigger model, so that its shape
    // (the model under the block's matrix) is what the player enters.
    static uint32_t PlaceNode(Region& region, const TriggerBlockRecord& block, bool shaped) {
        SceneGraphHandle g(region.scene.graphHandle);
        const uint32_t model = shaped ? TriggerModel(region) : 0;
        uint32_t node = model != 0 ? SceneNodeHandle(model).Clone() : 0;
        // Without a trigger model, or when the copy fails, a bare group node still marks the
        // block's position. 0 comes back only if that cannot be made either.
        if (node == 0) {
            g.SelectGroup(0);
            node = g.CreateGroupNode(0);
        }
        if (node == 0) return 0;
        SceneNodeHandle n(node);
        n.SetMatrix(block.matrix, 0);
        // Hidden whatever the block is; callers that want the node seen, as for a push-pull block,
        // show it themselves afterwards.
        n.SetVisible(0);
        return node;
    }

    // Raises the node 100.0 above the block's placement and drops it onto
    // the region's ground; where no ground lies below it stays at the
    // placement rather than float.
    static void DropFromAbove(Region& region, uint32_t node, const TriggerBlockRecord& block) {
        const SceneNodeHandle n(node);
        // Elements 9 to 11 of the block's matrix are its position. A block at height 20 starts its
        // fall from 120, so ground somewhat above the written placement can still catch it.
        const float raised[3] = {block.matrix[9], block.matrix[10], block.matrix[11] + 100.0f};
        n.SetWorldPose(raised, nullptr, nullptr);
        SceneNode* sn = LookupSceneNode(node);
        // The first ground in list order that accepts the drop ends the search; the grounds are
        // not compared for the nearest one.
        for (const auto& g : region.scene.grounds) {
            if (sn != nullptr && sn->DropOnto(g->node, 0.0f)) return;
        }
        const float placed[3] = {block.matrix[9], block.matrix[10], block.matrix[11]};
        n.SetWorldPose(placed, nullptr, nullptr);
    }

    // The region's hidden "trigger.lb3", loaded the first time a block
    // needs it; it lives as long as the region's scene graph.
    static uint32_t TriggerModel(Region& region) {
        if (region.triggerModel != 0) return region.triggerModel;
        SceneGraphHandle g(region.scene.graphHandle);
        g.SelectGroup(0);
        const uint32_t node = g.CreateGroupNode(0);
        if (node == 0) return 0;
        SceneNodeHandle n(node);
        if (!n.LoadModel(kTriggerModelFile))
            plat::DebugPrintf("Warning: \"%s\" not loaded; trigger volumes are points\n", kTriggerModelFile);
        n.SetVisible(0);
        // Stored even when the model did not load, so the region keeps the empty node, later
        // blocks copy that, and neither the load nor the warning is repeated.
        region.triggerModel = node;
        return node;
    }

    // Looks through the whole parsed file, so a block finds its partner whether that stands before
    // or after it. Names are compared without regard to case.
    static bool HasBlock(const TriggerFileData& data, const char* name, TriggerType type) {
        for (const TriggerBlockRecord& b : data.blocks) {
            if (b.type == type && plat::EqualsIgnoringCase(b.name, name)) return true;
        }
        return false;
    }

    // The stage's records of the file's volumes, treasure boxes, push-pull
    // blocks and ladder ends, its sound areas and its characters.
    void Place(const TriggerFileData& data, Region* region) {
        // The checks that leave a block out come before the slot is filled, and a skipped block
        // goes on to the next with continue, so one bad block costs neither a slot nor the rest of
        // the file.
        for (const TriggerBlockRecord& b : data.blocks) {
            int32_t kind = -1;
            switch (b.type) {
                case TriggerType::kTrigger:
                    kind = 0;
                    break;
                case TriggerType::kTreasure:
                    kind = 1;
                    break;
                case TriggerType::kPushPull:
                    kind = 3;
                    break;
                case TriggerType::kLadderTop:
                    kind = 4;
                    break;
                case TriggerType::kLadderBottom:
                    kind = 5;
                    break;
                case TriggerType::kSound:
                    PlaceSoundArea(b, region);
                    continue;
                case TriggerType::kNpc:
                    PlaceCharacter(b, region);
                    continue;
                case TriggerType::kNone:
                    continue;
            }
            // Each end is tested for the other: a top asks for a bottom of the partner name, and a
            // bottom for a top. A ladder with one end in the file is therefore refused, whichever
            // end that is.
            if (kind == 4 || kind == 5) {
                char partner[kTriggerNameSize];
                LadderPartnerName(b.name, kind == 4, partner);
                if (!HasBlock(data, partner,
                              kind == 4 ? TriggerType::kLadderBottom : TriggerType::kLadderTop)) {
                    static plat::LogLimiter limiter;
                    limiter.Printf("trigger file: ladder \"%s\" without its partner \"%s\" is refused\n",
                                   plat::EscapeLogText(b.name).c_str(), plat::EscapeLogText(partner).c_str());
                    continue;
                }
            }
            // A push-pull block is drawn with its own model, so one that names none would have
            // nothing to show.
            if (kind == 3 && !b.hasModel) {
                static plat::LogLimiter limiter;
                limiter.Printf("trigger file: push-pull block \"%s\" without a model is left out\n",
                               plat::EscapeLogText(b.name).c_str());
                continue;
            }
            // The slot is only chosen here and stays empty until the record is moved in at the
            // end, so a later continue needs no undoing. Searching for a gap, rather than using
            // the count as index, also suits an array with holes.
            int slot = -1;
            for (int i = 0; i < Region::kMaxTriggers; ++i) {
                if (!region->triggerObjects[i]) {
                    slot = i;
                    break;
                }
            }
            if (slot < 0) {
                static plat::LogLimiter limiter;
                limiter.Printf("trigger file: more than %d objects, \"%s\" left out\n", Region::kMaxTriggers,
                               plat::EscapeLogText(b.name).c_str());
                continue;
            }
            auto t = std::make_unique<StageTrigger>();
            t->kind = kind;
            t->name = b.name;
            // The file's enabled flag counts for volumes and ladder ends alone. A treasure box
            // (kind 1) or push-pull block (kind 3) starts enabled even if its block says
            // otherwise.
            t->enabled = kind == 0 || kind == 4 || kind == 5 ? (b.enabled ? 1 : 0) : 1;
            t->blocks = b.blocks ? 1 : 0;
            if (kind == 1) {
                t->box = PlaceChest(b, region);
                if (!t->box) continue;
                // The record and its box share one node, the root of the chest copy, so no
                // separate node is placed for a chest.
                t->node = t->box->node;
            } else {
                // Volumes and ladder ends get the trigger shape; a push-pull block gets a bare
                // node, since its own model is loaded into it below.
                t->node = PlaceNode(*region, b, kind == 0 || kind == 4 || kind == 5);
            }
            // Without a node the record is dropped here; its unique_ptr frees it and the slot and
            // count stay untouched.
            if (t->node == 0) continue;
            if (kind == 3) {
                // The block's own model, shown where the file puts it.
                std::string model = b.model;
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values, which a plain char above 127 can be.
                for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                SceneNodeHandle n(t->node);
                static plat::LogLimiter limiter;
                // A failed load is only logged: the block keeps its node and slot and is
                // registered without a visible shape.
                if (!n.LoadModel(model.c_str()))
                    limiter.Printf("trigger file: model \"%s\" of \"%s\" not loaded\n",
                                   plat::EscapeLogText(model).c_str(), plat::EscapeLogText(b.name).c_str());
                n.SetVisible(1);
                DropFromAbove(*region, t->node, b);
            }
            // Ownership passes to the region and `t` is null from here on. The count goes up with
            // it, so it rises only for records really stored.
            region->triggerObjects[slot] = std::move(t);
            ++region->triggerObjectCount;
        }
    }

    // A looping sound heard within its range of the block's placement.
    static void PlaceSoundArea(const TriggerBlockRecord& b, Region* region) {
        int slot = -1;
        for (int i = 0; i < Region::kMaxSounds; ++i) {
            if (!region->soundObjects[i]) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            static plat::LogLimiter limiter;
            limiter.Printf("trigger file: more than %d sound areas, \"%s\" left out\n", Region::kMaxSounds,
                           plat::EscapeLogText(b.name).c_str());
            return;
        }
        // Unshaped, because the area is a range around a point and needs no trigger model.
        const uint32_t node = PlaceNode(*region, b, false);
        if (node == 0) return;
        auto s = std::make_unique<SoundArea>();
        s->Init(node, b.soundId, b.name);
        // The range is set after Init, and before the region takes the area over.
        s->range = static_cast<float>(b.soundRange);
        region->soundObjects[slot] = std::move(s);
        ++region->soundObjectCount;
    }

    // A copy of the region's chest, closed, raised above the block's
    // placement and dropped onto the ground. The chest is loaded once per
    // region and kept hidden as the copies' prototype.
    static std::unique_ptr<TreasureBox> PlaceChest(const TriggerBlockRecord& b, Region* region) {
        SceneGraph* graph = LookupSceneGraph(region->scene.graphHandle);
        if (graph == nullptr) return nullptr;
        // The prototype is looked up by handle for each chest, so the file is loaded only when the
        // handle no longer, or does not yet, lead to a model.
        CharacterModel* proto = LookupCharacterModel(region->chestPrototype);
        if (proto == nullptr) {
            region->chestPrototype = graph->LoadCharacter("cashbox.lbc");
            proto = LookupCharacterModel(region->chestPrototype);
            if (proto == nullptr) {
                // Back to 0, so the next treasure box tries the load again; the trigger model, by
                // contrast, is not retried.
                region->chestPrototype = 0;
                static plat::LogLimiter limiter;
                limiter.Printf("trigger file: chest \"cashbox.lbc\" not loaded, box \"%s\" left out\n",
                               plat::EscapeLogText(b.name).c_str());
                return nullptr;
            }
            proto->SetVisible(0);
        }
        CharacterModel* chest = LookupCharacterModel(proto->Clone());
        if (chest == nullptr) return nullptr;
        chest->SetName(b.name);
        // The prototype is kept hidden, so the copy is shown explicitly.
        chest->SetVisible(1);
        chest->SetPose(1, 0, 1);
        SceneNodeHandle root(chest->GetRootHandle());
        // The matrix goes in first for its directions; the raised pose after it passes null for
        // both axes and so gives a position only.
        root.SetMatrix(b.matrix, 0);
        const float raised[3] = {b.matrix[9], b.matrix[10], b.matrix[11] + 100.0f};
        root.SetWorldPose(raised, nullptr, nullptr);
        SceneNode* n = LookupSceneNode(root.Get());
        for (const auto& g : region->scene.grounds) {
            if (n != nullptr && n->DropOnto(g->node, 0.0f)) break;
        }
        auto box = std::make_unique<TreasureBox>();
        // The qualified name picks TriggerObject's own Init, even if TreasureBox declares or
        // overrides one.
        box->TriggerObject::Init(root.Get(), b.name);
        box->kind = kTriggerTreasure;
        // The box keeps the handle, not the pointer, so later users look the chest up again.
        box->chest = chest->Handle();
        box->itemType = b.itemType;
        box->itemId = b.itemId;
        return box;
    }

    // Follows the same pattern as the other blocks: check, find a free slot, build, then store and
    // count. Nothing is created for a block without a file or when the slots are full.
    void PlaceCharacter(const TriggerBlockRecord& b, Region* region) {
        if (b.npcFile[0] == '\0') {
            static plat::LogLimiter limiter;
            limiter.Printf("trigger file: character \"%s\" without a file is left out\n",
                           plat::EscapeLogText(b.name).c_str());
            return;
        }
        int slot = -1;
        for (int i = 0; i < Region::kMaxProps; ++i) {
            if (!region->props[i]) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            static plat::LogLimiter limiter;
            limiter.Printf("trigger file: more than %d characters, \"%s\" left out\n", Region::kMaxProps,
                           plat::EscapeLogText(b.name).c_str());
            return;
        }
        // A trigger prop, so it starts in move mode 1: the action key talks
        // only to props in mode 1 or 2. The file is the character file as
        // the block names it, extension and all.
        std::unique_ptr<Actor> a = TriggerProp::Create(actors_, region->scene.graphHandle, "", b.npcFile,
                                                       b.name, 2, 0, region->props);
        if (!a) return;
        static plat::LogLimiter limiter;
        // An actor whose file failed to load is still placed and takes its slot; only a null
        // result from Create leaves the character out.
        if (!a->Loaded())
            limiter.Printf("trigger file: character \"%s\" of \"%s\" not loaded; it stands as a box\n",
                           plat::EscapeLogText(b.npcFile).c_str(), plat::EscapeLogText(b.name).c_str());
        region->scene.LoadingStep(2);
        // The file's placement with its directions, raised and dropped onto
        // the ground; the smoother then starts from where the prop stands, so
        // its first frames do not pull it back to the origin.
        SceneNodeHandle(a->Node()).SetMatrix(b.matrix, 0);
        DropFromAbove(*region, a->Node(), b);
        a->AttachSmoother();
        // Hiding comes after the drop, so a hidden character already stands on its ground when it
        // is shown later.
        if (b.hidden) a->Hide();
        region->props[slot] = std::move(a);
        ++region->propCount;
    }

    // Not owned, and may be null: ReadEntry then fails for each name instead of reading.
    PackEntrySource* packs_;
    ActorServices& actors_;
    uint32_t root_;
    // Put before the name with no separator added, so it has to end in one: "levels/" and "a.lvl"
    // make "levels/a.lvl".
    std::string levelFolder_;
};

}  // namespace

// The caller owns the loader, but `packs` and `actors` are kept as a pointer and a reference and
// have to outlive it. The folder text is copied, and null counts as empty.
std::unique_ptr<RegionLoader> MakePackRegionLoader(PackEntrySource* packs, ActorServices& actors,
                                                   uint32_t root, const char* levelFolder) {
    return std::make_unique<PackRegionLoader>(packs, actors, root, levelFolder);
}
