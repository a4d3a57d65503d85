// Where code reaches an implementation that a higher layer installs later and
// cannot hand it at construction (the caller is made before the implementer,
// or by code that knows nothing of it). There is no default: Get() is null
// until something is installed, and each caller says what its call means
// then, so a missing implementation is never mistaken for an answer.
#pragma once

#include <atomic>

template <class Hooks>
class HookSlot {
  public:
    // Main thread; `hooks` stays valid while installed. Null empties the slot.
    void Install(Hooks* hooks) { hooks_.store(hooks); }
    // Null while none is installed.
    Hooks* Get() const { return hooks_.load(); }

  private:
    // Atomic so a reader on another thread sees either the old or the new one.
    std::atomic<Hooks*> hooks_{nullptr};
};
