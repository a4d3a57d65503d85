// The program-wide cache of character definitions, shared with the game
// server thread. Until the definitions load, the store holds none; its lock is
// already the one the server thread will take.
#pragma once

#include <mutex>

class CharDefStore {
  public:
    int Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return 0;
    }

  private:
    mutable std::mutex mutex_;
};
