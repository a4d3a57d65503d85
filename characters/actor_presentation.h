// How one character shows: whether it is shown and drawn, its name and bar
// plate, its chat balloon and the line of its dialogue balloon, its weapon
// trails and which of its action and stance effects play. Owned by its
// Actor, which places the engine nodes; this part keeps the state and the
// objects that draw over the character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "characters/overhead_plate.h"
#include "characters/weapon_trails.h"

class ActorBalloons;

class ActorPresentation {
  public:
    // `views` (not owned): the handles the plate and trails draw with; they
    // must outlive the presentation.
    explicit ActorPresentation(const ViewHandles& views) : plate_(views), views_(&views) {}

    int32_t Visible() const { return visible_; }
    int32_t Drawn() const { return drawn_; }
    // Shown is drawn too; a hidden character hides its plate at once.
    void SetShown(int on);
    void SetDrawn(int on) { drawn_ = on; }
    // A character made anew counts as shown; whether it is drawn stays.
    void ResetShown() { visible_ = 1; }

    const BarPlate& Plate() const { return plate_; }
    void BindPlate(const PlateOwner* owner, const GameDatabase* db) { plate_.SetOwner(owner, db); }
    void ShowPlate(bool show, bool fade) { plate_.Show(show, fade); }
    void SetPlateValue(float value) { plate_.SetValue(value); }

    // The chat balloon in balloon slot `slot`; -1 while there is none.
    int32_t Balloon() const { return balloon_; }
    int32_t BalloonRow() const { return balloonRow_; }
    void CreateBalloon(ActorBalloons& balloons, int slot);
    void DestroyBalloon(ActorBalloons& balloons);
    void SetBalloonRow(ActorBalloons& balloons, int row);
    // Shows `text` under `title` (null: none) at `at3`; the balloon talks
    // until its step says it has ended.
    void ShowChat(ActorBalloons& balloons, const char* title, const char* text, const float* at3);
    void StepBalloon(ActorBalloons& balloons, float step, const float* at3);
    int32_t TalkFlag() const { return talkFlag_; }
    void SetTalkFlag(int32_t v) { talkFlag_ = v; }
    // In a talk until its balloon's talk ends.
    void MarkTalking() { talkFlag_ = 1; }
    const std::string& TalkText() const { return talkText_; }
    void SetTalkText(std::string v) { talkText_ = std::move(v); }

    TrailSet* Trails() const { return trails_.get(); }
    // The trail set, made on first use.
    TrailSet& MakeTrails();
    void DropTrails() { trails_.reset(); }
    void FadeTrails();
    void StartTrails();

    int32_t ActionEffect() const { return actionEffect_; }
    void SetActionEffect(int32_t number) { actionEffect_ = number; }
    void MarkMagicEffect() { magicEffectOn_ = 1; }
    // The stance's two looping effects (0: the stance, 1: its weapon glow).
    bool StanceEffectOn(int i) const { return stanceEffectOn_[i] != 0; }
    void SetStanceEffectOn(int i, bool on) { stanceEffectOn_[i] = on ? 1 : 0; }

    // Per frame: the plate's fade and the trails.
    void Step(float dt);

  private:
    int32_t visible_ = 1;
    int32_t drawn_ = 1;
    int32_t talkFlag_ = 0;
    std::string talkText_;  // the line action 17 puts in the dialogue balloon
    int32_t balloon_ = -1;
    int32_t balloonRow_ = 0;  // a remote player's: its seat
    BarPlate plate_;
    const ViewHandles* views_;
    std::unique_ptr<TrailSet> trails_;
    int32_t actionEffect_ = 0;  // the playing action effect's number, 0 none
    int32_t magicEffectOn_ = 0;
    int32_t stanceEffectOn_[2] = {};
};
