// A small health bar with the character's display name, drawn over its head
// in screen space. Hidden until the character becomes a target of the local
// player; it then fades in, stays for 90 frame units and fades out, and its
// bar follows the character's health smoothly. Sizes are given for a
// 1024 x 768 screen and scaled to the render view. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "characters/view_handles.h"
#include "engine/core/engine_math.h"

class GameDatabase;

// What a plate reads of its character, as hooks the character fills and
// hands over; both are set whenever the plate has an owner.
struct PlateOwner {
    // The character's number as written after the first character of its
    // name (the row of the enemy attribute table).
    std::function<int()> characterNumber;
    // The world position the plate floats over: the model root raised by the
    // body height; false when the character has none.
    std::function<bool(Vec3* out)> anchor;
};

struct PlateQuad {
    uint32_t node = 0;
    float width = 0.0f, height = 0.0f;  // scaled to the view
    int32_t material = -1;
    int32_t reserved = 0;
};

class OverheadPlate {
  public:
    static constexpr float kOpacity = 0.9f;

    // `views` (not owned) must outlive the plate.
    explicit OverheadPlate(const ViewHandles& views);
    virtual ~OverheadPlate();
    OverheadPlate(const OverheadPlate&) = delete;
    OverheadPlate& operator=(const OverheadPlate&) = delete;

    // The plate's scale: the size of the followers' view when the plate was
    // made over a reference size (1024 x 768 unless set again).
    void SetReferenceSize(int width, int height);
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }
    int ViewWidth() const { return viewWidth_; }
    int ViewHeight() const { return viewHeight_; }

    // corners: four (r, g, b) triples in corner order.
    void BuildQuad(PlateQuad* quad, const char* texture, float width, float height,
                   const float corners[4][3]);
    void BuildBackground(const char* texture, float width, float height);
    void BuildBar(const char* texture, float width, float height);
    // The value at which the bar is full.
    void SetBarMaximum(float maximum) { barMaximum_ = maximum; }
    void SetValue(float value);
    virtual void SetVisible(bool on);
    virtual void Update(float dt);
    void ApplyBar(float value);
    // Centres the background on a screen point and puts the bar inside it.
    void Place(const Vec3& screenPoint);

    const PlateQuad& Background() const { return background_; }
    const PlateQuad& Bar() const { return bar_; }
    float ShownValue() const { return shown_; }
    float TargetValue() const { return target_; }
    float BarMaximum() const { return barMaximum_; }

  protected:
    void SetQuadAlpha(float a);

    const ViewHandles* views_;
    uint32_t sceneGraph_ = 0;
    uint32_t materialRoot_ = 0;
    PlateQuad background_, bar_;
    float barOffsetX_ = 2.0f, barOffsetY_ = 1.0f;
    float barFullWidth_ = 0.0f;
    float barMaximum_ = 0.0f;
    float shown_ = 0.0f, target_ = 0.0f;
    float time_ = 0.0f;

  private:
    float scaleX_ = 0.0f, scaleY_ = 0.0f;
    int viewWidth_ = 0, viewHeight_ = 0;
};

class BarPlate : public OverheadPlate {
  public:
    enum DisplayState : int32_t { kShown = 0, kHidden = 1, kFadingIn = 2, kFadingOut = 3 };
    static constexpr float kShowTime = 90.0f;
    // The bar is full at the character byte's top value.
    static constexpr float kBarMaximum = 255.0f;

    explicit BarPlate(const ViewHandles& views) : OverheadPlate(views) {}
    ~BarPlate() override;

    // `db` (not owned, may be null) holds the enemy row the name is read
    // from and the face it is drawn in; without it the plate shows no name.
    void SetOwner(const PlateOwner* owner, const GameDatabase* db) {
        owner_ = owner;
        db_ = db;
    }
    void Build();
    void Update(float dt) override;
    virtual void Show(bool show, bool fade);

    const PlateOwner* Owner() const { return owner_; }
    uint32_t NameImage() const { return nameImage_; }
    int32_t State() const { return state_; }
    float Opacity() const { return opacity_; }
    float ShowTimer() const { return showTimer_; }
    bool NameShown() const { return nameShown_; }

  private:
    void ShowName(bool on);

    uint32_t nameImage_ = 0;
    uint32_t nameLayer_ = 0;
    const PlateOwner* owner_ = nullptr;
    const GameDatabase* db_ = nullptr;
    int32_t state_ = kHidden;
    float opacity_ = 0.0f;
    float showTimer_ = 0.0f;
    bool nameShown_ = false;
};
