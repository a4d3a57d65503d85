// The sample-content builder: writes our own small game world into a build's
// game folder. Each content area has its own Write...Content function in its
// own file; they put loose files under the game folder and pack entries into
// staging folders that the builder packs into Data/<pack>.dfo at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace samplegen {

class SampleContext {
  public:
    explicit SampleContext(std::string gameDir);

    const std::string& GameDir() const { return gameDir_; }

    // A loose file under the game folder, e.g. "Data/Database/item.txt" or
    // "bin/vhconfig.ini". Folders are created as needed.
    bool WriteFile(std::string_view relativePath, const void* data, size_t size);
    bool WriteText(std::string_view relativePath, std::string_view text);

    // An entry of pack `pack` ("dat001", "mdl001", ...): `entryName` is the
    // name as stored, backslash-separated ("folder\name.ext"); the builder
    // lower-cases it when it packs.
    bool AddPackEntry(std::string_view pack, std::string_view entryName, const void* data, size_t size);
    bool AddPackText(std::string_view pack, std::string_view entryName, std::string_view text);

    // An entry staged earlier in this run; false when there is none.
    bool ReadPackEntry(std::string_view pack, std::string_view entryName, std::vector<uint8_t>* out) const;

    // Packs every staged pack into Data/<pack>.dfo. Called once by main.
    bool WritePacks();

    // Counts failures so main can exit non-zero.
    int Errors() const { return errors_; }
    void Fail(const std::string& what);

  private:
    std::string gameDir_;
    std::string stageDir_;
    int errors_ = 0;
};

// Content areas, each in its own file. Keep them independent of each other.
void WriteBaseContent(SampleContext& ctx);      // every game and engine pack exists
void WriteImageContent(SampleContext& ctx);     // textures and UI images
void WriteDatabaseContent(SampleContext& ctx);  // the game database tables in the "dat" pack
void WriteShopContent(SampleContext& ctx);      // the shop table: the villager's goods
void WriteTalkContent(SampleContext& ctx);      // the chapter talk file and its include file
void WriteShellContent(SampleContext& ctx);     // "vhconfig.ini" and "netcfg.ini" beside the program
void WriteModelContent(SampleContext& ctx);     // models in every format, their textures
void WriteRenderContent(SampleContext& ctx);    // render check pictures and the vertex shader
void WriteCharacterContent(
    SampleContext& ctx);                      // the player skeleton, skins, motions, weapons, walkable ground
void WriteMediaContent(SampleContext& ctx);   // sound tones, music, the opening movie, the slide show
void WriteServerContent(SampleContext& ctx);  // chapter 1 region list, spawn files and navigation meshes
void WriteEffectContent(SampleContext& ctx);  // sample effects, their texture and sound
void WriteUiContent(SampleContext& ctx);      // the widget gallery's images per display size, the UI sounds
void WriteBalloonContent(
    SampleContext& ctx);                   // the text balloons' images per display size and the tail texture
void WriteHudContent(SampleContext& ctx);  // notice, speed and region-map pictures, the L-shaped map ground
// The gate's long trigger volume: its centre and how far its trigger model
// (80 units square) is stretched along y.
inline constexpr float kGateLaneAt[2] = {940.0f, 1500.0f};
inline constexpr float kGateLaneStretch = 6.0f;
void WriteStageContent(
    SampleContext& ctx);  // chapter 1 scene, adjacency and trigger files, chest, menu scenes
void WriteFrontEndContent(
    SampleContext& ctx);  // the front-end screens' pictures per display size, the portraits
void WriteLevelContent(SampleContext& ctx);  // the client's chapter 1 level file with its two regions
void WriteActorContent(
    SampleContext& ctx);  // character files and "ropose.dat" of the player, bandit, villager, money box
void WriteFollowerContent(
    SampleContext& ctx);  // the floating numbers' digit atlas, the overhead plate's bar and background
void WriteFrontEndDataContent(SampleContext& ctx);  // chapter 1 notes, item icons per display size, portraits
void WriteNetworkScreenContent(SampleContext& ctx);  // the account check and lobby pictures per display size
void WriteGameEffectContent(SampleContext& ctx);     // "effect.idx" and the action, stage and magic effects
void WriteWeatherContent(SampleContext& ctx);        // rain and snow parameter files
void WriteInGameContent(SampleContext& ctx);  // the HUD's and the system menu's pictures per display size
void WriteInGameWindowContent(
    SampleContext& ctx);  // character state, notes, settings, quiz, result board pictures
void WriteArenaContent(
    SampleContext& ctx);  // the versus arena level, its mode pictures and strings (after the database)
void WriteArenaTalkContent(SampleContext& ctx);      // the arena's talk file: the start pad's talk
void WriteArenaServerContent(SampleContext& ctx);    // the arena's region lists, flag places and navigation
                                                     // mesh (after the server content)
void WriteInventoryContent(SampleContext& ctx);      // bag, equipment window and money icon pictures
void WriteOptionsScreenContent(SampleContext& ctx);  // the menu settings and game options screens' pictures
void WriteDropModelContent(SampleContext& ctx);      // the ground models of the item types the sample drops
void WriteExchangeContent(SampleContext& ctx);  // the shop and trade windows' and trade dialogs' pictures

}  // namespace samplegen
