// What scripts changed in each scene (weapon shown, object shown or posed,
// traps, blocks), so a client entering that scene later is brought up to
// date. Server thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/bit_packet.h"
#include "link/game_messages.h"

namespace gameserver {

// The kinds travel in the scene-state records, so the link names them.
using gamelink::kStateBlock;
using gamelink::kStateNpcShown;
using gamelink::kStateNpcWeapon;
using gamelink::kStateObjectPose;
using gamelink::kStateObjectShown;
using gamelink::kStateTrap;
using gamelink::SceneStateKind;

struct SceneStateEntry {
    int kind = 0;
    std::string name;
    int value = 0;
};

struct SceneStateList {
    int sceneNumber = 0;
    std::vector<SceneStateEntry> entries;
};

class SceneStateRegistry {
  public:
    // Records per scene at most: a client cannot grow the server without end.
    static constexpr size_t kMaxEntriesPerScene = 1024;
    static constexpr size_t kMaxScenes = 256;

    SceneStateRegistry() { lists_.reserve(16); }

    // Entries go by name alone: the kind is fixed when the entry is made and
    // a later change of that name updates only its value.
    void Set(int sceneNumber, int kind, const std::string& name, int value);
    size_t Count(int sceneNumber) const;
    // Writes n records for entries first .. first + n - 1 in list order.
    bool WriteRecords(int sceneNumber, gamelink::BitPacket& packet, size_t first, size_t n) const;
    const SceneStateList* Find(int sceneNumber) const;
    // A new level starts with no recorded states.
    void Clear() { lists_.clear(); }

  private:
    std::vector<std::unique_ptr<SceneStateList>> lists_;
};

}  // namespace gameserver
