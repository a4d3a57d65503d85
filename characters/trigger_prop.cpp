/*
 * Places props in a scene and drives them through a looping list of commands. The static Create
 * finds a model to share, then builds the prop through the member Create, which sets the move mode
 * that Update tests. While that mode holds, Update runs the queue ahead of Actor::Update. The
 * queue keeps its place in current, spent and started, and poses, turns or walks the prop.
 */
#include "characters/trigger_prop.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "scene/scene_node.h"

namespace {

bool SameFileName(const std::string& a, const char* b) {
    if (b == nullptr || a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

int TriggerProp::Create(uint32_t sceneValue, const char* fileName, const char* actorName, int actorKind,
                        Actor* sharing) {
    const int r = Actor::Create(sceneValue, fileName, actorName, actorKind, sharing);
    PlayerSide().SetMoveMode(1);
    return r;
}

std::unique_ptr<TriggerProp> TriggerProp::Create(ActorServices& services, uint32_t graph, const char* folder,
                                                 const char* file, const char* actorName, int actorKind, int,
                                                 std::span<const std::unique_ptr<Actor>> regionProps) {
    Actor* sharing = nullptr;
    if (file != nullptr && file[0] != '\0') {
        for (const std::unique_ptr<Actor>& other : regionProps) {
            if (other && other->Loaded() && other->Scene() == graph &&
                SameFileName(other->Identity().FileName(), file)) {
                sharing = other.get();
                break;
            }
        }
    }
    auto p = std::make_unique<TriggerProp>(services);
    if (folder != nullptr) p->Identity().SetDir(folder);
    p->Create(graph, file, actorName, actorKind, sharing);
    // A prop without a scene node counts as a failed creation: the caller gets null and the prop
    // is destroyed here.
    if (p->Node() == 0) return nullptr;
    return p;
}

void TriggerProp::Update(float dt) {
    if (PlayerSide().MoveMode() == 1) commands.Run(*this, dt);
    Actor::Update(dt);
}

void TriggerProp::ChangeValue(int op, int value) {
    switch (op) {
        case 0:
            propValue = value;
            break;
        case 1:
            propValue += value;
            break;
        case 2:
            propValue -= value;
            break;
        default:
            break;
    }
}

void PropCommandQueue::Run(TriggerProp& prop, float dt) {
    if (commands.empty()) return;
    if (current >= commands.size()) current = 0;
    spent = static_cast<int32_t>(static_cast<float>(spent) + dt);
    const PropCommand& c = commands[current];
    SceneNodeHandle node(prop.Node());
    Vec3 p{0, 0, 0}, f{0, 1, 0};
    if (SceneNode* n = LookupSceneNode(prop.Node())) n->GetWorldPose(&p, &f, nullptr);
    const float dx = c.x - p.x, dy = c.y - p.y;
    if (c.type == 1 && !started) {
        prop.PoseClip(c.param, 0);
        started = 1;
    } else if (c.type == 2) {
        if (!started) {
            // Turn() turns clockwise seen from above for positive degrees.
            const float angle = -std::atan2(f.x * dy - f.y * dx, f.x * dx + f.y * dy) * 57.29578f;
            // The prop turns 5 degrees a call until it is within 5 of the target, then snaps onto
            // it and sets started, after which this command no longer corrects the heading. Facing
            // (0, 1) with dx 1, dy 0 gives angle 90, so the first step is +5.
            if (std::fabs(angle) > 5.0f) {
                node.Turn(angle > 0 ? 5.0f : -5.0f, 1);
            } else if (dx * dx + dy * dy > 1e-10f) {
                float front[3] = {dx, dy, 0.0f}, up[3] = {0, 0, 1};
                node.SetWorldPose(nullptr, front, up);
                started = 1;
            } else {
                started = 1;
            }
        }
        // This also runs during the turn, so the prop walks a curve until it faces the point.
        node.MoveForward(prop.Motion().RunSpeed(), 1, 0.0f, 0, 1);
    }
    bool ended;
    if (c.time < 0.0f) {
        // The position is read again because the walk has just moved the prop. 10000 is 100
        // squared, so the command ends within 100 units in x and y.
        if (SceneNode* n = LookupSceneNode(prop.Node())) n->GetWorldPose(&p, nullptr, nullptr);
        const float ex = c.x - p.x, ey = c.y - p.y;
        ended = ex * ex + ey * ey < 10000.0f;
    } else {
        ended = static_cast<float>(spent) > c.time;
    }
    if (!ended) return;
    // After the last command the queue starts over, so a lone command repeats. Clearing started
    // lets the next command pose its clip or take its heading afresh.
    current = current + 1 >= commands.size() ? 0 : current + 1;
    started = 0;
    spent = 0;
}
