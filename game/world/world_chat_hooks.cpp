/*
 * Carries out the developer chat commands on the running world through one shared hook object that
 * holds no data of its own. Most methods look up their target at the moment of the call and do
 * nothing when it is missing, so a command may arrive before a stage or a front end exists. The
 * shadow commands write straight into the stage's caster and projector fields. The trade test is
 * the exception: it ignores the world it is given and works on the global screen handles.
 */
#include "game/world/world_chat_hooks.h"

#include <platform/sys.h>

#include <cstdio>

#include "game/script/chat_hooks.h"
#include "game/stage/shadows.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/slide_show.h"
#include "scene/scene_facade.h"
#include "screens/front_end.h"
#include "screens/front_end_hooks.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/mission_notes.h"
#include "talk/talk_session.h"
#include "ui/text_balloon_manager.h"
#include "ui/ui_manager.h"

namespace {

// The test pictures of "/SLIDE1": a strip of nine in the test folder.
constexpr const char* kTestSlides = "..\\data\\test";
constexpr int kTestSlideCount = 9;

ShadowCasters* Shadows(GameWorld& world) {
    return world.stage ? world.stage->shadows : nullptr;
}

// Null when the stage, its casters or the projector is missing, so the setters below need only one
// test.
ShadowProjector* Projector(GameWorld& world) {
    ShadowCasters* s = Shadows(world);
    return s != nullptr ? s->projector : nullptr;
}

UiHandle TradeControl(int panel, int id) {
    return UiFindChild(UiFindChild(g_gameScreenHandles.tradeRequest, panel), id);
}

class WorldChatHooks : public ChatCommandHooks {
  public:
    void SetSunPosition(GameWorld& world, const float* xyz) override {
        if (ShadowCasters* s = Shadows(world)) {
            for (int i = 0; i < 3; ++i) s->cameraOffset[i] = xyz[i];
        }
    }
    void SetShadowHeight(GameWorld& world, float height) override {
        // Changes only the third component of the offset that SetSunPosition fills: (10, 20, 30)
        // with height 50 becomes (10, 20, 50).
        if (ShadowCasters* s = Shadows(world)) s->cameraOffset[2] = height;
    }
    void SetParallelShadow(GameWorld& world, int on) override {
        if (ShadowProjector* p = Projector(world)) p->orthographic = on;
    }
    void SetShadowAdjust(GameWorld& world, float value) override {
        if (ShadowProjector* p = Projector(world)) p->adjust = value;
    }
    void SetShadowRadius(GameWorld& world, float radius) override {
        if (ShadowProjector* p = Projector(world)) p->radius = radius;
    }
    void SetShadowFieldOfView(GameWorld& world, float degrees) override {
        if (ShadowProjector* p = Projector(world)) {
            p->fieldOfView = degrees;
            // The angle lives both in the projector and in its camera node, and the two have to be
            // changed together to agree.
            SceneNodeHandle(p->camera).SetFieldOfView(degrees);
        }
    }
    void MoveShadowSun(GameWorld& world, const float* xyz) override {
        ShadowProjector* p = Projector(world);
        // A projector can exist while its camera handle is still 0, and then there is no node to
        // move.
        if (p == nullptr || p->camera == 0) return;
        float at[3] = {xyz[0], xyz[1], xyz[2]};
        SceneNodeHandle(p->camera).SetWorldPose(at, nullptr, nullptr);
    }

    void LoadTestSlides(GameWorld& world) override {
        SlideShow* slides = world.Slides();
        if (slides == nullptr) return;
        SlideShow::Entry e;
        std::snprintf(e.image, sizeof e.image, "%s", kTestSlides);
        e.frames = kTestSlideCount;
        slides->PrepareEntry(e);
    }
    void ReleaseSlides(GameWorld& world) override {
        if (SlideShow* slides = world.Slides()) slides->ReleaseImages();
    }
    void StartSlides(GameWorld& world) override {
        if (SlideShow* slides = world.Slides()) slides->Start();
    }

    // Steps 1 and 2 select or highlight row `value` of the partner list, 3 to 6 each show one
    // dialog, 7 enables both answer buttons and 8 hides the screen. Other steps do nothing, and
    // `value` matters only to the first two.
    void TradeScreenTest(GameWorld& /*world*/, int step, int value) override {
        switch (step) {
            case 1:
            case 2: {
                const UiHandle list = TradeControl(TradeScreen::kListPanel, TradeScreen::kPartnerList);
                if (list == 0) return;
                // Starts at 0, so if the list leaves it unwritten, row 0 and those above it are
                // turned away. With three rows, value 2 passes and value 3 does not.
                int32_t count = 0;
                UiSendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
                if (value >= count) return;
                UiSendMessage(list, step == 1 ? UiMsgListSelect : UiMsgListSetHighlight,
                              static_cast<UiParam>(value), 0);
                return;
            }
            case 3:
                TradeScreen::ShowRequest();
                return;
            case 4:
                TradeScreen::ShowDeclined("TEST");
                return;
            case 5:
                TradeScreen::ShowUnavailable();
                return;
            case 6:
                TradeScreen::ShowWaiting();
                return;
            case 7:
                for (int id : {TradeScreen::kDecline, TradeScreen::kAccept}) {
                    UiSendMessage(TradeControl(TradeScreen::kRequestPanel, id), UiMsgEnable, 1, 0);
                }
                return;
            case 8:
                TradeScreen::Hide();
                return;
            default:
                return;
        }
    }

    void ShowPanelMark(GameWorld& world, int panel, int mark) override {
        if (FrontEnd* front = world.Front()) front->ShowPanelMark(panel, mark);
    }

    void CloseTalkBalloon(GameWorld& world) override {
        TalkSession* talk = world.talkSession.get();
        // A negative number means that the host has no balloon, so all four conditions have to
        // hold before anything is closed.
        if (talk == nullptr || !talk->running || !talk->host || talk->host->balloon < 0) return;
        // The balloon is closed but not destroyed, and the host keeps its number.
        TextBalloonManager::Instance().Close(talk->host->balloon);
    }

    void SetViewDistance(GameWorld& world, float distance) override {
        if (!world.stage || world.stage->scene == nullptr || world.stage->scene->cameraHandle == 0) return;
        SceneNodeHandle camera(world.stage->scene->cameraHandle);
        // A far plane inside the near one would show nothing at all.
        if (distance <= camera.GetNearPlane()) return;
        camera.SetFarPlane(distance);
    }

    void ReloadData(GameWorld& world, int notesAndTalk) override {
        // A failed database read is only logged; the notes and the talk are still reloaded when
        // asked for.
        if (world.ReloadDatabase() != 1) {
            plat::DebugPrintf("Warning: the database tables were not read again\n");
        }
        if (!notesAndTalk) return;
        FrontEnd* front = world.Front();
        if (front != nullptr) {
            // Replacing missionNotes drops the previous object, while front->notes is a plain
            // pointer that does not follow by itself. It has to be set to the new object before
            // the refresh and ShowNote use it.
            front->missionNotes = std::make_unique<MissionNotes>();
            front->missionNotes->LoadFromPack(world, MissionNoteFileName(world.levelNumber).c_str());
            front->notes = front->missionNotes.get();
            GetFrontEndHooks().RefreshMissionNotes();
            front->notes->ShowNote(0);
        }
        if (world.talkSession && !world.talkFile.empty()) {
            // The session is stopped before it starts again from the same file, so the talk begins
            // anew instead of running on with its old content.
            world.talkSession->Stop();
            world.talkSession->Start(world.rootHandle, world.talkFile.c_str(), world.width, world.height);
        }
    }
};

// Has static lifetime, so the pointer handed over by InstallWorldChatHooks stays valid while the
// game runs.
WorldChatHooks g_worldChatHooks;

}  // namespace

void InstallWorldChatHooks() {
    SetChatCommandHooks(&g_worldChatHooks);
}

void RemoveWorldChatHooks() {
    SetChatCommandHooks(nullptr);
}
