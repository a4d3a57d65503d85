// The game world's handle on the talk system for one level: it owns the
// level's dialogue host (which holds the talk file), drives it once per play
// frame, places the dialogue balloon and puts the world into the talking
// state when a talk with a character begins, and runs queued talk labels one
// after the other, each once the talk before it has finished. Main thread
// only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "talk/dialogue_host.h"

class TalkWorld;

class TalkSession {
  public:
    // `world` outlives the session; the session hands it to each host.
    explicit TalkSession(TalkWorld& world) : world_(world) {}
    ~TalkSession();
    TalkSession(const TalkSession&) = delete;
    TalkSession& operator=(const TalkSession&) = delete;

    // Creates the host (whose system calls go where the world says), loads
    // the talk file (what parsed is used even when the load reported errors;
    // a failure is logged) and gives the host the screen size.
    int Start(uint32_t engineRoot, const char* talkFile, int screenWidth, int screenHeight);
    void Stop();
    void Update(float elapsed);
    // Runs "AUTOCHECK" now; the host's state word, or 0 without a host.
    int RunAutoCheck();
    void QueueLabel(const char* label);
    // 1 when it ran the oldest queued label, 0 when the queue was empty.
    int RunNextLabel();

    // Holds the talk for a number of seconds (a script's delay command).
    void StartDelay(float seconds);
    bool DelayRunning() const { return delayRunning_ != 0; }

    int32_t running = 0;
    int32_t anchored = 0;
    std::unique_ptr<DialogueHost> host;
    int32_t lastState = 0;
    std::deque<std::string> queued;

  private:
    TalkWorld& world_;
    int32_t delayRunning_ = 0;
    double delayStart_ = 0.0;
    float delaySeconds_ = 0.0f;
};
