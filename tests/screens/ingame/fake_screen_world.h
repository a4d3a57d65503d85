// A world for the screens without the world library: the display, player
// and play views of screens/ingame/screen_world.h over plain fields, with a
// log of what the screens asked of it.
#pragma once

#include <string>
#include <vector>

#include "screens/ingame/screen_world.h"

// One object stands behind all three views. Its fields are public, so a test sets what the screens
// will read and afterwards checks what they asked for.
class FakeScreenWorld final : public ScreenDisplayView, public ScreenPlayerView, public ScreenPlayView {
  public:
    // The three pointers are this same object seen through its three bases, so the result must not
    // outlive the fake.
    ScreenWorld Views() { return ScreenWorld{this, this, this}; }

    int ScreenWidth() const override { return width; }
    int ScreenHeight() const override { return height; }
    int Resolution() const override { return resolution; }
    uint32_t RootHandle() const override { return root; }
    const GameDatabase* Database() const override { return nullptr; }
    void GammaAndVolumes(int* g, int* m, int* s) const override {
        *g = gamma;
        *m = music;
        *s = sound;
    }
    void SetGammaAndVolumes(int g, int m, int s) override {
        gamma = g;
        music = m;
        sound = s;
    }
    // Volumes are held as whole percents: the default 50 reads as 0.5.
    float SoundVolume() const override { return sound / 100.0f; }
    void ShowNotice(int stringId) override { notices.push_back(std::to_string(stringId)); }
    void ShowNoticeText(const char* text) override { notices.emplace_back(text); }
    void SetMenuChatLine(int on) override { menuChatLine = on; }

    // There is no player here: the getters answer null, and the attribute, equip and drop calls
    // below do nothing and leave no log entry.
    ActorStats* LocalStats() const override { return nullptr; }
    PlayerRecord* Record() const override { return nullptr; }
    Actor* PlayerActor() const override { return nullptr; }
    const ActorStats* PartyRecord(int) const override { return nullptr; }
    void ChangeAttribute(int, int, int, int) override {}
    void ChangeLocalAttribute(int, int, int) override {}
    void EquipItem(int, int, int, int) override {}
    void DropSelectedItem() override {}
    void DropItemAtPlayer(int, int) override {}
    void QueueItemUse(int type, int id) override { itemUses.emplace_back(type, id); }
    // Logs the flag of each call, so the size of the list is also the number of saves.
    void SaveProgress(int showNotice) override { saves.push_back(showNotice); }

    // The number is logged before the answer is given, so an entry refused through levelMade still
    // appears in levelsEntered.
    bool EnterLevel(int n) override {
        levelsEntered.push_back(n);
        return levelMade;
    }
    bool HasLevel(int n) override { return n != missingLevel; }
    void RequestQuit() override { ++quitRequests; }
    int PlayMode() const override { return playMode; }
    void SetPlayMode(int mode) override { playMode = mode; }
    // A number outside the array reads as 0, and SetLimit ignores it, so a bad index never touches
    // other fields.
    int Limit(int n) const override { return n >= 0 && n < kLimitCount ? limits[n] : 0; }
    void SetLimit(int n, int value) override {
        if (n >= 0 && n < kLimitCount) limits[n] = value;
    }
    void SetRaceVariable(int n, int value) override { raceVars.emplace_back(n, value); }
    int ScriptGlobal(int n) override { return n >= 0 && n < 4 ? globals[n] : 0; }
    void ReturnToMenu() override { ++menuReturns; }
    // The three option calls share one list, which keeps their order: 1 for the first, 2 for the
    // second, 0 for a repeat.
    void ChooseFirstOption() override { choices.push_back(1); }
    void ChooseSecondOption() override { choices.push_back(2); }
    void RepeatLastOption() override { choices.push_back(0); }

    int width = 1024, height = 768, resolution = 2;
    uint32_t root = 0;  // the engine root the front end draws on
    int gamma = 50, music = 50, sound = 50;
    // Starts at -1 so that a line never set differs from one set to 0 or 1.
    int menuChatLine = -1;
    bool levelMade = true;
    int missingLevel = -1;  // the one level whose file the data lacks
    int playMode = 0;
    int limits[kLimitCount] = {1, 1, 1, 1, 10, 10, 3};
    int quitRequests = 0, menuReturns = 0;
    std::vector<int> levelsEntered, saves, choices;
    std::vector<std::pair<int, int>> raceVars, itemUses;
    int globals[4] = {};
    std::vector<std::string> notices;
};
