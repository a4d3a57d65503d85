// The local player's session record as the game world uses it before shops
// and trades exist: it is stepped each in-game frame and reports whether a
// shop or trade window is open; shops only keep their number for now.
#pragma once

class PlayerRecord {
  public:
    void Update(float /*steps*/) {}
    // Opens shop `index` (0-based) when no shop or trade is open.
    void OpenShop(int index) {
        if (tradeOpen != 0) return;
        shop = index;
        tradeOpen = 1;
    }
    // Leaves the shop (restoring items and money comes with shops).
    void CancelShop() {
        shop = -1;
        tradeOpen = 0;
    }
    int tradeOpen = 0;  // non-zero while a shop or trade window is open
    int shop = -1;
};
