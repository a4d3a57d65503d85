// The notice box in front of the screens: its text, how long it has been up
// and the box drawn on the main layer. Owned by the world and reached
// through GameWorld::Notice; it draws on the world's view through the
// world's accessors.
#pragma once

#include <memory>
#include <string>

class GameWorld;
class MessagePopup;

class WorldNotice {
  public:
    explicit WorldNotice(GameWorld& world);
    ~WorldNotice();
    WorldNotice(const WorldNotice&) = delete;
    WorldNotice& operator=(const WorldNotice&) = delete;

    bool Shown() const { return shown_; }
    const std::string& Text() const { return text_; }
    // Steps since the first of a burst of notices went up.
    float Clock() const { return clock_; }
    // The box on the main layer; null while no notice shows or the world
    // draws nothing (no engine root).
    const MessagePopup* Popup() const { return popup_.get(); }

    // Replaces the notice; it stays 75 steps (2.5 seconds) from the first of
    // a burst of notices.
    void Show(const char* text);
    // Database string `stringIndex` (empty when there is none).
    void ShowString(int stringIndex);
    // Ages the notice by `steps` and removes it once it has been up 75 steps.
    void Update(float steps);
    // Takes the notice, its box and its clock away.
    void Clear();

  private:
    GameWorld& world_;
    std::string text_;
    bool shown_ = false;
    float clock_ = 0.0f;
    std::unique_ptr<MessagePopup> popup_;
};
