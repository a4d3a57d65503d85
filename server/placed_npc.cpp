/*
 * Runs a placed character through standing, walking and waiting, and copies its position and
 * facing back into the placement record it was built from. The record is held by pointer and also
 * decides whether the character is shown and walks, so it must outlive the object. The walking and
 * standing helpers raise actionSerial with each change of action.
 */
#include "server/placed_npc.h"

#include "gamedata/game_database.h"

namespace gameserver {

PlacedNpc::PlacedNpc(NpcPlacementDef* p, const GameDatabase* db) : ServerObject(kPlaced), placement(p) {
    NpcRecord row = FindNpcRecord(db, p->npcNumber);
    // Cell 64 holds tenths: 18 becomes 1.8, the same speed used when the row is not found.
    walkSpeed = row ? static_cast<float>(row.Num(64)) * 0.1f : 1.8f;
    mass = 20.0f;
    maxSpeed = 2 * walkSpeed;
    maxForce = 2.0f;
    anchor = p->position;
    leash = p->walkRadius;
    position = predicted = lastPosition = p->position;
    facing = p->direction;
    viewCone.Place(position, facing);
    characterNumber = p->npcNumber;
    if (p->walks) {
        StartWalking();
        anchor = p->home;
    } else {
        StopWalking();
    }
}

void PlacedNpc::SetShapes(const std::vector<ServerBody*>* g0, const std::vector<ServerBody*>* g1,
                          const std::vector<ServerBody*>* g2) {
    ServerObject::SetShapes(g0, g1, g2);
    // SetGroupParams ignores an id that has no group, so these calls come after the base version.
    SetGroupParams(0, 15.0f, 300.0f, 1000.0f);
    SetGroupParams(1, 5.0f, 2000.0f, 1000.0f);
    SetGroupParams(2, 5.0f, 300.0f, 1000.0f);
}

void PlacedNpc::StartWalking() {
    steerMode = kWander;
    walkState = kWalking;
    action = kActWalk;
    ++actionSerial;
}

void PlacedNpc::StopWalking() {
    predicted = position;
    steerMode = kNone;
    speed = 0;
    walkState = kStanding;
    action = kActIdle;
    ++actionSerial;
}

void PlacedNpc::Release() {
    holder = nullptr;
    if (Walks()) {
        StartWalking();
    } else {
        StopWalking();
    }
    ++actionSerial;
}

void PlacedNpc::MoveTo(Vec3 pos) {
    position = pos;
    placement->position = pos;
    if (Walks() && Shown()) {
        anchor = pos;
        walkState = kWaiting;
        leash = placement->walkRadius;
        wait = 150.0f;
        action = kActIdle;
        ++actionSerial;
    }
}

void PlacedNpc::Update(float dt) {
    if (!Shown()) return;
    if (walkState == kWalking) {
        // A carried character does not steer, but its record below still follows its position.
        if (!holder) StepMovement(dt);
        placement->position = position;
        placement->direction = facing;
    } else if (walkState == kWaiting) {
        wait -= dt;
        if (wait < 0) walkState = kWalking;
    }
}

}  // namespace gameserver
