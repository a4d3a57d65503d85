// A small character for the actor tests: a root with one segment and clips
// 0..65 of ten frames each (clip i on frames 10i..10i+9, its transition frame
// 10i+7, three frames of blending into it).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/engine_handle.h"
#include "scene/character_model.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace fixture {

constexpr int kClipFrames = 10;
constexpr int kClips = 66;

// The character's handle; the scene owns and deletes it.
inline uint32_t MakeTestCharacter(SceneGraph* scene) {
    const uint32_t root = scene->CreateGroupNode(0);
    const uint32_t hips = scene->CreateGroupNode(root);
    LookupSceneNode(hips)->SetName("hips");
    auto* ch = new CharacterModel(scene);
    ch->SetRoot(root);
    ch->AddSegment(hips);
    ch->SetSegmentPositionFlag(0, 1);
    const uint32_t handle = RegisterCharacterModel(ch);
    const int frames = kClips * kClipFrames;
    std::string text = "Frames " + std::to_string(frames) + "\n";
    for (int c = 0; c < kClips; ++c) {
        const int first = c * kClipFrames, last = first + kClipFrames - 1;
        text += "DefinePose " + std::to_string(c) + " " + std::to_string(first) + " " + std::to_string(last) +
                " " + std::to_string(first) + " " + std::to_string(last) + " 3 " + std::to_string(first + 7) +
                " 1 0\n";
    }
    text += "Motion 1\n";
    for (int f = 0; f < frames; ++f) text += "0 0 0 1 0 0 0\n";
    ch->LoadMotionBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 12, 0, "test character");
    return handle;
}

}  // namespace fixture
