// The protocol client's own memory of the local player's scene as the server
// last showed it: the scene's number, the local player's five status flags
// now and before, how many server characters the snapshot showed, and the
// receiving ends of the reliable records that ride in snapshots. Which other
// players and server characters exist, and what each showed, is the stage's
// cast's (NetGameWorld::PlayerReport). Each snapshot starts with BeginFrame.
// Main thread only.
#pragma once

#include <cstdint>

#include "game/stage/reported_status.h"
#include "link/sync_channels.h"

namespace gamelink {

class WorldReplica {
  public:
    // A record the server repeats until acknowledged: whether this snapshot
    // carried one, and the sequence of the last one applied (-1 none yet).
    struct AckState {
        bool received = false;
        int sequence = -1;
    };

    // A new scene: its ground items and removed ids start afresh.
    void Reset(int sceneNumber);
    void BeginFrame();

    // The local player's flags, kept as the other players' reports keep theirs.
    ReportedStatus& LocalStatus() { return local_; }
    const ReportedStatus& LocalStatus() const { return local_; }
    // One more server character shown in this snapshot.
    void CountCharacterSeen() { ++charactersSeen_; }

    int32_t ownId = -1;
    int32_t SceneNumber() const { return scene_; }
    int32_t CharactersSeen() const { return charactersSeen_; }

    AckState damage;
    AckState reward;
    ItemRefSender itemRefOut{true};
    ItemRefReceiver itemRefIn{false};
    IdListReceiver removedIds;
    GroundItemReceiver groundItems;

  private:
    int32_t scene_ = -1;
    ReportedStatus local_;
    int32_t charactersSeen_ = 0;
};

}  // namespace gamelink
