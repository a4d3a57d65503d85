// The local player's session record as the game world uses it before shops
// and trades exist: it is stepped each in-game frame and reports whether a
// shop or trade window is open (never, for now).
#pragma once

class PlayerRecord {
  public:
    void Update(float /*steps*/) {}
    int tradeOpen = 0;  // non-zero while a shop or trade window is open
};
