// What the stage shows of the other players in its party on the head-up
// display: each one's party panel (1..3), its entry in the players list and
// the mark of its seat. The world implements it over its front end and hands
// it to each stage it makes; a stage handed none still seats its party and
// keeps its records, and shows nothing of them. Main thread only.
#pragma once

class StagePartyPanels {
  public:
    virtual ~StagePartyPanels() = default;
    // Party panel 1..3 shown with a player's portrait picture (and its size),
    // name, level and vital fractions; hidden and emptied again.
    virtual void ShowPartyMember(int panel, const char* portrait, int width, int height, const char* name,
                                 int level, float health, float mana, float energy) = 0;
    virtual void HidePartyMember(int panel) = 0;
    // The players list: an entry with its text and value (the party panel),
    // and the first entry of a value taken out again.
    virtual void AddPlayerEntry(const char* text, int value) = 0;
    virtual void RemovePlayerEntry(int value) = 0;
    // Seat mark `mark` (0 plain, 1 blue, 2 red, 3 green, 4 yellow) of panel 0..3.
    virtual void ShowPanelMark(int panel, int mark) = 0;
};
