// What the dropping and leaving code asks of the inventory screen about the
// icon held on the mouse cursor: which icon, its item (taking it off the
// cursor), the money split off for a money drag, dropping it back, and
// whether an item fits the inventory grid. The world's default answers from
// the front end's item icons; tests put their own in.
#pragma once

class HeldItemSource {
  public:
    virtual ~HeldItemSource() = default;
    // The held icon, 0 when none.
    virtual int HeldIcon() { return 0; }
    // The held icon's item (money: type 26, id 2) and the icon taken off the
    // cursor; false when nothing is held or the shop is open.
    virtual bool PollHeldItem(int* /*type*/, int* /*id*/) { return false; }
    // The money taken out of the record for the drag; 0 when no money is held.
    virtual int HeldMoney() { return 0; }
    // Puts the held icon back where it came from.
    virtual void DropHeldIcon() {}
    virtual bool HasRoomForItem(int /*type*/, int /*id*/) { return true; }
};
