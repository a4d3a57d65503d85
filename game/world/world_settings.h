// The settings file and the picture and sound levels it keeps: read when the
// world opens, written back whenever the player changes a level. Owned by the
// world and reached through GameWorld::Settings; it plays through the
// world's media and sound players.
#pragma once

#include <string>

#include "gamedata/settings_file.h"

class GameWorld;
struct MediaLevels;

class WorldSettings {
  public:
    // `levels` and `menuNotice` are the world's: the levels the players use
    // and the notice its next menu frame shows.
    WorldSettings(GameWorld& world, MediaLevels& levels, std::string& menuNotice);
    WorldSettings(const WorldSettings&) = delete;
    WorldSettings& operator=(const WorldSettings&) = delete;

    const GameSettings& Values() const { return settings_; }
    GameSettings& Values() { return settings_; }
    // Reads `fileName`; a damaged file is kept beside it under another name,
    // rewritten with the defaults and reported on the next menu frame.
    void Load(const char* fileName);
    // Writes `fileName`; a failed write is logged and the old file kept.
    void Save(const char* fileName) const;
    // Sets the gamma (0..100), the music and the sound level, applies them
    // and writes them to the settings file.
    void SetGammaAndVolumes(int gamma, int music, int sound);
    void SetMusicVolume(float volume);

  private:
    GameWorld& world_;
    MediaLevels& levels_;
    std::string& menuNotice_;
    GameSettings settings_{};
};
