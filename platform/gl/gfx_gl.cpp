// The OpenGL backend (compatibility profile) on an SDL window. Full screen
// is a desktop-sized window showing the back buffer at whatever size was
// chosen, scaled to fit with its aspect kept. The device draws the back
// buffer straight into its place in the window; once something reads the
// picture back it draws into an off-screen back buffer of the requested
// size instead, stored top row first, which Present scales onto the window.
// Default-pool textures are GL textures; system-pool textures stay in memory.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <platform/sys.h>
#include <platform/tiny_font.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "platform/common/gfx_device_base.h"
#include "platform/gl/gfx_gl_internal.h"

namespace plat::gfx {
namespace detail {
namespace {

// Vertex-program entry points are extensions: the loader does not export them.
struct ArbProgram {
    // Each pointer stays null until Load has run. The shader calls further down go through this
    // table, which is why they depend on arbLoaded_ or on a shader name that could only be made
    // with the table filled.
    PFNGLBINDPROGRAMARBPROC BindProgramARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC DeleteProgramsARB = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYARBPROC DisableVertexAttribArrayARB = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYARBPROC EnableVertexAttribArrayARB = nullptr;
    PFNGLGENPROGRAMSARBPROC GenProgramsARB = nullptr;
    PFNGLPROGRAMENVPARAMETER4FVARBPROC ProgramEnvParameter4fvARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC ProgramStringARB = nullptr;
    PFNGLVERTEXATTRIBPOINTERARBPROC VertexAttribPointerARB = nullptr;
    // Looks every entry point up through SDL, so a GL context must be current, as Init arranges.
    // It succeeds only when all eight were found; with one missing the whole feature counts as
    // absent and NativeCreateShader refuses shaders.
    bool Load() {
        BindProgramARB = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(SDL_GL_GetProcAddress("glBindProgramARB"));
        DeleteProgramsARB =
            reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glDeleteProgramsARB"));
        DisableVertexAttribArrayARB = reinterpret_cast<PFNGLDISABLEVERTEXATTRIBARRAYARBPROC>(
            SDL_GL_GetProcAddress("glDisableVertexAttribArrayARB"));
        EnableVertexAttribArrayARB = reinterpret_cast<PFNGLENABLEVERTEXATTRIBARRAYARBPROC>(
            SDL_GL_GetProcAddress("glEnableVertexAttribArrayARB"));
        GenProgramsARB = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(SDL_GL_GetProcAddress("glGenProgramsARB"));
        ProgramEnvParameter4fvARB = reinterpret_cast<PFNGLPROGRAMENVPARAMETER4FVARBPROC>(
            SDL_GL_GetProcAddress("glProgramEnvParameter4fvARB"));
        ProgramStringARB =
            reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(SDL_GL_GetProcAddress("glProgramStringARB"));
        VertexAttribPointerARB = reinterpret_cast<PFNGLVERTEXATTRIBPOINTERARBPROC>(
            SDL_GL_GetProcAddress("glVertexAttribPointerARB"));
        return BindProgramARB && DeleteProgramsARB && DisableVertexAttribArrayARB &&
               EnableVertexAttribArrayARB && GenProgramsARB && ProgramEnvParameter4fvARB &&
               ProgramStringARB && VertexAttribPointerARB;
    }
};
// One table for the whole process, filled again by each device's Init.
ArbProgram arb;

// The three values glTexImage2D needs for one format: how GL stores the texels, and the channel
// order and packing of the bytes handed to it.
struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

// Also serves as the test for a supported texture format: CheckDeviceFormat and
// NativeCreateTexture go by the return value alone. On false `out` is left untouched. The packed
// _REV types name the channels from the low bits up, so with GL_BGRA the word 0x80FF0000 reads as
// alpha 0x80 and red 0xFF.
bool MapFormat(Format f, GlFormat* out) {
    switch (f) {
        case Format::A8R8G8B8:
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
            return true;
        // The internal format has no alpha channel, so sampling yields alpha 1 whatever the top
        // byte of the texel holds.
        case Format::X8R8G8B8:
            *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
            return true;
        // Three bytes a texel, so a row's length is often no multiple of 4; this relies on rows
        // being padded to the unpack alignment that Init sets.
        case Format::R8G8B8:
            *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
            return true;
        case Format::R5G6B5:
            *out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
            return true;
        case Format::A4R4G4B4:
            *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
            return true;
        case Format::A1R5G5B5:
            *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            return true;
        case Format::X1R5G5B5:
            *out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            return true;
        default:
            return false;
    }
}

// Values outside the list become GL_ONE, so an unknown factor leaves its side of the blend
// unscaled instead of raising a GL error.
GLenum BlendFactor(uint32_t v) {
    switch (v) {
        case kBlendZero:
            return GL_ZERO;
        case kBlendOne:
            return GL_ONE;
        case kBlendSrcColor:
            return GL_SRC_COLOR;
        case kBlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDestAlpha:
            return GL_DST_ALPHA;
        case kBlendInvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case kBlendDestColor:
            return GL_DST_COLOR;
        case kBlendInvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

// Values outside the list become GL_ALWAYS, so an unknown comparison lets everything through. Used
// for both the depth test and the alpha test.
GLenum CompareFunc(uint32_t v) {
    switch (v) {
        case kCmpNever:
            return GL_NEVER;
        case kCmpLess:
            return GL_LESS;
        case kCmpEqual:
            return GL_EQUAL;
        case kCmpLessEqual:
            return GL_LEQUAL;
        case kCmpGreater:
            return GL_GREATER;
        case kCmpNotEqual:
            return GL_NOTEQUAL;
        case kCmpGreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum PrimitiveMode(Primitive p) {
    switch (p) {
        case Primitive::PointList:
            return GL_POINTS;
        case Primitive::LineList:
            return GL_LINES;
        case Primitive::LineStrip:
            return GL_LINE_STRIP;
        case Primitive::TriangleList:
            return GL_TRIANGLES;
        case Primitive::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case Primitive::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    // Reached only by a value that is none of the enumerators above.
    return GL_TRIANGLES;
}

// Render and stage states are stored as 32-bit words, some of which carry the bits of a float. The
// bits are copied, not converted: 0x3F800000 gives 1.0, not 1065353216. memcpy does this without
// breaking the aliasing rules.
float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Reorders packed ARGB into the RGBA order GL takes and scales each byte to 0..1. For example
// 0x80FF4000 becomes about {1.0, 0.25, 0.0, 0.5}.
void ColorFloats(uint32_t argb, float out[4]) {
    out[0] = static_cast<float>(argb >> 16 & 0xFF) / 255.0f;
    out[1] = static_cast<float>(argb >> 8 & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24 & 0xFF) / 255.0f;
}

// Translates an assembled vs.1.1 shader into an ARB vertex program.
std::string TranslateShader(const std::vector<ShaderInstruction>& code) {
    // Declarations go into `s` and instructions into `body`, joined at the end. An empty result
    // means the shader cannot be expressed, which NativeCreateShader reports as an error.
    std::ostringstream s;
    // The position is collected in the temporary oPosT, because the closing lines must still read
    // it and an ARB program cannot read its result registers. c[] maps onto the 96 environment
    // parameters that DrawShader fills before each draw.
    s << "!!ARBvp1.0\nTEMP r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, oPosT;\nADDRESS a0;\n"
         "PARAM c[96] = { program.env[0..95] };\nPARAM two = { 2, 2, 2, 2 };\n";
    // Input vN becomes generic attribute N, the same numbers DrawShader uses when it points the
    // attribute arrays.
    for (int i = 0; i < 16; ++i) s << "ATTRIB v" << i << " = vertex.attrib[" << i << "];\n";
    std::vector<std::string> params;
    // Rewrites one operand. The leading minus and the swizzle or write mask are taken off, the
    // bare register is renamed, and the pieces are put back: "-c12.xyzw" becomes "-c[12].xyzw",
    // and "oT1.xy" becomes "result.texcoord[1].xy". Temporaries and inputs such as r3 or v0 keep
    // their names, which are declared above.
    auto reg = [&](std::string r, bool scalar) {
        std::string neg;
        if (!r.empty() && r[0] == '-') {
            neg = "-";
            r.erase(0, 1);
        }
        std::string swz;
        const size_t dot = r.find('.');
        // For a0 the component stays part of the name, so it is not split off as a swizzle.
        if (dot != std::string::npos && r.compare(0, 2, "a0") != 0) {
            swz = r.substr(dot);
            r.erase(dot);
        }
        if (r == "oPos")
            r = "oPosT";
        else if (r == "oD0")
            r = "result.color";
        else if (r == "oD1")
            r = "result.color.secondary";
        else if (r == "oFog")
            r = "result.fogcoord";
        else if (r == "oPts")
            r = "result.pointsize";
        else if (r.compare(0, 2, "oT") == 0)
            r = "result.texcoord[" + r.substr(2) + "]";
        else if (r[0] == 'c' && r.size() > 1 && r[1] != '[')
            r = "c[" + r.substr(1) + "]";
        else if (r.compare(0, 2, "c[") == 0) {
            std::string inner = r.substr(2, r.size() - 3);
            inner.erase(std::remove(inner.begin(), inner.end(), ' '), inner.end());
            r = "c[" + inner + "]";
        }
        // ARB scalar instructions demand an operand of exactly one component, so a longer swizzle
        // is cut to its first letter: "r2.zzzz" becomes "r2.z".
        if (scalar) swz = swz.empty() ? ".w" : std::string(".") + swz[1];
        return neg + r + swz;
    };
    // Names the constant `offset` places after the given one, for the rows of a matrix: "c4" with
    // offset 2 gives "c[6]". atoi starts after the letter c and stops at the first character that
    // is no digit.
    auto constant = [](const std::string& r, int offset) {
        return "c[" + std::to_string(std::atoi(r.c_str() + 1) + offset) + "]";
    };
    int defs = 0;
    std::ostringstream body;
    for (const ShaderInstruction& in : code) {
        const auto& o = in.operands;
        if (in.op == "def") {
            body << "MOV "
                 << "c[" << o[0].substr(1) << "], { " << o[1] << ", " << o[2] << ", " << o[3] << ", " << o[4]
                 << " };\n";
            ++defs;
            continue;
        }
        if (in.op == "nop") continue;
        // An ARB program can write its address register only with ARL, which takes a single
        // component, so a move to a0 gets this form of its own.
        if (in.op == "mov" && o[0].compare(0, 2, "a0") == 0) {
            body << "ARL a0.x, " << reg(o[1], true) << ";\n";
            continue;
        }
        // These instructions work on one component and spread the result, so their sources go
        // through reg() in its scalar form. The test uses the source names, before the renaming
        // below.
        const bool scalar = in.op == "rcp" || in.op == "rsq" || in.op == "exp" || in.op == "log" ||
                            in.op == "expp" || in.op == "logp";
        // Picks out the matrix macros by their form: four characters, m, a digit, another
        // character, a digit. ARB has no such instruction, so each row becomes a dot product with
        // the next constant. "m4x3 r0, v0, c4" gives DP4 r0.x with c[4], r0.y with c[5] and r0.z
        // with c[6].
        if (in.op[0] == 'm' && in.op.size() == 4 && in.op[1] != 'a' && in.op[1] != 'u' && in.op[1] != 'o') {
            const int srcN = in.op[1] - '0', rows = in.op[3] - '0';
            const char* dp = srcN == 4 ? "DP4" : "DP3";
            std::string d = reg(o[0], false);
            // Each row writes a single component, so a mask on the destination has to go before
            // ".x", ".y" and so on is appended.
            const size_t dot = d.find('.');
            if (dot != std::string::npos) d.erase(dot);
            for (int i = 0; i < rows; ++i)
                body << dp << " " << d << "."
                     << "xyzw"[i] << ", " << reg(o[1], false) << ", " << constant(o[2], i) << ";\n";
            continue;
        }
        std::string op = in.op;
        // The two assemblers use the same words for different things: plain exp and log are the
        // full-precision EX2 and LG2 here, while the partial-precision expp and logp are called
        // EXP and LOG. The tests form one chain, so a renamed instruction is not renamed a second
        // time.
        if (op == "exp")
            op = "ex2";
        else if (op == "log")
            op = "lg2";
        else if (op == "expp")
            op = "exp";
        else if (op == "logp")
            op = "log";
        // ARB mnemonics are upper case. The cast to unsigned char is there because toupper is
        // undefined for negative values.
        for (char& ch : op) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        body << op << " " << reg(o[0], false);
        // Operand 0 is the destination and keeps its write mask; the rest are sources, cut to one
        // component for the scalar instructions.
        for (size_t i = 1; i < o.size(); ++i) body << ", " << reg(o[i], scalar);
        body << ";\n";
    }
    // Constants defined in the text cannot be written from inside an ARB
    // program; such shaders fall back to MOVs into temporaries, which GL
    // refuses, so reject them up front.
    if (defs) return {};
    s << body.str();
    // Depth arrives as 0..w and GL clips to -w..w, so z becomes 2z - w: with w = 1, 0 goes to -1,
    // 0.5 to 0 and 1 to 1. The matrix path does the same with its clip matrices in
    // ApplyTransforms.
    s << "MOV result.position.xw, oPosT;\nMOV result.position.y, -oPosT.y;\n"
         "MAD result.position.z, oPosT.z, two.x, -oPosT.w;\nEND\n";
    return s.str();
}

// Seven rows of five characters, top row first, with '#' for a lit pixel. DrawText reads 35
// characters from a glyph without looking for an end, so a replacement needs the same length.
constexpr const char* kBoxGlyph = "######...##...##...##...##...######";

// Debug text: anything the tiny font lacks shows as a box.
const char* DebugGlyphRows(char c) {
    const char* rows = plat::TinyFontRows(c);
    return rows ? rows : kBoxGlyph;
}

}  // namespace

// Needs a current context. The names are written out whether or not the framebuffer turns out
// complete, so the caller has to delete them after a false result too. The new framebuffer and the
// depth renderbuffer are left bound, and the caller must bind its own again.
bool CreateColourDepthFramebuffer(int width, int height, GLuint* fbo, GLuint* colour, GLuint* depth) {
    glGenFramebuffers(1, fbo);
    glGenRenderbuffers(1, colour);
    glGenRenderbuffers(1, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, *colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, *depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

namespace {

// Turns the base class's state into GL calls. The Native methods either pass a change on at once
// (render states, viewport, lights) or only mark it (stages, textures, matrices), and Draw settles
// what is marked before it issues anything. Between calls the code relies on texture unit 0 being
// active, the matrix mode being modelview, the scissor test being on and no GLSL program being in
// use; whatever departs from that must put it back.
class GlDevice final : public DeviceBase {
  public:
    // Takes over the context, which the destructor deletes, but not the window. direct_ starts
    // true where the window is shown; only LeaveWindow changes it later, to false and for good.
    GlDevice(SDL_Window* window, SDL_GLContext context, const PresentParams& p, const Caps& caps)
        : DeviceBase(p, caps, 1 << 30), window_(window), context_(context), direct_(ShownDriver()) {}

    // GL deletes names in whichever context is current, so this one is made current first, and the
    // objects go before the context they live in.
    ~GlDevice() override {
        SDL_GL_MakeCurrent(window_, context_);
        for (auto& [id, t] : textures_) NativeReleaseTexture(t);
        for (auto& [id, s] : shaders_) NativeDeleteShader(s);
        for (auto& [id, b] : buffers_) NativeReleaseBuffer(b);
        if (spriteProgram_ != 0) glDeleteProgram(spriteProgram_);
        DestroyBackBuffer();
        SDL_GL_DeleteContext(context_);
    }

    // Run once, straight after construction. It returns false only if the framebuffer object
    // cannot be completed; the destructor then releases what was made.
    bool Init() {
        SDL_GL_MakeCurrent(window_, context_);
        // Presenting does not wait for the display's refresh.
        SDL_GL_SetSwapInterval(0);
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        // The upper bound of 8 is also the size of the arrays kept per stage (stageDrawn_,
        // QuadState::unitTexture2d, setOffset in SetArrays), which are indexed up to this count.
        // Raising it means enlarging them.
        caps_.maxSimultaneousTextures = std::clamp(static_cast<int>(units), 1, 8);
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        // Textures beyond 4096 texels a side are refused, as on the hardware
        // the content was made for; it also bounds what a broken image header can ask for.
        caps_.maxTextureSize = std::min(static_cast<int>(maxSize), 4096);
        arbLoaded_ = arb.Load();
        glGetIntegerv(GL_MAX_LIGHTS, &maxLights_);
        // Framebuffer objects are what render targets and reading the
        // picture back need: refuse a context without them.
        if (!CreateBackBuffer()) return false;
        // Drawing straight into the window needs no back buffer of its own. It was made only to
        // learn whether it can be, since LeaveWindow may ask for it later.
        if (direct_) DestroyBackBuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, BackFbo());
        // Must come before NativeViewport, which maps the viewport through the placement worked
        // out here.
        Place();
        // Texture rows are padded to 4 bytes, and uploads count on GL stepping over that padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Stays on for the device's life: glClear ignores the viewport and heeds only the scissor
        // box, which NativeViewport keeps equal to the viewport. Code that has to touch the whole
        // target turns it off and on again.
        glEnable(GL_SCISSOR_TEST);
        // Adds the specular part of lighting after texturing, so that a dark texture does not
        // swallow the highlight.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        Orient();
        NativeViewport();
        return true;
    }

    const char* BackendName() const override { return "gl"; }

    // One line of text in the 5 x 7 debug font, 8 pixels a character, inside
    // a 12-pixel line; drawn over everything, touching no cached state.
    Result DrawText(int x, int y, const char* text, uint32_t color) override {
        if (!text) return Result::InvalidCall;
        // On a lost device the call reports success and draws nothing; when drawing is impossible
        // for another reason it is an invalid call.
        if (!Drawable()) return lostState_ ? Result::Ok : Result::InvalidCall;
        std::vector<float> cells;
        for (int i = 0; text[i]; ++i) {
            const char* rows = DebugGlyphRows(text[i]);
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 5; ++c)
                    if (rows[r * 5 + c] == '#') {
                        // Character i starts 8 * i pixels along, with a margin of one pixel at its
                        // left and two above. With x = 10 the third character's first column is at
                        // 10 + 16 + 1 = 27. Each lit pixel adds one quad: four corners, eight
                        // floats.
                        const float px = static_cast<float>(x + i * 8 + 1 + c),
                                    py = static_cast<float>(y + 2 + r);
                        cells.insert(cells.end(), {px, py, px + 1, py, px + 1, py + 1, px, py + 1});
                    }
        }
        if (cells.empty()) return Result::Ok;
        const int w = renderTarget_ ? FindTexture(renderTarget_)->levels[0].width : params_.backBufferWidth;
        const int h = renderTarget_ ? FindTexture(renderTarget_)->levels[0].height : params_.backBufferHeight;
        // The corners are read from memory, and with a buffer bound GL would take their address as
        // an offset into it. Doing this before the client state is pushed also means the pop
        // restores binding 0, in step with boundArrayBuffer_.
        BindBuffer(GL_ARRAY_BUFFER, 0, &boundArrayBuffer_);
        // Nearly all state changed below comes back with the pop, so the device's records of what
        // GL holds (samplers_, stageDrawn_, screenSpace_) remain true without being touched.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        for (int u = 0; u < caps_.maxSimultaneousTextures; ++u) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            glDisable(GL_TEXTURE_2D);
        }
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_FOG);
        glDisable(GL_SCISSOR_TEST);
        ScreenViewport(w, h);
        glMatrixMode(GL_PROJECTION);
        // Attribute groups do not cover matrix contents, so both matrices are pushed by hand. GL
        // guarantees only two entries on the projection stack, which leaves no room for another
        // push inside this one.
        glPushMatrix();
        glLoadIdentity();
        ScreenOrtho(w, h, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        float c[4];
        ColorFloats(color, c);
        // The alpha byte of the colour is not used: the text is opaque, with blending off.
        glColor4f(c[0], c[1], c[2], 1.0f);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, cells.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(cells.size() / 2));
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopClientAttrib();
        glPopAttrib();
        // Makes the next draw set its array pointers again whatever address it brings.
        arraysBuffer_ = kNoBuffer;
        return Result::Ok;
    }

    // Uploads only the rectangle: a changed cell of a large texture costs its own texels.
    Result UpdateTextureRect(TextureId source, TextureId destination, const Rect& rect) override {
        // The short way is for one case: a system-memory source and a default-pool destination of
        // one level each, alike in size and format, where the destination is no render target and
        // has its contents. Anything else, null records included, goes to UpdateTexture, which
        // takes the whole texture.
        TextureRecord* s = FindTexture(source);
        TextureRecord* d = FindTexture(destination);
        GlFormat f;
        if (!s || !d || s->defaultPool || !d->defaultPool || s->levels.size() != 1 || d->levels.size() != 1 ||
            s->format != d->format || (d->usage & kUsageRenderTarget) || d->contentsLost || !d->native ||
            s->levels[0].width != d->levels[0].width || s->levels[0].height != d->levels[0].height ||
            !MapFormat(d->format, &f))
            return UpdateTexture(source, destination);
        if (lostState_ != 0) return Result::DeviceLost;
        const TextureLevel& from = s->levels[0];
        TextureLevel& to = d->levels[0];
        // The rectangle is cut to the texture, so a left edge of -3 becomes 0. If nothing remains
        // the call succeeds without counting an upload.
        const int left = std::max(0, rect.left), top = std::max(0, rect.top);
        const int right = std::min(to.width, rect.right), bottom = std::min(to.height, rect.bottom);
        if (right <= left || bottom <= top) return Result::Ok;
        ++stats_.textureUploads;
        const int texel = FormatBytes(d->format);
        for (int row = top; row < bottom; ++row) {
            // One byte offset serves both textures, as their size and format are the same. With
            // 2-byte texels and a pitch of 128, row 3 from column 5 starts at 3 * 128 + 10 = 394.
            const size_t at =
                static_cast<size_t>(row) * static_cast<size_t>(to.pitch) + static_cast<size_t>(left * texel);
            // The destination's memory copy is brought up to date first, and the upload reads from
            // that copy.
            std::memcpy(&to.bytes[at], &from.bytes[at], static_cast<size_t>((right - left) * texel));
        }
        glBindTexture(GL_TEXTURE_2D, d->native);
        // Rows are padded to 4 bytes, which the unpack alignment of 4 already expects.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, to.width);
        // With the row length and the two skips set, GL finds the rectangle inside the full level
        // by itself, so the call passes the level's first byte rather than the rectangle's.
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, left);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, top);
        glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, right - left, bottom - top, f.format, f.type,
                        to.bytes.data());
        // Other uploads hand over tightly described levels and expect these three at zero.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        // The upload left its texture bound on unit 0; without this the next draw could use it in
        // place of stage 0's own.
        RebindStages();
        return Result::Ok;
    }

    // Reads from the current render target, or from the back buffer if none is set. Framebuffer
    // objects store the top row first, so y counts from the top and no rows need turning. Each
    // result word is packed ARGB. A rectangle reaching outside the target is refused, not clipped.
    Result ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>* out) override {
        const int tw = renderTarget_ ? FindTexture(renderTarget_)->levels[0].width : params_.backBufferWidth;
        const int th =
            renderTarget_ ? FindTexture(renderTarget_)->levels[0].height : params_.backBufferHeight;
        if (!out || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > tw || y + h > th)
            return Result::InvalidCall;
        // The first read while drawing into the window moves the device off screen for good. If
        // that fails the device goes on drawing into the window and the read reports failure.
        if (ToWindow() && !LeaveWindow()) return Result::Failed;
        out->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        glDisable(GL_SCISSOR_TEST);
        glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out->data());
        glEnable(GL_SCISSOR_TEST);
        return Result::Ok;
    }

  protected:
    bool NativeCreateTexture(TextureId, TextureRecord& t) override {
        // System-pool textures get no GL object: native stays 0, which NativeFillTexture and Drawn
        // take as nothing to upload or draw.
        if (!t.defaultPool) return true;
        GlFormat f;
        if (!MapFormat(t.format, &f)) return false;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // GL expects a chain down to 1 x 1 unless told otherwise, and treats a texture with
        // missing levels as incomplete when a mipmap filter is used.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t.levels.size()) - 1);
        // This reserves storage only. The texels are undefined until NativeFillTexture or a
        // rectangle upload supplies them.
        for (size_t i = 0; i < t.levels.size(); ++i)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, t.levels[i].width,
                         t.levels[i].height, 0, f.format, f.type, nullptr);
        // A refused size or a lack of memory shows up here; the name is given back and the record
        // stays without a native texture.
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &name);
            return false;
        }
        t.native = name;
        if (t.usage & kUsageRenderTarget) {
            GLuint fbo = 0;
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
            // A render-target texture has colour only. With no depth buffer attached, GL lets each
            // fragment pass the depth test whatever the depth states say.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            // Back to the target that was being drawn to, before either way out of this block.
            glBindFramebuffer(GL_FRAMEBUFFER, CurrentFbo());
            if (!ok) {
                glDeleteFramebuffers(1, &fbo);
                glDeleteTextures(1, &name);
                t.native = 0;
                return false;
            }
            t.nativeFbo = fbo;
        }
        RebindStages();
        return true;
    }

    void NativeReleaseTexture(TextureRecord& t) override {
        // GL hands out deleted names again. An entry left behind would make ApplySampler believe a
        // new texture with the same name already has its filters set.
        if (t.native) samplers_.erase(t.native);
        if (t.nativeFbo) glDeleteFramebuffers(1, &t.nativeFbo);
        if (t.native) glDeleteTextures(1, &t.native);
        // Zeroed names make a second release do nothing, as when the destructor runs after
        // NativeLose.
        t.native = t.nativeFbo = 0;
    }

    // Sends each level from the record's memory to storage that NativeCreateTexture has already
    // reserved; sizes and formats cannot change here.
    void NativeFillTexture(TextureRecord& t) override {
        GlFormat f;
        if (!t.native || !MapFormat(t.format, &f)) return;
        glBindTexture(GL_TEXTURE_2D, t.native);
        for (size_t i = 0; i < t.levels.size(); ++i)
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, t.levels[i].width, t.levels[i].height,
                            f.format, f.type, t.levels[i].bytes.data());
        RebindStages();
    }

    // Clears only the viewport's area, because the scissor box follows it. The alpha written is 1
    // whatever the colour's top byte says.
    void NativeClear(uint32_t flags, uint32_t color, float z) override {
        float c[4];
        ColorFloats(color, c);
        glClearColor(c[0], c[1], c[2], 1.0f);
        glClearDepth(z);
        GLbitfield mask = 0;
        if (flags & kClearTarget) mask |= GL_COLOR_BUFFER_BIT;
        if (flags & kClearZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
        // glClear obeys the depth mask: with depth writes off, a depth clear would do nothing. The
        // mask goes on for the clear and then back to what ZWriteEnable asks for.
        glDepthMask(GL_TRUE);
        glClear(mask);
        glDepthMask(renderStates_[static_cast<size_t>(RenderState::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
    }

    void NativePresent() override {
        if (direct_) {
            // The picture is already in the window.
            SDL_GL_SwapWindow(window_);
        } else {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // The scissor box still holds the viewport and would cut both the clear and the copy.
            glDisable(GL_SCISSOR_TEST);
            // The stored image is top row first, the window bottom row first.
            // Bars show only where the picture leaves part of the window; a
            // window of the back buffer's own size takes a plain copy, which
            // filtering would not change but a software driver pays for on
            // every pixel.
            if (!placed_.fills) {
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            const Placement& o = placed_;
            // At equal size the copy names its destination rows from top to bottom, which turns
            // the picture over on the way. Any other size goes through the textured quad.
            const int bw = params_.backBufferWidth, bh = params_.backBufferHeight;
            if (o.w == bw && o.h == bh)
                glBlitFramebuffer(0, 0, bw, bh, o.x, o.y + o.h, o.x + o.w, o.y, GL_COLOR_BUFFER_BIT,
                                  GL_NEAREST);
            else
                DrawBackBufferScaled();
            SDL_GL_SwapWindow(window_);
            // Later draws expect the device's own target for both reading and drawing, which the
            // two bindings above had split.
            glBindFramebuffer(GL_FRAMEBUFFER, CurrentFbo());
            glEnable(GL_SCISSOR_TEST);
        }
        // The window may have changed size; bars drawn straight into it are
        // cleared for every frame, as the window's buffer is undefined after a swap.
        Place();
        // ClearBars leaves the scissor box on its last bar, so NativeViewport has to follow it.
        // That call also picks up the placement just worked out by Place.
        if (direct_) ClearBars();
        NativeViewport();
    }

    // Besides setting the viewport this ends screen-space mode, whose viewport covers the whole
    // target and whose matrices have replaced the 3-D ones. ApplyTransforms calls it for that
    // purpose.
    void NativeViewport() override {
        if (screenSpace_) {
            // Leaving screen space: the 3-D matrices and lighting come back at the next draw.
            screenSpace_ = false;
            transformsDirty_ = true;
            if (renderStates_[static_cast<size_t>(RenderState::Lighting)]) glEnable(GL_LIGHTING);
        }
        int x = viewport_.x, y = viewport_.y, w = viewport_.width, h = viewport_.height;
        // In the window a viewport is a part of the picture's place, scaled and counted from the
        // bottom. Off screen it is used as it stands, since row 0 is the picture's top row.
        if (ToWindow()) MapToWindow(&x, &y, &w, &h);
        glViewport(x, y, w, h);
        // GL clips neither clears nor wide points and lines to the viewport, so the scissor box
        // repeats it.
        glScissor(x, y, w, h);
        glDepthRange(viewport_.minZ, viewport_.maxZ);
    }

    // Most states go to GL at once. Those that GL sets in pairs (alpha reference and function,
    // source and destination blend) are read back from renderStates_, so the new value must
    // already be stored there when this is called.
    void NativeRenderState(RenderState state, uint32_t v) override {
        auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
        const auto& rs = renderStates_;
        auto get = [&](RenderState s) { return rs[static_cast<size_t>(s)]; };
        switch (state) {
            case RenderState::ZEnable:
                toggle(GL_DEPTH_TEST, v != 0);
                break;
            case RenderState::ZWriteEnable:
                glDepthMask(v ? GL_TRUE : GL_FALSE);
                break;
            case RenderState::ZFunc:
                glDepthFunc(CompareFunc(v));
                break;
            case RenderState::FillMode:
                glPolygonMode(GL_FRONT_AND_BACK, v == kFillPoint       ? GL_POINT
                                                 : v == kFillWireframe ? GL_LINE
                                                                       : GL_FILL);
                break;
            case RenderState::ShadeMode:
                glShadeModel(v == kShadeFlat ? GL_FLAT : GL_SMOOTH);
                break;
            case RenderState::AlphaTestEnable:
                toggle(GL_ALPHA_TEST, v != 0);
                break;
            case RenderState::AlphaRef:
            case RenderState::AlphaFunc:
                // The reference is a byte and GL wants 0..1: 128 becomes about 0.502. Bits above
                // the low eight are dropped.
                glAlphaFunc(CompareFunc(get(RenderState::AlphaFunc)),
                            static_cast<float>(get(RenderState::AlphaRef) & 0xFF) / 255.0f);
                break;
            case RenderState::AlphaBlendEnable:
                toggle(GL_BLEND, v != 0);
                break;
            case RenderState::SrcBlend:
            case RenderState::DestBlend:
                glBlendFunc(BlendFactor(get(RenderState::SrcBlend)),
                            BlendFactor(get(RenderState::DestBlend)));
                break;
            case RenderState::BlendOp:
                // Values not listed here mean plain addition.
                glBlendEquation(v == kBlendOpSubtract      ? GL_FUNC_SUBTRACT
                                : v == kBlendOpRevSubtract ? GL_FUNC_REVERSE_SUBTRACT
                                : v == kBlendOpMin         ? GL_MIN
                                : v == kBlendOpMax         ? GL_MAX
                                                           : GL_FUNC_ADD);
                break;
            case RenderState::CullMode:
                // Front faces are the clockwise ones as the picture shows
                // them; Orient() tells GL which way its rows run.
                if (v == kCullNone) {
                    glDisable(GL_CULL_FACE);
                } else {
                    glEnable(GL_CULL_FACE);
                    // Clockwise faces count as front, so culling the counter-clockwise ones drops
                    // GL's back faces.
                    glCullFace(v == kCullCcw ? GL_BACK : GL_FRONT);
                }
                break;
            case RenderState::DitherEnable:
                toggle(GL_DITHER, v != 0);
                break;
            case RenderState::FogEnable:
                toggle(GL_FOG, v != 0);
                break;
            case RenderState::FogColor: {
                float c[4];
                ColorFloats(v, c);
                glFogfv(GL_FOG_COLOR, c);
                break;
            }
            case RenderState::FogTableMode:
                glFogi(GL_FOG_MODE, v == kFogExp ? GL_EXP : v == kFogExp2 ? GL_EXP2 : GL_LINEAR);
                break;
            case RenderState::FogStart:
                // This and the next two states carry a float's bits in the 32-bit word.
                glFogf(GL_FOG_START, AsFloat(v));
                break;
            case RenderState::FogEnd:
                glFogf(GL_FOG_END, AsFloat(v));
                break;
            case RenderState::FogDensity:
                glFogf(GL_FOG_DENSITY, AsFloat(v));
                break;
            case RenderState::Lighting:
                toggle(GL_LIGHTING, v != 0);
                break;
            case RenderState::NormalizeNormals:
                toggle(GL_NORMALIZE, v != 0);
                break;
            case RenderState::TextureFactor:
                // The factor is a constant colour held by each texture unit, so the stages must be
                // set up again to pass it on.
                stagesDirty_ = true;
                break;
            case RenderState::Ambient: {
                float c[4];
                ColorFloats(v, c);
                c[3] = 1.0f;
                glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
                break;
            }
            default:
                break;
        }
    }

    // Only marks the change. ApplyStages reads stageStates_ at the next draw, so a run of state
    // changes costs one pass.
    void NativeStageState(int, StageState, uint32_t) override { stagesDirty_ = true; }
    // A new texture on a stage whose states stay the same needs only the
    // bind (and the texture's own filtering when it differs).
    void NativeBindTexture(int stage, TextureRecord*) override { texturesDirty_ |= 1u << stage; }

    // Kinds from Texture0 up are texture matrices, which ApplyTexCoordSource loads along with the
    // stages; the others wait for ApplyTransforms.
    void NativeTransform(TransformKind kind) override {
        if (static_cast<int>(kind) >= static_cast<int>(TransformKind::Texture0))
            stagesDirty_ = true;
        else
            transformsDirty_ = true;
    }

    // The material alone; the same one again costs nothing unless vertex
    // colours have been standing in for its diffuse colour.
    void NativeMaterial() override {
        if (materialApplied_ && !colorMaterialOn_ &&
            std::memcmp(&appliedMaterial_, &material_, sizeof material_) == 0)
            return;
        auto set = [](GLenum face, GLenum what, const ColorValue& c) {
            const float v[4] = {c.r, c.g, c.b, c.a};
            glMaterialfv(face, what, v);
        };
        set(GL_FRONT_AND_BACK, GL_DIFFUSE, material_.diffuse);
        set(GL_FRONT_AND_BACK, GL_AMBIENT, material_.ambient);
        set(GL_FRONT_AND_BACK, GL_SPECULAR, material_.specular);
        set(GL_FRONT_AND_BACK, GL_EMISSION, material_.emissive);
        // GL raises an error for a shininess outside 0..128 and would keep the old value.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
        appliedMaterial_ = material_;
        materialApplied_ = true;
    }

    void NativeLighting() override {
        // The material goes first; when it is unchanged this costs a comparison.
        NativeMaterial();
        const GLint maxLights = maxLights_;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // GL multiplies a light's position and direction by the modelview matrix at the moment
        // they are set. The lights are in world space, so the view matrix alone has to be loaded,
        // without any object's world matrix.
        glLoadMatrixf(&transforms_[static_cast<int>(TransformKind::View)].m[0][0]);
        for (int i = 0; i < maxLights; ++i) {
            const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
            auto it = lights_.find(i);
            // GL has maxLights_ lights, and each is visited, so one that was switched off or
            // removed is disabled too. Lights numbered beyond the limit are not shown.
            const bool on = it != lights_.end() && lightEnabled_[i];
            if (!on) {
                glDisable(light);
                continue;
            }
            const LightDesc& l = it->second;
            const float d[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, 1},
                        s[4] = {l.specular.r, l.specular.g, l.specular.b, 1},
                        a[4] = {l.ambient.r, l.ambient.g, l.ambient.b, 1};
            glLightfv(light, GL_DIFFUSE, d);
            glLightfv(light, GL_SPECULAR, s);
            glLightfv(light, GL_AMBIENT, a);
            if (l.type == kLightDirectional) {
                // The description says which way the light travels, while GL wants the way towards
                // it, with w = 0 for a light infinitely far off. A light shining down, (0, -1, 0),
                // is placed at (0, 1, 0, 0).
                const float p[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0};
                glLightfv(light, GL_POSITION, p);
                // 180 means no cone. It has to be set each time, as the same GL light may have
                // been a spot before.
                glLightf(light, GL_SPOT_CUTOFF, 180);
            } else {
                const float p[4] = {l.position[0], l.position[1], l.position[2], 1};
                glLightfv(light, GL_POSITION, p);
                glLightf(light, GL_CONSTANT_ATTENUATION, l.attenuation0);
                glLightf(light, GL_LINEAR_ATTENUATION, l.attenuation1);
                glLightf(light, GL_QUADRATIC_ATTENUATION, l.attenuation2);
                if (l.type == kLightSpot) {
                    glLightfv(light, GL_SPOT_DIRECTION, l.direction);
                    // phi is the full cone in radians, and GL takes half of it in degrees: 1.0472
                    // becomes 30. Apart from 180, GL accepts nothing above 90, hence the limit.
                    glLightf(light, GL_SPOT_CUTOFF, std::min(90.0f, l.phi * 0.5f * 57.29578f));
                } else {
                    glLightf(light, GL_SPOT_CUTOFF, 180);
                }
            }
            glEnable(light);
        }
        glPopMatrix();
    }

    // A null record means the back buffer. A texture without a framebuffer object is refused
    // before anything changes.
    bool NativeRenderTarget(TextureRecord* t) override {
        if (t && !t->nativeFbo) return false;
        // Taken before currentTargetFbo_ changes, because ToWindow depends on it. Rows run the
        // other way in the window than in a framebuffer object, so crossing between them needs
        // Orient; moving from one texture to another does not.
        const bool wasWindow = ToWindow();
        glBindFramebuffer(GL_FRAMEBUFFER, t ? t->nativeFbo : BackFbo());
        currentTargetFbo_ = t ? t->nativeFbo : 0;
        if (wasWindow != ToWindow()) Orient();
        return true;
    }

    // Vertices from memory (the draws that bring their own): no buffer is bound.
    void NativeDraw(Primitive type, const uint8_t* vertices, int stride, int first, int count,
                    const uint16_t* indices, int indexCount) override {
        // Both unbound, since the pointers are addresses in memory and GL would read them as
        // offsets into a bound buffer. The final -1 says that the largest index is unknown.
        BindBuffer(GL_ARRAY_BUFFER, 0, &boundArrayBuffer_);
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0, &boundElementBuffer_);
        Draw(type, reinterpret_cast<uintptr_t>(vertices), 0, stride, first, count, indices != nullptr,
             reinterpret_cast<uintptr_t>(indices), indexCount, -1);
    }

    // Vertices and indices from buffer objects: a buffer's bytes go to the
    // driver once and again only where a lock changed them.
    void NativeDrawBuffers(Primitive type, BufferRecord& vertices, int stride, int baseVertex, int first,
                           int count, BufferRecord* indices, int startIndex, int indexCount) override {
        // The largest index the draw may use, limited to the vertices given: a buffer maximum of
        // 500 with count 24 gives 23. It is -1 without indices.
        const int maxIndex = indices ? std::min(indices->maxIndex, count - 1) : -1;
        if (vertices.refills > 1) {
            // Vertices refilled again and again after they were drawn
            // (skinned characters, effects) go from memory, which the driver streams through an
            // upload buffer of its own: a buffer object specified again
            // under draws still queued costs a software driver several times
            // more than the copy.
            if (vertices.native) NativeReleaseBuffer(vertices);
            BindBuffer(GL_ARRAY_BUFFER, 0, &boundArrayBuffer_);
            BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0, &boundElementBuffer_);
            // Moving the base address by baseVertex does the work of a base-vertex draw, so the
            // indices are used as they are. Indices are 16 bits, hence the 2 bytes for each.
            const uintptr_t base = reinterpret_cast<uintptr_t>(vertices.bytes.data()) +
                                   static_cast<uintptr_t>(baseVertex) * static_cast<uintptr_t>(stride);
            const uintptr_t idx = indices ? reinterpret_cast<uintptr_t>(indices->bytes.data()) +
                                                static_cast<uintptr_t>(startIndex) * 2u
                                          : 0u;
            Draw(type, base, 0, stride, first, count, indices != nullptr, idx, indexCount, maxIndex);
            return;
        }
        // The index buffer is brought up to date only after the vertex buffer has succeeded.
        if (!Current(vertices, GL_ARRAY_BUFFER, &boundArrayBuffer_) ||
            (indices && !Current(*indices, GL_ELEMENT_ARRAY_BUFFER, &boundElementBuffer_))) {
            // The driver refused a buffer: draw from memory instead.
            DeviceBase::NativeDrawBuffers(type, vertices, stride, baseVertex, first, count, indices,
                                          startIndex, indexCount);
            return;
        }
        // Current does not bind a buffer that is already up to date, so the bindings are settled
        // here; BindBuffer makes it free where they are right already.
        BindBuffer(GL_ARRAY_BUFFER, vertices.native, &boundArrayBuffer_);
        if (indices) BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->native, &boundElementBuffer_);
        // Offsets into the bound buffers stand where pointers stand for memory.
        const uintptr_t base = static_cast<uintptr_t>(baseVertex) * static_cast<uintptr_t>(stride);
        const uintptr_t idx = indices ? static_cast<uintptr_t>(startIndex) * 2u : 0u;
        Draw(type, base, vertices.native, stride, first, count, indices != nullptr, idx, indexCount,
             maxIndex);
    }

    void NativeReleaseBuffer(BufferRecord& b) override {
        if (!b.native) return;
        // Deleting a bound buffer unbinds it.
        if (boundArrayBuffer_ == b.native) boundArrayBuffer_ = 0;
        if (boundElementBuffer_ == b.native) boundElementBuffer_ = 0;
        // The name may be handed out again for another buffer, and Draw would then take the old
        // array pointers for valid ones.
        if (arraysBuffer_ == b.native) arraysBuffer_ = kNoBuffer;
        glDeleteBuffers(1, &b.native);
        b.native = 0;
        b.MarkStale(0, static_cast<int>(b.bytes.size()));
    }

    // `vertices` and `indices` are addresses, or offsets into the bound
    // buffers; `maxIndex` (when not negative) bounds the indices drawn.
    void Draw(Primitive type, uintptr_t vertices, GLuint buffer, int stride, int first, int count,
              bool indexed, uintptr_t indices, int indexCount, int maxIndex) {
        // The order matters: ApplyStages fills stageDrawn_, which PlainSprite reads further down,
        // and ApplyTransforms loads the matrices the sprite program uses.
        ApplyStages();
        // Vertices already in screen pixels skip the 3-D matrices. A vertex shader takes
        // precedence over that layout bit.
        const bool pretransformed = !shader_ && (layout_ & kVertexXyzRhw);
        ApplyTransforms(pretransformed);
        if (shader_) {
            // The shader path sets pointers of its own, so the record of the fixed-function ones
            // is dropped. `first` is folded into the address, because DrawShader starts at vertex
            // 0.
            arraysBuffer_ = kNoBuffer;
            DrawShader(type, vertices + static_cast<uintptr_t>(first) * static_cast<uintptr_t>(stride),
                       stride, count, indexed, indices, indexCount);
            return;
        }
        // The pointers are set again only if the address, buffer, stride, layout or use of vertex
        // colours differs from last time. kNoBuffer matches no buffer a draw brings, so storing it
        // forces this.
        if (vertices != arraysBase_ || buffer != arraysBuffer_ || stride != arraysStride_ ||
            layout_ != arraysLayout_ ||
            renderStates_[static_cast<size_t>(RenderState::ColorVertex)] != arraysColorVertex_)
            SetArrays(vertices, buffer, stride);
        // BindSpriteProgram comes last because it switches the program on. It is off again right
        // after the draw, so the other draws keep the fixed pipeline.
        const bool sprite = pretransformed && PlainSprite() && BindSpriteProgram();
        Issue(type, first, count, indexed, indices, indexCount, maxIndex);
        if (sprite) glUseProgram(0);
    }

    // A screen-space draw of one texture times the vertex colour, with
    // nothing else on: the 2-D layers' sprites.
    bool PlainSprite() const {
        // Each condition rules out something the small sprite program does not do: a second
        // texture, a specular colour, fog, flat shading, other combine modes, generated or
        // transformed coordinates. stageDrawn_ is what ApplyStages left for this same draw. A new
        // feature of the fixed path needs its own condition here.
        auto state = [&](RenderState r) { return renderStates_[static_cast<size_t>(r)]; };
        const uint32_t* st = stageStates_[0];
        auto stage = [&](StageState s) { return st[static_cast<int>(s)]; };
        const bool secondStage = caps_.maxSimultaneousTextures > 1 && stageDrawn_[1];
        return stageDrawn_[0] && !secondStage && !(layout_ & kVertexSpecular) && (layout_ & kVertexTex1) &&
               state(RenderState::FogEnable) == 0 && state(RenderState::AlphaTestEnable) == 0 &&
               state(RenderState::ShadeMode) != kShadeFlat && stage(StageState::ColorOp) == kTexOpModulate &&
               stage(StageState::ColorArg1) == kTexArgTexture &&
               stage(StageState::ColorArg2) == kTexArgDiffuse &&
               stage(StageState::AlphaOp) == kTexOpModulate &&
               stage(StageState::AlphaArg1) == kTexArgTexture &&
               stage(StageState::AlphaArg2) == kTexArgDiffuse &&
               (stage(StageState::TexCoordIndex) & kTexCoordCameraSpaceNormal) == 0 &&
               stage(StageState::TextureTransformFlags) == 0;
    }

    // The fixed-function program a software rasterizer builds for a sprite
    // interpolates and divides in perspective what screen space never needs;
    // this one draws the same pixels for a good part less of each pixel's
    // work, and a full-screen picture fading over the scene costs that much
    // less. Made on first use; where it cannot be, sprites stay fixed-function.
    bool BindSpriteProgram() {
        // One attempt in the device's life: after a failure the flag keeps later sprites from
        // compiling the shaders again at each draw.
        if (!spriteProgramTried_) {
            spriteProgramTried_ = true;
            spriteProgram_ = MakeSpriteProgram();
        }
        if (spriteProgram_ == 0) return false;
        glUseProgram(spriteProgram_);
        return true;
    }

    static GLuint MakeSpriteProgram() {
        // ftransform takes the matrices ApplyTransforms has loaded, so positions match the fixed
        // pipeline. noperspective, which needs GLSL 1.30, leaves out the division for each pixel.
        // The sampler is never assigned and so keeps its initial value 0, the unit stage 0 uses.
        static const char* const kVertex =
            "#version 130\n"
            "noperspective out vec4 colour;\n"
            "noperspective out vec2 uv;\n"
            "void main() {\n"
            "    gl_Position = ftransform();\n"
            "    colour = gl_Color;\n"
            "    uv = gl_MultiTexCoord0.xy;\n"
            "}\n";
        static const char* const kFragment =
            "#version 130\n"
            "uniform sampler2D picture;\n"
            "noperspective in vec4 colour;\n"
            "noperspective in vec2 uv;\n"
            "void main() { gl_FragColor = texture(picture, uv) * colour; }\n";
        // Gives 0 when the text does not compile, having deleted the failed shader.
        auto compile = [](GLenum kind, const char* text) -> GLuint {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (ok) return shader;
            glDeleteShader(shader);
            return 0;
        };
        const GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
        GLuint program = 0;
        // Program 0 covers both kinds of failure, a shader that did not compile and a link that
        // did not succeed.
        if (vs != 0 && fs != 0) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint ok = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok) {
                glDeleteProgram(program);
                program = 0;
            }
        }
        // The program keeps what it needs; the shaders go with it.
        if (vs != 0) glDeleteShader(vs);
        if (fs != 0) glDeleteShader(fs);
        if (program == 0)
            plat::DebugPrintf("GlDevice: no sprite program; sprites are drawn fixed-function\n");
        return program;
    }

    // Addresses in memory, or offsets into the bound buffer, as GL takes them.
    static const void* At(uintptr_t address) { return reinterpret_cast<const void*>(address); }

    // Remembers what the pointers were set for, so Draw can skip this, then walks the packed
    // vertex in its fixed order: position, normal, diffuse, specular, texture coordinates.
    // `offset` steps over each part that is present. For a screen-space position with a diffuse
    // colour, the colour is at 16 and the first coordinates at 20.
    void SetArrays(uintptr_t vertices, GLuint buffer, int stride) {
        arraysBase_ = vertices;
        arraysBuffer_ = buffer;
        arraysStride_ = stride;
        arraysLayout_ = layout_;
        arraysColorVertex_ = renderStates_[static_cast<size_t>(RenderState::ColorVertex)];
        int offset = 0;
        glEnableClientState(GL_VERTEX_ARRAY);
        if (layout_ & kVertexXyz) {
            glVertexPointer(3, GL_FLOAT, stride, At(vertices));
            offset = 12;
        } else {
            glVertexPointer(3, GL_FLOAT, stride,
                            At(vertices));  // rhw ignored: no perspective on screen-space draws
            offset = 16;
        }
        if (layout_ & kVertexNormal) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, At(vertices + static_cast<uintptr_t>(offset)));
            offset += 12;
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
            // Without normals in the vertices GL would use whichever normal was current last, so a
            // fixed one is set.
            glNormal3f(0, 0, -1);
        }
        const bool colorVertex = renderStates_[static_cast<size_t>(RenderState::ColorVertex)] != 0;
        if (layout_ & kVertexDiffuse) {
            glEnableClientState(GL_COLOR_ARRAY);
            // GL_BGRA as the size reads bytes in the order blue, green, red, alpha, which is a
            // packed ARGB word in little-endian memory.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, At(vertices + static_cast<uintptr_t>(offset)));
            offset += 4;
            if (colorVertex) {
                // The mode is chosen before the switch goes on: enabling copies the current colour
                // at once into whatever material values are being tracked, and GL's initial choice
                // includes the ambient colour.
                glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
                glEnable(GL_COLOR_MATERIAL);
            } else {
                glDisable(GL_COLOR_MATERIAL);
            }
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            glDisable(GL_COLOR_MATERIAL);
            // White leaves a texture unchanged when the stage multiplies by the diffuse colour.
            glColor4f(1, 1, 1, 1);
        }
        // While vertex colours stand in for the diffuse colour the material
        // set last is not what GL holds.
        const bool tracking = (layout_ & kVertexDiffuse) && colorVertex;
        if (tracking || colorMaterialOn_) materialApplied_ = false;
        colorMaterialOn_ = tracking;
        // Steps over the specular colour's four bytes so that the texture coordinates are found in
        // the right place.
        if (layout_ & kVertexSpecular) offset += 4;
        // Each unit reads the coordinate set of its own number; units past
        // the last set read the first one.
        const int sets = VertexTexSets(layout_);
        // Sets may differ in length, so each one's start is worked out first. Starting at 20, a
        // set of two floats followed by one of three gives the offsets 20 and 28.
        int setOffset[8] = {};
        for (int set = 0, o = offset; set < sets; ++set) {
            setOffset[set] = o;
            o += 4 * VertexTexFloats(layout_, set);
        }
        for (int unit = 0; unit < std::min(caps_.maxSimultaneousTextures, 8); ++unit) {
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            if (sets > 0) {
                const int set = unit < sets ? unit : 0;
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(VertexTexFloats(layout_, set), GL_FLOAT, stride,
                                  At(vertices + static_cast<uintptr_t>(setOffset[set])));
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        // The client side has an active unit of its own. DrawText's switching of the coordinate
        // array applies to whichever unit is left here.
        glClientActiveTexture(GL_TEXTURE0);
    }

    static void Issue(Primitive type, int first, int count, bool indexed, uintptr_t indices, int indexCount,
                      int maxIndex) {
        // With a known bound GL is promised that the indices lie in 0..maxIndex, which lets a
        // driver process just those vertices. The bound must not be too small. `first` matters
        // only to draws without indices.
        if (indexed && maxIndex >= 0)
            glDrawRangeElements(PrimitiveMode(type), 0, static_cast<GLuint>(maxIndex), indexCount,
                                GL_UNSIGNED_SHORT, At(indices));
        else if (indexed)
            glDrawElements(PrimitiveMode(type), indexCount, GL_UNSIGNED_SHORT, At(indices));
        else
            glDrawArrays(PrimitiveMode(type), first, count);
    }

    bool NativeCreateShader(ShaderRecord& s, std::string* errors) override {
        if (!arbLoaded_) {
            if (errors) *errors = "vertex programs are not supported";
            return false;
        }
        // The text is made afresh from the instructions kept in the record. An empty one means the
        // shader defines constants of its own.
        const std::string text = TranslateShader(s.code);
        if (text.empty()) {
            if (errors) *errors = "constants defined in the shader text are not supported";
            return false;
        }
        GLuint prog = 0;
        arb.GenProgramsARB(1, &prog);
        arb.BindProgramARB(GL_VERTEX_PROGRAM_ARB, prog);
        // Takes an error left by an earlier call off GL, so that the check below speaks for this
        // program.
        glGetError();
        arb.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                             static_cast<GLsizei>(text.size()), text.data());
        if (glGetError() != GL_NO_ERROR) {
            // The message is fetched before the program is deleted.
            if (errors) *errors = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
            arb.DeleteProgramsARB(1, &prog);
            return false;
        }
        s.native = prog;
        return true;
    }

    void NativeDeleteShader(ShaderRecord& s) override {
        // A name other than 0 exists only if the entry points were loaded, so this call through
        // the table needs no check of its own.
        if (s.native) arb.DeleteProgramsARB(1, &s.native);
        s.native = 0;
    }

    void NativeGamma() override {
        if (params_.windowed) return;  // a window leaves the desktop's ramp alone
        // Each ramp is an array of 256 16-bit values, as SDL expects.
        SDL_SetWindowGammaRamp(window_, gamma_.red, gamma_.green, gamma_.blue);
    }

    void NativeLose() override {
        // Default-pool textures lose their GL objects here; system-pool ones have none to lose.
        for (auto& [id, t] : textures_)
            if (t.defaultPool) NativeReleaseTexture(t);
        // Buffers keep their bytes; their GL copies are made again on first
        // use, so nothing drawn after a loss names an object from before it.
        for (auto& [id, b] : buffers_) NativeReleaseBuffer(b);
        // The target in use may have been one of the textures just released, and deleting a bound
        // framebuffer drops the binding to the window. The device therefore goes back to the back
        // buffer, and Orient marks matrices and stages for renewal.
        glBindFramebuffer(GL_FRAMEBUFFER, BackFbo());
        currentTargetFbo_ = 0;
        Orient();
    }

    void NativeReset() override {
        // The old back buffer is freed before a new one of the size in params_ is made, because
        // CreateBackBuffer overwrites the stored names. Place then has to run before
        // NativeViewport, which uses its result.
        DestroyBackBuffer();
        if (!direct_) CreateBackBuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, BackFbo());
        currentTargetFbo_ = 0;
        Place();
        Orient();
        NativeViewport();
    }

  private:
    // Where the back buffer shows in the window: GL's rows, bottom first.
    struct Placement {
        // The lower left corner and the size of the picture, in window pixels.
        int x = 0, y = 0, w = 0, h = 0;
        // Window pixels for each back-buffer pixel, the same both ways.
        double scale = 1;
        // The whole drawable area, from which ClearBars works out what the picture leaves free.
        int windowWidth = 0, windowHeight = 0;
        bool fills = true;  // no bars
    };

    // A window no one sees is drawn off screen: the offscreen driver's
    // surface also keeps the size it was made with whatever the window is
    // told afterwards (the smallest size a window may have, say).
    static bool ShownDriver() {
        // Without a current video driver the answer is false as well, and drawing goes off screen.
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    }

    // 0 is GL's name for the window's own framebuffer.
    GLuint BackFbo() const { return direct_ ? 0 : backFbo_; }
    GLuint CurrentFbo() const { return currentTargetFbo_ ? currentTargetFbo_ : BackFbo(); }
    // Drawing into the back buffer goes straight into the window.
    bool ToWindow() const { return direct_ && currentTargetFbo_ == 0; }

    // The largest picture of the back buffer's aspect that fits the window, centred.
    void Place() {
        // A 640 x 480 picture in a 1920 x 1080 window gets the smaller of 3 and 2.25 as its scale,
        // so it is 1440 x 1080 at x = 240, y = 0, with a bar of 240 pixels on either side.
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        const int bw = params_.backBufferWidth, bh = params_.backBufferHeight;
        Placement o;
        o.scale = std::min(static_cast<double>(dw) / bw, static_cast<double>(dh) / bh);
        // A drawable area of zero size would give an empty picture. The window is then treated as
        // being the back buffer's own size, so scale and placement remain usable.
        if (o.scale <= 0) {
            o.scale = 1;
            dw = bw;
            dh = bh;
        }
        o.w = static_cast<int>(bw * o.scale);
        o.h = static_cast<int>(bh * o.scale);
        o.x = (dw - o.w) / 2;
        o.y = (dh - o.h) / 2;
        o.windowWidth = dw;
        o.windowHeight = dh;
        o.fills = o.w == dw && o.h == dh;
        // Compared with the old placement, so this must stand before placed_ is replaced. Clearing
        // the flag makes the next screen-space draw set its viewport again.
        if (direct_ && (o.w != placed_.w || o.h != placed_.h || o.x != placed_.x || o.y != placed_.y))
            screenSpace_ = false;  // the screen-space viewport is the picture's place
        placed_ = o;
    }

    // A rectangle of back-buffer pixels (top row first) as window pixels
    // (bottom row first); edges are rounded alike so neighbours still meet.
    void MapToWindow(int* x, int* y, int* w, int* h) const {
        // Edges are scaled rather than sizes, and y is turned over. At scale 2.25 with x offset
        // 240, the top left quarter (0, 0, 320, 240) of a 640 x 480 picture becomes left 240,
        // bottom 540, width 720, height 540.
        const Placement& o = placed_;
        const int bh = params_.backBufferHeight;
        auto along = [&](int v) { return static_cast<int>(std::lround(v * o.scale)); };
        const int left = o.x + along(*x), right = o.x + along(*x + *w);
        const int bottom = o.y + along(bh - (*y + *h)), top = o.y + along(bh - *y);
        *x = left;
        *y = bottom;
        *w = std::max(0, right - left);
        *h = std::max(0, top - bottom);
    }

    // Screen-space draws cover the whole target: the picture's place in the window.
    void ScreenViewport(int w, int h) const {
        if (ToWindow())
            glViewport(placed_.x, placed_.y, placed_.w, placed_.h);
        else
            glViewport(0, 0, w, h);
    }
    // Screen pixels, top row first: stored so in a framebuffer object, shown
    // so by the window, whose rows run the other way.
    void ScreenOrtho(int w, int h, double zNear, double zFar) const {
        // In the window y = 0 must land on GL's highest row, so bottom and top are given as h and
        // 0. Off screen y = 0 is row 0, which holds the picture's top.
        if (ToWindow())
            glOrtho(0, w, h, 0, zNear, zFar);
        else
            glOrtho(0, w, 0, h, zNear, zFar);
    }

    // The window's rows run bottom first, a framebuffer object's top first as
    // stored: the flip between them mirrors the winding GL sees.
    void Orient() {
        // Call this after direct_ or currentTargetFbo_ has changed, as it asks ToWindow. The
        // matrices are marked because their y flip depends on the answer, and the stages because
        // the magnification filter in ApplySampler does too.
        glFrontFace(ToWindow() ? GL_CW : GL_CCW);
        transformsDirty_ = true;
        screenSpace_ = false;
        stagesDirty_ = true;
    }

    void ClearBars() {
        const Placement& o = placed_;
        if (o.fills) return;
        // glClear is confined by the scissor box alone, so each bar is a scissor box and a clear.
        // The left and right bars take the window's full height, and the other two only the
        // picture's width, so nothing is cleared twice. Empty bars are skipped. The box is left on
        // the last bar and the caller must set it again.
        glClearColor(0, 0, 0, 1);
        auto bar = [](int x, int y, int w, int h) {
            if (w <= 0 || h <= 0) return;
            glScissor(x, y, w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        };
        bar(0, 0, o.x, o.windowHeight);
        bar(o.x + o.w, 0, o.windowWidth - o.x - o.w, o.windowHeight);
        bar(o.x, 0, o.w, o.y);
        bar(o.x, o.y + o.h, o.w, o.windowHeight - o.y - o.h);
    }

    // Something reads the picture back: from now on the back buffer is drawn
    // off screen, where it is kept at its own size; the frame drawn so far is
    // taken from the window.
    bool LeaveWindow() {
        if (!CreateBackBuffer()) {
            // Also binds the window's framebuffer again, which is the right one because direct_ is
            // still true.
            DestroyBackBuffer();
            return false;
        }
        DebugPrintf("gfx: the picture is read back: drawing it off screen from now on\n");
        const Placement& o = placed_;
        const int bw = params_.backBufferWidth, bh = params_.backBufferHeight;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backFbo_);
        glDisable(GL_SCISSOR_TEST);
        // The destination rows are named from bh down to 0, which stores the window's top row
        // first. Scaling the picture back to its own size is filtered; an equal size is copied
        // exactly.
        glBlitFramebuffer(o.x, o.y, o.x + o.w, o.y + o.h, 0, bh, bw, 0, GL_COLOR_BUFFER_BIT,
                          o.w == bw && o.h == bh ? GL_NEAREST : GL_LINEAR);
        glEnable(GL_SCISSOR_TEST);
        // Has to change before the calls below: Orient and NativeViewport both ask ToWindow, and
        // must now set things up for the framebuffer object.
        direct_ = false;
        glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        Orient();
        NativeViewport();
        return true;
    }

    // `bound` has to match what GL has bound, so array and element buffers are to be bound through
    // here and nowhere else; NativeReleaseBuffer corrects the records when a bound buffer is
    // deleted.
    static void BindBuffer(GLenum target, GLuint name, GLuint* bound) {
        if (*bound == name) return;
        glBindBuffer(target, name);
        *bound = name;
    }

    // Makes the buffer object hold the record's bytes: made on first use,
    // the changed range sent after a lock. A buffer sent whole again (a
    // discard, or bytes refreshed every frame) gets new storage, so the
    // driver never waits on draws still reading the old.
    bool Current(BufferRecord& b, GLenum target, GLuint* bound) {
        const auto size = static_cast<GLsizeiptr>(b.bytes.size());
        if (!b.native) {
            // Clears an older error so that the check after the upload concerns this buffer. A
            // failure usually means no memory, and the caller then draws from the record's own
            // bytes.
            glGetError();
            glGenBuffers(1, &b.native);
            BindBuffer(target, b.native, bound);
            glBufferData(target, size, b.bytes.data(), GL_STATIC_DRAW);
            if (glGetError() != GL_NO_ERROR) {
                NativeReleaseBuffer(b);
                return false;
            }
            b.staleBegin = b.staleEnd = 0;
            return true;
        }
        // The changed part is the byte range from staleBegin up to but not including staleEnd;
        // equal ends mean nothing to send. This returns without binding, so the caller binds the
        // buffer itself.
        if (b.staleBegin == b.staleEnd) return true;
        BindBuffer(target, b.native, bound);
        // A range of the whole buffer is replaced outright; a smaller one, say bytes 64 to 128,
        // sends just those 64 bytes into the existing storage.
        if (b.staleBegin == 0 && b.staleEnd >= size)
            glBufferData(target, size, b.bytes.data(), GL_STREAM_DRAW);
        else
            glBufferSubData(target, b.staleBegin, b.staleEnd - b.staleBegin, b.bytes.data() + b.staleBegin);
        b.staleBegin = b.staleEnd = 0;
        return true;
    }

    // The back buffer's colour is a texture, so a scaled present can draw it
    // as a textured quad (see DrawBackBufferScaled).
    bool CreateBackBuffer() {
        // Overwrites the stored names, so an earlier back buffer must be destroyed first. On
        // failure the names remain and DestroyBackBuffer frees them. It leaves the new framebuffer
        // bound in either case.
        const int w = params_.backBufferWidth, h = params_.backBufferHeight;
        glGenFramebuffers(1, &backFbo_);
        glGenTextures(1, &backColor_);
        glGenRenderbuffers(1, &backDepth_);
        // Unit 0 is the one RebindStages marks, so the binding disturbed here is put right at the
        // next draw.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, backColor_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps the smooth filter from mixing in the opposite edge along the picture's
        // border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The texture has one level; without this GL would look for more.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        RebindStages();
        glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColor_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // Shows the back buffer scaled into its place in the window (bound for
    // drawing) as one textured quad of the fixed pipeline. A scaled blit
    // would do the same, but the software driver builds the shader of its
    // blits anew in every process, a large part of the time to the first
    // frame; the quad's shader is one the driver keeps between runs. The
    // device's GL state that the quad changes is saved around it and comes
    // back whole.
    void DrawBackBufferScaled() {
        const Placement& o = placed_;
        const QuadState saved = SaveQuadState();
        glViewport(o.x, o.y, o.w, o.h);
        // Lighting, fog, tests and blending would change the picture, and the scissor box would
        // cut it.
        for (GLenum cap : kQuadCaps) glDisable(cap);
        if (arbLoaded_) glDisable(GL_VERTEX_PROGRAM_ARB);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Counts down so that unit 0 is the active one when the loop ends; the lines after it
        // depend on that.
        for (int unit = caps_.maxSimultaneousTextures - 1; unit >= 0; --unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glDisable(GL_TEXTURE_2D);
        }
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, backColor_);
        // The texel replaces the current colour, so whatever colour was set last does not tint the
        // picture.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        const GLenum modes[3] = {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE};
        // With identity matrices the corners are given directly in GL's -1..1 square, which the
        // viewport above maps onto the picture's place.
        for (GLenum m : modes) {
            glMatrixMode(m);
            glPushMatrix();
            glLoadIdentity();
        }
        // The stored picture is top row first: its first row goes to the
        // window's top, where GL's rows end.
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, 1);
        glTexCoord2f(0, 0);
        glVertex2f(-1, 1);
        glEnd();
        for (GLenum m : modes) {
            glMatrixMode(m);
            glPopMatrix();
        }
        RestoreQuadState(saved);
    }

    // What the scaled quad changes, saved by hand rather than pushed as
    // attribute groups: the software driver keeps a pushed group's copy of
    // every texture unit's state for the rest of the run, megabytes that
    // hold nothing the quad touches.
    static constexpr GLenum kQuadCaps[] = {GL_LIGHTING,   GL_FOG,           GL_ALPHA_TEST, GL_BLEND,
                                           GL_DEPTH_TEST, GL_STENCIL_TEST,  GL_CULL_FACE,  GL_SCISSOR_TEST,
                                           GL_COLOR_SUM,  GL_COLOR_LOGIC_OP};
    // Follows the list, so a capability added there is saved and restored with no other change.
    static constexpr int kQuadCapCount = static_cast<int>(sizeof kQuadCaps / sizeof kQuadCaps[0]);
    struct QuadState {
        GLint viewport[4] = {};
        GLboolean caps[kQuadCapCount] = {};
        GLboolean vertexProgram = GL_FALSE;
        GLboolean colorMask[4] = {};
        GLint polygonMode[2] = {};
        GLint matrixMode = GL_MODELVIEW;
        GLint activeUnit = GL_TEXTURE0;
        // One entry for each unit, enough because Init limits the units to 8.
        GLboolean unitTexture2d[8] = {};
        // This and the two values after it belong to unit 0, the only unit whose binding, mode and
        // coordinates the quad changes.
        GLint boundTexture = 0;
        GLint envMode = GL_MODULATE;
        GLfloat texCoord[4] = {};
    };

    QuadState SaveQuadState() const {
        QuadState s;
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        for (int i = 0; i < kQuadCapCount; ++i) s.caps[i] = glIsEnabled(kQuadCaps[i]);
        if (arbLoaded_) s.vertexProgram = glIsEnabled(GL_VERTEX_PROGRAM_ARB);
        glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
        glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
        // The switch is a setting of each unit and must be asked for with that unit active. The
        // active unit was read before this loop moves it and is set again at the end, so saving
        // changes nothing.
        for (int unit = 0; unit < caps_.maxSimultaneousTextures; ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            s.unitTexture2d[unit] = glIsEnabled(GL_TEXTURE_2D);
        }
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.texCoord);
        glActiveTexture(static_cast<GLenum>(s.activeUnit));
        return s;
    }

    void RestoreQuadState(const QuadState& s) {
        glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
        for (int i = 0; i < kQuadCapCount; ++i) Enable(kQuadCaps[i], s.caps[i]);
        if (arbLoaded_) Enable(GL_VERTEX_PROGRAM_ARB, s.vertexProgram);
        glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
        // GL reports the front and back modes separately, so each is put back on its own.
        glPolygonMode(GL_FRONT, static_cast<GLenum>(s.polygonMode[0]));
        glPolygonMode(GL_BACK, static_cast<GLenum>(s.polygonMode[1]));
        glMatrixMode(static_cast<GLenum>(s.matrixMode));
        // Binding, mode and coordinates were saved from unit 0 and must go back there; the unit
        // that was active is chosen again last. The matrices are not handled here: the caller has
        // already popped them.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.boundTexture));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.envMode);
        glTexCoord4fv(s.texCoord);
        for (int unit = 0; unit < caps_.maxSimultaneousTextures; ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            Enable(GL_TEXTURE_2D, s.unitTexture2d[unit]);
        }
        glActiveTexture(static_cast<GLenum>(s.activeUnit));
    }

    static void Enable(GLenum cap, GLboolean on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    // Leaves the window's framebuffer bound, so the caller binds its own target afterwards. With
    // nothing made it deletes nothing, and the zeroed names let it be called again.
    void DestroyBackBuffer() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (backFbo_) glDeleteFramebuffers(1, &backFbo_);
        if (backColor_) glDeleteTextures(1, &backColor_);
        if (backDepth_) glDeleteRenderbuffers(1, &backDepth_);
        backFbo_ = backColor_ = backDepth_ = 0;
    }

    // A texture was bound for an upload on unit 0, which the stages leave active.
    void RebindStages() { texturesDirty_ |= 1u; }

    // Only the low four bits choose the source. At the first stage there is no earlier result, so
    // anything but the listed values means the vertex colour there, and the previous stage's
    // output further on.
    static GLenum Source(uint32_t arg, int stage) {
        switch (arg & 0xF) {
            case kTexArgDiffuse:
                return GL_PRIMARY_COLOR;
            case kTexArgTexture:
                return GL_TEXTURE;
            case kTexArgFactor:
                return GL_CONSTANT;
            default:
                return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
        }
    }

    // Filtering and wrapping are state of the GL texture object: set them
    // when the stage asks for other values than the texture last had.
    void ApplySampler(int stage, const TextureRecord& t) {
        // The texture must already be bound on the active unit, since glTexParameteri acts on that
        // binding.
        const uint32_t* st = stageStates_[stage];
        const uint32_t mipf = st[static_cast<int>(StageState::MipFilter)];
        // A mipmap filter on a texture of one level falls back to the plain one.
        const bool mips = t.levels.size() > 1 && mipf != kFilterNone;
        const bool minLinear = st[static_cast<int>(StageState::MinFilter)] == kFilterLinear;
        GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        if (mips)
            minFilter = minLinear
                            ? (mipf == kFilterLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                            : (mipf == kFilterLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        auto wrap = [](uint32_t v) {
            return v == kAddressClamp    ? GL_CLAMP_TO_EDGE
                   : v == kAddressMirror ? GL_MIRRORED_REPEAT
                                         : GL_REPEAT;
        };
        // A picture scaled onto the window was filtered as a whole; drawn
        // straight into it at that scale, its textures are magnified smoothly alike.
        const bool magLinear = st[static_cast<int>(StageState::MagFilter)] == kFilterLinear ||
                               (ToWindow() && placed_.scale != 1.0);
        const Sampler want{minFilter, magLinear ? GL_LINEAR : GL_NEAREST,
                           wrap(st[static_cast<int>(StageState::AddressU)]),
                           wrap(st[static_cast<int>(StageState::AddressV)])};
        // A texture seen for the first time is added here and still gets its values sent, because
        // GL's initial filters are not the ones recorded. After that only a difference costs
        // calls.
        auto [it, added] = samplers_.try_emplace(t.native, want);
        if (!added && it->second == want) return;
        it->second = want;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want.minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, want.wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, want.wrapT);
    }

    // Usable by a stage: a drawable texture with its contents.
    static bool Drawn(const TextureRecord* t) { return t && t->native && !t->contentsLost; }

    void ApplyStages() {
        // The common case between sprites is a new texture and nothing else. Each bit of
        // texturesDirty_ is a stage: the value 5 means stages 0 and 2. The short path applies only
        // if the marked stages drew a texture before and will draw one now, since otherwise
        // texturing has to be switched on or off.
        if (!stagesDirty_ && texturesDirty_) {
            // Only bindings changed: rebind the stages that keep drawing a
            // texture; anything else (a stage turning on or off) takes the full path.
            bool quick = true;
            for (int stage = 0; quick && stage < caps_.maxSimultaneousTextures; ++stage)
                if (texturesDirty_ & (1u << stage))
                    quick = stageDrawn_[stage] &&
                            Drawn(boundTextures_[stage] ? FindTexture(boundTextures_[stage]) : nullptr);
            if (quick) {
                for (int stage = 0; stage < caps_.maxSimultaneousTextures; ++stage) {
                    if (!(texturesDirty_ & (1u << stage))) continue;
                    const TextureRecord* t = FindTexture(boundTextures_[stage]);
                    // ApplySampler follows each binding because filters belong to the texture, and
                    // this one may last have been used with others.
                    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
                    glBindTexture(GL_TEXTURE_2D, t->native);
                    ApplySampler(stage, *t);
                }
                glActiveTexture(GL_TEXTURE0);
                texturesDirty_ = 0;
                return;
            }
            // A stage changes between drawing and not drawing, so the full path below takes over.
            stagesDirty_ = true;
        }
        if (!stagesDirty_) return;
        stagesDirty_ = false;
        texturesDirty_ = 0;
        // Once a stage is off, the later ones are off as well, whatever their own states say.
        bool disabled = false;
        for (int stage = 0; stage < caps_.maxSimultaneousTextures; ++stage) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
            const uint32_t* st = stageStates_[stage];
            TextureRecord* t = boundTextures_[stage] ? FindTexture(boundTextures_[stage]) : nullptr;
            const uint32_t colorOp = st[static_cast<int>(StageState::ColorOp)];
            // An operation of 0, a state not yet given a value, counts as disabled.
            if (disabled || colorOp == kTexOpDisable || colorOp == 0) disabled = true;
            stageDrawn_[stage] = false;
            if (disabled || !Drawn(t)) {
                // No drawable texture: this stage and the ones after it pass the colour through.
                glDisable(GL_TEXTURE_2D);
                disabled = true;
                continue;
            }
            stageDrawn_[stage] = true;
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, t->native);
            ApplySampler(stage, *t);
            // The bias is a setting of the unit, not of the texture, so it is not part of the
            // sampler record. The state holds a float's bits.
            glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
                      AsFloat(st[static_cast<int>(StageState::MipMapLodBias)]));
            ApplyTexCoordSource(stage, st);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            float factor[4];
            ColorFloats(renderStates_[static_cast<size_t>(RenderState::TextureFactor)], factor);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            // Sets one half of the unit's combiner, colour or alpha, from an operation and two
            // arguments. Operations not listed are treated as a plain product. The doubling ones
            // multiply and then scale: 0.5 times 0.6 with factor 2 gives 0.6.
            auto combine = [&](GLenum combineKey, GLenum src0, GLenum src1, GLenum scaleKey, uint32_t op,
                               uint32_t a1, uint32_t a2) {
                GLenum mode = GL_MODULATE;
                float scale = 1.0f;
                uint32_t first = a1, second = a2;
                switch (op) {
                    case kTexOpSelectArg1:
                        mode = GL_REPLACE;
                        break;
                    case kTexOpSelectArg2:
                        mode = GL_REPLACE;
                        // GL_REPLACE looks only at source 0, so choosing the second argument means
                        // moving it there.
                        first = a2;
                        break;
                    case kTexOpModulate2x:
                        scale = 2.0f;
                        break;
                    case kTexOpModulate4x:
                        scale = 4.0f;
                        break;
                    case kTexOpAdd:
                        mode = GL_ADD;
                        break;
                    default:
                        break;
                }
                glTexEnvi(GL_TEXTURE_ENV, combineKey, static_cast<GLint>(mode));
                glTexEnvi(GL_TEXTURE_ENV, src0, static_cast<GLint>(Source(first, stage)));
                glTexEnvi(GL_TEXTURE_ENV, src1, static_cast<GLint>(Source(second, stage)));
                // Sent each time, so a factor of 2 or 4 from an earlier setting does not linger.
                glTexEnvf(GL_TEXTURE_ENV, scaleKey, scale);
            };
            combine(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, GL_RGB_SCALE, colorOp,
                    st[static_cast<int>(StageState::ColorArg1)], st[static_cast<int>(StageState::ColorArg2)]);
            uint32_t alphaOp = st[static_cast<int>(StageState::AlphaOp)];
            // The GL combiner always produces an alpha, so a stage with its alpha operation off
            // hands on its second argument unchanged.
            if (alphaOp == kTexOpDisable || alphaOp == 0) alphaOp = kTexOpSelectArg2;
            combine(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_ALPHA_SCALE, alphaOp,
                    st[static_cast<int>(StageState::AlphaArg1)], st[static_cast<int>(StageState::AlphaArg2)]);
        }
        // Uploads bind their textures without choosing a unit and count on unit 0 being active
        // here.
        glActiveTexture(GL_TEXTURE0);
    }

    // Coordinates generated from the view-space normal, and the stage's
    // texture matrix when its transform flags ask for one.
    void ApplyTexCoordSource(int stage, const uint32_t* st) {
        const bool normal =
            (st[static_cast<int>(StageState::TexCoordIndex)] & kTexCoordCameraSpaceNormal) != 0;
        for (GLenum coord : {GL_S, GL_T, GL_R}) {
            if (normal) glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        }
        // Switched off explicitly as well, because the unit may still be generating coordinates
        // for an earlier draw.
        for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) {
            if (normal)
                glEnable(gen);
            else
                glDisable(gen);
        }
        const uint32_t flags = st[static_cast<int>(StageState::TextureTransformFlags)];
        glMatrixMode(GL_TEXTURE);
        if (flags == 0) {
            glLoadIdentity();
        } else {
            // A copy, so that the change below does not reach the stored transform.
            Matrix m = transforms_[static_cast<int>(TextureTransform(stage))];
            if (flags < 4) {
                // Fewer than four outputs: nothing divides the coordinates.
                for (int row = 0; row < 4; ++row) m.m[row][3] = row == 3 ? 1.0f : 0.0f;
            }
            // Goes in untransposed: the rows of `m` become GL's columns, as with the other
            // matrices here.
            glLoadMatrixf(&m.m[0][0]);
        }
        glMatrixMode(GL_MODELVIEW);
    }

    void ApplyTransforms(bool pretransformed) {
        // Screen-space setup depends only on the target's size and kind, so a run of sprites on
        // one target does it once.
        if (pretransformed && screenSpace_ && screenTarget_ == renderTarget_) return;
        if (pretransformed) {
            screenTarget_ = renderTarget_;
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // Screen pixels; z 0..1.
            const int w =
                renderTarget_ ? FindTexture(renderTarget_)->levels[0].width : params_.backBufferWidth;
            const int h =
                renderTarget_ ? FindTexture(renderTarget_)->levels[0].height : params_.backBufferHeight;
            // Near 0 and far -1 make the projection 2z - 1, so depth 0 goes to -1 and 1 goes to 1,
            // without a change of sign.
            ScreenOrtho(w, h, 0, -1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // Coordinates count from the target's corner, so the viewport becomes the whole
            // target. The scissor box is left alone and goes on clipping to the device's viewport.
            ScreenViewport(w, h);
            // Vertices in screen pixels are already coloured. NativeViewport turns lighting on
            // again when this mode ends.
            glDisable(GL_LIGHTING);
            // The 3-D matrices have just been overwritten and must be loaded before the next 3-D
            // draw.
            transformsDirty_ = true;
            screenSpace_ = true;
            return;
        }
        // Restores viewport and lighting and marks the matrices, so the test below does not return
        // early after sprites.
        if (screenSpace_) NativeViewport();
        if (!transformsDirty_) return;
        transformsDirty_ = false;
        // Depth 0..1 becomes GL's -1..1; rows stored top first flip y.
        static const float kClipFix[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        static const float kClipFixWindow[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(ToWindow() ? kClipFixWindow : kClipFix);
        // The correction is loaded first and the projection multiplied onto it, so a vertex meets
        // the projection first and the correction last. A clip-space depth of 0.5 with w = 1 then
        // becomes 2 * 0.5 - 1 = 0, the middle of GL's range.
        glMultMatrixf(&transforms_[static_cast<int>(TransformKind::Projection)].m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&transforms_[static_cast<int>(TransformKind::View)].m[0][0]);
        // By the same rule the world matrix acts on a vertex before the view matrix.
        glMultMatrixf(&transforms_[static_cast<int>(TransformKind::World)].m[0][0]);
    }

    void DrawShader(Primitive type, uintptr_t vertices, int stride, int count, bool indexed,
                    uintptr_t indices, int indexCount) {
        ShaderRecord& s = shaders_[shader_];
        glEnable(GL_VERTEX_PROGRAM_ARB);
        arb.BindProgramARB(GL_VERTEX_PROGRAM_ARB, s.native);
        // Environment parameters are shared by all programs, and all 96 are sent for each draw, so
        // no record of changes is needed.
        for (int i = 0; i < 96; ++i)
            arb.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(i), constants_[i]);
        // The inputs are fixed: attribute 0 reads three floats at offset 0, attribute 3 three
        // floats at 12, attribute 7 two floats at 24. A vertex drawn with a shader therefore needs
        // at least 32 bytes, and the shader reads them as v0, v3 and v7.
        arb.EnableVertexAttribArrayARB(0);
        arb.VertexAttribPointerARB(0, 3, GL_FLOAT, GL_FALSE, stride, At(vertices));
        arb.EnableVertexAttribArrayARB(3);
        arb.VertexAttribPointerARB(3, 3, GL_FLOAT, GL_FALSE, stride, At(vertices + 12));
        arb.EnableVertexAttribArrayARB(7);
        arb.VertexAttribPointerARB(7, 2, GL_FLOAT, GL_FALSE, stride, At(vertices + 24));
        if (indexed)
            glDrawElements(PrimitiveMode(type), indexCount, GL_UNSIGNED_SHORT, At(indices));
        else
            glDrawArrays(PrimitiveMode(type), 0, count);
        // Attribute arrays left on could stand in for the fixed pipeline's own arrays in the next
        // draw.
        arb.DisableVertexAttribArrayARB(0);
        arb.DisableVertexAttribArrayARB(3);
        arb.DisableVertexAttribArrayARB(7);
        glDisable(GL_VERTEX_PROGRAM_ARB);
    }

    // Borrowed: the destructor leaves it alone.
    SDL_Window* window_;
    SDL_GLContext context_;
    // All three are 0 while the device draws straight into the window.
    GLuint backFbo_ = 0, backColor_ = 0, backDepth_ = 0;
    // The framebuffer of the render-target texture in use; 0 means the back buffer, wherever that
    // is.
    GLuint currentTargetFbo_ = 0;
    bool direct_;  // the back buffer is drawn straight into the window
    Placement placed_;
    // Starts true, as do the transforms, so the first draw sets everything up.
    bool stagesDirty_ = true;
    uint32_t texturesDirty_ = 0;  // stages whose binding changed since the stages were applied
    bool stageDrawn_[8] = {};     // stages the last full apply left drawing a texture
    // Used as an aggregate in ApplySampler, so the order of the members matters there.
    struct Sampler {
        GLint minFilter, magFilter, wrapS, wrapT;
        bool operator==(const Sampler& o) const {
            return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS &&
                   wrapT == o.wrapT;
        }
    };
    std::unordered_map<GLuint, Sampler> samplers_;  // what each GL texture's filtering was last set to
    bool transformsDirty_ = true;
    // True while GL holds the matrices and viewport for vertices in screen pixels. screenTarget_
    // has a meaning only while this is set.
    bool screenSpace_ = false;
    TextureId screenTarget_ = 0;
    bool arbLoaded_ = false;
    GLuint spriteProgram_ = 0;
    bool spriteProgramTried_ = false;
    static constexpr GLuint kNoBuffer = ~0u;  // no array pointers set yet
    // The arrays members together describe what SetArrays last set the pointers for.
    uintptr_t arraysBase_ = 0;
    GLuint arraysBuffer_ = kNoBuffer;
    // Copies of GL's current bindings, kept by BindBuffer.
    GLuint boundArrayBuffer_ = 0, boundElementBuffer_ = 0;
    bool colorMaterialOn_ = false;
    // Whether GL still holds appliedMaterial_; SetArrays clears it when vertex colours overwrite
    // the diffuse part.
    bool materialApplied_ = false;
    MaterialDesc appliedMaterial_;
    GLint maxLights_ = 8;
    int arraysStride_ = 0;
    uint32_t arraysLayout_ = 0;
    uint32_t arraysColorVertex_ = 0;
};

}  // namespace

// Goes through the loaded libraries and opens the graphics driver's again with flags that load
// nothing new but keep the library mapped for the rest of the process, even after the context that
// brought it in is gone. The words are looked for anywhere in the path, directories included.
void PinDriverLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && *name &&
                (std::strstr(name, "dri") || std::strstr(name, "EGL") || std::strstr(name, "GLX") ||
                 std::strstr(name, "LLVM") || std::strstr(name, "gallium") || std::strstr(name, "glapi")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // A value other than 0 would end the walk at this library.
            return 0;
        },
        nullptr);
}

namespace {

// Describes what the backend offers before any context exists, and creates the devices. It keeps
// no state: modes and formats are worked out on each call. Adapter 0 is the only one, and other
// numbers are refused by each query.
class GlSystem final : public System {
  public:
    const char* BackendName() const override { return "gl"; }
    int AdapterCount() const override { return 1; }
    bool GetAdapterIdentifier(int adapter, AdapterIdentifier* out) const override {
        if (adapter != 0 || !out) return false;
        out->driver = "OpenGL";
        out->description = std::string("OpenGL through SDL ") + SDL_GetCurrentVideoDriver();
        std::fill(std::begin(out->guid), std::end(out->guid), static_cast<uint8_t>(0x61));
        return true;
    }
    bool GetDesktopMode(int adapter, DisplayMode* out) const override {
        if (adapter != 0 || !out) return false;
        SDL_DisplayMode m;
        // SDL returns 0 for success. On failure `out` is left as it was, which is why Modes checks
        // the result before using it.
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
        *out = DisplayMode{m.w, m.h, m.refresh_rate,
                           SDL_BITSPERPIXEL(m.format) <= 16 ? Format::R5G6B5 : Format::X8R8G8B8};
        return true;
    }
    // A full-screen window keeps the desktop mode and renders at any size, so
    // the modes offered are the sizes the game uses plus the desktop, in 16 and 32 bits.
    int ModeCount(int adapter) const override { return adapter == 0 ? static_cast<int>(Modes().size()) : 0; }
    bool GetMode(int adapter, int index, DisplayMode* out) const override {
        // The list is built anew for each call, so an index holds only as long as the desktop mode
        // stays the same.
        const auto modes = Modes();
        if (adapter != 0 || !out || index < 0 || index >= static_cast<int>(modes.size())) return false;
        *out = modes[static_cast<size_t>(index)];
        return true;
    }
    bool GetDeviceCaps(int adapter, DeviceType, Caps* out) const override {
        // Fixed figures, since no context exists to ask. Init later replaces the number of
        // textures and the largest texture size in the device's own copy with what the driver
        // reports, within limits.
        if (adapter != 0 || !out) return false;
        *out = Caps{8, 4096, false, true, true, false};
        return true;
    }
    bool CheckDeviceType(int adapter, DeviceType, Format display, Format backBuffer, bool) const override {
        // No conversion between back buffer and display is offered: the two must be the same, and
        // one of these two formats.
        return adapter == 0 && display == backBuffer &&
               (display == Format::X8R8G8B8 || display == Format::R5G6B5);
    }
    bool CheckDeviceFormat(int adapter, DeviceType, Format, uint32_t usage, ResourceType,
                           Format f) const override {
        if (adapter != 0) return false;
        // Depth formats have no entry in MapFormat, so they are answered from this list. For the
        // rest, what MapFormat knows is what is supported.
        if (usage & kUsageDepthStencil) return f == Format::D16 || f == Format::D24X8 || f == Format::D24S8;
        GlFormat g;
        return MapFormat(f, &g);
    }
    bool CheckDepthStencilMatch(int adapter, DeviceType, Format, Format, Format depth) const override {
        return adapter == 0 && (depth == Format::D16 || depth == Format::D24X8 || depth == Format::D24S8);
    }
    std::unique_ptr<Device> CreateDevice(int adapter, DeviceType, WindowHandle window, uint32_t,
                                         const PresentParams& params, Result* result) override {
        // Logs the reason and reports NotAvailable. `result` may be null, here and on success.
        auto fail = [&](const char* why) -> std::unique_ptr<Device> {
            DebugPrintf("gfx: gl device: %s\n", why);
            if (result) *result = Result::NotAvailable;
            return nullptr;
        };
        // Place divides by these sizes, so zero or less must not get any further.
        if (adapter != 0 || params.backBufferWidth <= 0 || params.backBufferHeight <= 0)
            return fail("bad parameters");
        auto* native = static_cast<SDL_Window*>(NativeWindow(window));
        if (!native) return fail("the window has no native window");
        // SDL creates a context only for a window made with its OpenGL flag.
        SDL_GLContext context = SDL_GL_CreateContext(native);
        if (!context) return fail(SDL_GetError());
        // From here the device owns the context. If Init fails, leaving the function destroys the
        // device, which deletes the context as well.
        auto device =
            std::make_unique<GlDevice>(native, context, params, Caps{8, 4096, false, true, true, false});
        if (!device->Init()) return fail("no framebuffer objects");
        // Must come after the context exists, since the driver's libraries are loaded by making
        // one and only loaded libraries are found.
        PinDriverLibraries();
        // A software driver allocates and frees megabytes of vertex work
        // space on every draw. Keeping 8 MiB of slack at the top of the heap
        // spares it growing the heap and faulting the pages in again each
        // time: skinned characters drew at a quarter of the speed without.
        mallopt(M_TOP_PAD, 8 << 20);
        if (result) *result = Result::Ok;
        return device;
    }

  private:
    std::vector<DisplayMode> Modes() const {
        std::vector<DisplayMode> modes;
        DisplayMode desktop;
        // When this is false `desktop` has not been filled in, and only the fixed sizes are
        // listed.
        const bool haveDesktop = GetDesktopMode(0, &desktop);
        // All 16-bit modes come before the 32-bit ones. A 1920 x 1080 desktop gives four sizes in
        // each format, eight modes in all; one no wider than 1024 gives six, so its own size is
        // not listed twice.
        for (Format f : {Format::R5G6B5, Format::X8R8G8B8}) {
            for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}})
                modes.push_back(DisplayMode{w, h, 0, f});
            if (haveDesktop && desktop.width > 1024)
                modes.push_back(DisplayMode{desktop.width, desktop.height, 0, f});
        }
        return modes;
    }
};

}  // namespace

std::unique_ptr<System> MakeGlSystem(std::string* reason) {
    // The GL device draws through an SDL window, so any other window backend is turned down with a
    // null result. `reason` is written without a check and must not be null.
    if (std::strcmp(WindowBackendName(), "sdl") != 0) {
        *reason = "the window backend is not SDL";
        return nullptr;
    }
    return std::make_unique<GlSystem>();
}

}  // namespace detail

}  // namespace plat::gfx
