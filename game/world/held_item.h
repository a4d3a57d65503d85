// What the dropping and leaving code asks of the inventory screen about the
// icon held on the mouse cursor: which icon, its item (taking it off the
// cursor), the money split off for a money drag, dropping it back, and
// whether an item fits the inventory grid. The world answers from the front
// end's item icons (FrontEndHeldItems); tests put their own in.
#pragma once

class GameWorld;

class HeldItemSource {
  public:
    virtual ~HeldItemSource() = default;
    // The held icon, 0 when none.
    virtual int HeldIcon() = 0;
    // The held icon's item (money: type 26, id 2) and the icon taken off the
    // cursor; false when nothing is held or the shop is open.
    virtual bool PollHeldItem(int* type, int* id) = 0;
    // The money taken out of the record for the drag; 0 when no money is held.
    virtual int HeldMoney() = 0;
    // Puts the held icon back where it came from.
    virtual void DropHeldIcon() = 0;
    virtual bool HasRoomForItem(int type, int id) = 0;
};

// The world's own answers: the item icons of its front end. Before the front
// end exists nothing is held and every item fits.
class FrontEndHeldItems final : public HeldItemSource {
  public:
    explicit FrontEndHeldItems(const GameWorld* world) : world_(world) {}
    int HeldIcon() override;
    bool PollHeldItem(int* type, int* id) override;
    int HeldMoney() override;
    // An item on the pointer has left the inventory record: it goes back,
    // so saving or leaving keeps it.
    void DropHeldIcon() override;
    bool HasRoomForItem(int type, int id) override;

  private:
    const GameWorld* world_;
};
