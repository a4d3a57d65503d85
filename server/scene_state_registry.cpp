/*
 * Keeps one list of named states per scene and writes ranges of it into a packet. Both levels are
 * searched linearly, and Set drops new scenes or names silently once a cap is reached.
 */
#include "server/scene_state_registry.h"

#include "link/game_messages.h"

namespace gameserver {

const SceneStateList* SceneStateRegistry::Find(int sceneNumber) const {
    for (const auto& l : lists_) {
        if (l->sceneNumber == sceneNumber) return l.get();
    }
    return nullptr;
}

void SceneStateRegistry::Set(int sceneNumber, int kind, const std::string& name, int value) {
    SceneStateList* list = const_cast<SceneStateList*>(Find(sceneNumber));
    if (!list) {
        if (lists_.size() >= kMaxScenes) return;
        lists_.push_back(std::make_unique<SceneStateList>());
        list = lists_.back().get();
        list->sceneNumber = sceneNumber;
        list->entries.reserve(32);
    }
    // Searched before the cap is tested, so a full scene still accepts new values for names it
    // already holds.
    for (SceneStateEntry& e : list->entries) {
        if (e.name == name) {
            e.value = value;
            return;
        }
    }
    if (list->entries.size() >= kMaxEntriesPerScene) return;
    list->entries.push_back(SceneStateEntry{kind, name, value});
}

size_t SceneStateRegistry::Count(int sceneNumber) const {
    const SceneStateList* l = Find(sceneNumber);
    return l ? l->entries.size() : 0;
}

bool SceneStateRegistry::WriteRecords(int sceneNumber, gamelink::BitPacket& packet, size_t first,
                                      size_t n) const {
    const SceneStateList* l = Find(sceneNumber);
    // Subtracting after first is checked avoids overflow in first + n: with 10 entries, first 8
    // and n 3 fail because 3 > 2.
    if (!l || first > l->entries.size() || n > l->entries.size() - first) return false;
    for (size_t i = first; i < first + n; ++i) {
        const SceneStateEntry& e = l->entries[i];
        // Only the lowest bit of the value is sent, so 2 goes out as 0 and 3 as 1.
        gamelink::SceneStateRecord r{static_cast<uint32_t>(e.kind), e.name,
                                     static_cast<uint32_t>(e.value) & 1u};
        // A failure here leaves the records already written in the packet.
        if (!gamelink::WriteSceneStateRecord(packet, r)) return false;
    }
    return true;
}

}  // namespace gameserver
