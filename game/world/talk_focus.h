// What the player's talk is about: the talk running now, the level's talk
// file as last started, the character the player has just begun to talk with
// and the trigger whose talk runs. Owned by the world and reached through
// GameWorld::Focus.
#pragma once

#include <memory>
#include <string>

class Actor;
class TalkSession;

class TalkFocus {
  public:
    TalkFocus();
    ~TalkFocus();
    TalkFocus(const TalkFocus&) = delete;
    TalkFocus& operator=(const TalkFocus&) = delete;

    // The talk running now, or null.
    TalkSession* Talk() const { return talk_.get(); }
    // Runs `talk` from now on in place of the talk there was (null: none).
    void SetTalk(std::unique_ptr<TalkSession> talk);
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
    std::unique_ptr<TalkSession> talk_;
    std::string file_;
    Actor* partner_ = nullptr;
    std::string trigger_;
};
