/*
 * Carries out commands that adjust or test the running game through the GameWorld passed in. A
 * call walks from the world to the part it changes, such as the stage's shadows, the slide show,
 * the front end's screens, the talk session or the scene camera. Where a pointer or handle checked
 * on the way is missing, the command does nothing and reports nothing. No state is kept here
 * between calls, so a setting lasts only as long as the object it was written to.
 */
#include "game/app/world_chat_commands.h"

#include <platform/sys.h>

#include <cstdio>

#include "game/stage/shadows.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/slide_show.h"
#include "game/world/world_panels.h"
#include "scene/scene_facade.h"
#include "screens/front_end.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/mission_notes.h"
#include "talk/talk_session.h"
#include "ui/text_balloon_manager.h"
#include "ui/ui_manager.h"

namespace {

// The test pictures of "/SLIDE1": a strip of nine in the test folder.
constexpr const char* kTestSlides = "..\\data\\test";
constexpr int kTestSlideCount = 9;

// Looked up afresh by each command, so no pointer outlives a stage change. Null means either no
// current stage or a stage without shadow casters.
ShadowCasters* Shadows(GameWorld& world) {
    return world.CurrentStage() ? world.CurrentStage()->Shadows() : nullptr;
}

ShadowProjector* Projector(GameWorld& world) {
    ShadowCasters* s = Shadows(world);
    return s != nullptr ? s->projector : nullptr;
}

// Searches in two steps, because the id is looked up inside one panel of the trade window and not
// in the window as a whole.
UiHandle TradeControl(InGameScreenContext& screens, int panel, int id) {
    return screens.Ui().FindChild(screens.Ui().FindChild(screens.Windows().tradeRequest, panel), id);
}

}  // namespace

void WorldChatCommands::SetSunPosition(GameWorld& world, const float* xyz) {
    if (ShadowCasters* s = Shadows(world)) {
        for (int i = 0; i < 3; ++i) s->cameraOffset[i] = xyz[i];
    }
}
// Writes only the third component of the offset that SetSunPosition fills, so a later
// SetSunPosition replaces this height.
void WorldChatCommands::SetShadowHeight(GameWorld& world, float height) {
    if (ShadowCasters* s = Shadows(world)) s->cameraOffset[2] = height;
}
void WorldChatCommands::SetParallelShadow(GameWorld& world, int on) {
    if (ShadowProjector* p = Projector(world)) p->orthographic = on;
}
void WorldChatCommands::SetShadowAdjust(GameWorld& world, float value) {
    if (ShadowProjector* p = Projector(world)) p->adjust = value;
}
void WorldChatCommands::SetShadowRadius(GameWorld& world, float radius) {
    if (ShadowProjector* p = Projector(world)) p->radius = radius;
}
void WorldChatCommands::SetShadowFieldOfView(GameWorld& world, float degrees) {
    if (ShadowProjector* p = Projector(world)) {
        // The projector's own value and the camera's are set together so that the two agree.
        p->fieldOfView = degrees;
        SceneNodeHandle(p->camera).SetFieldOfView(degrees);
    }
}
// Moves the shadow camera's node itself and leaves cameraOffset, which SetSunPosition writes, as
// it was.
void WorldChatCommands::MoveShadowSun(GameWorld& world, const float* xyz) {
    ShadowProjector* p = Projector(world);
    if (p == nullptr || p->camera == 0) return;
    float at[3] = {xyz[0], xyz[1], xyz[2]};
    SceneNodeHandle(p->camera).SetWorldPose(at, nullptr, nullptr);
}

// Only prepares the entry; showing it takes a separate StartSlides.
void WorldChatCommands::LoadTestSlides(GameWorld& world) {
    SlideShow* slides = world.Slides();
    if (slides == nullptr) return;
    SlideShow::Entry e;
    std::snprintf(e.image, sizeof e.image, "%s", kTestSlides);
    e.frames = kTestSlideCount;
    slides->PrepareEntry(e);
}
void WorldChatCommands::ReleaseSlides(GameWorld& world) {
    if (SlideShow* slides = world.Slides()) slides->ReleaseImages();
}
void WorldChatCommands::StartSlides(GameWorld& world) {
    if (SlideShow* slides = world.Slides()) slides->Start();
}

// `value` is a list index and matters only to steps 1 and 2; the other steps ignore it, and an
// unknown step does nothing.
void WorldChatCommands::TradeScreenTest(GameWorld& world, int step, int value) {
    InGameScreenContext* const found = world.Front() != nullptr ? world.Front()->GameScreens() : nullptr;
    if (found == nullptr) return;
    InGameScreenContext& screens = *found;
    switch (step) {
        case 1:
        case 2: {
            const UiHandle list = TradeControl(screens, TradeScreen::kListPanel, TradeScreen::kPartnerList);
            if (list == 0) return;
            int32_t count = 0;
            // The list writes its count through the address passed as a parameter, so the message
            // must be handled before this call returns. Starting from 0 means an unanswered
            // message reads as an empty list.
            screens.Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
            // With three entries, 2 goes through and 3 stops here.
            if (value >= count) return;
            screens.Ui().SendMessage(list, step == 1 ? UiMsgListSelect : UiMsgListSetHighlight,
                                     static_cast<UiParam>(value), 0);
            return;
        }
        case 3:
            TradeScreen::ShowRequest(screens);
            return;
        case 4:
            TradeScreen::ShowDeclined(screens, "TEST");
            return;
        case 5:
            TradeScreen::ShowUnavailable(screens);
            return;
        case 6:
            TradeScreen::ShowWaiting(screens);
            return;
        case 7:
            for (int id : {TradeScreen::kDecline, TradeScreen::kAccept}) {
                screens.Ui().SendMessage(TradeControl(screens, TradeScreen::kRequestPanel, id), UiMsgEnable,
                                         1, 0);
            }
            return;
        case 8:
            TradeScreen::Hide(screens);
            return;
        default:
            return;
    }
}

void WorldChatCommands::ShowPanelMark(GameWorld& world, int panel, int mark) {
    if (FrontEnd* front = world.Front()) front->ShowPanelMark(panel, mark);
}

void WorldChatCommands::CloseTalkBalloon(GameWorld& world) {
    TalkSession* talk = world.Focus().Talk();
    // A negative balloon means none is open, so 0 is a real one. The talk itself keeps running.
    if (talk == nullptr || !talk->running || !talk->host || talk->host->balloon < 0) return;
    world.Balloons().Close(talk->host->balloon);
}

// The new distance must be greater than the near plane: with a near plane of 1, a distance of 1
// leaves the old far plane and 1.5 is set.
void WorldChatCommands::SetViewDistance(GameWorld& world, float distance) {
    if (!world.CurrentStage() || world.CurrentStage()->CurrentScene() == nullptr ||
        world.CurrentStage()->CurrentScene()->cameraHandle == 0)
        return;
    SceneNodeHandle camera(world.CurrentStage()->CurrentScene()->cameraHandle);
    // A far plane inside the near one would show nothing at all.
    if (distance <= camera.GetNearPlane()) return;
    camera.SetFarPlane(distance);
}

// The tables are read first, so the notes and talk are rebuilt after them. A failed read only
// prints a warning, and the later steps still run.
void WorldChatCommands::ReloadData(GameWorld& world, int notesAndTalk) {
    if (world.ReloadDatabase() != 1) {
        plat::DebugPrintf("Warning: the database tables were not read again\n");
    }
    if (!notesAndTalk) return;
    FrontEnd* front = world.Front();
    if (front != nullptr) {
        front->missionNotes = std::make_unique<MissionNotes>();
        front->missionNotes->LoadFromPack(world, MissionNoteFileName(world.Session().LevelNumber()).c_str());
        // `notes` points at the object missionNotes owns, so replacing that object means setting
        // this pointer again before it is used below.
        front->notes = front->missionNotes.get();
        world.RefreshMissionNotes();
        front->notes->ShowNote(0);
    }
    if (world.Focus().Talk() && !world.Focus().File().empty()) {
        // The file name is read again after Stop, so Stop has to leave it in place for Start.
        world.Focus().Talk()->Stop();
        world.Focus().Talk()->Start(world.ViewState().rootHandle, world.Focus().File().c_str(),
                                    world.ViewState().width, world.ViewState().height);
    }
}
