// The program-wide cache of template actors (one loaded prototype per
// character file). Until characters load, it holds none.
#pragma once

class ActorTemplateCache {
  public:
    void Clear() {}
};
