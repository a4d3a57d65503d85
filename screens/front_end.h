// The front end: the one object through which the game world reaches its
// screens. It holds the UI layer and font, the menu with its nine screens and
// its 3-D menu scene and animated camera, the preview character shown by the
// load and character-creation screens, the in-game screen set while a level
// runs, and the wrappers through which the world and the records set HUD
// bars, party panels and status texts. Main thread only, inside the world's
// frame.
#pragma once

#include <cstdint>
#include <memory>

#include "screens/front_end_record_data.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/ingame/screen_world.h"

class FrontEndContext;
class FrontEndSaveSlotServices;
class GameScreenSet;
class InGameScreenContext;
class ItemIconTable;
struct MenuScene;
class MenuSceneLoader;
class MissionNotes;
class SaveSlotList;
class UiManager;

// Preview view rectangles {x, y, width, height} for a screen width of 640,
// 800 or 1024 (others use 1024's).
struct PreviewRects {
    int load[4];
    int creation[4];
};
PreviewRects PreviewRectsForWidth(int width);
// Whether face or body index `i` (0..6) is offered for a job and body type;
// false for numbers outside their ranges.
bool PreviewIndexOffered(int job, int bodyType, int index);
// The menu scene file for a Resolution setting (0 640x480, 1 800x600, 2 1024x768).
const char* MenuSceneFile(int resolution);

// Where the preview camera stands, looking level at the figure, for a
// preview figure reaching from `bottom` to `top` up the Z axis of its model:
// how far in front of it and how high. The preview's own framing, 60 back
// and 22 up, holds a figure 44 high standing at 0 with a margin round it; a
// figure of another height is held the same way, at its own scale. A figure
// without height (no meshes) keeps the preview's own framing.
struct PreviewCameraPlace {
    float back = 60.0f, up = 22.0f;
};
PreviewCameraPlace PreviewCameraFor(float bottom, float top);

class FrontEnd : public ScreenFrontEndData {
  public:
    static constexpr int kIconRecords = 300;

    // Over the views of the world that creates it (none: the screens see no
    // world), its screens made on `ui` (not owned: it outlives this); the
    // menu's context and the in-game screen set reach that world through this
    // front end only.
    FrontEnd(const ScreenWorld& world, UiManager& ui);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    void Init(uint32_t mainLayer);
    void Release();
    // What reads the menu scene file; without one the menu shows an empty
    // scene. Not owned: it outlives this front end.
    void SetMenuSceneLoader(MenuSceneLoader* loader) { menuSceneLoader_ = loader; }
    // One step of the menu, play and no-control frames (1/30-s units).
    void Update(float steps);
    // Builds the nine menu screens and loads the menu scene for the
    // Resolution setting (`sceneFile` is not used). 1 when the menu is open.
    int OpenMenu(uint32_t root, const char* sceneFile);
    void CloseMenu();
    void CreateGameScreens();
    void DestroyGameScreens();
    // The in-game windows' context while a level's windows exist, else null.
    InGameScreenContext* GameScreens();

    // The menu frame's drawing: the menu scene through its camera (or a
    // cleared view when there is none) and the previews that are due, whose
    // figure moves on by the frame's `steps` (1/30-s units).
    void RenderMenu(uint32_t view, float steps);
    // The menu scene's frame: its objects animated and culled for the view.
    void StepMenuScene(float steps);

    // ---- preview character
    void CreatePreview();
    void UpdatePreviewMotion(float steps);
    void ReloadPreview();
    void SetPreviewCharacter(int newJob, int newBodyType, int newFace, int newBody);
    bool SetPreviewFace(int index);
    bool SetPreviewBody(int index);
    int NextPreviewFace();
    int PrevPreviewFace();
    int NextPreviewBody();
    int PrevPreviewBody();
    void ShowPreview(int flag);

    // ---- wrappers for the world, the records and the screens
    // The inventory's item icons: a new item's icon at the grid's first free
    // place (the icon id, or -1 when it cannot be made), one taken away, an
    // equipment slot emptied.
    int CreateItemIcon(int type, int id, int* ix, int* iy);
    void RemoveItemIcon(int icon);
    void ClearEquipmentSlot(int set, int slot);
    // The level's notes book checked again against the player's record and
    // the script globals, listed into the notes window while it exists.
    void RefreshMissionNotes();
    void RefreshPlayerStatus();
    void SetHudHealthBar(int panel, int width);
    void SetHudManaBar(int panel, int width);
    // Party panel 1..3 with the portrait picture and its size, the name, the
    // level and the three vital fractions.
    void ShowPartyMember(int panel, const char* portrait, int width, int height, const char* name, int level,
                         float health, float mana, float energy);
    void HidePartyMember(int panel);
    void UpdatePartyMember(int panel, const char* name, int level, float health, float mana, float energy);
    void ShowPanelMark(int panel, int mark);
    void AddPlayerEntry(const char* text, int value);
    void RemovePlayerEntry(int value);
    void SelectEquipmentSet(int set);
    void ShowHudStatusIcon(int panel, int status);
    // A click in play at (x, y) outside the bag, the open equipment window
    // and the open exchange window drops what the pointer carries into the
    // level; nothing while the money amount dialog is open.
    void DropHeldItemIfOutside(int x, int y);
    // True while an in-game window holds the game's input (the money amount
    // dialog): the character takes no commands while the player answers it.
    bool ModalDialogOpen() const;
    // The control the menu's keys are on (its focus set's current place), 0
    // when none.
    int FocusedControl() const;
    void SetChatLineEnabled(int flag);
    void ApplyMenuSettingsSliders();
    const ScreenWorld& World() const { return world_; }
    // The UI manager its screens are made on.
    UiManager& Ui() const { return ui_; }
    // The menu screens' context while the menu's services are installed;
    // null while a level runs.
    FrontEndScreenContext* MenuContext() const;
    // That context whether or not a level runs: the play commands take it.
    FrontEndContext& Context() const { return *context_; }
    // The saved characters of the save folder. One list for this front end's
    // life, across menus and levels.
    SaveSlotList& SaveList() const { return *saveList_; }
    // What the in-game windows read of the front end.
    ItemIconTable* Icons() const override { return icons.get(); }
    MissionNotes* Notes() const override { return notes; }
    const char* IconPrefix() const override { return iconPrefix; }
    void UpdateMainMenuButtons();

    // ---- state (public: the screens and the world read and write it)
    int32_t active = 0;
    int32_t menuSceneLoaded = 0;
    uint32_t uiLayer = 0;
    uint32_t rootHandle = 0;
    std::unique_ptr<MenuScene> menuScene;
    std::unique_ptr<ItemIconTable> icons;        // the inventory's item icons
    std::unique_ptr<MissionNotes> missionNotes;  // the current level's notes book
    MissionNotes* notes = nullptr;               // the level's notes book, when one is installed
    SaveSlotList* saveSlots = nullptr;           // the saved characters, when installed
    int32_t loadPreviewCountdown = 0, creationPreviewCountdown = 0;
    int32_t loadPreviewOn = 0, creationPreviewOn = 0;
    float loadViewAspect = 1.0f, creationViewAspect = 1.0f;
    uint32_t targetView = 0;
    uint32_t camera = 0;  // the menu camera, or the preview camera while a preview draws
    uint32_t light = 0;
    uint32_t previewScene = 0;
    uint32_t previewCamera = 0, previewLight = 0;
    uint32_t loadView = 0, creationView = 0;
    char modelFile[32] = "m011.cha";
    uint32_t character = 0;  // the preview character model (0 none)
    uint32_t faceNode = 0, bodyNode = 0;
    PreviewCameraPlace previewPlace;  // where the preview camera now stands
    uint32_t windowImages[3] = {};
    int32_t equipmentWindowOpen = 0, exchangeWindowOpen = 0;
    char playerName[32] = "Player";
    int32_t job = 1;       // 1..4
    int32_t bodyType = 1;  // 1..2
    int32_t faceIndex = 0, bodyIndex = 0;
    int32_t cellSize = 38;
    char iconPrefix[2] = "";
    char profileName[34] = "";  // save file in use
    int32_t gameScreensCreated = 0;
    // What the menu camera was set to (read by tests and the frame).
    float menuFieldOfView = 0.0f, menuFarPlane = 0.0f;
    int32_t menuFogOn = 0;
    float menuFogStart = 0.0f, menuFogEnd = 0.0f, menuFogColour[3] = {};

  private:
    // Gives the menu screens their context, hooks and save-slot services
    // (the in-game screen set takes them away).
    void InstallMenuServices();
    // The level's notes book lists into the notes window while the in-game windows exist.
    void AttachNotesView();
    void DestroyPreviewCharacter();
    // Loads the figure CreatePreview chose, the first time a preview needs it.
    void LoadPendingPreview();
    bool LoadPreviewMesh(bool face, int index);
    // Moves the preview camera to hold the whole of the current figure.
    void FramePreviewCharacter();
    int StepPreview(bool face, int direction);
    void DrawPreview(int32_t& on, int32_t& countdown, float aspect, uint32_t view, float steps);

    ScreenWorld world_;
    UiManager& ui_;
    // The preview figure is chosen but not yet loaded: the menu's first frame
    // shows no preview.
    bool previewPending_ = false;
    MenuSceneLoader* menuSceneLoader_ = nullptr;
    std::unique_ptr<GameScreenSet> gameScreens_;
    // The menu's screen set, made when the menu first opens.
    std::unique_ptr<FrontEndScreenSet> screenSet_;
    // Declared before the context and the save services, which reach it.
    std::unique_ptr<SaveSlotList> saveList_;
    // Declared before the hooks, which point at them.
    std::unique_ptr<FrontEndContext> context_;
    std::unique_ptr<FrontEndSaveSlotServices> saveServices_;
    bool menuContextOn_ = false;
    // The item icons and the notes book as the records reach them.
    FrontEndRecordData recordData_;
    uint32_t randomState_ = 12345;
};
