// The dialogue runner of a level, as the game world uses it: it is started on
// a talk file, stepped each frame, stopped, and queues labels to run when the
// current talk ends. This minimal form keeps the queue and the flags only; the
// interpreter and the dialogue box come with the talk session itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/game_timer.h"

// The dialogue box of a talk session; -1 when it has no balloon.
class DialogueHost {
  public:
    virtual ~DialogueHost() = default;
    // The player's confirm input at a position.
    virtual void Advance(int /*x*/, int /*y*/) {}
    int32_t balloon = -1;
};

class TalkSession {
  public:
    int Start(uint32_t /*root*/, const char* /*talkFile*/, int /*width*/, int /*height*/) {
        running = 1;
        return 1;
    }
    void Update(float /*steps*/) {}
    void Stop() {
        running = 0;
        queued.clear();
    }
    void QueueLabel(const char* label) {
        if (label != nullptr) queued.emplace_back(label);
    }

    int32_t running = 0;
    GameTimer timer;               // the talk's own delay (script WAIT)
    DialogueHost* host = nullptr;  // not owned here
    std::vector<std::string> queued;
};
