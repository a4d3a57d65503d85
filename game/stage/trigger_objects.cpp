/*
 * Runs the placed objects one step at a time, with every outside effect going through the host.
 * Treasure boxes and sound areas do their own work first, then hand over to the common step, which
 * waits for an open talk to end.
 */
#include "game/stage/trigger_objects.h"

#include <cstdio>
#include <string>

#include "game/stage/text_lines.h"
#include "platform/sys.h"

// Resets the flags, so `blocks` and `enabled` from the file must be applied after this call.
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
    // A balloon that closed (0) also clears the current trigger; a missing one (-1) leaves it.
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
    // The pose is advanced only while opening, and the exact end value -3.0 starts the fade in the
    // same step.
    if (opening != 0 && host.AnimateChest(chest, dt) == -3.0f) {
        opening = 0;
        fading = 1;
    }
    if (fading != 0) {
        host.SetChestAlpha(chest, alpha);
        // A fixed amount per step, so the fade takes about ten steps whatever `dt` is.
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
    // Passing this test means `range` is above 0, so the division is sound.
    if (d < 0.0f || !(d < range)) return 0;
    // With range 500, distance 400 gives 0.4, and 250 or nearer gives full volume.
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
