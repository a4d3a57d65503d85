// The notice box in front of the screens: its text, how long it has been up
// and the box drawn on the main layer. The world shows and ages it; the
// others read it.
#pragma once

#include <memory>
#include <string>

class MessagePopup;

class WorldNotice {
  public:
    WorldNotice();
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

    // Replaces the text and takes the old box away; the clock runs on.
    void Show(const char* text);
    // The box drawn for the shown text.
    void SetPopup(std::unique_ptr<MessagePopup> popup);
    // Ages the shown notice by `steps`; past `lifetime` steps it is gone.
    void Age(float steps, float lifetime);
    // Takes the notice, its box and its clock away.
    void Clear();

  private:
    std::string text_;
    bool shown_ = false;
    float clock_ = 0.0f;
    std::unique_ptr<MessagePopup> popup_;
};
