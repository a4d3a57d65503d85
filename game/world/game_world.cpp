#include "game/world/game_world.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/actor_stats.h"
#include "characters/char_def_store.h"
#include "characters/combo_timer.h"
#include "characters/floating_numbers.h"
#include "characters/player_record.h"
#include "characters/save_game.h"
#include "engine/app/engine_devices.h"
#include "engine/files/data_pack.h"
#include "game/script/game_mode.h"
#include "game/script/script_executor.h"
#include "game/stage/pack_region_loader.h"
#include "game/stage/stage.h"
#include "game/world/loading_bar.h"
#include "game/world/loading_screen.h"
#include "game/world/media_player.h"
#include "game/world/program_managers.h"
#include "game/world/slide_show.h"
#include "game/world/world_actor_services.h"
#include "game/world/world_effects.h"
#include "game/world/world_engine.h"
#include "game/world/world_exchange.h"
#include "game/world/world_game_mode_view.h"
#include "game/world/world_hooks.h"
#include "game/world/world_link.h"
#include "game/world/world_menu_scene.h"
#include "game/world/world_screen_views.h"
#include "game/world/world_script_actions.h"
#include "game/world/world_stage_services.h"
#include "game/world/world_talk.h"
#include "gamedata/game_database.h"
#include "gamedata/pack_key.h"
#include "screens/front_end.h"
#include "screens/frontend/menu_settings_screen.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/mission_notes.h"
#include "screens/save_slots.h"
#include "talk/talk_session.h"
#include "ui/hud/notice_box.h"
#include "ui/ime_text_input.h"
#include "ui/text_balloon_manager.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"

const char* const kWorldPackFiles[kWorldPackCount] = {
    "..\\Data\\dat001.dfo", "..\\Data\\cha001.dfo", "..\\Data\\tgr001.dfo", "..\\Data\\rsd001.dfo",
    "..\\Data\\ptk001.dfo", "..\\Data\\lvl001.dfo", "..\\Data\\adj001.dfo", "..\\Data\\dhe001.dfo",
    "..\\Data\\eff001.dfo", "..\\Data\\stg001.dfo", "..\\Data\\slv001.dfo",
};

namespace {

// Storage slot (open order) of each pack index.
constexpr int kSlotOfIndex[kWorldPackCount] = {
    1,   // 0 cha
    2,   // 1 tgr
    0,   // 2 dat
    5,   // 3 lvl
    4,   // 4 ptk
    3,   // 5 rsd
    6,   // 6 adj
    7,   // 7 dhe
    8,   // 8 eff
    10,  // 9 slv
    9,   // 10 stg
};

// The pointer stays above the loading screen and bar on the overlay layer.
constexpr int kCursorDepth = 30000;

// Without these the database has no items and no texts: the client cannot run.
constexpr const char* kCoreTables[] = {"item_attr.txt", "string.txt"};

bool TraceWanted() {
    const char* v = std::getenv("VH_FRAME_TRACE");
    return v != nullptr && v[0] != '\0' && v[0] != '0';
}

}  // namespace

int WorldPackSlotForIndex(int packIndex) {
    return packIndex >= 0 && packIndex < kWorldPackCount ? kSlotOfIndex[packIndex] : -1;
}

GameWorld::GameWorld()
    : balloons_(std::make_unique<TextBalloonManager>()),
      hud_(std::make_unique<WorldHudHooks>(*this)),
      gameModeView_(std::make_unique<WorldGameModeView>(*this)),
      ownUi_(std::make_unique<UiManager>()),
      ui_(ownUi_.get()),
      uiInput_(&ui_->Input()),
      scriptHandlers_(std::make_unique<WorldScriptHandlers>(*this)),
      scriptSink_(std::make_unique<ScriptTalkSys>(*scriptHandlers_)),
      statsEvents_(std::make_unique<WorldStatsEvents>(*this)),
      frontEndPanels_(std::make_unique<WorldFrontEndPanels>(*this)),
      panels_(frontEndPanels_.get()),
      talk_(std::make_unique<WorldTalk>(*this)) {
    mediaHost_ = std::make_unique<WorldMediaHost>(*this);
    stageServices_ = std::make_unique<WorldStageServices>(*this);
    actorServices_ = std::make_unique<WorldActorServices>(*this);
    // The frame trace grows every in-game frame, so it is written only on request.
    if (TraceWanted()) trace_ = std::fopen("test.txt", "w");
}

HudHooks& GameWorld::Hud() {
    return *hud_;
}

GameWorld::~GameWorld() {
    Close();
    // A stage set up by hand on a world that never opened: its characters
    // reach the services below, which must outlive them.
    stage_.reset();
    // A talk handed in by hand closes its balloon through the world's talk side, which goes below.
    focus_.SetTalk(nullptr);
    // The mode draws through its view, which goes with the members below it.
    gameMode_.reset();
    if (trace_ != nullptr) std::fclose(trace_);
}

ActorStatsEvents& GameWorld::StatsEvents() {
    return *statsEvents_;
}

void GameWorld::UsePanels(WorldPanels* panels) {
    panels_ = panels != nullptr ? panels : frontEndPanels_.get();
    if (stage_) stage_->ShowPartyOn(panels_);
}
TalkWorld& GameWorld::Talk() {
    return *talk_;
}
ScriptHandlers& GameWorld::Script() {
    return *scriptHandlers_;
}
ScriptTalkSys& GameWorld::ScriptSink() {
    return *scriptSink_;
}

EffectManager* GameWorld::Effects() {
    return (programs_ != nullptr ? *programs_ : noPrograms_).Effects();
}

void GameWorld::ResetManagers() {
    (programs_ != nullptr ? *programs_ : noPrograms_).Reset();
}

void GameWorld::ReportOpenFailure(const char* text, bool fatal) {
    plat::DebugPrintf("%s: GameWorld::Open(): %s\n", fatal ? "Fatal" : "Error", text);
    if (fatal) openErrors_.emplace_back(text);
}

// ---------------------------------------------------------------- open / close

void GameWorld::SetUiManager(UiManager& ui) {
    if (uiInput_ == &ui_->Input()) uiInput_ = &ui.Input();
    ui_ = &ui;
    ownUi_.reset();
}

void GameWorld::SetProgramManagers(ProgramManagers* programs) {
    programs_ = programs;
    if (CharDefStore* defs = Programs().CharDefs())
        defs->SetSource(1, WorldActorServices::kDefinitionArchive);
}

int GameWorld::Open(uint32_t root, EngineDevices* devices) {
    if (opened_) return 0;
    openErrors_.clear();
    if (root == 0) {
        ReportOpenFailure("Open Gameworld Failed! (no engine root)", true);
        RequestQuit();
    }

    settings_.Load("vhconfig.ini");
    // The window was made at the resolution the display settings chose (their
    // default when the file is missing); keep that one when the file is
    // rewritten, so the next start opens at the same size.
    const int32_t started = ResolutionSettingForCode(resolutionCode_);
    if (started >= 0) settings_.Values().resolution = started;
    tuning_.SetFarPlane(settings_.Values().farPlane);
    levels_.gamma = settings_.Values().gamma;
    levels_.music = settings_.Values().bgm;
    levels_.sound = settings_.Values().sound;

    OpenGamePacks();
    BuildKeyBindings();

    opened_ = 1;
    view_.rootHandle = root;
    view_.mainView = world_engine::GetMainView(root);
    view_.mainLayer = world_engine::GetMainLayer(root);
    world_engine::SetUpRoot(root, view_.mainView);

    static const char* const kFolders[9] = {
        "..\\Data\\Texture\\",  "..\\Data\\Database\\", "..\\Data\\Database\\",
        "..\\Data\\Database\\", "..\\Data\\Image\\",    "..\\Data\\Model\\",
        "..\\Data\\Media\\",    "..\\Data\\Media\\",    "..\\Save\\",
    };
    for (int i = 0; i < 9; ++i) limits_.SetFolder(i, kFolders[i]);
    HoldSaveFolder();
    // A game killed while saving leaves its unfinished file behind.
    RemoveStaleSaveTemporaries(limits_.Folder(8));
    RemoveStaleSettingsTemporaries("vhconfig.ini");

    OpenEnginePacks();

    frameTimer_.interval = kFramePeriod;
    frameTimer_.enabled = 1;
    frameTimer_.Restart(0);

    timers_.Create();

    LoadDatabase();
    // The characters reach the world (database, packs) from here on; their
    // definitions' source was set when the managers were handed over.
    SyncViewHandles(*this);
    const int32_t kLimits[7] = {1, 1, 1, 1, 10, 10, 3};
    for (int i = 0; i < 7; ++i) limits_.Set(i, kLimits[i]);

    screenViews_ = std::make_unique<WorldScreenViews>(*this);
    frontEnd_ = std::make_unique<FrontEnd>(screenViews_->Views(), *ui_);
    // Creation and deletion on the load screen write no file while another client holds the folder.
    frontEnd_->SaveList().SetReadOnly(savesReadOnly_);
    menuSceneLoader_ = std::make_unique<WorldMenuSceneLoader>(*this);
    frontEnd_->SetMenuSceneLoader(menuSceneLoader_.get());
    frontEnd_->Init(view_.mainLayer);

    soundPlayer_ = std::make_unique<SoundPlayer>();
    soundPlayer_->Init(this);
    mediaPlayer_ = std::make_unique<MediaPlayer>(devices, mediaHost_.get());

    slideShow_ = std::make_unique<SlideShow>(this);
    loadingBar_ = std::make_unique<LoadingBar>();

    input_ = std::make_unique<ImeTextInput>();
    input_->SetInputDevices(devices != nullptr ? devices->CreateInput(moduleInstance_) : 0);
    input_->SetLayer(view_.mainLayer);
    input_->SetFace(database_ ? database_->GetString(8) : nullptr);
    input_->Init();
    input_->ClearAndHide();
    input_->SetScreenSize(view_.width, view_.height);
    OpenInputDevices();

    controls_.ForgetPrevious();
    interface_.ResetPointer();

    frontEnd_->OpenMenu(root, "..\\Data\\Database\\menu.rsd");
    state_ = kStateMenu;

    for (auto& group : local_.appearance) std::memset(group, 1, sizeof group);
    local_.appearance[1][5] = 0;
    local_.appearance[2][5] = 0;

    interface_.ResetTyping();
    tuning_.SetFogOn(true);
    world_engine::SetFogEnable(view_.mainView, 1);
    if (root != 0) session_.ClearQuit();

    view_.overlayLayer = world_engine::CreateLayer(root);
    view_.cursorImage = world_engine::CreateImage(view_.overlayLayer, "cursor.bmp", 1, 24, 24, true, 1, 1,
                                                  kCursorDepth, 0, 0);

    MenuSettingsScreen::SetSliders(frontEnd_->MenuContext(), levels_.gamma, levels_.music, levels_.sound);

    switch (view_.width) {
        case 640:
            view_.loadingBarX = 430, view_.loadingBarY = 450;
            break;
        case 800:
            view_.loadingBarX = 540, view_.loadingBarY = 562;
            break;
        case 1024:
            view_.loadingBarX = 690, view_.loadingBarY = 720;
            break;
        default:
            view_.loadingBarX = view_.loadingBarY = 0;
            break;
    }
    loadingBar_->x = view_.loadingBarX;
    loadingBar_->y = view_.loadingBarY;
    // The bar draws on the overlay layer into the main view at this display size.
    loadingBar_->Bind(LoadingTarget{root, view_.mainView, view_.overlayLayer, view_.width, view_.height});

    return mediaPlayer_->PlayMovie("opening.mpeg", 1);
}

void GameWorld::OpenGamePacks() {
    for (int i = 0; i < kWorldPackCount; ++i) {
        packs_[i] = std::make_unique<DataPack>();
        if (packs_[i]->Open(kWorldPackFiles[i]) != 1) {
            std::string text = std::string("cannot open the data pack ") + kWorldPackFiles[i];
            ReportOpenFailure(text.c_str(), true);
        }
    }
}

void GameWorld::OpenEnginePacks() {
    world_engine::SetTextureFolder(view_.rootHandle, limits_.Folder(0));
    if (view_.rootHandle == 0) return;  // already reported; a zero root opens nothing
    const char* textures = settings_.Values().textureQ != 0 ? "..\\Data\\teh001.dfo" : "..\\Data\\tel001.dfo";
    if (!world_engine::OpenPack(view_.rootHandle, textures, 2))
        ReportOpenFailure("Texture omni-file load failed!", true);
    if (!world_engine::OpenPack(view_.rootHandle, "..\\Data\\mdl001.dfo", 1)) {
        ReportOpenFailure("model omni-file load failed!", true);
    }
    if (!world_engine::OpenPack(view_.rootHandle, "..\\Data\\img001.dfo", 3)) {
        ReportOpenFailure("Image omni-file load failed!", true);
    }
}

void GameWorld::LoadDatabase() {
    database_ = std::make_unique<GameDatabase>();
    DataPack* dat = packs_[0].get();
    PackDatabaseSource source(dat);
    if (database_->Load(source) != 1) {
        plat::DebugPrintf("Warning: GameWorld::Open(): some database tables are missing from %s\n",
                          kWorldPackFiles[0]);
    }
    if (dat != nullptr && dat->IsOpen()) {
        for (const char* table : kCoreTables) {
            int index = -1;
            if (!dat->FindEntry(table, &index)) {
                std::string text = std::string("the database table ") + table + " is missing";
                ReportOpenFailure(text.c_str(), true);
            }
        }
    }
}

int GameWorld::ReloadDatabase() {
    if (!database_) return 0;
    PackDatabaseSource source(packs_[0].get());
    return database_->Reload(source);
}

void GameWorld::Close() {
    if (!opened_) return;
    opened_ = 0;
    saveLock_.Release();
    savesReadOnly_ = false;
    balloons_->Shutdown();
    for (auto& pack : packs_) {
        if (pack) pack->Close();
        pack.reset();
    }
    frameTimer_.enabled = 0;
    timers_.Release();
    if (slideShow_) slideShow_->ReleaseImages();
    slideShow_.reset();
    if (loadingBar_) loadingBar_->Release();
    loadingBar_.reset();
    if (frontEnd_) frontEnd_->Release();
    frontEnd_.reset();
    if (stage_) stage_->Exit();
    stage_.reset();
    regionLoader_.reset();
    // Numbers live in scene graphs that are gone now.
    if (FloatingNumbers* n = Programs().Numbers()) n->Clear();
    actorServices_->ReleaseViews();
    CloseWorldEffects(Programs().MadeEffects());
    SyncViewHandles(*this);
    local_.localStats = nullptr;
    ownedStats_.reset();
    if (focus_.Talk()) focus_.Talk()->Stop();
    focus_.SetTalk(nullptr);
    if (gameMode_) gameMode_->End();
    gameMode_.reset();
    if (soundPlayer_) soundPlayer_->Release();
    soundPlayer_.reset();
    if (mediaPlayer_) {
        mediaPlayer_->StopMovie();
        mediaPlayer_->StopMusic();
    }
    mediaPlayer_.reset();
    local_.playerRecord.reset();
    if (database_) database_->Unload();
    database_.reset();
    if (input_) input_->Shutdown();
    input_.reset();
    // The notice box lives on the main layer, which goes with the root.
    notice_.Clear();
    if (view_.loadingScreenShown) HideLoadingPicture();
    if (view_.blackScreenShown) HideBlackPicture();
    if (view_.overlayLayer != 0 && view_.cursorImage != 0)
        world_engine::DestroyImage(view_.overlayLayer, view_.cursorImage);
    view_.cursorImage = 0;
    for (uint32_t& image : view_.balloonImages) {
        if (view_.mainLayer != 0 && image != 0) world_engine::DestroyImage(view_.mainLayer, image);
        image = 0;
    }
}

// ---------------------------------------------------------------- packs

bool GameWorld::OpenPackEntry(const char* name, int packIndex) {
    const int slot = WorldPackSlotForIndex(packIndex);
    if (slot < 0 || !packs_[slot] || !packs_[slot]->IsOpen() || name == nullptr) return false;
    return packs_[slot]->OpenEntry(MakePackKey(name).c_str()) == 1;
}

size_t GameWorld::ReadPackEntry(int packIndex, void* buffer, size_t count) {
    const int slot = WorldPackSlotForIndex(packIndex);
    return slot >= 0 && packs_[slot] ? packs_[slot]->Read(buffer, count) : 0;
}

int GameWorld::ClosePackEntry(int packIndex) {
    const int slot = WorldPackSlotForIndex(packIndex);
    if (slot >= 0 && packs_[slot]) packs_[slot]->CloseEntry();
    return 1;
}

// ---------------------------------------------------------------- settings

void GameWorld::AttachToProgram(const ProgramHookup& hookup) {
    SetProgramManagers(hookup.programs);
    SetUiManager(hookup.ui);
    SetLink(hookup.link);
    SetFrontEndLink(hookup.frontEndLink);
    SetDisplay(hookup.instance, hookup.screenWidth, hookup.screenHeight, hookup.resolutionCode);
    SetUiInput(hookup.input);
}

void GameWorld::SetDisplay(void* instance, int screenWidth, int screenHeight, int resolutionCode) {
    moduleInstance_ = instance;
    view_.width = screenWidth;
    view_.height = screenHeight;
    resolutionCode_ = resolutionCode;
}

// ---------------------------------------------------------------- talk

void GameWorld::QueueTalkLabel(const char* label) {
    if (focus_.Talk() && focus_.Talk()->running && focus_.Talk()->host != nullptr)
        focus_.Talk()->QueueLabel(label);
}

// ---------------------------------------------------------------- saved games

namespace {
// "存檔失敗" (the game was not saved) in Big5, as the notice shows it.
constexpr const char* kSaveFailedNotice = "\xA6\x73\xC0\xC9\xA5\xA2\xB1\xD1";
// "存檔資料夾正由另一個程式使用，不會存檔": another client holds the save
// folder; this one does not save.
constexpr const char* kSavesInUseNotice =
    "\xA6\x73\xC0\xC9\xB8\xEA\xAE\xC6\xA7\xA8\xA5\xBF\xA5\xD1\xA5\x74\xA4\x40\xAD\xD3\xB5\x7B"
    "\xA6\xA1\xA8\xCF\xA5\xCE\xA1\x41\xA4\xA3\xB7\x7C\xA6\x73\xC0\xC9";
constexpr const char* kSaveLockName = "varnholt.lock";
// "The level's data is incomplete; back to the menu."
constexpr const char* kLevelMissingNotice =
    "\xC3\xF6\xA5\x64\xB8\xEA\xAE\xC6\xA4\xA3\xA5\xFE\xA1\x41\xA6\x5E\xA8\xEC\xBF\xEF\xB3\xE6";
}  // namespace

void GameWorld::HoldSaveFolder() {
    savesReadOnly_ = !saveLock_.Acquire(limits_.Folder(8), kSaveLockName);
    if (frontEnd_) frontEnd_->SaveList().SetReadOnly(savesReadOnly_);
    if (!savesReadOnly_) return;
    // Two clients writing one save folder would overwrite each other's saves.
    plat::DebugPrintf("Warning: GameWorld::Open(): %s is in use by another client; saves are not written\n",
                      plat::EscapeLogText(limits_.Folder(8)).c_str());
    menuNotice_ = menuNotice_.empty() ? kSavesInUseNotice : menuNotice_ + "  " + kSavesInUseNotice;
}

void GameWorld::SaveProgress(int showNotice) {
    if (session_.Versus()) {
        notice_.ShowString(103);
        return;
    }
    const bool trading = local_.playerRecord && local_.playerRecord->exchangeState != PlayerRecord::kNone;
    if (session_.LevelNumber() == 0 || limits_.Values()[0] == 0 || trading) {
        if (session_.LevelNumber() == 0) {
            notice_.ShowString(130);
        } else if (trading) {
            notice_.ShowString(129);
        } else {
            // Saving is not allowed here (an online account granted no
            // slot): the game's "nothing is saved" text, not a dialog that
            // closes as if it had saved.
            notice_.ShowString(103);
        }
        return;
    }
    if (local_.localStats == nullptr) return;
    // What the player carries on the pointer is part of what is saved.
    ReturnHeldItem();

    ActorStats& live = *local_.localStats;
    const int set = live.Word(stats_id::kEquipSet);
    ActorStats copy = live;
    live.ApplyEquipmentSet(set, 0);
    copy.ApplyEquipmentSet(set, -1);
    copy.ApplyLevel(frontEnd_ ? frontEnd_->job : 0, live.Word(stats_id::kLevel));
    copy.ApplyEquipmentSet(-1, 0);
    copy.CopyVitals(live);
    live.ApplyEquipmentSet(0, set);

    int stored = 0;
    if (session_.Mode() == WorldSession::kOnline) {
        // Without a link there is no lobby to keep the online save.
        stored = link_ != nullptr ? link_->SaveGameToLobby(copy) : 0;
    } else if (savesReadOnly_) {
        notice_.Show(kSavesInUseNotice);
        return;
    } else {
        stored = WriteSaveFile(copy, frontEnd_ ? frontEnd_->profileName : "", limits_.Folder(8));
    }
    if (!stored) {
        // The old save is still there; saying "saved" would be a lie, and
        // saying nothing would let the player walk away from lost progress.
        plat::DebugPrintf("Error: GameWorld::SaveProgress(): the game was not saved\n");
        notice_.Show(kSaveFailedNotice);
        return;
    }
    if (showNotice) notice_.ShowString(67);
}

void GameWorld::UpdateChapterProgress() {
    ActorStats record;
    record.SetRules(database_.get());
    int read = 0;
    if (session_.Mode() == WorldSession::kOnline) {
        read = link_ != nullptr ? link_->LoadSaveGameFromSlot(&record) : 0;
    } else {
        read = ReadSaveFile(&record, frontEnd_ ? frontEnd_->profileName : "", limits_.Folder(8));
    }
    // Writing back a record that was never read would replace the save with an empty one.
    if (!read) return;
    ApplyChapterProgress(&record, session_.LevelNumber());
    if (session_.Mode() != WorldSession::kOnline && savesReadOnly_) {
        plat::DebugPrintf(
            "Warning: GameWorld::UpdateChapterProgress(): the save folder is in use; not saved\n");
        notice_.Show(kSavesInUseNotice);
        return;
    }
    int stored = 0;
    if (session_.Mode() == WorldSession::kOnline) {
        stored = link_ != nullptr ? link_->SaveGameToLobby(record) : 0;
    } else {
        stored = WriteSaveFile(record, frontEnd_ ? frontEnd_->profileName : "", limits_.Folder(8));
    }
    if (!stored) {
        plat::DebugPrintf("Error: GameWorld::UpdateChapterProgress(): the chapter progress was not saved\n");
        notice_.Show(kSaveFailedNotice);
    }
}

// ---------------------------------------------------------------- frame

void GameWorld::Trace(char letter) {
    if (trace_ != nullptr) std::fputc(letter, trace_);
}

void GameWorld::Frame() {
    if (!opened_) return;
    if (session_.ReturnToMenuPending()) {
        ReturnToMenu();
        session_.ClearReturnToMenu();
        return;
    }
    const double frameStart = GetEngineTime();
    steps_ = 0.0f;
    // The fades take the steps of this frame, so they run once its handler
    // has found the frame due; before it there are no steps to fade by.
    switch (state_) {
        case kStateMenu:
            FrameMenu();
            RunFades();
            break;
        case kStatePlay:
        case kStateTalk:
            FrameInGame();
            RunFades();
            break;
        case kStateMovie:
            FrameMovie();
            return;
        case kStateSlideShow:
            FrameSlideShow();
            if (steps_ >= 1.0f && view_.loadingScreenShown) FadeLoadingScreen();
            return;
        case kStateDown:
            FrameNoLocalControl();
            break;
        default:
            break;
    }
    if (state_ == kStateMovie || steps_ < 1.0f) return;
    frameStart_ = frameStart;
    DrawOverlays();
    world_engine::Present(view_.rootHandle);
}

double GameWorld::SecondsToNextStep() const {
    if (!opened_ || session_.ReturnToMenuPending() || !frameTimer_.enabled) return 0.0;
    const double left = static_cast<double>(frameTimer_.interval) - frameTimer_.Elapsed();
    return left > 0.0 ? left : 0.0;
}

void GameWorld::DrawOverlays() {
    char line[200];
    if (link_ != nullptr) link_->DrawNetStatistics(interface_.NetStatsMode());
    if (interface_.BuildNumberOverlay()) {
        std::snprintf(line, sizeof line, "%d", 999);
        DrawDebugLine(0, line);
    }
    if (interface_.FrameRateOverlay()) {
        const double dt = GetEngineTime() - frameStart_;
        if (dt > 0.0) {
            fpsSum_ += static_cast<float>(1.0 / dt);
            if (++fpsCount_ >= 10) {
                fpsShown_ = fpsSum_ * 0.1f;
                fpsSum_ = 0.0f;
                fpsCount_ = 0;
            }
        }
        std::snprintf(line, sizeof line, "fps %.2f p %u syscall %s", static_cast<double>(fpsShown_),
                      world_engine::GetPrimitiveCount(view_.rootHandle), interface_.DebugText());
        DrawDebugLine(0, line);
    }
    // The overlay shows the local player's record, which exists only in a level.
    if (interface_.DebugOverlay() && focus_.Talk() && stage_ && local_.localStats) {
        int y = 14;
        for (const DebugLine& l : BuildDebugOverlayLines(*local_.localStats)) {
            world_engine::DrawTextLine(view_.rootHandle, 2, y, l.text.c_str(), l.r, l.g, l.b);
            y += 14;
        }
    }
}

std::vector<DebugLine> BuildDebugOverlayLines(const ActorStats& stats) {
    std::vector<DebugLine> lines;
    char cell[48];
    lines.push_back({"FLAG", 0, 255, 255});
    for (int row = 0; row < 5; ++row) {
        std::string text;
        for (int group = 0; group < 6; ++group) {
            text += " ( ";
            for (int i = 0; i < 5; ++i) {
                std::snprintf(cell, sizeof cell, "%d ",
                              stats.Word(stats_id::kMissionTable + row * 30 + group * 5 + i));
                text += cell;
            }
            text += " ) ";
        }
        lines.push_back({text, 0, 255, 255});
    }
    auto slots = [&](const char* title, int count, int perLine, bool equipment, uint8_t r, uint8_t g,
                     uint8_t b) {
        lines.push_back({title, r, g, b});
        std::string text;
        for (int i = 0; i < count; ++i) {
            const ItemSlot s =
                equipment ? stats.Equipment(i / ActorStats::kEquipmentSlots, i % ActorStats::kEquipmentSlots)
                          : stats.Inventory(i);
            std::snprintf(cell, sizeof cell, " ( %d %d ) ", s.type, s.id);
            text += cell;
            if ((i + 1) % perLine == 0 || i + 1 == count) {
                lines.push_back({text, r, g, b});
                text.clear();
            }
        }
    };
    slots("ITEM", ActorStats::kInventorySlots, 5, false, 255, 255, 128);
    slots("EQUIP", ActorStats::kEquipmentSets * ActorStats::kEquipmentSlots, 12, true, 255, 255, 0);
    lines.push_back({"ATTR", 255, 255, 255});
    std::string text;
    for (int i = 0; i < 100; ++i) {
        std::snprintf(cell, sizeof cell, "%d  ", stats.Word(300 + i));
        text += cell;
        if ((i + 1) % 10 == 0) {
            lines.push_back({text, 255, 255, 255});
            text.clear();
        }
    }
    std::snprintf(cell, sizeof cell, "MONEY %d", stats.GetMoney());
    lines.push_back({cell, 255, 0, 0});
    return lines;
}

void GameWorld::FrameMenu() {
    steps_ = frameTimer_.TakeSteps();
    if (steps_ < 1.0f) return;
    if (mediaPlayer_ && !mediaPlayer_->HasMusic() && !menuMusicRefused_) {
        if (!mediaPlayer_->PlayTableMusic(1, 2) && !mediaPlayer_->HasMusic()) menuMusicRefused_ = 1;
    }
    PollInput();
    MenuInput(steps_);
    if (state_ != kStateMenu) return;
    ++menuFrames_;
    if (frontEnd_) {
        frontEnd_->Update(steps_);
        frontEnd_->StepMenuScene(steps_);
    }
    if (!menuNotice_.empty()) {
        // Held until the menu shows: the movie and the loading frame before
        // it would hide or clear it.
        notice_.Show(menuNotice_.c_str());
        menuNotice_.clear();
    }
    notice_.Update(steps_);
    // The menu scene is drawn anew each frame (it clears the view), so the
    // pointer and the sliding screens leave no copies behind.
    if (frontEnd_) frontEnd_->RenderMenu(view_.mainView, steps_);
    world_engine::DrawLayer(view_.mainView, view_.mainLayer);
    world_engine::SetImagePosition(view_.cursorImage, interface_.MouseX(), interface_.MouseY());
    world_engine::DrawLayer(view_.mainView, view_.overlayLayer);
    // Frame presents once the overlays are drawn.
}

namespace {

// The loading or black screen fills the view (it is scaled to the world's
// size); while it is fully opaque, as in the frames right after a load, the
// player sees nothing of the scene under it.
bool ScreenImageHidesScene(const WorldViewState& view) {
    return (view.loadingScreenShown || view.blackScreenShown) &&
           world_engine::ImageIsOpaque(view.screenImage);
}

}  // namespace

void GameWorld::RenderInGame(bool trace) {
    // An unseen scene is not drawn: on a software rasterizer it costs as
    // much as the picture over it.
    const bool sceneShows = stage_ && !ScreenImageHidesScene(view_);
    if (trace) Trace('a');
    if (sceneShows) stage_->PrepareScene();
    if (trace) Trace('b');
    if (sceneShows) stage_->RenderScene(view_.mainView);
    if (trace) Trace('c');
    world_engine::DrawLayer(view_.mainView, view_.mainLayer);
    if (trace) Trace('d');
    world_engine::SetImagePosition(view_.cursorImage, interface_.MouseX(), interface_.MouseY());
    if (trace) Trace('e');
    world_engine::DrawLayer(view_.mainView, view_.overlayLayer);
    if (trace) Trace('f');
}

// Changed records are clamped and shown on the head-up display once a frame:
// the local player's and each present party member's, whose panels follow
// the messages that change them.
void GameWorld::ApplyRecordChanges(float frameSteps) {
    if (local_.localStats) local_.localStats->ApplyChanges(frameSteps);
    if (!stage_) return;
    for (auto& record : stage_->Cast().PartyRecords())
        if (record && record->Word(stats_id::kOwnerId) != -1) record->ApplyChanges(frameSteps);
}

void GameWorld::UpdateBalloons(float frameSteps) {
    if (!stage_) return;
    if (stage_->Player()) stage_->Player()->UpdateBalloon(frameSteps);
    for (auto& r : stage_->Cast().RemotePlayers()) {
        if (r) r->UpdateBalloon(frameSteps);
    }
}

void GameWorld::FrameInGame() {
    if (!stage_) return;
    steps_ = frameTimer_.TakeSteps();
    if (steps_ < 1.0f) return;
    PollInput();
    HandleGameInput(steps_);
    if (state_ == kStateMenu || state_ == kStateSlideShow) return;
    if (frontEnd_) frontEnd_->Update(steps_);
    timers_.Advance(steps_);
    UpdateTalk(steps_);
    ApplyRecordChanges(steps_);
    if (gameMode_ && gameMode_->Running() && gameMode_->Step(steps_)) return;
    notice_.Update(steps_);
    SyncViewHandles(*this);
    stage_->Update(steps_);
    SyncViewHandles(*this);
    UpdateBalloons(steps_);
    if (local_.playerRecord) local_.playerRecord->Update(steps_);
    if (ComboTimer* combo = Programs().Combo()) combo->Advance(steps_);
    timers_.FollowTimeBar();
    RenderInGame(true);
}

void GameWorld::FrameMovie() {
    steps_ = frameTimer_.TakeSteps();
    if (steps_ < 1.0f) return;
    PollInput();
    MovieInput(steps_);
    if (mediaPlayer_ && mediaPlayer_->IsMoviePlaying()) {
        // The movie's frame is drawn over the view as the root presents.
        world_engine::Present(view_.rootHandle);
        return;
    }
    state_ = stage_ ? kStatePlay : kStateMenu;
    PlayRegionMusic();
}

void GameWorld::UpdateTalk(float frameSteps) {
    if (!focus_.Talk()) return;
    focus_.Talk()->Update(frameSteps);
    // The dialogue balloon grows and shrinks on the world's frames.
    if (focus_.Talk()->host) Balloons().SetMode(focus_.Talk()->host->balloon, static_cast<int>(frameSteps));
}

void GameWorld::StartSlideShow(int n, int opening) {
    if (!slideShow_) return;
    slideShow_->Prepare(n, opening);
    slideShow_->Start();
    state_ = kStateSlideShow;
}

void GameWorld::FrameSlideShow() {
    steps_ = frameTimer_.TakeSteps();
    if (steps_ < 1.0f) return;
    PollInput();
    SlideShowInput(steps_);
    if (slideShow_) slideShow_->Update(steps_);
    // The server's records reach the level during its slides and change the
    // player's meshes (its equipment, face and body): their textures go to
    // the device as they come, while the slides cover the view, so the first
    // frame of play does not make them.
    if (stage_) stage_->PrepareSceneTextures(view_.mainView);
    if (!slideShow_ || !slideShow_->running) {
        if (slideShow_) slideShow_->HideAndRelease();
        state_ = stage_ ? kStatePlay : kStateMenu;
        PlayRegionMusic();
    }
    world_engine::DrawLayer(view_.mainView, view_.overlayLayer);
    world_engine::Present(view_.rootHandle);
}

void GameWorld::FrameNoLocalControl() {
    if (!stage_) return;
    steps_ = frameTimer_.TakeSteps();
    if (steps_ < 1.0f) return;
    PollInput();
    DownInput(steps_);
    if (frontEnd_) frontEnd_->Update(steps_);
    if (state_ == kStatePlay) return;
    timers_.Advance(steps_);
    UpdateTalk(steps_);
    ApplyRecordChanges(steps_);
    // The defeat notice ages as any other: it goes after its 2.5 seconds
    // while the player stays down.
    notice_.Update(steps_);
    SyncViewHandles(*this);
    stage_->Update(steps_);
    SyncViewHandles(*this);
    UpdateBalloons(steps_);
    if (local_.playerRecord) local_.playerRecord->Update(steps_);
    if (ComboTimer* combo = Programs().Combo()) combo->Advance(steps_);
    timers_.FollowTimeBar();
    if (local_.localStats && local_.localStats->GetAttr(stats_id::kHealth) > 0) {
        state_ = kStatePlay;
        StandUp();
        return;
    }
    RenderInGame(false);
}

void GameWorld::RunFades() {
    if (steps_ < 1.0f) return;
    if (view_.loadingScreenShown) FadeLoadingScreen();
    if (view_.blackScreenShown) FadeBlackScreen();
}

void GameWorld::FadeLoadingScreen() {
    world_engine::SetImageOpacity(view_.screenImage, view_.loadingFade);
    view_.loadingFade -= steps_ * 0.02f;
    if (view_.loadingFade <= 0.0f) {
        HideLoadingPicture();
        ShowLevelTitle();
    }
}

void GameWorld::FadeBlackScreen() {
    world_engine::SetImageOpacity(view_.screenImage, view_.blackFade);
    view_.blackFade -= steps_ * 0.02f;
    if (view_.blackFade <= 0.0f) {
        HideBlackPicture();
        ShowLevelTitle();
    }
}

void GameWorld::ShowLevelTitle() {
    if (state_ != kStatePlay || !stage_ || session_.Versus()) return;
    notice_.Show(LevelTitle());
}

const char* GameWorld::LevelTitle() const {
    const GameDatabase::LevelEntry* entry = database_ ? database_->Level(session_.LevelNumber()) : nullptr;
    return entry != nullptr ? entry->name : "";
}

void GameWorld::PlayRegionMusic() {
    if (!stage_ || stage_->Regions().Current() == nullptr || !mediaPlayer_) return;
    mediaPlayer_->PlayTableMusic(stage_->Regions().Current()->music, 2);
}

// ---------------------------------------------------------------- levels

void GameWorld::ShowLoadingFrame() {
    notice_.Clear();
    ShowLoadingPicture();
    world_engine::DrawLayer(view_.mainView, view_.overlayLayer);
    world_engine::Present(view_.rootHandle);
}

bool GameWorld::LevelContentMissing() const {
    if (!stage_ || stage_->Regions().Count() == 0) return true;
    // The front end's player must have found its character file.
    return frontEnd_ && (!stage_->Player() || !stage_->Player()->Loaded());
}

bool GameWorld::HasLevelFile(int n) {
    const GameDatabase::LevelEntry* entry = database_ ? database_->Level(n) : nullptr;
    if (entry == nullptr || entry->file[0] == '\0') return false;
    std::string text;
    return MakePackRegionLoader(this, *actorServices_, view_.rootHandle, limits_.Folder(kLevelFolderIndex))
        ->ReadLevelFile(entry->file, &text);
}

void GameWorld::EnterLevel(int n) {
    const GameDatabase::LevelEntry* entry = database_ ? database_->Level(n) : nullptr;
    if (entry == nullptr || entry->file[0] == '\0') {
        plat::DebugPrintf("Error: GameWorld::EnterLevel(): level %d is not in the level list\n", n);
        return;
    }
    ShowLoadingFrame();
    if (frontEnd_) {
        frontEnd_->CloseMenu();
        frontEnd_->CreateGameScreens();
    }
    if (stage_) {
        stage_->Exit();
    } else {
        stage_ = MakeStage();
    }
    if (focus_.Talk()) {
        focus_.Talk()->Stop();
    } else {
        focus_.SetTalk(std::make_unique<TalkSession>(*talk_));
    }
    // The old level's player went with the stage's exit; its record goes too.
    focus_.Forget();
    local_.localStats = nullptr;
    ownedStats_.reset();
    InstallStageParts();
    // The level file is named as the level list has it; its regions' files
    // lie in the levels folder, which the stage asks its services for.
    if (!stage_->Init(view_.rootHandle, entry->file) || stage_->Regions().Count() == 0) {
        plat::DebugPrintf("Error: GameWorld::EnterLevel(): level %d (\"%s\") has no regions\n", n,
                          plat::EscapeLogText(entry->file).c_str());
    }
    SyncViewHandles(*this);
    OpenStageEffects(*this, Effects());
    // The start region was entered before the stage's effects were bound.
    stage_->ShowPortalEffects(1);

    if (frontEnd_) {
        char modelFile[32], modelName[32];
        std::snprintf(modelFile, sizeof modelFile, "m0%d%d.cha", frontEnd_->job, frontEnd_->bodyType);
        std::snprintf(modelName, sizeof modelName, "m0%d%d", frontEnd_->job, frontEnd_->bodyType);
        CreateLocalPlayer(modelFile, modelName);
        // The face and body chosen at the character's creation.
        SetActorFaceAndBody(stage_.get(), nullptr, stage_->Player(), frontEnd_->job, frontEnd_->bodyType,
                            frontEnd_->faceIndex, frontEnd_->bodyIndex);
    }
    if (LevelContentMissing()) {
        // Missing content (a user's own data can lack a file) would leave the
        // player in a void with no way out but the system menu: say so and
        // go back to the menu at the start of the next frame.
        plat::DebugPrintf("Error: GameWorld::EnterLevel(): level %d cannot be played; back to the menu\n", n);
        menuNotice_ = kLevelMissingNotice;
        session_.RequestReturnToMenu();
    }
    stage_->RegisterBlockers();
    // A new level starts without a versus mode: the other players are the party.
    if (gameMode_ && gameMode_->Running())
        stage_->TreatPlayersAsOpponents();
    else
        stage_->TreatPlayersAsParty();
    if (frontEnd_) {
        // A fresh notes book for the level; a missing file leaves it empty.
        frontEnd_->missionNotes = std::make_unique<MissionNotes>();
        frontEnd_->missionNotes->LoadFromPack(*this, MissionNoteFileName(n).c_str());
        frontEnd_->notes = frontEnd_->missionNotes.get();
    }
    panels_->RefreshMissionNotes();
    // The notes window opens on the level's first note, not on an empty pane.
    if (frontEnd_ && frontEnd_->GameScreens() != nullptr) frontEnd_->GameScreens()->ShowNote(0);
    ShowLocalPlayerPanel();

    if (n <= 10) {
        if (session_.RaceVar(1) == 1)
            session_.SetSideFlag(1);
        else if (session_.RaceVar(1) == 2)
            session_.SetSideFlag(0);
    }
    // Chapters 2 and 3 start the player facing away from where the level
    // file's start dummy looks.
    if (Actor* player = stage_->Player(); player != nullptr && (n == 2 || n == 3)) {
        SceneNodeHandle(player->Node()).Turn(n == 2 ? 180.0f : -90.0f, 0);
        if (stage_->Camera()) stage_->Camera()->SnapBehind();
    }

    if (!local_.exchangeServices)
        local_.exchangeServices = std::make_unique<WorldExchangeServices>(*this, link_);
    local_.playerRecord = std::make_unique<PlayerRecord>(local_.exchangeServices.get());
    local_.playerRecord->SetRules(database_.get());
    session_.SetLevelNumber(n);
    WarmUpRegion();
    RunAuto(n + 100);
}

ActorServices& GameWorld::Actors() {
    return *actorServices_;
}

std::unique_ptr<Stage> GameWorld::MakeStage() {
    return std::make_unique<Stage>(*stageServices_, *actorServices_);
}

void GameWorld::InstallStageParts() {
    if (!regionLoader_)
        regionLoader_ =
            MakePackRegionLoader(this, *actorServices_, view_.rootHandle, limits_.Folder(kLevelFolderIndex));
    stage_->ShowPartyOn(panels_);
    stage_->ReadRegionsFrom(regionLoader_.get());
}

void GameWorld::ShowLocalPlayerPanel() {
    const ActorStats* s = local_.localStats;
    if (s == nullptr) return;
    auto fraction = [](int value, int maximum, float none) {
        return maximum > 0 ? static_cast<float>(value) / static_cast<float>(maximum) : none;
    };
    const std::string name(s->Name());
    const float health = fraction(s->Word(stats_id::kHealth), s->Word(stats_id::kMaxHealth), 0.0f);
    const float mana = fraction(s->Word(stats_id::kMana), s->Word(stats_id::kMaxMana), 1.0f);
    const float energy = fraction(s->Word(stats_id::kEnergy), s->Word(stats_id::kMaxEnergy), 0.0f);
    // The panel gets the character's portrait (and with it its status icons) once per level.
    if (frontEnd_) {
        char portrait[16];
        std::snprintf(portrait, sizeof portrait, "m%d%di%02d", frontEnd_->job, frontEnd_->bodyType,
                      frontEnd_->faceIndex);
        panels_->ShowPartyMember(0, portrait, 52, 52, name.c_str(), s->Word(stats_id::kLevel), health, mana,
                                 energy);
    }
    panels_->UpdatePartyMember(0, name.c_str(), s->Word(stats_id::kLevel), health, mana, energy);
}

void GameWorld::LeaveLevel() {
    // Money on the cursor is not lost with the level.
    ReturnHeldItem();
    if (gameMode_ && session_.Versus()) gameMode_->DestroyResultBoard();
    interface_.SetMouseLook(false);
    world_engine::SetImageVisible(view_.cursorImage, 1);
    timers_.HideTimeBar();
    if (stage_ && stage_->Player() && stage_->Player()->Stats() == local_.localStats)
        stage_->Player()->DropStats();
    focus_.Forget();
    local_.localStats = nullptr;
    ownedStats_.reset();
    balloons_->Shutdown();
    if (link_ != nullptr) link_->ShutdownLocalServer();
    if (mediaPlayer_) mediaPlayer_->StopMusic();
    state_ = kStateMenu;
    if (frontEnd_) frontEnd_->DestroyGameScreens();
    if (stage_) stage_->Exit();
    stage_.reset();
    regionLoader_.reset();
    local_.playerRecord.reset();
    if (focus_.Talk()) focus_.Talk()->Stop();
    focus_.SetTalk(nullptr);
}

void GameWorld::StartVersusGame(int mode) {
    session_.SetVersus(true);
    CreateGameMode(mode);
}

void GameWorld::CreateGameMode(int mode) {
    gameMode_ = std::make_unique<GameMode>(gameModeView_.get());
    gameMode_->Start(mode);
    // In a versus game the other players are opponents, whatever the weapon aims at.
    if (stage_) stage_->TreatPlayersAsOpponents();
}

GameModeWorld& GameWorld::GameModeView() {
    return *gameModeView_;
}

void GameWorld::DrawDebugLine(int row, const char* text) {
    world_engine::DrawTextLine(view_.rootHandle, 2, row * 16, text, 255, 0, 0);
}

void GameWorld::SetStage(std::unique_ptr<Stage> stage) {
    stage_ = std::move(stage);
}

void GameWorld::SetGameMode(std::unique_ptr<GameMode> mode) {
    gameMode_ = std::move(mode);
}

void GameWorld::SetRegionFiles(std::unique_ptr<RegionLoader> loader) {
    regionLoader_ = std::move(loader);
}

void GameWorld::SetLocalRecord(std::unique_ptr<PlayerRecord> record) {
    local_.playerRecord = std::move(record);
}

void GameWorld::SetAppearanceEnabled(int body, int n, bool enabled) {
    if (body < 0 || body >= 8 || n < 0 || n >= 6) return;
    local_.appearance[body][n] = enabled ? 1 : 0;
}

void GameWorld::SetScreenSize(int width, int height) {
    view_.width = width;
    view_.height = height;
}

void GameWorld::SetEngineHandles(uint32_t root, uint32_t mainView, uint32_t overlayLayer) {
    view_.rootHandle = root;
    view_.mainView = mainView;
    view_.overlayLayer = overlayLayer;
}
