// The slide show as the world uses it before slides show: it is never
// running, so the slide-show state ends on its first frame.
#pragma once

class SlideShow {
  public:
    void Step(float /*steps*/) {}
    bool IsRunning() const { return false; }
    void HideAndRelease() {}
    void Release() {}
};
