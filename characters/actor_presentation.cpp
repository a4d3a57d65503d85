/*
 * Keeps a character's plate, chat balloon and trails in step with its state. The balloon lives in
 * the ActorBalloons passed in, and only the number from Create is held here, so later calls need
 * that same object. ShowChat raises talkFlag_, which lets StepBalloon run until the balloon's step
 * returns 0.
 */
#include "characters/actor_presentation.h"

#include "characters/actor_balloons.h"

void ActorPresentation::SetShown(int on) {
    visible_ = drawn_ = on;
    // Showing the character again does not bring the plate back; that takes ShowPlate.
    if (!on) plate_.Show(false, false);
}

void ActorPresentation::CreateBalloon(ActorBalloons& balloons, int slot) {
    balloon_ = balloons.Create(slot);
}

void ActorPresentation::DestroyBalloon(ActorBalloons& balloons) {
    // Makes a repeated call harmless, as the number is -1 after the first.
    if (balloon_ < 0) return;
    balloons.Destroy(balloon_);
    balloon_ = -1;
    talkFlag_ = 0;
}

void ActorPresentation::SetBalloonRow(ActorBalloons& balloons, int row) {
    balloonRow_ = row;
    balloons.SetRow(balloon_, row);
}

void ActorPresentation::ShowChat(ActorBalloons& balloons, const char* title, const char* text,
                                 const float* at3) {
    balloons.ShowChat(balloon_, title, text, at3);
    talkFlag_ = 1;
}

void ActorPresentation::StepBalloon(ActorBalloons& balloons, float step, const float* at3) {
    if (!talkFlag_) return;
    if (balloons.Step(balloon_, step, at3) == 0) talkFlag_ = 0;
}

TrailSet& ActorPresentation::MakeTrails() {
    if (!trails_) trails_ = std::make_unique<TrailSet>(*views_);
    return *trails_;
}

void ActorPresentation::FadeTrails() {
    if (trails_) trails_->FadeAll();
}

void ActorPresentation::StartTrails() {
    if (trails_) trails_->StartAll();
}

void ActorPresentation::Step(float dt) {
    plate_.Update(dt);
    if (trails_) trails_->Update(dt);
}
