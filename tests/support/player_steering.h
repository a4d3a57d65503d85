// How the test drivers steer the local player like a player does: where
// things stand, which movement keys walk the player towards a point, a walk
// round what blocks the way, and how to take a character's blows. The level
// visit (level_visit.h), the end-to-end player and the in-process tests
// share it; each presses the keys its own way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameWorld;
class DroppedItem;

// The world position of a scene node, and of the local player's; false when
// there is none.
bool NodePosition(uint32_t node, float out[3]);
bool PlayerPosition(const GameWorld& world, float out[3]);

// The dropped item nearest the local player, leaving out the drop ids in
// `skip`; null when none shows.
const DroppedItem* NearestDrop(const GameWorld& world, const std::vector<int>& skip);

// Where the local player walks, and how near, so that the stage marks
// `drop` for the action key: it marks an item in front of the player within
// its range. False when the player need walk no more (it is marked, or in
// front and in range, to be marked in the stage's next frame). A near item
// beside or behind the player is backed away from first, so that the player
// comes in again facing it. Walked close, so that a prop or a trigger
// object near by does not take the mark.
constexpr float kDropStop = 12.0f, kDropInRange = 20.0f, kDropBackOff = 25.0f;
bool DropGoal(const GameWorld& world, const DroppedItem& drop, float to[2], float* reach);

// The movement keys a player holds to walk the local player towards a point,
// as seen from the stage's camera: a key for each axis within 67.5 degrees
// of the way, so eight directions. The level visit and the tests' drivers
// steer with it, each pressing the keys its own way.
struct MoveKeys {
    bool up = false, down = false, left = false, right = false;
};
enum class Steer {
    kNoPlayer,  // no player, camera or position to steer by; keys all up
    kArrived,   // within `reach` of the point on the ground; keys all up
    kMoving,    // the keys to hold
};
Steer MoveKeysTowards(const GameWorld& world, const float to[2], float reach, MoveKeys* keys);

// A ground-plane box of something that blocks the local player.
struct WalkBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The boxes of what the stage makes the local player collide with: the
// scene's solid and collision objects and the blocking trigger objects.
std::vector<WalkBox> PlayerBlockers(const GameWorld& world);

// Where to head for on the way from `from` to `to` past `boxes`, each kept
// `girth` away: `to` itself when no box lies across the way, else the
// corner of the first box across it, `clearance` out, that is in plain view
// and makes the shorter way round. A box that holds `to` is no obstacle
// (the walk ends at its side).
void WayPast(const std::vector<WalkBox>& boxes, const float from[2], const float to[2], float girth,
             float clearance, float out[2]);

// Walks the local player to a point with the movement keys: round the
// blocking objects in the way (WayPast), and, should it still come no
// nearer for a while (a character in the way, a corner off the ground), a
// step aside, one side and then the other. The level visit and the
// end-to-end player share it; each presses the keys its own way.
class PlayerWalk {
  public:
    // The keys to hold now; kArrived within `reach` of `to` on the ground.
    Steer Next(const GameWorld& world, const float to[2], float reach, uint32_t nowMs, MoveKeys* keys);
    // Forgets the progress kept so far (a new goal, or a pause in the walk).
    void Reset();
    // Times the player came no nearer and stepped aside since the last Reset.
    int Detours() const { return detours_; }

  private:
    float heading_[2] = {};    // the point steered to in the last frame
    float closest_ = 1e9f;     // the nearest it came to that point
    uint32_t closerAt_ = 0;    // when it last came nearer
    uint32_t asideUntil_ = 0;  // the end of the current step aside
    float aside_[2] = {};
    int side_ = 1, detours_ = 0;
    bool started_ = false;
};

class Actor;

// A non-player character numbered `number` still on its feet: shown, not
// knocked out, not fading, not defeated.
bool StandingCharacter(const Actor* a, int number);

// The nearest of the stage's non-player characters numbered `number` that
// is still on its feet (not knocked out, fading or defeated), and its
// ground distance from the local player; null when none shows.
const Actor* NearestStandingCharacter(const GameWorld& world, int number, float* distance = nullptr);

// How the local player takes a non-player character's blows without
// fighting back: it stands, and once the character is near it turns to
// face it, so that the character comes in from the front (near, it runs
// straight in rather than going round, and a blow from behind knocks no one
// down). Only a character that stays far off while no blow lands is walked
// up to (the shared walk). Out of the player's control (a hit, a fall), the
// keys are up. The blows test and the end-to-end player share it.
class BlowWait {
  public:
    // The keys to hold now towards the character `npc`, as the server last
    // placed it (its drawn model follows those reports): kMoving for a walk
    // or a turn, kArrived for standing still.
    Steer Next(const GameWorld& world, const Actor& npc, uint32_t nowMs, MoveKeys* keys);
    // Forgets the walk and the time of the last blow.
    void Reset();

  private:
    PlayerWalk walk_;
    bool walking_ = false;
    int health_ = -1;
    uint32_t blowAt_ = 0;  // when the player's health last changed
};
