// charview [GAME_DIR [FRAMES [SCREENSHOT.bmp]]]: the sample player walks,
// runs and attacks over the sample ground, with a sword in its hand and a
// fountain of particles beside the path. With a screenshot name it writes the
// last frame as a BMP and ends. GAME_DIR holds Data/ (default "..").
#include <platform/window.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "scene/character_model.h"
#include "scene/particle_nodes.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_root.h"
#include "tools/viewer_common/viewer_common.h"

namespace {

// Opens a viewer, loads a player, an optional sword and a particle emitter, then runs one loop
// pass per frame. Each pass picks the clip from kPlan, animates and turns the player, updates the
// emitter, puts a small box on each live particle and places the camera before it renders. The
// hooks must be filled before the viewer opens, and the packs opened before models and characters
// are loaded. Every exit after a successful OpenViewer goes through CloseViewer.
constexpr int kWidth = 800, kHeight = 600;

// The clip plan: clip, frames to play it, turn per frame.
struct Step {
    int clip;
    int frames;
    float turn;
};
// The turn is applied on each frame of a step, so the second step turns by 120 * 0.6 = 72 in all,
// the third by 80 * 1.2 = 96 and the seventh by 60 * -0.8 = -48. The step count comes from the
// array's size, so rows can be added or removed without touching the loop.
const Step kPlan[] = {{0, 30, 0},     {1, 120, 0.6f}, {2, 80, 1.2f}, {4, 15, 0}, {5, 15, 0}, {6, 20, 0},
                      {1, 60, -0.8f}, {3, 20, 0},     {7, 10, 0},    {8, 20, 0}, {9, 20, 0}};

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : "..";
    // atoi gives 0 for text that is not a number. The loop then makes no pass and EndViewerFrame,
    // which gets the screenshot name, is never called.
    const int frames = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const std::string shot = argc > 3 ? argv[3] : "";
    RootObjectHooks hooks;
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    ViewerWindow viewer;
    if (!OpenViewer("charview", kWidth, kHeight, ViewerCloseProc, hooks, &viewer)) return 1;
    EngineRoot* root = viewer.root;
    if (!OpenViewerPacks(viewer, game, {{"mdl001.dfo", 1}, {"teh001.dfo", 2}, {"cha001.dfo", 5}})) {
        CloseViewer(viewer);
        return 1;
    }
    root->SetAmbientLight(0.4f, 0.4f, 0.4f);
    RenderView* view = LookupRenderView(root->GetMainView());
    view->SetClearColor(0.45f, 0.6f, 0.8f);
    SceneGraph* scene = LookupSceneGraph(root->GetMainScene());
    SceneGraphHandle sceneHandle;
    sceneHandle.Set(root->GetMainScene());
    SceneNodeHandle camera = AddViewerCamera(sceneHandle, kWidth, kHeight, 68);
    AddViewerSun(sceneHandle);
    sceneHandle.SelectGroup(1);

    const uint32_t groundHandle = scene->CreateModel("walkground", 4);
    auto* ground = static_cast<ModelNode*>(LookupSceneNode(groundHandle));
    if (ground == nullptr || ground->PartCount() == 0)
        std::fprintf(stderr, "charview: walkground did not load\n");
    CharacterModel* player = LookupCharacterModel(scene->LoadCharacter("player"));
    // The code below uses Root() without another check, so a player without one must end the run
    // here. A ground that fails to load only gets a message.
    if (player == nullptr || player->Root() == nullptr) {
        std::fprintf(stderr, "charview: the player did not load\n");
        CloseViewer(viewer);
        return 1;
    }
    player->Root()->Translate(0, 150, 100, 0);
    player->Root()->DropOnto(groundHandle, 0);
    // A missing sword or hand segment leaves the hand empty and the run goes on. Once parented to
    // the hand the sword follows it, so the loop never has to move it.
    if (CharacterModel* sword = LookupCharacterModel(scene->LoadCharacter("sword"))) {
        if (SceneNode* hand = LookupSceneNode(player->FindSegment("d_wpn_00_P"))) {
            sword->Root()->SetParent(SceneNodeHandleOf(hand));
            sword->SetPose(0, 0, 1);
        }
    }

    // The particle fountain: an emitter, a pull down and small boxes that show
    // where the particles are.
    auto* emitter = static_cast<ParticleEmitterNode*>(LookupSceneNode(scene->CreateParticleEmitter(0)));
    emitter->Translate(-120, 0, 10, 0);
    emitter->SetCapacity(120);
    emitter->SetParticlesPerEmit(2);
    emitter->SetParticleLife(50);
    emitter->lifeSpread = 10;
    auto* gravity = static_cast<ParticleForceNode*>(LookupSceneNode(scene->CreateParticleForce(0)));
    gravity->Rotate(0, -90, 0);  // front from -Y to -Z
    gravity->SetMode(1);
    gravity->SetStrength(0.08f);
    std::vector<SceneNode*> sparks;
    const float cube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    // Eight floats per corner: the position scaled to a box 3 units wide, then five values that
    // are the same for all corners.
    std::vector<float> v;
    for (const auto& c : cube) {
        const float vert[8] = {c[0] * 1.5f, c[1] * 1.5f, c[2] * 1.5f, 0, 0, 1, 0, 0};
        v.insert(v.end(), vert, vert + 8);
    }
    static const int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<MeshFace> faces;
    // Each quad becomes two triangles sharing its first corner: {0, 2, 3, 1} gives 0-2-3 and
    // 0-3-1, so a box has 12 faces.
    for (const auto& q : kQuads) {
        faces.push_back(MeshFace{-1, 0, {q[0], q[1], q[2]}});
        faces.push_back(MeshFace{-1, 0, {q[0], q[2], q[3]}});
    }
    // One hidden box per particle slot, made after SetCapacity, so that a slot index from
    // NextParticle is also an index into sparks. Raising the capacity later would let that index
    // run past the vector.
    for (int i = 0; i < emitter->Capacity(); ++i) {
        SceneNode* n = LookupSceneNode(scene->CreateGroupNode(0));
        n->AddMeshPart(v.data(), 8, 1, faces.data(), static_cast<int>(faces.size()), 1, kVertexPlain, 1);
        n->SetVisible(0);
        sparks.push_back(n);
    }

    size_t step = 0;
    int left = kPlan[0].frames;
    player->SetPose(kPlan[0].clip, 0, 1);
    for (int frame = 0; frame < frames && !ViewerCloseRequested(viewer); ++frame) {
        PumpViewerMessages();
        // The count drops before Animate runs, so the frame that switches steps already plays the
        // new clip and uses the new turn. After the last step the modulo leads back to the first.
        if (--left <= 0) {
            step = (step + 1) % (sizeof kPlan / sizeof kPlan[0]);
            left = kPlan[step].frames;
            player->SetPose(kPlan[step].clip, 0, 0);
        }
        const float result = player->Animate(1.0f, 2, 0, 1, 1, 1, 1, 1, 0, 0, 0);
        if (player->LastMoveResult() < 0 && result >= 0)
            player->Root()->Turn(90, 0);  // turn back at the edges
        player->Root()->Turn(kPlan[step].turn, 0);
        emitter->Update(1.0f);
        // All boxes are hidden first, then those of live particles are shown again; otherwise the
        // box of a dead particle would stay where it was last seen.
        for (SceneNode* s : sparks) s->SetVisible(0);
        emitter->RewindParticles();
        int index = 0;
        float pos[3];
        while (emitter->NextParticle(&index, pos)) {
            SceneNode* s = sparks[static_cast<size_t>(index)];
            s->Translate(pos[0], pos[1], pos[2], 0);
            s->SetVisible(1);
        }
        // Particles that fell below height 0 are freed only after the boxes were placed, so such a
        // particle is still drawn in this frame.
        for (int i = 0; i < emitter->Capacity(); ++i) {
            Particle* p = emitter->GetParticle(i);
            if (p->alive && p->position[2] < 0) emitter->FreeParticle(i);
        }
        // The camera follows from behind and above.
        Vec3 at;
        player->Root()->GetWorldPose(&at, nullptr, nullptr);
        // The pose is rebuilt every frame, with the tilt made at the origin and the offset added
        // last. The offset uses only the player's position, so the camera does not swing when the
        // player turns: a player at (10, 0, 0) puts it at (10, -620, 330).
        camera.Translate(0, 0, 0, 0);
        camera.Rotate(0, 68, 0);
        camera.Translate(at.x, at.y - 620, at.z + 330, 2);
        view->Render(camera.Get(), 0, 0);
        EndViewerFrame(viewer, frame, frames, shot);
    }
    CloseViewer(viewer);
    return 0;
}
