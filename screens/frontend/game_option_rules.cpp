/*
 * Decides, from a table keyed by level, which option groups the game options screen enables,
 * disables or resets, and converts between control ids, groups and race values.
 * GameOptionsScreen::SelectLevel calls the rules after enabling the buttons; they act back through
 * that screen's SelectOption functions, which change both the buttons and the remembered choices.
 * The id conversions only read the table of ranges and touch no screen.
 */
#include "screens/frontend/game_option_rules.h"

#include "screens/frontend/front_end_screen_context.h"
#include "screens/frontend/game_options_screen.h"
#include "ui/ui_manager.h"

namespace {

// Both ends are inclusive, and the index is the GameOptionGroup value. Ids between ranges, such as
// 61007, belong to no group.
constexpr GameOptionGroupRange kGroups[kOptionGroupCount] = {
    {61005, 61006}, {61009, 61010}, {61011, 61013}, {61014, 61018},
    {61019, 61023}, {61024, 61025}, {61026, 61030}, {61031, 61032},
};

// What the rules do to one group for a level.
enum Rule : int { kKeep, kDisable, kOffer, kOfferWithoutLast };

// A row covers firstKey to lastKey inclusive. The password, players and 61026.. groups have no
// column, so the rules leave them alone.
struct LevelRules {
    int firstKey, lastKey;
    Rule a, b, c, d, e;  // groups 61009.., 61014.., 61019.., 61024.., 61031..
    bool switchOff;      // 61009 unchecked, 61010 checked
};

// The ranges do not overlap, and the search stops at the first row that fits.
constexpr LevelRules kRules[] = {
    {11, 12, kDisable, kOffer, kKeep, kDisable, kOffer, false},
    {13, 13, kDisable, kOfferWithoutLast, kKeep, kDisable, kDisable, false},
    {14, 14, kDisable, kOffer, kKeep, kDisable, kDisable, false},
    {15, 15, kKeep, kOffer, kKeep, kKeep, kOffer, false},
    {16, 16, kDisable, kOffer, kDisable, kDisable, kOffer, false},
    {17, 18, kOffer, kOffer, kDisable, kDisable, kOffer, true},
    {19, 19, kDisable, kOfferWithoutLast, kDisable, kDisable, kOffer, false},
};

UiHandle Panel(FrontEndScreenContext* c) {
    // No panel without a front end: every rule then changes nothing.
    return c != nullptr ? c->Words().gameOptions[GameOptionsScreen::kPanel] : 0;
}

// "Enabled without choice" remembers 1, which is no button's id.
constexpr int kNoChoice = 1;

// kDisable keeps the remembered choice, while kOffer replaces it with 1. GameOptionRaceValue turns
// that 1 into 0, so the race variable is not set until the player picks a button.
void Apply(FrontEndScreenContext* fe, int group, Rule rule) {
    switch (rule) {
        case kDisable:
            GameOptionsScreen::SelectOption(fe, group, 0);
            break;
        case kOffer:
            GameOptionsScreen::SelectOption(fe, group, kNoChoice);
            break;
        case kOfferWithoutLast:
            // No group is passed: this rule acts on 61014..61018 whichever column holds it, so it
            // belongs in column b only.
            GameOptionsScreen::SelectOption4WithoutLast(fe, kNoChoice);
            break;
        case kKeep:
            break;
    }
}

// Checks a button for the player and makes it its group's choice, so the game
// is hosted with what the screen shows.
void CheckAndRemember(FrontEndScreenContext* fe, int group, int id) {
    if (fe == nullptr) return;
    const UiHandle panel = Panel(fe);
    if (const UiHandle b = fe->Ui().FindChild(panel, id)) fe->Ui().SendMessage(b, UiMsgSetCheck, 1, 0);
    if (fe != nullptr) fe->GameOptions().record.choice[group] = id;
}

}  // namespace

GameOptionGroupRange GameOptionGroupIds(int group) {
    // {0, -1} is an empty range: loops over it do not run and no id lies inside it.
    return group >= 0 && group < kOptionGroupCount ? kGroups[group] : GameOptionGroupRange{0, -1};
}

int GameOptionGroupOf(int id) {
    for (int g = 0; g < kOptionGroupCount; ++g)
        if (id >= kGroups[g].first && id <= kGroups[g].last) return g;
    return -1;
}

int GameOptionRaceValue(int group, int32_t choice) {
    const GameOptionGroupRange r = GameOptionGroupIds(group);
    // Choice 61013 in the players group gives 61013 - 61011 + 1 = 3, its place in the row and not
    // a number of players.
    return choice >= r.first && choice <= r.last ? choice - r.first + 1 : 0;
}

void UpdateGameOptionRules(FrontEndScreenContext* fe, int levelKey) {
    if (fe == nullptr) return;
    for (const LevelRules& r : kRules) {
        if (levelKey < r.firstKey || levelKey > r.lastKey) continue;
        Apply(fe, kOptionSwitch, r.a);
        Apply(fe, kOption4, r.b);
        Apply(fe, kOption5, r.c);
        Apply(fe, kOption6, r.d);
        Apply(fe, kOption8, r.e);
        // For key 17, kOffer has just unchecked both buttons and stored 1, so "off" has to be
        // checked and remembered after it.
        if (r.switchOff) {
            if (const UiHandle b = fe->Ui().FindChild(Panel(fe), 61009))
                fe->Ui().SendMessage(b, UiMsgSetCheck, 0, 0);
            CheckAndRemember(fe, kOptionSwitch, 61010);
        }
        break;
    }
    // This must follow the rules, because offering the group unchecks its buttons and forgets its
    // choice.
    CheckAndRemember(fe, kOption4, 61014);
}
