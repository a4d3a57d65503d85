// The front end: set-up and shutdown, the menu with its scene and camera, the
// preview character, the in-game screen set's lifetime and the wrappers the
// world and the records call.
#include "screens/front_end.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "characters/actor_stats.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_handle.h"
#include "engine/image2d/image2d_facade.h"
#include "gamedata/game_database.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "screens/front_end_context.h"
#include "screens/front_end_link_hooks.h"
#include "screens/frontend/front_end_focus.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/menu_settings_screen.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/ingame/hud.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/screen_world.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/item_icons.h"
#include "screens/menu_scene.h"
#include "screens/mission_notes.h"
#include "screens/save_slots.h"
#include "ui/list_box.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// Faces and bodies 4 and 5 are never offered, for any job and body type.
constexpr uint8_t kOffered[8][7] = {
    {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1},
    {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1},
};

// Without a display the front end is laid out as for a width of 800.
int ScreenWidth(const ScreenWorld& world) {
    return world.display != nullptr ? world.display->ScreenWidth() : 800;
}

// Widths other than 640 and 800, larger or smaller, share mode 1.
DisplayMode ModeForWidth(int width) {
    return width == 640 ? 3 : width == 800 ? 2 : 1;
}

CharacterModel* Model(uint32_t handle) {
    return handle != 0 ? LookupCharacterModel(handle) : nullptr;
}

}  // namespace

// The four numbers of each rectangle go to CreateView in this order. Widths other than 640 and 800
// take the last pair.
PreviewRects PreviewRectsForWidth(int width) {
    switch (width) {
        case 640:
            return {{41, 47, 269, 345}, {217, 102, 223, 291}};
        case 800:
            return {{49, 58, 337, 431}, {270, 126, 281, 365}};
        default:
            return {{62, 73, 435, 555}, {345, 160, 363, 469}};
    }
}

bool PreviewIndexOffered(int job, int bodyType, int index) {
    if (job < 1 || job > 4 || bodyType < 1 || bodyType > 2 || index < 0 || index > 6) return false;
    // Two rows for each job, one for each body type: job 1 with body type 1 reads row 0, job 4
    // with body type 2 reads row 7. The range test above keeps both subscripts inside the table.
    return kOffered[2 * job + bodyType - 3][index] != 0;
}

// Takes the display's resolution number, which is a different scale from the DisplayMode that
// ModeForWidth returns. Numbers other than 0 and 1 give the last file.
const char* MenuSceneFile(int resolution) {
    switch (resolution) {
        case 0:
            return "..\\Data\\Database\\menuL.rsd";
        case 1:
            return "..\\Data\\Database\\menuM.rsd";
        default:
            return "..\\Data\\Database\\menu.rsd";
    }
}

// The two callbacks look at world_ when they are called, not when they are made, so they give
// current values; a missing player yields null and a missing play object 0. The record data keeps
// a bare pointer to the icon table, so that table must not be replaced while the front end lives.
FrontEnd::FrontEnd(const ScreenWorld& world, UiManager& ui)
    : icons(std::make_unique<ItemIconTable>()),
      world_(world),
      ui_(ui),
      saveList_(std::make_unique<SaveSlotList>()),
      context_(std::make_unique<FrontEndContext>(this, ui_)),
      saveServices_(std::make_unique<FrontEndSaveSlotServices>(this, context_.get())),
      recordData_(
          icons.get(), nullptr,
          [this] { return world_.player != nullptr ? world_.player->LocalStats() : nullptr; },
          // Script globals live on the game server.
          [this](int32_t n) {
              return world_.play != nullptr ? static_cast<int32_t>(world_.play->ScriptGlobal(n)) : 0;
          }) {}

int FrontEnd::CreateItemIcon(int type, int id, int* ix, int* iy) {
    return recordData_.CreateItemIcon(type, id, ix, iy);
}

void FrontEnd::RemoveItemIcon(int icon) {
    recordData_.RemoveItemIcon(icon);
}

void FrontEnd::ClearEquipmentSlot(int set, int slot) {
    recordData_.ClearEquipmentSlot(set, slot);
}

void FrontEnd::RefreshMissionNotes() {
    // The in-game screens may have been built or destroyed since the last refresh, so the view is
    // attached anew before the notes are handed on.
    AttachNotesView();
    recordData_.SetNotes(notes);
    recordData_.RefreshMissionNotes();
}

namespace {

// The hooks are set while the menu's services are in and cleared when a
// level starts; a call without a context has no screen to change.
void SetPreviewVisibleHook(FrontEndScreenContext* c, int flag) {
    if (c != nullptr) c->SaveSlots().SetPreviewVisible(flag);
}

void ShowJobDescriptionHook(FrontEndScreenContext* c) {
    if (c != nullptr) c->SaveSlots().ShowJobDescription();
}

}  // namespace

FrontEnd::~FrontEnd() {
    // The game link lists found games into the context's view, which goes with this.
    if (world_.link != nullptr) world_.link->SetGameListView(nullptr);
    // Screens still standing must not reach the context that goes with this.
    DetachFrontEndScreens(context_.get());
    DestroyPreviewCharacter();
}

// Puts the front end in its starting state. The root handle, fonts, cell size and icon prefix are
// set before the preview and the menu services that build on them; the menu itself is built later
// by OpenMenu.
void FrontEnd::Init(uint32_t mainLayer) {
    active = 1;
    uiLayer = mainLayer;
    rootHandle = world_.display != nullptr ? world_.display->RootHandle() : 0;
    loadViewAspect = creationViewAspect = 1.0f;
    loadPreviewCountdown = creationPreviewCountdown = 0;
    loadPreviewOn = creationPreviewOn = 0;
    std::snprintf(modelFile, sizeof modelFile, "m011.cha");
    std::snprintf(playerName, sizeof playerName, "Player");
    ui_.Resources().Init(uiLayer, rootHandle);
    const int width = ScreenWidth(world_);
    ui_.Resources().SetMode(ModeForWidth(width));
    // The icon cell size and the prefix have to match the width, as both are passed to the icon
    // table below. The widest layout uses an empty prefix.
    switch (width) {
        case 640:
            ui_.SetFont("Arial", 20, 20);
            cellSize = 24;
            std::snprintf(iconPrefix, sizeof iconPrefix, "l");
            break;
        case 800:
            ui_.SetFont("Arial", 16, 16);
            cellSize = 30;
            std::snprintf(iconPrefix, sizeof iconPrefix, "m");
            break;
        default:
            ui_.SetFont("Arial", 18, 18);
            cellSize = 38;
            iconPrefix[0] = '\0';
            break;
    }
    ui_.SetTextColor(0xFFFFFF);
    const GameDatabase* db = world_.display != nullptr ? world_.display->Database() : nullptr;
    icons->SetDatabase(db);
    icons->SetDisplay(cellSize, iconPrefix);
    saveList_->SetDatabase(db);
    // Needs rootHandle from above, and replaces the aspects of 1.0 set there.
    CreatePreview();
    profileName[0] = '\0';
    gameScreensCreated = 0;
    InstallMenuServices();
}

// The counterpart of the last lines of CreateGameScreens, which take all of this away. It only
// assigns, so Init and OpenMenu can both call it.
void FrontEnd::InstallMenuServices() {
    saveList_->SetServices(saveServices_.get());
    saveSlots = saveList_.get();
    menuContextOn_ = true;
    context_->Hooks() = {LoadGameScreen::SelectSlot, SetPreviewVisibleHook, ShowJobDescriptionHook};
}

// Null while the in-game screens are in, although the context object itself still exists.
FrontEndScreenContext* FrontEnd::MenuContext() const {
    return menuContextOn_ ? context_.get() : nullptr;
}

void FrontEnd::Release() {
    active = 0;
    notes = nullptr;
    missionNotes.reset();
    // The figure goes before the camera and light of the same scene, and before the root handle is
    // used to destroy the views.
    DestroyPreviewCharacter();
    menuScene.reset();
    CloseMenu();
    DestroyGameScreens();
    if (rootHandle != 0) {
        EngineRootHandle r;
        r.Set(rootHandle);
        if (loadView) r.DestroyView(loadView);
        if (creationView) r.DestroyView(creationView);
        SceneGraphHandle s(previewScene);
        if (previewCamera) s.DestroyNode(previewCamera);
        if (previewLight) s.DestroyNode(previewLight);
    }
    // Zeroed so that a second Release does not destroy the same views and nodes again.
    loadView = creationView = previewCamera = previewLight = 0;
    ui_.Resources().Shutdown();
}

void FrontEnd::Update(float steps) {
    if (!active) return;
    // The fraction is dropped: 2.7 steps tick the user interface by 2.
    ui_.Tick(static_cast<int>(steps));
    if (menuSceneLoaded && menuScene) {
        if (CharacterModel* cam = Model(menuScene->cameraCharacter))
            cam->Animate(0.1f * steps, 2, 1, 0, 1.0f, 1.0f, 1.0f, 0, 0.0f, 0, 0);
    }
}

// ---------------------------------------------------------------- menu

int FrontEnd::OpenMenu(uint32_t root, const char* /*sceneFile*/) {
    // The file argument is ignored; the scene is chosen by the display's resolution. The order
    // matters: context and hooks come first, then the screens, and only then the sliders and
    // buttons, which need existing controls to act on.
    rootHandle = root;
    // The in-game screens took the menu's context and hooks away; the screens
    // built below reach the front end only through them, so they come back
    // first (without a context the screens build nothing).
    if (active) InstallMenuServices();
    const DisplayMode mode = ModeForWidth(ScreenWidth(world_));
    ui_.Resources().SetMode(mode);
    // The screen set is made once and reused by later calls; its screens are created on each call.
    if (!screenSet_) screenSet_ = std::make_unique<FrontEndScreenSet>(context_.get());
    screenSet_->CreateAll(mode);

    const int resolution = world_.display != nullptr ? world_.display->Resolution() : 2;
    // The old scene is dropped before the new one is loaded, so with a root of 0 no menu scene
    // remains.
    menuScene.reset();
    menuSceneLoaded = 0;
    if (root != 0) {
        menuScene =
            menuSceneLoader_ != nullptr ? menuSceneLoader_->Load(root, MenuSceneFile(resolution)) : nullptr;
        if (menuScene) {
            camera = menuScene->camera;
            if (menuScene->cameraNode != 0) {
                if (CharacterModel* cam = Model(menuScene->cameraCharacter)) cam->SetPose(1, 0, 1);
                SceneNodeHandle c(camera);
                // The camera hangs on cameraNode, while Update animates cameraCharacter. SetPose
                // above gives that character its starting pose. A scene without a camera node
                // keeps its own camera settings and the view's fog as they were.
                c.SetParent(menuScene->cameraNode);
                menuFogOn = 1;
                // These values hold for resolutions other than 0 and 1, which override some of
                // them below.
                menuFogStart = 2000.0f, menuFogEnd = 10000.0f;
                menuFogColour[0] = 200.0f / 255.0f, menuFogColour[1] = 220.0f / 255.0f,
                menuFogColour[2] = 220.0f / 255.0f;
                menuFieldOfView = 60.0f, menuFarPlane = 100000.0f;
                if (resolution == 0) {
                    // Fog is off here, so the range and colour set above are still passed on but
                    // have no visible effect.
                    menuFieldOfView = 90.0f, menuFarPlane = 4000.0f, menuFogOn = 0;
                } else if (resolution == 1) {
                    menuFarPlane = 2000.0f, menuFieldOfView = 70.0f;
                    // The fog is complete at 2000, just where the far plane cuts, so distant
                    // scenery has turned black before it is clipped.
                    menuFogStart = 1500.0f, menuFogEnd = 2000.0f;
                    menuFogColour[0] = menuFogColour[1] = menuFogColour[2] = 0.0f;
                }
                c.SetNearPlane(10.0f);
                c.SetFarPlane(menuFarPlane);
                c.SetFieldOfView(menuFieldOfView);
                EngineRootHandle r;
                r.Set(root);
                RenderViewHandle v;
                // Fog belongs to the root's main view, not to the camera, so it is not undone by
                // switching to another camera.
                v.Set(r.GetMainView());
                v.SetFogEnable(menuFogOn);
                v.SetFogRange(menuFogStart, menuFogEnd);
                v.SetFogColor(menuFogColour[0], menuFogColour[1], menuFogColour[2]);
            }
            menuSceneLoaded = 1;
        } else {
            plat::DebugPrintf("Warning: FrontEnd::OpenMenu(): the menu scene %s cannot be loaded\n",
                              MenuSceneFile(resolution));
            menuScene = EmptyMenuScene(root);
            if (menuScene) camera = menuScene->camera;
        }
    }
    if (world_.display != nullptr) {
        int gamma = 0, music = 0, sound = 0;
        world_.display->GammaAndVolumes(&gamma, &music, &sound);
        MenuSettingsScreen::SetSliders(context_.get(), gamma, music, sound);
    }
    UpdateMainMenuButtons();
    ui_.SetListKeyLayout(0);
    return 1;
}

void FrontEnd::CloseMenu() {
    SetChatLineEnabled(0);
    DestroyFrontEndScreens(ui_, context_->Words());
    menuScene.reset();
    menuSceneLoaded = 0;
    // The current camera may have belonged to the scene just destroyed, so it goes back to the
    // preview's. With a preview on, DrawPreview sets it.
    if (!creationPreviewOn && !loadPreviewOn) camera = previewCamera;
}

void FrontEnd::StepMenuScene(float steps) {
    if (menuScene) menuScene->Step(steps);
}

void FrontEnd::RenderMenu(uint32_t view, float steps) {
    RenderViewHandle v;
    v.Set(view);
    // The scene's camera clears the view first, so the pointer and the
    // sliding screens leave no copies behind.
    if (menuScene && menuScene->camera != 0) v.Render(menuScene->camera, 1, 1);
    DrawPreview(creationPreviewOn, creationPreviewCountdown, creationViewAspect, creationView, steps);
    DrawPreview(loadPreviewOn, loadPreviewCountdown, loadViewAspect, loadView, steps);
}

// Draws one preview into its own view. The countdown runs by calls, not by time: a value of 2
// skips two draws and the third one shows the figure.
void FrontEnd::DrawPreview(int32_t& on, int32_t& countdown, float aspect, uint32_t view, float steps) {
    if (!on) return;
    if (countdown > 0) {
        --countdown;
        return;
    }
    camera = previewCamera;
    // Both previews share one camera, so the aspect has to be set before each render.
    SceneNodeHandle(previewCamera).SetAspect(aspect);
    // By the frame's time, so the figure moves at the same pace however
    // often the menu is drawn.
    UpdatePreviewMotion(steps);
    targetView = view;
    RenderViewHandle v;
    v.Set(view);
    v.Render(previewCamera, 1, 1);
}

// ---------------------------------------------------------------- in-game screens

void FrontEnd::CreateGameScreens() {
    // Builds the in-game windows and then takes the menu's services away. OpenMenu puts those
    // back.
    ui_.Resources().SetNamePrefix("");
    // A level entered from another level: the old windows go first.
    if (gameScreens_) gameScreens_->DestroyAll();
    gameScreens_ = std::make_unique<GameScreenSet>(ui_);
    gameScreens_->SetWorld(world_, this);
    gameScreens_->CreateAll(ModeForWidth(ScreenWidth(world_)));
    // Points into the screen set just made, so it must be replaced or cleared whenever that set
    // goes; DestroyGameScreens does so.
    icons->SetScreens(&gameScreens_->iconScreens);
    gameScreens_->ReadWindowState(windowImages, &equipmentWindowOpen, &exchangeWindowOpen);
    // Panels 1 to 3 start hidden until ShowPartyMember fills them. Panel 0 carries the player's
    // own bars.
    for (int panel = 1; panel <= 3; ++panel) gameScreens_->ShowPartyPanel(panel, 0);
    if (world_.display != nullptr) {
        int gamma = 0, music = 0, sound = 0;
        world_.display->GammaAndVolumes(&gamma, &music, &sound);
        gameScreens_->SetSettingsSliders(gamma, music, sound);
    }
    gameScreensCreated = 1;
    ui_.SetListKeyLayout(1);
    // The menu's controls may still get input; they change nothing now.
    menuContextOn_ = false;
    DetachFrontEndScreens(context_.get());
    context_->Hooks() = FrontEndScreenHooks{};
    saveList_->SetServices(nullptr);
    saveSlots = nullptr;
}

void FrontEnd::AttachNotesView() {
    // Without in-game screens the notes get a null view.
    if (notes != nullptr)
        notes->SetView(gameScreensCreated && gameScreens_ ? &gameScreens_->NotesView() : nullptr);
}

InGameScreenContext* FrontEnd::GameScreens() {
    return gameScreens_.get();
}

void FrontEnd::DestroyGameScreens() {
    if (gameScreens_) gameScreens_->DestroyAll();
    // The icon table points into the screen set, so it is cut off from it before the set itself is
    // freed below.
    icons->SetScreens(nullptr);
    icons->FreeAll();
    gameScreens_.reset();
    gameScreensCreated = 0;
    windowImages[0] = windowImages[1] = windowImages[2] = 0;
    equipmentWindowOpen = exchangeWindowOpen = 0;
}

// ---------------------------------------------------------------- preview character

void FrontEnd::CreatePreview() {
    // Sets up both preview views, one camera and one light in the root's main scene. The figure's
    // files are not read here: its numbers are stored and the load is left pending.
    const PreviewRects rects = PreviewRectsForWidth(ScreenWidth(world_));
    EngineRootHandle r;
    r.Set(rootHandle);
    loadView = r.CreateView(rects.load[0], rects.load[1], rects.load[2], rects.load[3]);
    creationView = r.CreateView(rects.creation[0], rects.creation[1], rects.creation[2], rects.creation[3]);
    for (uint32_t view : {loadView, creationView}) {
        RenderViewHandle v;
        v.Set(view);
        v.SetClearColor(0.0f, 0.0f, 0.0f);
    }
    // 0.9 for all six rectangles.
    loadViewAspect = creationViewAspect = 0.9f;
    r.SetAmbientLight(0.7f, 0.7f, 0.7f);
    previewScene = r.GetMainScene();
    SceneGraphHandle scene(previewScene);
    previewCamera = scene.CreateCamera(0);
    previewLight = scene.CreateLight(0);
    SceneNodeHandle cam(previewCamera);
    cam.SetNearPlane(10.0f);
    cam.SetFarPlane(1000.0f);
    cam.SetFieldOfView(45.0f);
    cam.Pitch(90.0f, 0);
    // A negative step moves the camera back along its own axis. FramePreviewCharacter later moves
    // it by differences from previewPlace, so this starting place and the initial previewPlace
    // have to agree.
    cam.MoveForward(-60.0f, 0, 0.0f, 0, 0);
    cam.MoveUp(22.0f, 0);
    SceneNodeHandle lamp(previewLight);
    lamp.Translate(-300.0f, 300.0f, 0.0f, 0);
    lamp.SetLightRange(1000.0f);
    lamp.SetLightType(1);
    camera = previewCamera;
    light = previewLight;
    // Job 1, body type 1, loaded when a preview first shows it.
    DestroyPreviewCharacter();
    job = bodyType = 1;
    faceIndex = bodyIndex = 0;
    std::snprintf(modelFile, sizeof modelFile, "m0%d%d.cha", job, bodyType);
    previewPending_ = true;
}

void FrontEnd::LoadPendingPreview() {
    if (previewPending_) SetPreviewCharacter(job, bodyType, faceIndex, bodyIndex);
}

// Frees the face and body meshes before the character they are attached to. If the scene can no
// longer be found, only the handles are cleared.
void FrontEnd::DestroyPreviewCharacter() {
    if (character == 0) return;
    if (SceneGraph* scene = LookupSceneGraph(previewScene)) {
        if (faceNode) scene->DestroyNode(faceNode);
        if (bodyNode) scene->DestroyNode(bodyNode);
        scene->DestroyCharacter(character);
    }
    character = faceNode = bodyNode = 0;
}

void FrontEnd::SetPreviewCharacter(int newJob, int newBodyType, int newFace, int newBody) {
    // Numbers from save files and lobby records pick file names: keep them
    // inside the tables.
    if (newJob < 1 || newJob > 4) newJob = 1;
    // Numbers out of range become the first entry, not the nearest one: body type 9 turns into 1,
    // face 9 into 0.
    if (newBodyType < 1 || newBodyType > 2) newBodyType = 1;
    if (newFace < 0 || newFace > 6) newFace = 0;
    if (newBody < 0 || newBody > 6) newBody = 0;
    // Cleared before the meshes are loaded, because LoadPreviewMesh calls LoadPendingPreview,
    // which would otherwise call this method again without end.
    previewPending_ = false;
    DestroyPreviewCharacter();
    job = newJob;
    bodyType = newBodyType;
    faceIndex = newFace;
    bodyIndex = newBody;
    std::snprintf(modelFile, sizeof modelFile, "m0%d%d.cha", job, bodyType);
    SceneGraph* scene = LookupSceneGraph(previewScene);
    if (scene == nullptr) return;
    char name[32];
    // Job 2 with body type 1 loads the skeleton m021.lsk and the motion m021w01.lss. The name in
    // modelFile differs in its extension and is only recorded.
    std::snprintf(name, sizeof name, "m0%d%d.lsk", job, bodyType);
    character = scene->LoadCharacter(name);
    CharacterModel* model = Model(character);
    if (model == nullptr) {
        character = 0;
        // The job, body type and indices stay stored after a failed load, so ReloadPreview can try
        // the same figure again.
        return;
    }
    std::snprintf(name, sizeof name, "m0%d%dw01.lss", job, bodyType);
    model->LoadMotion(name, 0);
    LoadPreviewMesh(false, bodyIndex);
    LoadPreviewMesh(true, faceIndex);
    model->SetPose(1, 0, 1);
    // The figure may have been shown or hidden before it existed, so it takes the remembered flag
    // now.
    model->SetVisible(context_->Words().previewShown);
    // Last, since the framing measures the meshes attached above.
    FramePreviewCharacter();
}

// Scales the default place by the figure's height and starts from its bottom. A figure from 0 to
// 88 has scale 2, which doubles both distance and height; one from -10 to 34 has scale 1 and only
// lowers the camera by 10.
PreviewCameraPlace PreviewCameraFor(float bottom, float top) {
    constexpr float kFramedHeight = 44.0f;
    const PreviewCameraPlace own;
    // Written as a negation so that NaN fails too. An empty, reversed or infinite range gives the
    // default place.
    if (!(top > bottom) || !std::isfinite(top - bottom)) return own;
    const float scale = (top - bottom) / kFramedHeight;
    PreviewCameraPlace place;
    place.back = own.back * scale;
    place.up = bottom + own.up * scale;
    return place;
}

// A figure of another size than the one the preview's fixed camera was set
// for would show only its legs, or be lost in the view. The camera is framed
// when the character is built, not on a face or body swap, so the offered
// faces and bodies still show their sizes.
void FrontEnd::FramePreviewCharacter() {
    float bottom = 0.0f, top = 0.0f;
    bool any = false;
    for (uint32_t node : {bodyNode, faceNode}) {
        float box[6], centre[3], radius = 0.0f;
        if (node == 0 || !SceneNodeHandle(node).GetBounds(box, centre, &radius)) continue;
        // The first measured mesh starts the range and later ones widen it. Starting from 0
        // instead would stretch the range of a figure that stands wholly above or below 0.
        bottom = any ? std::min(bottom, box[4]) : box[4];
        top = any ? std::max(top, box[5]) : box[5];
        any = true;
    }
    const PreviewCameraPlace want = any ? PreviewCameraFor(bottom, top) : PreviewCameraPlace{};
    SceneNodeHandle cam(previewCamera);
    // The camera moves along its own axes, as it was first placed.
    cam.MoveForward(previewPlace.back - want.back, 0, 0.0f, 0, 0);
    cam.MoveUp(want.up - previewPlace.up, 0);
    // Far enough to hold the figure from the farther place.
    cam.SetFarPlane(std::max(1000.0f, 4.0f * want.back));
    // The base for the next difference; if it were not updated, the following figure would shift
    // the camera from the wrong place.
    previewPlace = want;
}

// Builds the current job and body type again, with face and body set back to 0.
void FrontEnd::ReloadPreview() {
    SetPreviewCharacter(job, bodyType, 0, 0);
}

// Swaps one mesh of the figure and reports whether the new one loaded. The index is stored even if
// that fails.
bool FrontEnd::LoadPreviewMesh(bool face, int index) {
    // A figure still pending is built first, so that there is a model to attach the mesh to.
    LoadPendingPreview();
    (face ? faceIndex : bodyIndex) = index;
    uint32_t& slot = face ? faceNode : bodyNode;
    SceneGraph* scene = LookupSceneGraph(previewScene);
    CharacterModel* model = Model(character);
    if (scene == nullptr || model == nullptr) return false;
    const uint32_t old = slot;
    if (old) model->DetachNode(old);
    const uint32_t node = scene->CreateGroupNode(0);
    char name[32];
    // Job 2, body type 1 and index 3 give m021f3.lb3 for a face and m021b3.lb3 for a body.
    std::snprintf(name, sizeof name, face ? "m0%d%df%d.lb3" : "m0%d%db%d.lb3", job, bodyType, index);
    const bool loaded = node != 0 && SceneNodeHandle(node).LoadModel(name) != 0;
    if (loaded) {
        model->AttachNode(node);
        if (old) scene->DestroyNode(old);
        slot = node;
        return true;
    }
    // The old mesh is not put back: both nodes go and the slot becomes 0, leaving the figure
    // without that part until another load succeeds.
    if (node) scene->DestroyNode(node);
    if (old) scene->DestroyNode(old);
    slot = 0;
    return false;
}

bool FrontEnd::SetPreviewFace(int index) {
    return LoadPreviewMesh(true, index);
}

bool FrontEnd::SetPreviewBody(int index) {
    return LoadPreviewMesh(false, index);
}

// Steps round the seven indices until one both loads and is offered. Each candidate is loaded
// before it is checked, so from face 3 a step of 1 may load 4 and 5 on the way to 6. The seventh
// try is the starting index itself; 0 means that failed as well.
int FrontEnd::StepPreview(bool face, int direction) {
    int index = face ? faceIndex : bodyIndex;
    for (int tries = 0; tries < 7; ++tries) {
        // Adding 7 keeps the remainder from going negative: index 0 with direction -1 gives 6.
        index = (index + direction + 7) % 7;
        if (LoadPreviewMesh(face, index) && PreviewIndexOffered(job, bodyType, index)) return 1;
    }
    return 0;
}

int FrontEnd::NextPreviewFace() {
    return StepPreview(true, 1);
}
int FrontEnd::PrevPreviewFace() {
    return StepPreview(true, -1);
}
int FrontEnd::NextPreviewBody() {
    return StepPreview(false, 1);
}
int FrontEnd::PrevPreviewBody() {
    return StepPreview(false, -1);
}

void FrontEnd::ShowPreview(int flag) {
    // A figure still to load takes the shown word when it loads.
    if (flag) LoadPendingPreview();
    if (CharacterModel* model = Model(character)) model->SetVisible(flag);
}

void FrontEnd::UpdatePreviewMotion(float steps) {
    LoadPendingPreview();
    if (CharacterModel* model = Model(character)) {
        // A result of exactly -3.0 is the cue to choose the next clip; other results leave the
        // current one running.
        if (model->Animate(steps, 0, 1, 0, 1.0f, 1.0f, 1.0f, 0, 0.0f, 0, 0) == -3.0f) {
            randomState_ = randomState_ * 1103515245u + 12345u;
            // Uses the upper bits, because the low bits of such a generator repeat after very few
            // steps. Of the eight values, 1, 5 and 7 pick clips 51, 54 and 63, and the other five
            // pick clip 1.
            const int r = static_cast<int>((randomState_ >> 16) % 8);
            model->SetPose(r == 1 ? 51 : r == 5 ? 54 : r == 7 ? 63 : 1, 0, 1);
        }
    }
    camera = previewCamera;
}

// ---------------------------------------------------------------- wrappers

void FrontEnd::RefreshPlayerStatus() {
    ActorStats* local = world_.player != nullptr ? world_.player->LocalStats() : nullptr;
    if (local == nullptr || !gameScreens_) return;
    ActorStats& s = *local;
    char text[64];
    // All the texts share one buffer, so each must be sent by put before the next is formatted.
    auto put = [&](int id) { gameScreens_->SetCharacterText(id, text); };
    auto word = [&](int id) { return s.GetAttr(id); };
    const std::string_view name = s.Name();
    // A string_view need not end in a zero byte, so its length is passed along. The buffer keeps
    // at most 63 characters.
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(name.size()), name.data());
    put(30005);
    std::snprintf(text, sizeof text, "%d", word(308));
    put(30006);
    std::snprintf(text, sizeof text, "%d", word(310));
    put(30007);
    // The difference is shown only while attribute 308 is below 50; from 50 on the field holds
    // dashes.
    if (word(308) < 50) {
        std::snprintf(text, sizeof text, "%d", word(361) - word(310));
    } else {
        std::snprintf(text, sizeof text, "------");
    }
    put(30008);
    std::snprintf(text, sizeof text, "%d / %d", word(311), word(362));
    put(30009);
    std::snprintf(text, sizeof text, "%d / %d", word(314), word(363));
    put(30010);
    std::snprintf(text, sizeof text, "%d / %d", word(321), word(364));
    put(30011);
    // Weapon damage is stored negative in cells 27 and 29 of the item records.
    int low = word(317), high = word(317);
    const int set = s.Word(stats_id::kEquipSet);
    for (int slot = 0; slot < 2; ++slot) {
        // A set number outside the valid range reads set 0 instead.
        const ItemSlot item = s.Equipment(set >= 0 && set < ActorStats::kEquipmentSets ? set : 0, slot);
        if (item.type == 0) continue;
        const ItemRecord record = GetItemRecord(
            world_.display != nullptr ? world_.display->Database() : nullptr, item.type, item.id);
        // Subtracting a negative cell adds it: a base of 5 with cells -2 and -6 gives "7 - 11".
        // Both equipment slots add to the same range.
        low -= record.Num(27);
        high -= record.Num(29);
    }
    std::snprintf(text, sizeof text, "%d - %d", low, high);
    put(30012);
    std::snprintf(text, sizeof text, "%d", word(318));
    put(30013);
    std::snprintf(text, sizeof text, "%d", word(319));
    put(30014);
    std::snprintf(text, sizeof text, "%7d", word(327));
    put(30015);
    // The same text goes to a second control.
    put(30028);
    // The order is that of the controls, from 30016 to 30027, and not strictly ascending: 334 goes
    // to 30018 and 332 to 30019.
    static const int kStatIds[12] = {328, 330, 334, 332, 336, 338, 340, 342, 344, 346, 348, 350};
    for (int i = 0; i < 12; ++i) {
        std::snprintf(text, sizeof text, "%d", word(kStatIds[i]));
        put(30016 + i);
    }
    const int mode = ModeForWidth(ScreenWidth(world_));
    const int length = mode == 1 ? 78 : mode == 2 ? 62 : 50;
    // Multiplies before dividing, since value / maximum alone would be 0 for any part-filled bar.
    // 30 of 40 on a bar of 62 gives 46, rounded down. A maximum of 0 or less gives an empty bar
    // and avoids a division by zero.
    auto bar = [&](int value, int maximum) { return maximum > 0 ? value * length / maximum : 0; };
    gameScreens_->SetHealthBar(bar(word(311), word(362)), 0);
    gameScreens_->SetManaBar(bar(word(314), word(363)), 0);
    gameScreens_->SetEnergyBar(bar(word(321), word(364)), 0);
}

// The panel comes first here but last in the screen set's call, so the arguments are swapped; the
// mana bar does the same.
void FrontEnd::SetHudHealthBar(int panel, int width) {
    if (gameScreens_) gameScreens_->SetHealthBar(width, panel);
}

void FrontEnd::SetHudManaBar(int panel, int width) {
    if (gameScreens_) gameScreens_->SetManaBar(width, panel);
}

void FrontEnd::ShowPartyMember(int panel, const char* portrait, int width, int height, const char* name,
                               int level, float health, float mana, float energy) {
    if (!gameScreens_) return;
    gameScreens_->ShowPartyPanel(panel, 1);
    gameScreens_->FillPartyPanel(panel, portrait, width, height, name, level, health, mana, energy);
}

void FrontEnd::HidePartyMember(int panel) {
    if (!gameScreens_) return;
    // Hidden first and then cleared, so a later ShowPartyMember starts from an empty panel.
    gameScreens_->ShowPartyPanel(panel, 0);
    gameScreens_->ClearPartyPanel(panel);
}

void FrontEnd::UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                                 float energy) {
    if (gameScreens_) gameScreens_->UpdatePanel(panel, name, level, health, mana, energy);
}

void FrontEnd::ShowPanelMark(int panel, int mark) {
    if (gameScreens_) gameScreens_->ShowPanelMark(panel, mark);
}

void FrontEnd::AddPlayerEntry(const char* text, int value) {
    if (gameScreens_) gameScreens_->AddPlayerEntry(text, value);
}

void FrontEnd::RemovePlayerEntry(int value) {
    if (gameScreens_) gameScreens_->RemovePlayerEntry(value);
}

void FrontEnd::SelectEquipmentSet(int set) {
    if (gameScreens_) gameScreens_->SelectEquipmentSet(set);
}

void FrontEnd::ShowHudStatusIcon(int panel, int status) {
    static const int kIcons[5] = {4, 2, 0, 1, 3};
    // The status is translated into an icon index: 0 gives 4 and 3 gives 1. A status outside 0 to
    // 4 passes -1.
    const int icon = status >= 0 && status <= 4 ? kIcons[status] : -1;
    if (gameScreens_) gameScreens_->ShowStatusIcon(panel, icon);
}

void FrontEnd::DropHeldItemIfOutside(int x, int y) {
    // Nothing is dropped while the money dialog is open or when no icon is held.
    if (!gameScreens_ || gameScreens_->Trade().moneyDialogOpen || Hud::GetHeldIcon(*gameScreens_) == 0)
        return;
    // Windows may have opened or closed since the last reading, so their state is fetched again
    // before the hit test.
    gameScreens_->ReadWindowState(windowImages, &equipmentWindowOpen, &exchangeWindowOpen);
    // The windows themselves, whatever lies on them (cells, icons, buttons).
    uint32_t windows[3] = {windowImages[0]};
    int count = 1;
    // The first window is tested every time, the other two only while open. With just the exchange
    // window open the list holds two entries, so count has to follow what was added.
    if (equipmentWindowOpen) windows[count++] = windowImages[1];
    if (exchangeWindowOpen) windows[count++] = windowImages[2];
    Layer2DHandle layer;
    layer.Set(uiLayer);
    // A hit means the pointer is over a window, so the item stays in hand.
    if (layer.HitTest(windows, count, x, y, nullptr, 0, 0) != 0) return;
    if (world_.player != nullptr) world_.player->DropSelectedItem();
}

bool FrontEnd::ModalDialogOpen() const {
    return gameScreens_ != nullptr && gameScreens_->Trade().moneyDialogOpen != 0;
}

int FrontEnd::FocusedControl() const {
    return context_->Focus().Current();
}

void FrontEnd::SetChatLineEnabled(int flag) {
    if (world_.display != nullptr) world_.display->SetMenuChatLine(flag ? 1 : 0);
}

void FrontEnd::ApplyMenuSettingsSliders() {
    MenuSettingsScreen::Apply(context_.get());
}

void FrontEnd::UpdateMainMenuButtons() {
    const UiHandle root = context_->Words().mainMenuRoot;
    // Without a built main menu or a play object the buttons stay as they are.
    if (!root || world_.play == nullptr) return;
    // Buttons 10004, 10005 and 10006 follow limits 1, 2 and 3; a limit of 0 disables its button.
    for (int k = 0; k < 3; ++k) {
        const UiHandle plate = ui_.FindChild(root, 10004 + k);
        if (plate) ui_.SendMessage(plate, UiMsgEnable, world_.play->Limit(1 + k) != 0 ? 1 : 0, 0);
    }
}
