#include "game/stage/trigger_objects.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "game/stage/text_lines.h"
#include "platform/sys.h"

void TriggerObject::Init(uint32_t objectNode, const char* objectName) {
    node = objectNode;
    textlines::CopyBounded(name, sizeof(name), objectName != nullptr ? objectName : "");
    active = 1;
    enabled = 1;
    inside = fired = blocks = waiting = 0;
}

void TriggerObject::Update(float dt, TriggerHost& host) {
    if (waiting != 1) return;
    int balloon = host.AdvanceTalkBalloon(static_cast<int>(dt));
    if (balloon > 0) return;
    waiting = 0;
    host.EndTriggerTalk(balloon == 0);
}

int TriggerObject::IsPlayerInside(TriggerHost& host) const {
    return host.PlayerTouches(node, blocks != 0) != 0 ? 1 : 0;
}

void TreasureBox::Init(uint32_t chestHandle, uint32_t rootNode, const char* boxName, TriggerHost& host) {
    chest = chestHandle;
    opening = opened = fading = gone = 0;
    alpha = 1.0f;
    host.SetChestPose(chest, 1);
    TriggerObject::Init(rootNode, boxName);
    kind = kTriggerTreasure;
}

void TreasureBox::Open(TriggerHost& host) {
    opening = opened = 1;
    host.SetChestPose(chest, 2);
    host.ReleasePlayerBlock(node);
    char text[24 + kTriggerNameSize + 2 * 12];
    std::snprintf(text, sizeof(text), "0_item_%d_%d_%s", static_cast<int>(itemType), static_cast<int>(itemId),
                  name);
    host.RequestTimedItem(text);
    Fire(host);
}

void TreasureBox::Update(float dt, TriggerHost& host) {
    if (opening != 0 && host.AnimateChest(chest, dt) == -3.0f) {
        opening = 0;
        fading = 1;
    }
    if (fading != 0) {
        host.SetChestAlpha(chest, alpha);
        alpha -= 0.1f;
        if (alpha <= 0.0f) {
            fading = 0;
            host.HideChest(chest);
            gone = 1;
        }
    }
    TriggerObject::Update(dt, host);
}

void SoundArea::Init(uint32_t areaNode, int32_t sound, const char* areaName) {
    soundId = sound;
    channel = 0;
    playing = 0;
    soundEnabled = 1;
    TriggerObject::Init(areaNode, areaName);
    kind = kTriggerSoundArea;
}

int SoundArea::InRange(TriggerHost& host) {
    float d = host.PlayerDistance(node);
    if (d < 0.0f || !(d < range)) return 0;
    volume = 2.0f * (range - d) / range;
    if (volume > 1.0f) volume = 1.0f;
    return 1;
}

void SoundArea::Update(float dt, TriggerHost& host) {
    if (soundEnabled != 0) {
        if (InRange(host) != 0) {
            if (playing == 0) {
                int c = host.StartSound(soundId);
                // No channel: try again next frame rather than drive a
                // channel we do not hold.
                if (c >= 0) {
                    channel = c;
                    playing = 1;
                }
            }
            if (playing != 0) host.SetSoundVolume(channel, volume);
        } else if (playing != 0) {
            host.StopSound(channel);
            playing = 0;
        }
    }
    TriggerObject::Update(dt, host);
}

void RegionTriggers::Release() {
    for (auto& o : objects) o->Release();
    for (auto& s : sounds) s->Release();
    objects.clear();
    sounds.clear();
}

namespace {

void Skip(const TriggerBlockRecord& b, const char* why) {
    plat::DebugPrintf("trigger %s: %s, left out\n", plat::EscapeLogText(b.name).c_str(), why);
}

bool HasLadderPartner(const TriggerFileData& data, const TriggerBlockRecord& b) {
    bool top = b.type == TriggerType::kLadderTop;
    char partner[kTriggerNameSize];
    LadderPartnerName(b.name, top, partner);
    TriggerType want = top ? TriggerType::kLadderBottom : TriggerType::kLadderTop;
    for (const TriggerBlockRecord& o : data.blocks) {
        if (o.type == want && plat::EqualsIgnoringCase(o.name, partner)) return true;
    }
    return false;
}

// "chars/npc/villager.qvc" -> "villager".
std::string BaseName(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path = path.substr(slash + 1);
    return std::string(path.substr(0, path.find('.')));
}

}  // namespace

void BuildTriggerObjects(const TriggerFileData& data, TriggerBuilder& builder, TriggerHost& host,
                         RegionTriggers* lists) {
    lists->Release();
    for (const TriggerBlockRecord& b : data.blocks) {
        bool isObject = b.type == TriggerType::kTrigger || b.type == TriggerType::kLadderTop ||
                        b.type == TriggerType::kLadderBottom || b.type == TriggerType::kPushPull ||
                        b.type == TriggerType::kTreasure;
        if (isObject && lists->objects.size() >= static_cast<size_t>(kRegionTriggerSlots)) {
            Skip(b, "more than 512 trigger objects");
            continue;
        }
        switch (b.type) {
            case TriggerType::kTrigger:
            case TriggerType::kLadderTop:
            case TriggerType::kLadderBottom: {
                int32_t kind = b.type == TriggerType::kTrigger     ? kTriggerVolume
                               : b.type == TriggerType::kLadderTop ? kTriggerLadderTop
                                                                   : kTriggerLadderBottom;
                // The stage pairs ladder ends by name; one without its
                // partner would leave the climb without an end.
                if (kind != kTriggerVolume && !HasLadderPartner(data, b)) {
                    Skip(b, "ladder end without its partner");
                    break;
                }
                uint32_t node = builder.CopyTriggerModel(b);
                if (node == 0) {
                    Skip(b, "no trigger model");
                    break;
                }
                auto o = std::make_unique<TriggerObject>();
                o->Init(node, b.name);
                o->kind = kind;
                if (kind == kTriggerVolume) o->blocks = b.blocks ? 1 : 0;
                o->enabled = b.enabled ? 1 : 0;
                lists->objects.push_back(std::move(o));
                break;
            }
            case TriggerType::kPushPull: {
                if (!b.hasModel) {
                    Skip(b, "push-pull block without MODEL");
                    break;
                }
                uint32_t node = builder.CreateBlockModel(b, textlines::Lower(b.model).c_str());
                if (node == 0) {
                    Skip(b, "model not loaded");
                    break;
                }
                auto o = std::make_unique<TriggerObject>();
                o->Init(node, b.name);
                o->kind = kTriggerPushPull;
                lists->objects.push_back(std::move(o));
                break;
            }
            case TriggerType::kTreasure: {
                uint32_t root = 0;
                uint32_t chest = builder.LoadChest(b, &root);
                if (chest == 0) {
                    Skip(b, "chest not loaded");
                    break;
                }
                auto box = std::make_unique<TreasureBox>();
                box->Init(chest, root, b.name, host);
                box->itemType = b.itemType;
                box->itemId = b.itemId;
                lists->objects.push_back(std::move(box));
                break;
            }
            case TriggerType::kNpc: {
                if (lists->propCount >= kRegionPropSlots) {
                    Skip(b, "more than 60 characters");
                    break;
                }
                if (b.npcFile[0] == '\0') {
                    Skip(b, "character without NPCFILE");
                    break;
                }
                if (builder.CreateProp(b, BaseName(b.npcFile).c_str())) {
                    ++lists->propCount;
                } else {
                    Skip(b, "character not loaded");
                }
                break;
            }
            case TriggerType::kSound: {
                if (lists->sounds.size() >= static_cast<size_t>(kRegionSoundSlots)) {
                    Skip(b, "more than 30 sound areas");
                    break;
                }
                uint32_t node = builder.CopyTriggerModel(b);
                if (node == 0) {
                    Skip(b, "no trigger model");
                    break;
                }
                auto s = std::make_unique<SoundArea>();
                s->Init(node, b.soundId, b.name);
                s->range = static_cast<float>(b.soundRange);
                lists->sounds.push_back(std::move(s));
                break;
            }
            case TriggerType::kNone:
                break;
        }
    }
}
