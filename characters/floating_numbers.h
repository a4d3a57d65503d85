// Damage, healing and reward amounts shown as coloured numbers that pop up
// at a point in the world, grow, rise, fade and vanish after 70 frame units.
// A FloatingNumber is a camera-facing strip of four digit cells cut from the
// "number" atlas; FloatingNumbers is the pool that reuses finished numbers
// and grows when all are busy; the program's managers own the one the game
// shows. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/view_handles.h"

class FloatingNumber {
  public:
    static constexpr int kCells = 4;
    static constexpr float kCellWidth = 3.0f, kCellHeight = 4.0f;
    static constexpr float kLifetime = 70.0f;

    // `views` (not owned) must outlive the number.
    explicit FloatingNumber(const ViewHandles& views) : views_(&views) {}
    ~FloatingNumber();
    FloatingNumber(const FloatingNumber&) = delete;
    FloatingNumber& operator=(const FloatingNumber&) = delete;

    // Builds the hidden mesh node of `cells` digit cells in the handed scene
    // graph; 1 when the node exists.
    int Setup(const char* texture, int cells, float cellWidth, float cellHeight, bool signCell);
    void Show(int value, const float* colour, const float* position);
    void Update(float dt);
    // Turns the strip to the scene camera and places it at its position.
    void Face();

    uint32_t SceneGraph() const { return sceneGraph_; }
    uint32_t Node() const { return node_; }
    bool Active() const { return active_ != 0; }
    float Age() const { return age_; }
    float Scale() const { return scale_; }
    const float* Position() const { return position_; }
    int CellCount() const { return cells_; }

  private:
    float* Vertices() const;

    const ViewHandles* views_;
    uint32_t sceneGraph_ = 0;
    uint32_t node_ = 0;
    int32_t active_ = 0;
    float age_ = 0.0f;
    int32_t cells_ = 0;
    bool signCell_ = false;
    float position_[3] = {0, 0, 0};
    float scale_ = 1.0f;
    float cellWidth_ = 0.0f;
    uint32_t materialRoot_ = 0;
    int material_ = -1;
};

class FloatingNumbers {
  public:
    // Colour kinds: 0 green, 1 red (hits taken), 2 blue (experience).
    static constexpr int kKinds = 3;
    static const float kColours[kKinds][3];

    explicit FloatingNumbers(const ViewHandles& views = ViewHandles{}) : views_(views) {
        numbers_.reserve(5);
    }
    virtual ~FloatingNumbers() = default;
    FloatingNumbers(const FloatingNumbers&) = delete;
    FloatingNumbers& operator=(const FloatingNumbers&) = delete;

    // Deletes every number of the pool. The world calls it when its
    // characters are cleared and the stage on every region switch: a number
    // stays in the scene graph it was built in.
    void Clear();

    // The handles the numbers are made and turned with; the world sets them
    // when it opens, closes and changes scene.
    void SetViews(const ViewHandles& views) { views_ = views; }
    const ViewHandles& Views() const { return views_; }

    // Shows `value` at a world position in the colour of `kind`; an unknown
    // kind shows nothing.
    void Spawn(const float* position, int value, int kind);
    void Update(float dt);

    size_t Count() const { return numbers_.size(); }
    const FloatingNumber* At(size_t i) const { return i < numbers_.size() ? numbers_[i].get() : nullptr; }

  private:
    ViewHandles views_;
    std::vector<std::unique_ptr<FloatingNumber>> numbers_;
};
