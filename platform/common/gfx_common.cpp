// Backend-independent parts of the graphics layer: names, sizes, the vertex
// shader assembler, the backend chain and the shared device bookkeeping.
#include <platform/sys.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/common/gfx_device_base.h"

namespace plat::gfx {

namespace detail {
// Returns null when the backend cannot be made; GetSystem then prints the text left in reason and
// falls back to the null backend.
std::unique_ptr<System> MakeGlSystem(std::string* reason);
}

const char* ResultString(Result result) {
    switch (result) {
        case Result::Ok:
            return "no error";
        case Result::Failed:
            return "the call failed";
        case Result::InvalidCall:
            return "invalid call";
        case Result::NotAvailable:
            return "not available";
        case Result::OutOfVideoMemory:
            return "out of video memory";
        case Result::DeviceLost:
            return "device lost";
        case Result::DeviceNotReset:
            return "device not reset";
        case Result::WasStillDrawing:
            return "was still drawing";
    }
    return "unknown error";
}

// Bytes per texel. Compressed and depth formats fall to the default and give 0, which
// CreateTexture uses to refuse them, so the pitch arithmetic there and in CopyRect works with a
// real texel size.
int FormatBytes(Format format) {
    switch (format) {
        case Format::R8G8B8:
            return 3;
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            return 4;
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
            return 2;
        case Format::P8:
            return 1;
        default:
            return 0;
    }
}

const char* FormatName(Format format) {
    switch (format) {
        case Format::R8G8B8:
            return "R8G8B8";
        case Format::A8R8G8B8:
            return "A8R8G8B8";
        case Format::X8R8G8B8:
            return "X8R8G8B8";
        case Format::R5G6B5:
            return "R5G6B5";
        case Format::X1R5G5B5:
            return "X1R5G5B5";
        case Format::A1R5G5B5:
            return "A1R5G5B5";
        case Format::A4R4G4B4:
            return "A4R4G4B4";
        case Format::P8:
            return "P8";
        case Format::Dxt1:
            return "DXT1";
        case Format::Dxt2:
            return "DXT2";
        case Format::Dxt3:
            return "DXT3";
        case Format::Dxt4:
            return "DXT4";
        case Format::Dxt5:
            return "DXT5";
        case Format::D16:
            return "D16";
        case Format::D24X8:
            return "D24X8";
        case Format::D24S8:
            return "D24S8";
        case Format::D24X4S4:
            return "D24X4S4";
        case Format::D32:
            return "D32";
        default:
            return "UNKNOWN";
    }
}

// Number of texture coordinate sets. A nonzero count field wins and is capped at 8; the two
// single-bit flags are looked at only when that field is 0, with kVertexTex2 taking precedence
// over kVertexTex1.
int VertexTexSets(uint32_t layout) {
    const int n = static_cast<int>((layout & kVertexTexCountMask) >> kVertexTexCountShift);
    if (n > 0) return std::min(n, 8);
    return (layout & kVertexTex2) ? 2 : (layout & kVertexTex1) ? 1 : 0;
}

int VertexTexFloats(uint32_t layout, int set) {
    if (set < 0 || set >= VertexTexSets(layout)) return 0;
    // Without a count field the layout carries no per-set sizes, so a set named by a flag has two
    // floats.
    if ((layout & kVertexTexCountMask) == 0) return 2;
    static const int kFloats[4] = {2, 3, 4, 1};
    // Two bits per set, starting at bit 16, pick the size through the table: set 1 reads bits 18
    // and 19, and a code of 0 means 2 floats, 1 means 3, 2 means 4 and 3 means 1.
    return kFloats[(layout >> (16 + 2 * set)) & 3];
}

// Bytes in one vertex, added up from the parts the layout names. Position (12), normal (12) and
// one set of two floats (8) give 32. A layout that names none of the parts gives 0, which
// SetVertexLayout refuses.
int VertexStride(uint32_t layout) {
    int s = 0;
    if (layout & kVertexXyz) s += 12;
    if (layout & kVertexXyzRhw) s += 16;
    if (layout & kVertexNormal) s += 12;
    if (layout & kVertexDiffuse) s += 4;
    if (layout & kVertexSpecular) s += 4;
    for (int set = 0; set < VertexTexSets(layout); ++set) s += 4 * VertexTexFloats(layout, set);
    return s;
}

// Vertices, or indices, that a draw of this many primitives consumes. Strips and fans share
// vertices between neighbours: 4 triangles take 12 as a list but 6 as a strip. A count of zero or
// less gives 0, which the draw calls treat as invalid.
int PrimitiveVertexCount(Primitive type, int primitives) {
    if (primitives <= 0) return 0;
    switch (type) {
        case Primitive::PointList:
            return primitives;
        case Primitive::LineList:
            return primitives * 2;
        case Primitive::LineStrip:
            return primitives + 1;
        case Primitive::TriangleList:
            return primitives * 3;
        case Primitive::TriangleStrip:
        case Primitive::TriangleFan:
            return primitives + 2;
    }
    return 0;
}

// ------------------------------------------------------------ shader assembly

namespace {

// One instruction the assembler accepts. The operand count includes the destination, so "add" has
// 3, and AssembleVertexShader demands exactly that many.
struct OpInfo {
    const char* name;
    int operands;
};
// The matrix entries stay single instructions with three operands; the assembler does not expand
// them into dot products, so NativeCreateShader receives them as written.
constexpr OpInfo kOps[] = {{"mov", 2},  {"add", 3}, {"sub", 3},  {"mul", 3},  {"mad", 4},  {"dp3", 3},
                           {"dp4", 3},  {"rcp", 2}, {"rsq", 2},  {"min", 3},  {"max", 3},  {"slt", 3},
                           {"sge", 3},  {"exp", 2}, {"log", 2},  {"expp", 2}, {"logp", 2}, {"lit", 2},
                           {"dst", 3},  {"frc", 2}, {"m4x4", 3}, {"m4x3", 3}, {"m3x4", 3}, {"m3x3", 3},
                           {"m3x2", 3}, {"nop", 0}};

// Checks one operand's spelling and register range. Destinations are held to fewer forms than
// sources: no minus sign, no relative address, and no v or c registers.
bool ValidRegister(const std::string& operand, bool destination) {
    std::string r = operand;
    if (!r.empty() && r[0] == '-') {
        if (destination) return false;
        r.erase(0, 1);
    }
    // This test comes before the search for a dot, since the one in "a0.x" would otherwise be
    // taken for the start of a swizzle. The address register must follow the bracket directly.
    if (r.compare(0, 2, "c[") == 0)  // relative: c[a0.x + n]
        return !destination && r.back() == ']' && r.find("a0.x") == 2;
    const size_t dot = r.find('.');
    if (dot != std::string::npos) {
        // One to four letters out of x, y, z and w, used both as a source swizzle and as a write
        // mask. Order and repeats are not checked, so "r0.xxyz" passes.
        const std::string swz = r.substr(dot + 1);
        if (swz.empty() || swz.size() > 4) return false;
        for (char c : swz)
            if (!std::strchr("xyzw", c)) return false;
        // With the suffix removed, the register name can be compared whole: "oPos.xy" is tested as
        // "oPos" and "a0.x" as "a0".
        r.erase(dot);
    }
    if (r.empty()) return false;
    if (r == "oPos" || r == "oFog" || r == "oPts" || r == "a0.x" || r == "a0") return true;
    auto numbered = [&](const char* prefix, int limit) {
        const size_t n = std::strlen(prefix);
        if (r.compare(0, n, prefix) != 0 || r.size() == n) return false;
        if (r[n] == '[') {  // c[a0.x + n]
            return std::strcmp(prefix, "c") == 0 && r.back() == ']';
        }
        for (size_t i = n; i < r.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(r[i]))) return false;
        // The limit is exclusive: with prefix "c" and limit 96, "c95" passes and "c96" fails. The
        // digit check above keeps trailing text such as "r1q" from being read as 1.
        return std::atoi(r.c_str() + n) < limit;
    };
    if (destination) return numbered("r", 12) || numbered("oD", 2) || numbered("oT", 8);
    return numbered("r", 12) || numbered("v", 16) || numbered("c", 96);
}

}  // namespace

// Parses the source line by line into name and operand records, without translating them for a
// backend. Stops at the first error and returns false with its line number; either output pointer
// may be null.
bool AssembleVertexShader(const std::string& source, std::vector<ShaderInstruction>* out,
                          std::string* error) {
    std::istringstream in(source);
    std::string line;
    int lineNo = 0;
    bool sawVersion = false;
    // Collected locally and moved to the caller only at the end, so a failed assembly leaves *out
    // as it was.
    std::vector<ShaderInstruction> code;
    auto fail = [&](const std::string& what) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Cuts the line at the earliest comment mark of either kind, so an instruction may share
        // its line with a comment.
        for (const char* c : {";", "//"}) {
            const size_t p = line.find(c);
            if (p != std::string::npos) line.erase(p);
        }
        // Relative addresses ("c[a0.x + 5]") are one operand: drop blanks inside brackets.
        std::string packed;
        // Depth is above zero between the brackets, so "c[a0.x + 5]" becomes "c[a0.x+5]" and the
        // split at blanks below sees one word.
        int depth = 0;
        for (char c : line) {
            if (c == '[') ++depth;
            if (c == ']') --depth;
            if (depth > 0 && (c == ' ' || c == '\t')) continue;
            packed += c;
        }
        line = packed;
        // Commas become blanks once the brackets are packed, so "mov r0, v0" and "mov r0,v0" give
        // the same operands. The carriage return goes too, which lets sources with CRLF line ends
        // parse.
        for (char& c : line)
            if (c == ',' || c == '\t' || c == '\r') c = ' ';
        std::istringstream words(line);
        std::string op;
        if (!(words >> op)) continue;
        std::string lower = op;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "vs.1.0" || lower == "vs.1.1") {
            sawVersion = true;
            continue;
        }
        // Blank and comment lines have been skipped by now, so they may come before the version
        // line, but no instruction or def may.
        if (!sawVersion) return fail("missing vs.1.1 header");
        if (lower == "def") {
            ShaderInstruction def{"def", {}};
            std::string w;
            while (words >> w) def.operands.push_back(w);
            // Five operands are the register and its four values. The register is checked as a
            // source, because c registers are not valid destinations and the destination check
            // would refuse every def that names one.
            if (def.operands.size() != 5 || !ValidRegister(def.operands[0], false)) return fail("bad def");
            code.push_back(def);
            continue;
        }
        const OpInfo* info = nullptr;
        for (const OpInfo& o : kOps)
            if (lower == o.name) info = &o;
        if (!info) return fail("unknown instruction '" + op + "'");
        // Stored under the lower-case name, so later consumers need not handle case; the error
        // messages quote the spelling from the source.
        ShaderInstruction ins{lower, {}};
        std::string w;
        while (words >> w) ins.operands.push_back(w);
        if (static_cast<int>(ins.operands.size()) != info->operands)
            return fail("'" + op + "' takes " + std::to_string(info->operands) + " operands");
        // Operand 0 is the destination and the rest are sources, which is why the index picks the
        // stricter check.
        for (size_t i = 0; i < ins.operands.size(); ++i)
            if (!ValidRegister(ins.operands[i], i == 0))
                return fail("bad register '" + ins.operands[i] + "'");
        code.push_back(ins);
    }
    // Reached when the source holds no instructions at all, for example when it is empty or only
    // comments.
    if (!sawVersion) return fail("missing vs.1.1 header");
    if (out) *out = std::move(code);
    return true;
}

// ------------------------------------------------------------ backend chain

namespace {
// Not owned, unlike g_system: whoever installs an override must keep it alive while GetSystem can
// still return it.
System* g_override = nullptr;
std::unique_ptr<System> g_system;
}  // namespace

// Picks the backend on first use and keeps it. An override comes first, then the cached system,
// then gl, and last the null backend. The environment is read only while nothing is cached, so
// changing VH_GFX later has no effect.
System* GetSystem() {
    if (g_override) return g_override;
    if (g_system) return g_system.get();
    const char* forced = std::getenv("VH_GFX");
    if (!(forced && std::strcmp(forced, "null") == 0)) {
        std::string reason;
        g_system = detail::MakeGlSystem(&reason);
        if (g_system) {
            DebugPrintf("gfx: using the gl backend\n");
            return g_system.get();
        }
        DebugPrintf("gfx: gl backend unavailable: %s\n", reason.c_str());
    }
    g_system = MakeNullSystem(NullSystemConfig{});
    DebugPrintf("gfx: using the null backend\n");
    return g_system.get();
}

// Passing null removes the override, and GetSystem goes back to its cached system or chooses one.
// A system already cached is not destroyed, so pointers to it stay good.
void SetSystemOverride(System* system) {
    g_override = system;
}

// ------------------------------------------------------------ device base

namespace detail {

// Sets the state a caller may rely on before setting anything: a viewport over the whole back
// buffer with depth 0 to 1, identity transforms and a linear gamma ramp.
DeviceBase::DeviceBase(const PresentParams& params, const Caps& caps, int videoMemoryBytes)
    : params_(params), caps_(caps), videoMemoryBytes_(videoMemoryBytes) {
    viewport_ = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
    for (auto& t : transforms_) {
        std::memset(&t, 0, sizeof t);
        for (int i = 0; i < 4; ++i) t.m[i][i] = 1.0f;
    }
    for (int i = 0; i < 256; ++i)
        gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<uint16_t>(i * 257);
}

DeviceBase::~DeviceBase() = default;

TextureRecord* DeviceBase::FindTexture(TextureId id) {
    auto it = textures_.find(id);
    return it == textures_.end() ? nullptr : &it->second;
}
const TextureRecord* DeviceBase::FindTexture(TextureId id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? nullptr : &it->second;
}

// Computed from pitch and height rather than from the stored bytes. The pitch includes row
// padding, and neither value changes after creation, so the amount charged in CreateTexture equals
// the amount given back in ReleaseTexture.
int DeviceBase::TextureBytes(const TextureRecord& t) const {
    int bytes = 0;
    for (const auto& l : t.levels) bytes += l.pitch * l.height;
    return bytes;
}

// Steps the device through recovery. After a loss the first query answers DeviceLost and moves the
// state from 1 to 2; later queries answer DeviceNotReset until a successful Reset puts it back to
// 0.
Result DeviceBase::TestCooperativeLevel() {
    if (lostState_ == 1) {
        lostState_ = 2;  // the next query finds it ready for reset
        return Result::DeviceLost;
    }
    return lostState_ == 2 ? Result::DeviceNotReset : Result::Ok;
}

Result DeviceBase::Reset(const PresentParams& params) {
    // Like the original device: every default-pool resource must be gone first.
    for (const auto& [id, t] : textures_)
        if (t.defaultPool) {
            DebugPrintf("gfx: Reset refused, default-pool texture %u still alive\n", id);
            return Result::InvalidCall;
        }
    // Both refusals happen before anything is changed, so after a failed Reset the old parameters
    // and the lost state still hold.
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) return Result::InvalidCall;
    params_ = params;
    lostState_ = 0;
    inScene_ = false;
    // Render targets can only be created in the default pool, and the loop above has shown that
    // none of those is left, so no target can still be in use here.
    renderTarget_ = 0;
    viewport_ = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
    // Called last, so the backend sees the new parameters and viewport.
    NativeReset();
    return Result::Ok;
}

Result DeviceBase::BeginScene() {
    if (inScene_) return Result::InvalidCall;
    inScene_ = true;
    return Result::Ok;
}

Result DeviceBase::EndScene() {
    if (!inScene_) return Result::InvalidCall;
    inScene_ = false;
    return Result::Ok;
}

// On a lost device this reports success and does nothing, so a frame loop can run on until Present
// tells it about the loss.
Result DeviceBase::Clear(uint32_t flags, uint32_t color, float z) {
    if (lostState_ != 0) return Result::Ok;
    NativeClear(flags, color, z);
    return Result::Ok;
}

Result DeviceBase::Present() {
    // Loss is tested before the open scene, so a caller on a lost device gets the answer that
    // leads to recovery rather than InvalidCall.
    if (lostState_ != 0) return Result::DeviceLost;
    if (inScene_) return Result::InvalidCall;
    ++stats_.presents;
    NativePresent();
    return Result::Ok;
}

// Stores the viewport for the target in use now. SetRenderTarget and Reset both replace it with a
// full-size one, so a custom viewport has to be set again after them.
Result DeviceBase::SetViewport(const Viewport& v) {
    if (v.width <= 0 || v.height <= 0 || v.x < 0 || v.y < 0) return Result::InvalidCall;
    viewport_ = v;
    NativeViewport();
    return Result::Ok;
}

Result DeviceBase::SetRenderState(RenderState state, uint32_t value) {
    const int i = static_cast<int>(state);
    if (i < 0 || i >= static_cast<int>(RenderState::Count)) return Result::InvalidCall;
    renderStates_[static_cast<size_t>(i)] = value;
    NativeRenderState(state, value);
    return Result::Ok;
}

// An unknown state reads as 0, which cannot be told apart from a state whose stored value is 0.
uint32_t DeviceBase::GetRenderState(RenderState state) const {
    const int i = static_cast<int>(state);
    if (i < 0 || i >= static_cast<int>(RenderState::Count)) return 0;
    return renderStates_[static_cast<size_t>(i)];
}

Result DeviceBase::SetStageState(int stage, StageState state, uint32_t value) {
    const int i = static_cast<int>(state);
    // Valid stages are 0 to 7 and valid states 1 to 31. State 0 is refused even though the table
    // is indexed directly by state, so slot 0 is never written here.
    if (stage < 0 || stage >= 8 || i <= 0 || i >= 32) return Result::InvalidCall;
    stageStates_[stage][i] = value;
    NativeStageState(stage, state, value);
    return Result::Ok;
}

uint32_t DeviceBase::GetStageState(int stage, StageState state) const {
    const int i = static_cast<int>(state);
    if (stage < 0 || stage >= 8 || i <= 0 || i >= 32) return 0;
    return stageStates_[stage][i];
}

Result DeviceBase::SetTransform(TransformKind kind, const Matrix& matrix) {
    if (static_cast<int>(kind) < 0 || static_cast<int>(kind) >= kTransformKinds) return Result::InvalidCall;
    transforms_[static_cast<int>(kind)] = matrix;
    NativeTransform(kind);
    return Result::Ok;
}

Result DeviceBase::GetTransform(TransformKind kind, Matrix* matrix) const {
    if (!matrix || static_cast<int>(kind) < 0 || static_cast<int>(kind) >= kTransformKinds)
        return Result::InvalidCall;
    *matrix = transforms_[static_cast<int>(kind)];
    return Result::Ok;
}

Result DeviceBase::SetMaterial(const MaterialDesc& material) {
    material_ = material;
    NativeMaterial();
    return Result::Ok;
}

Result DeviceBase::SetLight(int index, const LightDesc& light) {
    if (index < 0) return Result::InvalidCall;
    lights_[index] = light;
    NativeLighting();
    return Result::Ok;
}

Result DeviceBase::EnableLight(int index, bool enable) {
    if (index < 0) return Result::InvalidCall;
    // Enabling a light that was never described gives it a default description, so an enabled
    // index has an entry in lights_ when the backend is told.
    if (!lights_.count(index)) lights_[index] = LightDesc{};
    lightEnabled_[index] = enable;
    NativeLighting();
    return Result::Ok;
}

// Builds the record with all its levels, charges video memory for default-pool textures, then asks
// the backend. The id is published only when all of that succeeds; with a non-null out, a failure
// leaves *out at 0.
Result DeviceBase::CreateTexture(int width, int height, int levels, uint32_t usage, Format format,
                                 bool defaultPool, TextureId* out) {
    if (!out) return Result::InvalidCall;
    *out = 0;
    const int texel = FormatBytes(format);
    if (width <= 0 || height <= 0 || width > caps_.maxTextureSize || height > caps_.maxTextureSize ||
        texel == 0 || levels < 0)
        return Result::InvalidCall;
    // Render targets must live in the default pool. Reset relies on this when it forgets the
    // current target.
    if ((usage & kUsageRenderTarget) && !defaultPool) return Result::InvalidCall;
    if (defaultPool && lostState_ != 0) return Result::DeviceLost;
    int full = 1;
    // Counts the levels down to 1x1. For 256x64 the larger side needs 8 halvings, so full is 9;
    // the smaller side stays at 1 once it gets there.
    for (int w = width, h = height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) ++full;
    // Zero asks for the whole chain, and a request longer than the chain is cut to it. A render
    // target then gets one level whatever was asked.
    if (levels == 0 || levels > full) levels = full;
    if (usage & kUsageRenderTarget) levels = 1;
    const bool clear = (usage & kUsageCallerFills) == 0;
    // The flag matters only during creation. It is removed before the record is stored, so
    // GetLevelDesc does not report it.
    usage &= ~static_cast<uint32_t>(kUsageCallerFills);
    TextureRecord t;
    t.format = format;
    t.usage = usage;
    t.defaultPool = defaultPool;
    for (int i = 0, w = width, h = height; i < levels; ++i, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        TextureLevel l;
        l.width = w;
        l.height = h;
        // Rows are padded to a multiple of 4 bytes: 3 texels of 3 bytes take 9, rounded up to 12.
        // Code that walks a level must step by pitch and not by width times texel size.
        l.pitch = (w * texel + 3) & ~3;
        const size_t size = static_cast<size_t>(l.pitch) * static_cast<size_t>(h);
        if (clear)
            l.bytes.assign(size, 0);
        else
            l.bytes.resize(size);
        t.levels.push_back(std::move(l));
    }
    if (defaultPool) {
        const int bytes = TextureBytes(t);
        if (videoMemoryUsed_ + bytes > videoMemoryBytes_) return Result::OutOfVideoMemory;
        videoMemoryUsed_ += bytes;
    }
    // Textures, buffers and shaders draw their ids from this one counter, so an id given to one
    // kind is not handed to another. A failed native creation uses up its number.
    const TextureId id = nextId_++;
    if (!NativeCreateTexture(id, t)) {
        // Gives back the charge made above; without this, each refused default-pool texture would
        // shrink the budget for good.
        if (defaultPool) videoMemoryUsed_ -= TextureBytes(t);
        return Result::OutOfVideoMemory;
    }
    textures_.emplace(id, std::move(t));
    ++stats_.liveTextures;
    *out = id;
    return Result::Ok;
}

// Undoes what CreateTexture charged and clears the places that still name the texture. The record
// is erased last, because t points into the map and the backend needs it for its own cleanup.
Result DeviceBase::ReleaseTexture(TextureId texture) {
    TextureRecord* t = FindTexture(texture);
    if (!t) return Result::InvalidCall;
    if (t->defaultPool) videoMemoryUsed_ -= TextureBytes(*t);
    NativeReleaseTexture(*t);
    // A texture may be bound to several stages, so all the slots are searched.
    for (auto& b : boundTextures_)
        if (b == texture) b = 0;
    if (renderTarget_ == texture) {
        renderTarget_ = 0;
        // Null selects the back buffer, as in SetRenderTarget.
        NativeRenderTarget(nullptr);
    }
    textures_.erase(texture);
    --stats_.liveTextures;
    return Result::Ok;
}

int DeviceBase::LevelCount(TextureId texture) const {
    const TextureRecord* t = FindTexture(texture);
    return t ? static_cast<int>(t->levels.size()) : 0;
}

Result DeviceBase::GetLevelDesc(TextureId texture, int level, SurfaceDesc* desc) const {
    const TextureRecord* t = FindTexture(texture);
    if (!t || !desc || level < 0 || level >= static_cast<int>(t->levels.size())) return Result::InvalidCall;
    desc->format = t->format;
    desc->usage = t->usage;
    desc->defaultPool = t->defaultPool;
    desc->width = t->levels[static_cast<size_t>(level)].width;
    desc->height = t->levels[static_cast<size_t>(level)].height;
    return Result::Ok;
}

// Gives direct access to a level's bytes. Default-pool textures are refused: their pixels arrive
// through UpdateTexture or CopyRect. A level can be locked once at a time, but different levels
// may be locked together. The flags are ignored.
Result DeviceBase::LockRect(TextureId texture, int level, LockedRect* locked, uint32_t) {
    TextureRecord* t = FindTexture(texture);
    if (!t || !locked || t->defaultPool || level < 0 || level >= static_cast<int>(t->levels.size()))
        return Result::InvalidCall;
    TextureLevel& l = t->levels[static_cast<size_t>(level)];
    if (l.locked) return Result::InvalidCall;
    l.locked = true;
    locked->pitch = l.pitch;
    locked->bits = l.bytes.data();
    return Result::Ok;
}

Result DeviceBase::UnlockRect(TextureId texture, int level) {
    TextureRecord* t = FindTexture(texture);
    if (!t || level < 0 || level >= static_cast<int>(t->levels.size())) return Result::InvalidCall;
    TextureLevel& l = t->levels[static_cast<size_t>(level)];
    if (!l.locked) return Result::InvalidCall;
    l.locked = false;
    return Result::Ok;
}

// Only checks that the texture exists. UpdateTexture copies whole levels, so there is no region to
// remember.
Result DeviceBase::AddDirtyRect(TextureId texture) {
    return FindTexture(texture) ? Result::Ok : Result::InvalidCall;
}

// Moves pixels from a lockable texture into a default-pool one and has the backend reload it. The
// top levels must have the same size, which makes the smaller levels match as well.
Result DeviceBase::UpdateTexture(TextureId source, TextureId destination) {
    TextureRecord* s = FindTexture(source);
    TextureRecord* d = FindTexture(destination);
    if (!s || !d || s->defaultPool || !d->defaultPool || s->levels.empty() || d->levels.empty())
        return Result::InvalidCall;
    if (s->levels[0].width != d->levels[0].width || s->levels[0].height != d->levels[0].height)
        return Result::InvalidCall;
    if (lostState_ != 0) return Result::DeviceLost;
    const bool sameFormat = s->format == d->format;
    // Stops at the shorter of the two chains; further levels of the destination keep their
    // contents.
    for (size_t i = 0; i < d->levels.size() && i < s->levels.size(); ++i) {
        if (sameFormat) d->levels[i].bytes = s->levels[i].bytes;
    }
    if (!sameFormat && !(d->usage & kUsageRenderTarget)) return Result::InvalidCall;
    d->contentsLost = false;
    ++stats_.textureUploads;
    NativeFillTexture(*d);
    return Result::Ok;
}

Result DeviceBase::CopyRect(TextureId source, int sourceLevel, const Rect& r, TextureId destination,
                            int destinationLevel, int x, int y) {
    TextureRecord* s = FindTexture(source);
    TextureRecord* d = FindTexture(destination);
    if (!s || !d || s->defaultPool || s->format != d->format) return Result::InvalidCall;
    if (sourceLevel < 0 || sourceLevel >= static_cast<int>(s->levels.size()) || destinationLevel < 0 ||
        destinationLevel >= static_cast<int>(d->levels.size()))
        return Result::InvalidCall;
    const TextureLevel& sl = s->levels[static_cast<size_t>(sourceLevel)];
    TextureLevel& dl = d->levels[static_cast<size_t>(destinationLevel)];
    // Right and bottom are exclusive, so a rectangle from 2 to 6 is 4 wide and an empty or
    // inverted one is refused. Nothing is clipped: a copy that does not fit entirely on both sides
    // fails.
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || r.left < 0 || r.top < 0 || r.right > sl.width || r.bottom > sl.height || x < 0 ||
        y < 0 || x + w > dl.width || y + h > dl.height)
        return Result::InvalidCall;
    const int texel = FormatBytes(s->format);
    // Copied row by row because the two levels can differ in pitch. A row starts at y * pitch + x
    // * texel: with pitch 16 and 2-byte texels, x 2 and y 3 give byte 52. Equal formats, checked
    // above, allow plain byte copies.
    for (int row = 0; row < h; ++row)
        std::memcpy(&dl.bytes[static_cast<size_t>((y + row) * dl.pitch + x * texel)],
                    &sl.bytes[static_cast<size_t>((r.top + row) * sl.pitch + r.left * texel)],
                    static_cast<size_t>(w * texel));
    // Only default-pool textures are pushed to the backend; a copy into another one waits in its
    // bytes until UpdateTexture.
    if (d->defaultPool) NativeFillTexture(*d);
    return Result::Ok;
}

// Binds a default-pool texture to a stage, or unbinds with 0. Setting the texture a stage already
// has returns early and spares the backend call.
Result DeviceBase::SetTexture(int stage, TextureId texture) {
    if (stage < 0 || stage >= 8) return Result::InvalidCall;
    TextureRecord* t = texture ? FindTexture(texture) : nullptr;
    if (texture && (!t || !t->defaultPool)) return Result::InvalidCall;
    if (boundTextures_[stage] == texture) return Result::Ok;
    boundTextures_[stage] = texture;
    NativeBindTexture(stage, t);
    return Result::Ok;
}

Result DeviceBase::SetRenderTarget(TextureId texture) {
    TextureRecord* t = texture ? FindTexture(texture) : nullptr;
    if (texture && (!t || !(t->usage & kUsageRenderTarget))) return Result::InvalidCall;
    // The backend goes first, so when it refuses, the recorded target and viewport still describe
    // the one in use.
    if (!NativeRenderTarget(t)) return Result::Failed;
    renderTarget_ = texture;
    const int w = t ? t->levels[0].width : params_.backBufferWidth;
    const int h = t ? t->levels[0].height : params_.backBufferHeight;
    // The viewport follows the size of the new target, or of the back buffer when the texture is
    // 0.
    viewport_ = Viewport{0, 0, w, h, 0.0f, 1.0f};
    NativeViewport();
    return Result::Ok;
}

// The buffer starts zero-filled and exists only in memory at this point; the backend is not called
// until a draw or a release.
Result DeviceBase::CreateVertexBuffer(int bytes, uint32_t layout, BufferId* out) {
    if (!out || bytes <= 0) return Result::InvalidCall;
    BufferRecord b;
    b.bytes.assign(static_cast<size_t>(bytes), 0);
    b.layout = layout;
    *out = nextId_++;
    buffers_.emplace(*out, std::move(b));
    ++stats_.liveBuffers;
    return Result::Ok;
}

Result DeviceBase::CreateIndexBuffer(int bytes, BufferId* out) {
    if (!out || bytes <= 0) return Result::InvalidCall;
    BufferRecord b;
    b.bytes.assign(static_cast<size_t>(bytes), 0);
    // Marks the buffer as holding 16-bit indices. SetIndices demands the mark, SetStreamSource
    // refuses it, and UnlockBuffer scans for the largest index only when it is set.
    b.index = true;
    *out = nextId_++;
    buffers_.emplace(*out, std::move(b));
    ++stats_.liveBuffers;
    return Result::Ok;
}

Result DeviceBase::ReleaseBuffer(BufferId buffer) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return Result::InvalidCall;
    NativeReleaseBuffer(it->second);
    buffers_.erase(it);
    // Detaches the buffer where it was current, so a later draw is refused instead of looking up
    // an id that is gone.
    if (stream_ == buffer) stream_ = 0;
    if (indices_ == buffer) indices_ = 0;
    --stats_.liveBuffers;
    return Result::Ok;
}

// Hands out a pointer into the buffer's own bytes and remembers the range for UnlockBuffer. A
// buffer takes one lock at a time, and draws refuse it while locked.
Result DeviceBase::LockBuffer(BufferId buffer, int offset, int bytes, void** data, uint32_t) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end() || !data || it->second.locked || offset < 0) return Result::InvalidCall;
    const int size = static_cast<int>(it->second.bytes.size());
    // Zero means up to the end: offset 40 in a buffer of 100 bytes locks 60. An offset past the
    // end makes the length negative, which the next test refuses.
    if (bytes == 0) bytes = size - offset;
    if (bytes < 0 || offset + bytes > size) return Result::InvalidCall;
    it->second.locked = true;
    it->second.lockedOffset = offset;
    it->second.lockedBytes = bytes;
    *data = it->second.bytes.data() + offset;
    return Result::Ok;
}

Result DeviceBase::UnlockBuffer(BufferId buffer) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end() || !it->second.locked) return Result::InvalidCall;
    BufferRecord& b = it->second;
    b.locked = false;
    // Counts the times the buffer was written again after it had been used in a draw, not its
    // first filling.
    if (b.drawn) ++b.refills;
    // Only the locked range is marked, so writes must stay inside the range that was asked for.
    b.MarkStale(b.lockedOffset, b.lockedOffset + b.lockedBytes);
    if (b.index) {
        // The largest index held, so a draw can trust its indices in range
        // without reading them all.
        int largest = 0;
        const size_t count = b.bytes.size() / 2;
        for (size_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, &b.bytes[i * 2], 2);
            largest = std::max<int>(largest, v);
        }
        b.maxIndex = largest;
    }
    return Result::Ok;
}

// Stride must be positive for a real buffer, which is what lets DrawIndexedPrimitive divide by it.
// Passing 0 as the id detaches the stream, and the stride is then not checked.
Result DeviceBase::SetStreamSource(BufferId vertices, int stride) {
    if (vertices) {
        auto it = buffers_.find(vertices);
        if (it == buffers_.end() || it->second.index || stride <= 0) return Result::InvalidCall;
    }
    stream_ = vertices;
    streamStride_ = stride;
    return Result::Ok;
}

// The base vertex is stored unchecked, because its valid range depends on the vertex buffer and
// stride in use when the draw comes.
Result DeviceBase::SetIndices(BufferId indices, int baseVertex) {
    if (indices) {
        auto it = buffers_.find(indices);
        if (it == buffers_.end() || !it->second.index) return Result::InvalidCall;
    }
    indices_ = indices;
    baseVertex_ = baseVertex;
    return Result::Ok;
}

Result DeviceBase::SetVertexLayout(uint32_t layout) {
    if (VertexStride(layout) == 0) return Result::InvalidCall;
    layout_ = layout;
    // A fixed layout and a shader exclude each other here: choosing a layout drops the current
    // shader, so a shader has to be set after the layout.
    shader_ = 0;
    return Result::Ok;
}

Result DeviceBase::DrawPrimitive(Primitive type, int startVertex, int primitives) {
    auto it = buffers_.find(stream_);
    if (it == buffers_.end() || it->second.locked || startVertex < 0) return Result::InvalidCall;
    const int count = PrimitiveVertexCount(type, primitives);
    // Bytes the draw reaches, counted from the start of the buffer: 2 list triangles from vertex 3
    // with a stride of 20 need (3 + 6) * 20 = 180.
    const size_t need = static_cast<size_t>(startVertex + count) * static_cast<size_t>(streamStride_);
    if (count == 0 || need > it->second.bytes.size()) return Result::InvalidCall;
    // While the device is lost, a valid draw counts as done and is dropped, so callers need not
    // test for loss at each draw. The argument checks come first, so bad calls are still reported
    // then.
    if (!Drawable()) return lostState_ ? Result::Ok : Result::InvalidCall;
    ++stats_.drawCalls;
    stats_.primitives += static_cast<uint64_t>(primitives);
    it->second.drawn = true;
    NativeDrawBuffers(type, it->second, streamStride_, 0, startVertex, count, nullptr, 0, 0);
    return Result::Ok;
}

// Draws through the index buffer after proving that the indices used stay inside the vertex
// buffer. The minIndex and vertexCount hints are only checked for sign; the real range comes from
// the buffers.
Result DeviceBase::DrawIndexedPrimitive(Primitive type, int minIndex, int vertexCount, int startIndex,
                                        int primitives) {
    auto vb = buffers_.find(stream_);
    auto ib = buffers_.find(indices_);
    if (vb == buffers_.end() || ib == buffers_.end() || vb->second.locked || ib->second.locked ||
        startIndex < 0 || minIndex < 0 || vertexCount <= 0)
        return Result::InvalidCall;
    const int count = PrimitiveVertexCount(type, primitives);
    // Indices are 2 bytes wide: 6 of them starting at index 3 need a buffer of at least 18 bytes.
    if (count == 0 || static_cast<size_t>(startIndex + count) * 2 > ib->second.bytes.size())
        return Result::InvalidCall;
    const auto* idx = reinterpret_cast<const uint16_t*>(ib->second.bytes.data()) + startIndex;
    // Whole vertices the buffer holds; a partial one at the end is not counted.
    const size_t vertices = vb->second.bytes.size() / static_cast<size_t>(streamStride_);
    if (baseVertex_ < 0 || static_cast<size_t>(baseVertex_) >= vertices) return Result::InvalidCall;
    // Every index of the buffer in range spares reading the ones drawn.
    if (static_cast<size_t>(ib->second.maxIndex) + static_cast<size_t>(baseVertex_) >= vertices) {
        for (int i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, idx + i, 2);
            const long at = static_cast<long>(v) + baseVertex_;
            if (at < 0 || static_cast<size_t>(at) >= vertices) return Result::InvalidCall;
        }
    }
    if (!Drawable()) return lostState_ ? Result::Ok : Result::InvalidCall;
    ++stats_.drawCalls;
    stats_.primitives += static_cast<uint64_t>(primitives);
    vb->second.drawn = true;
    NativeDrawBuffers(type, vb->second, streamStride_, baseVertex_, 0,
                      static_cast<int>(vertices) - baseVertex_, &ib->second, startIndex, count);
    return Result::Ok;
}

// Draws straight from the caller's memory, without touching the current stream. The length of that
// memory is unknown here, so the caller must supply at least count * stride bytes.
Result DeviceBase::DrawPrimitiveUP(Primitive type, int primitives, const void* vertices, int stride) {
    const int count = PrimitiveVertexCount(type, primitives);
    if (!vertices || stride <= 0 || count == 0) return Result::InvalidCall;
    if (!Drawable()) return lostState_ ? Result::Ok : Result::InvalidCall;
    ++stats_.drawCalls;
    stats_.primitives += static_cast<uint64_t>(primitives);
    NativeDraw(type, static_cast<const uint8_t*>(vertices), stride, 0, count, nullptr, 0);
    return Result::Ok;
}

// Assembles the source, then lets the backend build from the result. Bad source gives InvalidCall
// and a backend refusal gives Failed, so the two can be told apart. The record is stored and given
// an id only after both succeed.
Result DeviceBase::CreateVertexShader(const std::string& source, uint32_t, ShaderId* out,
                                      std::string* errors) {
    if (!out) return Result::InvalidCall;
    *out = 0;
    ShaderRecord s;
    if (!AssembleVertexShader(source, &s.code, errors)) return Result::InvalidCall;
    if (!NativeCreateShader(s, errors)) return Result::Failed;
    *out = nextId_++;
    shaders_.emplace(*out, std::move(s));
    ++stats_.liveShaders;
    return Result::Ok;
}

Result DeviceBase::DeleteVertexShader(ShaderId shader) {
    auto it = shaders_.find(shader);
    if (it == shaders_.end()) return Result::InvalidCall;
    NativeDeleteShader(it->second);
    shaders_.erase(it);
    // Leaves no shader selected if the deleted one was current; the stored vertex layout is not
    // touched.
    if (shader_ == shader) shader_ = 0;
    --stats_.liveShaders;
    return Result::Ok;
}

Result DeviceBase::SetVertexShader(ShaderId shader) {
    // Zero is accepted and deselects the shader.
    if (shader && !shaders_.count(shader)) return Result::InvalidCall;
    shader_ = shader;
    return Result::Ok;
}

Result DeviceBase::SetVertexShaderConstant(int reg, const float* values, int count) {
    // Counts registers of four floats, not single floats: from register 90, a count of 6 fits and
    // 7 is refused. The limit matches the c registers ValidRegister accepts.
    if (!values || reg < 0 || count < 0 || reg + count > 96) return Result::InvalidCall;
    std::memcpy(constants_[reg], values, sizeof(float) * 4 * static_cast<size_t>(count));
    return Result::Ok;
}

Result DeviceBase::SetGammaRamp(uint32_t, const GammaRamp& ramp) {
    gamma_ = ramp;
    NativeGamma();
    return Result::Ok;
}

Result DeviceBase::GetGammaRamp(GammaRamp* ramp) const {
    if (!ramp) return Result::InvalidCall;
    *ramp = gamma_;
    return Result::Ok;
}

// Fills the smaller levels of a lockable texture from its top level. It changes only the stored
// bytes, so UpdateTexture is needed afterwards to carry the result into a default-pool texture.
Result DeviceBase::FilterTexture(TextureId texture) {
    TextureRecord* t = FindTexture(texture);
    if (!t || t->defaultPool) return Result::InvalidCall;
    const int texel = FormatBytes(t->format);
    // Unpack to 8-bit channels, average 2x2 blocks, pack back.
    auto unpack = [&](const uint8_t* p, int c[4]) {
        uint32_t v = 0;
        std::memcpy(&v, p, static_cast<size_t>(texel));
        switch (t->format) {
            case Format::R5G6B5:
                c[0] = 255;
                // Scaled by 255 / 31 so that the largest 5-bit value becomes 255 and white stays
                // white; 16 gives 131. Shifting right by 3 in pack returns the original 5 bits, so
                // a block of one colour keeps it.
                c[1] = (v >> 11 & 31) * 255 / 31;
                c[2] = (v >> 5 & 63) * 255 / 63;
                c[3] = (v & 31) * 255 / 31;
                break;
            case Format::A4R4G4B4:
                // Multiplying by 17 repeats the 4 bits in both halves of the byte: 15 gives 255
                // and 8 gives 136.
                c[0] = (v >> 12 & 15) * 17;
                c[1] = (v >> 8 & 15) * 17;
                c[2] = (v >> 4 & 15) * 17;
                c[3] = (v & 15) * 17;
                break;
            case Format::A1R5G5B5:
            case Format::X1R5G5B5:
                c[0] = (v >> 15) ? 255 : 0;
                c[1] = (v >> 10 & 31) * 255 / 31;
                c[2] = (v >> 5 & 31) * 255 / 31;
                c[3] = (v & 31) * 255 / 31;
                break;
            case Format::P8:
                c[0] = c[1] = c[2] = c[3] = static_cast<int>(v & 0xFF);
                break;
            default:
                c[0] = static_cast<int>(v >> 24 & 255);
                c[1] = static_cast<int>(v >> 16 & 255);
                c[2] = static_cast<int>(v >> 8 & 255);
                c[3] = static_cast<int>(v & 255);
                break;
        }
    };
    auto pack = [&](uint8_t* p, const int c[4]) {
        uint32_t v = 0;
        switch (t->format) {
            case Format::R5G6B5:
                v = static_cast<uint32_t>((c[1] >> 3) << 11 | (c[2] >> 2) << 5 | c[3] >> 3);
                break;
            case Format::A4R4G4B4:
                v = static_cast<uint32_t>((c[0] >> 4) << 12 | (c[1] >> 4) << 8 | (c[2] >> 4) << 4 |
                                          c[3] >> 4);
                break;
            case Format::A1R5G5B5:
            case Format::X1R5G5B5:
                // The single top bit comes back from an average of 0s and 255s. Two set texels out
                // of four average 127 and clear it; three average 191 and set it.
                v = static_cast<uint32_t>((c[0] >= 128 ? 1 : 0) << 15 | (c[1] >> 3) << 10 | (c[2] >> 3) << 5 |
                                          c[3] >> 3);
                break;
            case Format::P8:
                v = static_cast<uint32_t>(c[0]);
                break;
            default:
                v = static_cast<uint32_t>(c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3]);
                break;
        }
        std::memcpy(p, &v, static_cast<size_t>(texel));
    };
    // Each level is made from the one just above it, so the levels must be filled in rising order.
    // Level 0 is only read.
    for (size_t i = 1; i < t->levels.size(); ++i) {
        const TextureLevel& s = t->levels[i - 1];
        TextureLevel& d = t->levels[i];
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                int sum[4] = {0, 0, 0, 0}, n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // The clamp matters once a side has shrunk to 1: for a source 1 texel
                        // wide, both dx values read column 0, so that texel counts twice and the
                        // average stays right.
                        const int sx = std::min(s.width - 1, x * 2 + dx),
                                  sy = std::min(s.height - 1, y * 2 + dy);
                        int c[4];
                        unpack(&s.bytes[static_cast<size_t>(sy * s.pitch + sx * texel)], c);
                        for (int k = 0; k < 4; ++k) sum[k] += c[k];
                        ++n;
                    }
                for (int& v : sum) v /= n;
                pack(&d.bytes[static_cast<size_t>(y * d.pitch + x * texel)], sum);
            }
    }
    return Result::Ok;
}

Result DeviceBase::DrawText(int, int, const char* text, uint32_t) {
    if (!text) return Result::InvalidCall;
    return Drawable() ? Result::Ok : Result::InvalidCall;
}

// Starts the loss that TestCooperativeLevel and Reset work through. A second call before recovery
// does nothing, so it cannot set the state back from 2 to 1.
void DeviceBase::ForceDeviceLoss() {
    if (lostState_ != 0) return;
    lostState_ = 1;
    // Closes an open scene, so EndScene after a loss returns InvalidCall and BeginScene is not
    // blocked by the old scene.
    inScene_ = false;
    for (auto& [id, t] : textures_)
        if (t.defaultPool) t.contentsLost = true;
    NativeLose();
}

}  // namespace detail
}  // namespace plat::gfx
