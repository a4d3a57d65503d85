#include "game/world/world_settings.h"

#include <platform/sys.h>

#include <cstdint>
#include <vector>

#include "game/world/game_world.h"
#include "game/world/media_levels.h"
#include "game/world/media_player.h"
#include "game/world/world_engine.h"

namespace {
// "設定檔損壞，已保存為 <file>，改用預設值": the settings file was damaged, kept
// under another name, and defaults stand in for what did not read.
constexpr const char* kSettingsDamagedNotice =
    "\xB3\x5D\xA9\x77\xC0\xC9\xB7\x6C\xC3\x61\xA1\x41\xA4\x77\xAB\x4F\xA6\x73\xAC\xB0\x20";
constexpr const char* kSettingsDefaultsNotice = "\xA1\x41\xA7\xEF\xA5\xCE\xB9\x77\xB3\x5D\xAD\xC8";
}  // namespace

WorldSettings::WorldSettings(GameWorld& world, MediaLevels& levels, std::string& menuNotice)
    : world_(world), levels_(levels), menuNotice_(menuNotice) {
    SetDefaultSettings(&settings_);
}

void WorldSettings::Load(const char* fileName) {
    SettingsReadReport report;
    LoadSettingsFile(fileName, &settings_, &report);
    if (report.badLines == 0) return;
    // A file that does not read is kept beside the new one, so what the
    // player set is not lost without a word; the notice waits for the menu.
    std::vector<uint8_t> bytes;
    const std::string kept = DamagedSettingsName(fileName);
    if (!plat::ReadWholeFile(fileName, &bytes) || !plat::WriteFileAtomic(kept, bytes.data(), bytes.size())) {
        plat::DebugPrintf("Error: WorldSettings::Load(): %s is damaged and cannot be kept as %s\n",
                          plat::EscapeLogText(fileName).c_str(), plat::EscapeLogText(kept).c_str());
        return;  // not rewritten: the damaged file is the only copy
    }
    plat::DebugPrintf("Warning: WorldSettings::Load(): %s is damaged; kept as %s, defaults used\n",
                      plat::EscapeLogText(fileName).c_str(), plat::EscapeLogText(kept).c_str());
    Save(fileName);
    menuNotice_ = std::string(kSettingsDamagedNotice) + kept + kSettingsDefaultsNotice;
}

void WorldSettings::Save(const char* fileName) const {
    if (!SaveSettingsFile(fileName, settings_)) {
        plat::DebugPrintf("Error: WorldSettings::Save(): cannot write %s; the old file is kept\n",
                          plat::EscapeLogText(fileName).c_str());
    }
}

void WorldSettings::SetGammaAndVolumes(int g, int m, int s) {
    levels_.gamma = g;
    levels_.music = m;
    levels_.sound = s;
    uint16_t ramp[256];
    BuildGammaRamp(1.0f, 1.0f, static_cast<float>(g) * 0.01f, ramp);
    world_engine::SetGammaRamp(world_.ViewState().rootHandle, ramp);
    levels_.musicVolume = MusicVolumeForSetting(m);
    SetMusicVolume(levels_.musicVolume);
    levels_.soundVolume = static_cast<float>(s) * 0.01f;
    if (world_.Sounds() != nullptr) world_.Sounds()->SetVolume(levels_.soundVolume);
    settings_.gamma = g;
    settings_.bgm = m;
    settings_.sound = s;
    Save("vhconfig.ini");
}

void WorldSettings::SetMusicVolume(float volume) {
    if (world_.Media() != nullptr) world_.Media()->SetMusicVolume(volume);
}
