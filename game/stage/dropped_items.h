// An item lying on the ground of the current region: a copy of the region's
// prototype model for its type, turning slowly, marked for the action key
// when it is the nearest thing in front of the player, hidden when picked up
// and, with a reappear delay, shown again later. The stage owns up to 300.
#pragma once

#include <cstdint>

class Stage;

class DroppedItem {
  public:
    static constexpr int kFirstType = 1, kLastType = 30;

    // Types that have a prototype model; others are refused by Place.
    static bool ValidType(int itemType) { return itemType >= kFirstType && itemType <= kLastType; }
    // The model file of item type 1..30 ("iw010001.lb3" for swords and so
    // on); "" for any other type.
    static const char* ModelName(int itemType);

    // Copies the current region's prototype of `itemType`, shows it and, when
    // `position` is given, puts it there: raised by 35.0, dropped onto the
    // ground and raised by 20.0. 1 placed; 0 for a type outside 1..30 or no
    // current scene (nothing is created then). A region loads a type's
    // prototype (hidden, in its own scene graph) with its first drop; when
    // the model cannot be loaded an empty node stands in, so the drop keeps
    // its place and can still be marked and picked up.
    int Place(Stage* stage, int itemType, int itemId, const float* position, int amount);
    // Destroys the model in `sceneGraph`; the item is inactive afterwards.
    void Release(uint32_t sceneGraph);
    // A pick-up: hidden until the reappear delay has passed.
    void Hide();
    void Show();
    // `dt`: the frame's time in 1/30 s frames; turns the model by dt degrees,
    // counts the hidden time and takes the mark request over.
    void Update(float dt);

    int32_t active = 0;
    int32_t markRequest = 0;  // set by the stage's marker step this frame
    int32_t marked = 0;       // the action key picks the item up while set
    int32_t hidden = 0;
    int32_t dropId = -1;
    uint32_t node = 0;
    int32_t itemType = 0, itemId = 0;
    int32_t reappearDelay = 0;  // frames; 0: never comes back
    // Frames counted while hidden; a float so that fractional frame times add up.
    float elapsed = 0.0f;
    int32_t amount = 1;
};
