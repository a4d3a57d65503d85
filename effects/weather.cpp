/*
 * Runs rain and snow by reading an engine emitter's particles and writing a small shape for each
 * visible one straight into a mesh's vertex array. The constructor makes the nodes, setters and
 * ParseParams adjust them, and Activate then builds template, mesh and particle pool once, after
 * which capacities are fixed. Each Update captures the camera and its planes, moves the emitter,
 * and lets DrawParticles walk the particles, calling back into Rain or Snow for the vertices. The
 * count of shapes drawn carries over between frames so that leftover shapes can be blanked.
 */
#include "effects/weather.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_handle.h"
#include "platform/sys.h"
#include "scene/particle_nodes.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

// The first three floats of a vertex are its position, the only ones the shape writers change; the
// other five stay as the template set them.
constexpr int kFloatsPerVertex = 8;
// The refresh flag of changed positions.
constexpr uint32_t kPositionsChanged = 2;

// The kind is checked before the cast, so a handle to some other node gives null, as a missing
// node does.
ParticleForceNode* Force(uint32_t handle) {
    SceneNode* n = LookupSceneNode(handle);
    return n != nullptr && n->kind == kNodeParticleForce ? static_cast<ParticleForceNode*>(n) : nullptr;
}

// A vector shorter than 0.00001 is left as it is, which avoids dividing by zero; callers can get a
// zero vector back.
void Normalise(float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len < 1e-5f) return;
    for (int i = 0; i < 3; ++i) v[i] /= len;
}

void CrossProduct(float out[3], const float a[3], const float b[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The whole token must be a number: "12a" is refused. On failure `out` keeps its value, so a bad
// parameter leaves the setting alone.
bool ParseInt(const std::string& s, int32_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// As ParseInt, and also refuses "nan", "inf" and values that overflow to infinity, which would
// otherwise spread into positions.
bool ParseFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Pads the name to the field width, so "Sky" is followed by 16 spaces. A name that filled all 19
// characters would run into its value and be read back as one token.
void Line(std::string& out, const char* name, const std::string& value) {
    char field[Weather::kNameField + 1];
    std::snprintf(field, sizeof field, "%-19s", name);
    out += field;
    out += value;
    out += '\n';
}

// Stream formatting keeps six significant digits, so a saved value can differ slightly from the
// one in memory.
std::string Text(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string Text(int32_t v) {
    return std::to_string(v);
}

}  // namespace

// ---------------------------------------------------------------- Weather

Weather::Weather(uint32_t sceneGraph, uint32_t cameraNode, const char* tex)
    : scene(sceneGraph),
      camera(cameraNode),
      seed_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    SceneGraphHandle g(scene);
    meshNode = g.CreateGroupNode(0);
    SceneGraph* graph = LookupSceneGraph(scene);
    // Without a scene graph the emitter and force handles stay 0; the later steps look each node
    // up again and skip what they do not find.
    if (graph != nullptr) {
        emitter = graph->CreateParticleEmitter(0);
        windForce = graph->CreateParticleForce(0);
        gravityForce = graph->CreateParticleForce(0);
    }
    if (tex != nullptr) texture = tex;
    if (ParticleEmitterNode* e = Emitter()) {
        e->SetEmitterMode(2);
        e->SetParticlesPerEmit(particlesPerEmission);
        e->SetEmitRate(1);
        e->SetParticleLife(3000.0f);
        const float shape[2] = {skyWidth, skyHeight};
        e->SetEmitterShape(shape, 2);
        float front[3] = {0, 0, -1}, up[3] = {0, -1, 0};
        SceneNodeHandle(emitter).SetWorldPose(nullptr, front, up);
    }
    if (ParticleForceNode* f = Force(gravityForce)) {
        f->SetMode(1);
        f->SetStrength(gravity);
        // Down is negative z: Emit adds `sky` to z, and DrawParticles compares z with `ground`.
        float front[3] = {0, 0, -1};
        SceneNodeHandle(gravityForce).SetWorldPose(nullptr, front, nullptr);
    }
    if (ParticleForceNode* f = Force(windForce)) {
        f->SetMode(1);
        f->SetStrength(wind);
    }
}

Weather::~Weather() = default;

ParticleEmitterNode* Weather::Emitter() const {
    SceneNode* n = LookupSceneNode(emitter);
    return n != nullptr && n->kind == kNodeParticleEmitter ? static_cast<ParticleEmitterNode*>(n) : nullptr;
}

// Both ends can come up. From seed 1 the next seed is 2745024, whose upper bits give 41, so a
// range of 50 to 75 yields about 50.03. The unsigned arithmetic is meant to wrap.
float Weather::RandomRange(float a, float b) {
    seed_ = seed_ * 214013u + 2531011u;
    const int r = static_cast<int>((seed_ >> 16) & 0x7FFF);
    return static_cast<float>(r) * (1.0f / 32767.0f) * (b - a) + a;
}

// The order matters: BuildMesh copies the template and uses the material BuildTemplate may have
// made, and Snow's SetupNode sizes its drifts to the particle capacity that the emitter receives
// here. No virtual builder runs in the constructor, where the subclass's version would not yet be
// called.
void Weather::Activate() {
    if (activated) return;
    BuildTemplate();
    BuildMesh();
    SetupNode();
    if (ParticleEmitterNode* e = Emitter()) e->SetCapacity(particleCapacity);
    activated = 1;
}

int Weather::SetTextureFile(const char* name) {
    if (activated) return 0;
    texture = name != nullptr ? name : "";
    return 1;
}

int Weather::SetParticleCapacity(int n) {
    if (activated || n <= 0) return 0;
    particleCapacity = n;
    // The length follows the capacity down but not up: lowering 5000 to 2000 and then raising it
    // to 3000 leaves a length of 2000.
    particleLength = std::min(particleLength, n);
    return 1;
}

int Weather::SetDropletCapacity(int n) {
    if (activated || n <= 0) return 0;
    shapeCapacity = n;
    shapeLength = std::min(shapeLength, n);
    return 1;
}

int Weather::SetSkyWidth(float w) {
    skyWidth = w;
    const float shape[2] = {skyWidth, skyHeight};
    if (ParticleEmitterNode* e = Emitter()) e->SetEmitterShape(shape, 2);
    return 1;
}

int Weather::SetSkyHeight(float h) {
    skyHeight = h;
    // The emitter takes both sizes in one call, so the width's setter passes the new height on.
    return SetSkyWidth(skyWidth);
}

int Weather::SetGroundForce(float f) {
    gravity = f;
    if (ParticleForceNode* n = Force(gravityForce)) n->SetStrength(f);
    return 1;
}

int Weather::SetWindForce(float f) {
    wind = f;
    if (ParticleForceNode* n = Force(windForce)) n->SetStrength(f);
    return 1;
}

int Weather::SetParticlePerFrame(int n) {
    if (n <= 0) return 0;
    particlesPerEmission = n;
    if (ParticleEmitterNode* e = Emitter()) e->SetParticlesPerEmit(n);
    return 1;
}

// If the node gives no matrix, the one from the frame before stays. The side vector is front cross
// up, so it must be worked out after the pose is read.
void Weather::CaptureCamera() {
    SceneNodeHandle c(camera);
    if (const float* m = c.GetWorldMatrix()) cameraMatrix.Set(m);
    c.GetWorldPose(cameraPosition, cameraFront, cameraUp);
    CrossProduct(cameraSide, cameraFront, cameraUp);
}

void Weather::CaptureFrustum() {
    SceneNodeHandle(camera).GetFrustumPlanes(&planes[0][0], 2);
}

// Needs this frame's camera and planes, so both captures come before it. The emitter follows the
// camera, staying `sky` above it.
void Weather::Emit(float step) {
    const float at[3] = {cameraPosition[0], cameraPosition[1], cameraPosition[2] + sky};
    float front[3] = {planes[2][0], planes[2][1], planes[2][2]};
    // An all-zero normal is no direction, so it is not passed on as one.
    const bool hasFront = front[0] != 0.0f || front[1] != 0.0f || front[2] != 0.0f;
    SceneNodeHandle(emitter).SetWorldPose(at, hasFront ? front : nullptr, nullptr);
    // The engine emits and moves the particles for the step.
    if (ParticleEmitterNode* e = Emitter()) e->Update(step);
}

// A plane is a normal and a distance, with the normal pointing into the view. For normal (0, 0, 1)
// and distance 5, a point at z 3 gives 2 and is outside; one at z 5 gives 0 and is inside. Only
// the particle's own point is tested, not the extent of its shape.
bool Weather::Outside(const float p[3]) const {
    for (const auto& q : planes) {
        if (-(q[0] * p[0] + q[1] * p[1] + q[2] * p[2]) + q[3] > 0.00001f) return true;
    }
    return false;
}

// Gives the mesh's own array, so writes through it change the mesh directly. The count is 0 and
// the pointer null together, including before the mesh is built.
float* Weather::Vertices(int* count) const {
    SceneNodeHandle n(meshNode);
    const int* c = static_cast<const int*>(n.GetMeshPartInfo(1));
    float* v = static_cast<float*>(const_cast<void*>(n.GetMeshPartInfo(0)));
    *count = c != nullptr && v != nullptr ? *c : 0;
    return *count > 0 ? v : nullptr;
}

// Every template position is zero, so a reset shape collapses to a point and disappears. If 80
// shapes were drawn last frame and 60 now, shapes 60 to 79 are reset; if more are drawn now, the
// loop does nothing.
void Weather::ResetShapes(int from, int to, int verticesPerShape) {
    int count = 0;
    float* v = Vertices(&count);
    if (v == nullptr || shapeTemplate.empty()) return;
    for (int s = std::max(from, 0); s < to && (s + 1) * verticesPerShape <= count; ++s) {
        std::memcpy(v + static_cast<size_t>(s) * verticesPerShape * kFloatsPerVertex, shapeTemplate.data(),
                    shapeTemplate.size() * sizeof(float));
    }
}

void Weather::FlagPositions() const {
    SceneNodeHandle(meshNode).SetPartFlags(kPositionsChanged);
}

void Weather::DrawParticles(int verticesPerShape, const ShapeWriter& write) {
    // Kept before the counters are cleared, as it marks where last frame's shapes end.
    const int previous = drawn;
    culled = drawn = 0;
    ParticleEmitterNode* e = Emitter();
    int count = 0;
    float* v = Vertices(&count);
    if (e != nullptr) {
        e->RewindParticles();
        int index = 0;
        float p[3];
        // The walk ends once `shapeLength` shapes are drawn; particles after that point are
        // neither freed nor counted as culled in this frame.
        while (drawn < shapeLength && e->NextParticle(&index, p)) {
            if (p[2] <= ground) {
                e->FreeParticle(index);
                continue;
            }
            if (Outside(p)) {
                ++culled;
                continue;
            }
            // `drawn` is also the index of the next shape, so the shapes stay packed at the front
            // of the array whatever particle indices they come from.
            float* d = v != nullptr && (drawn + 1) * verticesPerShape <= count
                           ? v + static_cast<size_t>(drawn) * verticesPerShape * kFloatsPerVertex
                           : nullptr;
            // Called even without room in the mesh, because the writer may also move the particle.
            // `drawn` goes up only afterwards: Rain relies on seeing 0 for its first drop.
            write(index, p, d);
            ++drawn;
        }
    }
    ResetShapes(drawn, previous, verticesPerShape);
    FlagPositions();
}

std::string Weather::FormatParams() const {
    std::string out;
    // Left out when empty: tokens are split at white space, so a name with no value would swallow
    // the next line's name as its value.
    if (!texture.empty()) Line(out, "TextureFile", texture);
    // Capacities are written before lengths because ParseParams clamps each length to the capacity
    // of that moment. With the default capacity of 5000, a length of 8000 read first would be cut
    // to 5000.
    Line(out, "ParticleCapacity", Text(particleCapacity));
    Line(out, "DropletCapacity", Text(shapeCapacity));
    Line(out, "SkyWidth", Text(skyWidth));
    Line(out, "SkyHeight", Text(skyHeight));
    Line(out, "GroundForce", Text(gravity));
    Line(out, "WindForce", Text(wind));
    Line(out, "ParticlePerFrame", Text(particlesPerEmission));
    Line(out, "Sky", Text(sky));
    Line(out, "Ground", Text(ground));
    Line(out, "ParticleLength", Text(particleLength));
    Line(out, "DropletLength", Text(shapeLength));
    Line(out, "HasWind", Text(hasWind));
    Line(out, "HasRandomWind", Text(hasRandomWind));
    FormatExtra(out);
    return out;
}

// Line ends count as any other white space: the text is a run of name and value tokens. A later
// entry for the same name overrides an earlier one if it is accepted.
void Weather::ParseParams(const char* text, size_t size) {
    if (text == nullptr) return;
    size_t i = 0;
    bool tooLong = false;
    auto next = [&](std::string* token) {
        while (i < size && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= size) return false;
        const size_t start = i;
        while (i < size && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // A token of 127 bytes passes and one of 128 is refused. It is still consumed and reported
        // as read, so an overlong value does not make the parser take the next name for a value.
        tooLong = i - start > kMaxToken;
        token->assign(text + start, tooLong ? 0 : i - start);
        if (tooLong)
            plat::DebugPrintf("Warning: weather parameters: a token of %zu bytes refused\n", i - start);
        return true;
    };
    std::string name, value;
    while (next(&name)) {
        if (tooLong) continue;
        // The position in this table is the case number in the switch below, and the loop's 14 is
        // its length: the three must change together.
        static const char* const kNames[] = {
            "TextureFile",    "ParticleCapacity", "DropletCapacity",  "SkyWidth",     "SkyHeight",
            "GroundForce",    "WindForce",        "ParticlePerFrame", "Sky",          "Ground",
            "ParticleLength", "DropletLength",    "HasWind",          "HasRandomWind"};
        int which = -1;
        for (int k = 0; k < 14; ++k)
            if (name == kNames[k]) which = k;
        if (which < 0) {
            // Any other token is skipped alone; the one after it is read as a name.
            if (!IsExtra(name)) continue;
            if (!next(&value)) break;
            if (!tooLong) ApplyExtra(name, value);
            continue;
        }
        if (!next(&value)) break;
        if (tooLong) continue;
        int32_t n = 0;
        float f = 0.0f;
        // Values that the emitter or a force node also holds go through the setters, which pass
        // them on and refuse capacities and textures after activation. The others are plain
        // fields.
        switch (which) {
            case 0:
                SetTextureFile(value.c_str());
                break;
            case 1:
                if (ParseInt(value, &n)) SetParticleCapacity(n);
                break;
            case 2:
                if (ParseInt(value, &n)) SetDropletCapacity(n);
                break;
            case 3:
                if (ParseFloat(value, &f)) SetSkyWidth(f);
                break;
            case 4:
                if (ParseFloat(value, &f)) SetSkyHeight(f);
                break;
            case 5:
                if (ParseFloat(value, &f)) SetGroundForce(f);
                break;
            case 6:
                if (ParseFloat(value, &f)) SetWindForce(f);
                break;
            case 7:
                if (ParseInt(value, &n)) SetParticlePerFrame(n);
                break;
            case 8:
                if (ParseFloat(value, &f)) sky = f;
                break;
            case 9:
                if (ParseFloat(value, &f)) ground = f;
                break;
            // Lengths never pass their capacities: the update writes that many shapes.
            case 10:
                if (ParseInt(value, &n)) particleLength = std::clamp(n, 0, particleCapacity);
                break;
            case 11:
                if (ParseInt(value, &n)) shapeLength = std::clamp(n, 0, shapeCapacity);
                break;
            case 12:
                if (ParseInt(value, &n)) hasWind = n;
                break;
            case 13:
                if (ParseInt(value, &n)) hasRandomWind = n;
                break;
            default:
                break;
        }
    }
}

// Opening the file empties it, so a failed save does not keep the old contents. The result of
// closing counts too, since buffered bytes may be written only then.
int Weather::SaveParams(const char* fileName) const {
    if (fileName == nullptr) return 0;
    std::FILE* f = std::fopen(fileName, "wb");
    if (f == nullptr) return 0;
    const std::string text = FormatParams();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok ? 1 : 0;
}

// A result of 1 means that the file was opened; it does not say that any parameter in it was
// accepted.
int Weather::LoadParams(const char* fileName) {
    if (fileName == nullptr) return 0;
    std::FILE* f = std::fopen(fileName, "rb");
    if (f == nullptr) return 0;
    // A parameter file is a few hundred bytes; more is not one.
    constexpr size_t kMaxFile = 1 << 16;
    std::string text(kMaxFile, '\0');
    const size_t n = std::fread(text.data(), 1, kMaxFile, f);
    std::fclose(f);
    ParseParams(text.data(), n);
    return 1;
}

// ---------------------------------------------------------------- Rain

Rain::Rain(uint32_t sceneGraph, uint32_t cameraNode) : Weather(sceneGraph, cameraNode, nullptr) {
    code = kRainCode;
    // The base constructor has already given its nodes the default values, so these go through the
    // setters to reach the nodes as well. The droplet capacity of 100 also brings the shape length
    // down from 400.
    SetParticleCapacity(2000);
    SetDropletCapacity(100);
    SetSkyWidth(600.0f);
    SetSkyHeight(600.0f);
    SetGroundForce(10.0f);
    SetWindForce(2.5f);
    ground = -200.0f;
}

void Rain::BuildTemplate() {
    shapeTemplate = {0, 0, 0, 0.2f, 0.2f, 0.2f, 0, 0,  //
                     0, 0, 0, 0.6f, 0.6f, 0.8f, 0, 1,  //
                     0, 0, 0, 0.0f, 0.0f, 0.8f, 1, 1};
}

void Rain::BuildMesh() {
    const int n = shapeCapacity;
    std::vector<float> vertices;
    vertices.reserve(static_cast<size_t>(n) * 3 * kFloatsPerVertex);
    std::vector<MeshFace> faces(static_cast<size_t>(n));
    // Each drop has three vertices of its own, so it can move without pulling on another: drop 2
    // uses vertices 6, 7 and 8. A capacity of 100 makes 300 vertices and 100 faces.
    for (int i = 0; i < n; ++i) {
        vertices.insert(vertices.end(), shapeTemplate.begin(), shapeTemplate.end());
        MeshFace& f = faces[static_cast<size_t>(i)];
        f.material = -1;
        f.twoSided = 0;
        f.v[0] = 3 * i;
        f.v[1] = 3 * i + 1;
        f.v[2] = 3 * i + 2;
    }
    SceneNodeHandle(meshNode).AddMeshPart(vertices.data(), 3 * n, 1, faces.data(), n, 1, 1);
}

void Rain::SetupNode() {
    SceneNodeHandle n(meshNode);
    n.SetRenderOption(12, 2);
    n.SetAlpha(0.9f);
    n.SetCulling(0);
}

// The inverse takes world positions into the camera's space, where Update reads a drop's depth.
void Rain::CaptureCamera() {
    Weather::CaptureCamera();
    cameraMatrix.Inverse(&inverseCamera);
}

void Rain::Update(float step) {
    CaptureCamera();
    CaptureFrustum();
    Emit(step);
    ParticleEmitterNode* e = Emitter();
    // Drops fall in parallel: the side vector comes from the first one drawn.
    float side[3] = {0, 0, 0};
    DrawParticles(3, [&](int index, float p[3], float* d) {
        // The emitter is not checked here, because DrawParticles calls the writer only when it has
        // found one.
        const Particle* r = e->GetParticle(index);
        const float t[3] = {r->previous[0], r->previous[1], r->previous[2]};
        const float depth = p[0] * inverseCamera.Get(0, 2) + p[1] * inverseCamera.Get(1, 2) +
                            p[2] * inverseCamera.Get(2, 2) + inverseCamera.Get(3, 2);
        // Depth is negative in front of the camera. The side vector has length 1, so the divisor
        // sets the width: a drop at depth -180 gets 2 and is half a unit wide, while one nearer
        // than 100 is a sixth.
        const float divisor = depth > -100.0f ? 6.0f : (depth > -250.0f ? 2.0f : 1.0f);
        if (drawn == 0) {
            const float trail[3] = {t[0] - p[0], t[1] - p[1], t[2] - p[2]};
            CrossProduct(side, trail, planes[0]);
            Normalise(side);
        }
        if (d == nullptr) return;
        // The triangle runs from the present position to the previous one, so faster drops leave
        // longer streaks; the third corner gives it its width.
        std::memcpy(d, p, 3 * sizeof(float));
        std::memcpy(d + kFloatsPerVertex, t, sizeof t);
        for (int k = 0; k < 3; ++k) d[2 * kFloatsPerVertex + k] = p[k] + side[k] / divisor;
    });
}

// ---------------------------------------------------------------- Snow

Snow::Snow(uint32_t sceneGraph, uint32_t cameraNode, const char* tex, uint32_t engineRoot)
    : Weather(sceneGraph, cameraNode, tex), engineRoot_(engineRoot) {
    code = kSnowCode;
    float front[3] = {1, 0, 0};
    // A starting direction only: the timer begins at 0, so the first Update already picks a new
    // one.
    SceneNodeHandle(windForce).SetWorldPose(nullptr, front, nullptr);
    ground = -500.0f;
}

void Snow::BuildTemplate() {
    shapeTemplate = {0, 0, 0, 0.8f, 0.8f, 0.8f, 0, 0,  //
                     0, 0, 0, 0.8f, 0.8f, 0.8f, 0, 1,  //
                     0, 0, 0, 0.8f, 0.8f, 0.8f, 1, 1,  //
                     0, 0, 0, 0.8f, 0.8f, 0.8f, 1, 0};
    // The material has to exist before BuildMesh, which stores it in every face. Without a texture
    // it stays -1.
    material = -1;
    if (!texture.empty()) {
        EngineRootHandle root;
        root.Set(engineRoot_);
        const float c[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        material = root.CreateMaterial(texture.c_str(), 0, c, c, c, 20.0f, c, 0, 0, 0, 0, nullptr, nullptr, 0,
                                       nullptr, 0, 0);
    }
}

void Snow::BuildMesh() {
    const int n = shapeCapacity;
    std::vector<float> vertices;
    vertices.reserve(static_cast<size_t>(n) * 4 * kFloatsPerVertex);
    std::vector<MeshFace> faces(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        vertices.insert(vertices.end(), shapeTemplate.begin(), shapeTemplate.end());
        MeshFace& a = faces[static_cast<size_t>(i) * 2];
        MeshFace& b = faces[static_cast<size_t>(i) * 2 + 1];
        a.material = b.material = material;
        a.twoSided = b.twoSided = 0;
        // Two triangles share the diagonal from the first corner to the third: flake 1 uses
        // vertices 4, 5, 6 and 4, 6, 7.
        a.v[0] = b.v[0] = 4 * i;
        a.v[1] = 4 * i + 1;
        a.v[2] = b.v[1] = 4 * i + 2;
        b.v[2] = 4 * i + 3;
    }
    SceneNodeHandle(meshNode).AddMeshPart(vertices.data(), 4 * n, 1, faces.data(), 2 * n, 1, 1);
}

void Snow::SetupNode() {
    // One drift for each possible particle index, not for each shape, so a flake keeps its drift
    // when its place among the drawn shapes changes.
    drifts.assign(static_cast<size_t>(particleCapacity), Drift{});
    SceneNodeHandle n(meshNode);
    n.SetRenderOption(5, 0);
    n.SetRenderOption(11, 3);
    n.SetRenderOption(12, 2);
    n.SetRenderOption(10, 0);
    n.SetAlpha(0.9f);
    n.SetCulling(0);
}

// Holds a gust for 50 to 75 frames, about 1.7 to 2.5 seconds, then picks the next. It overwrites
// `wind`, so a force set by SetWindForce lasts only until then, and a saved file holds the current
// gust's strength.
void Snow::StepWind(float step) {
    if (windTime > 0.0f) {
        windTime -= step;
        return;
    }
    windTime = RandomRange(50.0f, 75.0f);
    windStrength = RandomRange(0.05f, 0.5f);
    windDirection[0] = RandomRange(-0.5f, 0.5f);
    windDirection[1] = RandomRange(-0.5f, 0.5f);
    windDirection[2] = RandomRange(-0.2f, 0.0f);
    wind = windStrength;
    if (ParticleForceNode* f = Force(windForce)) f->SetStrength(windStrength);
    // The direction stays unnormalised: its length scales the push.
    if (SceneNode* n = LookupSceneNode(windForce)) {
        float dir[3] = {windDirection[0], windDirection[1], windDirection[2]};
        n->SetWorldPose(nullptr, dir, nullptr);
    }
}

void Snow::StepDrift(float step, int index, float p[3]) {
    if (index < 0 || static_cast<size_t>(index) >= drifts.size()) return;
    Drift& d = drifts[static_cast<size_t>(index)];
    // The random amounts are added to the old direction, so a flake turns rather than starting
    // afresh: (1, 0) with -0.5 and 0.5 added becomes (0.5, 0.5), then (0.71, 0.71) once
    // normalised.
    if (d.time <= 0.0f) {
        d.x += RandomRange(-0.5f, 0.5f);
        d.y += RandomRange(-0.5f, 0.5f);
        float v[3] = {d.x, d.y, d.z};
        Normalise(v);
        d.x = v[0];
        d.y = v[1];
        d.z = v[2];
        d.time = RandomRange(10.0f, 30.0f);
    }
    d.time -= step;
    p[0] += step * 3.0f * d.x;
    p[1] += step * 3.0f * d.y;
    if (ParticleEmitterNode* e = Emitter()) {
        // The moved position goes back into the emitter's particle; otherwise the next frame would
        // start from the undrifted one and the sideways motion would not add up.
        if (Particle* r = e->GetParticle(index)) std::memcpy(r->position, p, 3 * sizeof(float));
    }
}

void Snow::Update(float step) {
    CaptureCamera();
    CaptureFrustum();
    Emit(step);
    StepWind(step);
    float a[3], b[3];
    // Edges along the camera's side and up vectors keep each square facing the viewer. They are
    // the same for all flakes, so they are worked out once a frame.
    for (int k = 0; k < 3; ++k) {
        a[k] = cameraSide[k] * flakeSize;
        b[k] = cameraUp[k] * flakeSize;
    }
    DrawParticles(4, [&](int index, float p[3], float* d) {
        // Comes before the check for room, so flakes that get no vertices still drift. Culled
        // flakes do not reach this point and keep their course.
        StepDrift(step, index, p);
        if (d == nullptr) return;
        for (int k = 0; k < 3; ++k) {
            // The particle is a corner of the square, not its centre: the flake extends from there
            // by `flakeSize` along both edges.
            d[k] = p[k];
            d[kFloatsPerVertex + k] = p[k] + a[k];
            d[2 * kFloatsPerVertex + k] = p[k] + a[k] + b[k];
            d[3 * kFloatsPerVertex + k] = p[k] + b[k];
        }
    });
}

void Snow::FormatExtra(std::string& out) const {
    // The name must match the one in IsExtra, or a saved value would be skipped on loading. The
    // value is the full edge of the square.
    Line(out, "SnowRadius", Text(flakeSize));
}

bool Snow::IsExtra(const std::string& name) const {
    return name == "SnowRadius";
}

// The name can be ignored because IsExtra lets only one through. Update reads the size every
// frame, so a change also works after activation.
void Snow::ApplyExtra(const std::string& /*name*/, const std::string& value) {
    float f = 0.0f;
    if (ParseFloat(value, &f)) flakeSize = f;
}
