// What the player's talk is about: the level's talk file as last started,
// the character the player has just begun to talk with and the trigger whose
// talk runs. Owned by the world and reached through GameWorld::Focus.
#pragma once

#include <string>

class Actor;

class TalkFocus {
  public:
    // The level's talk file as last started (the developer reload starts it again).
    const std::string& File() const { return file_; }
    void SetFile(const std::string& path) { file_ = path; }
    // The character the player has just begun to talk with; the talk session
    // lets go of it once the balloon is placed.
    Actor* Partner() const { return partner_; }
    void BeginWith(Actor* partner) { partner_ = partner; }
    void LetGoOfPartner() { partner_ = nullptr; }
    // The trigger whose talk runs (empty when none).
    const std::string& Trigger() const { return trigger_; }
    void SetTrigger(const std::string& name) { trigger_ = name; }
    // No partner and no trigger (the level is left).
    void Forget() {
        partner_ = nullptr;
        trigger_.clear();
    }

  private:
    std::string file_;
    Actor* partner_ = nullptr;
    std::string trigger_;
};
