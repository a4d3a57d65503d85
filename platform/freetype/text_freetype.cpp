// Fonts through fontconfig and FreeType. Face names arrive as Big5 bytes and
// are resolved to installed families: the Chinese faces the data names go to
// AR PL UMing, the usual Latin faces to Liberation. A character the chosen
// face lacks is drawn from an installed face fontconfig finds for it, so
// Chinese text in a Latin face reads instead of showing boxes. Character codes are Big5
// and are turned into Unicode with iconv (code page 950 first, as the data
// was written with it).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>
#include <platform/sys.h>
#include <platform/text.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace plat {
namespace {

constexpr const char* kChineseFamily = "AR PL UMing TW";
constexpr const char* kLatinFamily = "Liberation Sans";

// One conversion direction of iconv.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; false when any of it cannot be converted.
    bool Convert(const std::string& in, std::string* out) {
        if (!Valid()) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out->assign(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out->data();
        size_t dstLeft = out->size();
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
            return false;
        out->resize(out->size() - dstLeft);
        return true;
    }

  private:
    iconv_t cd_;
};

// A glyph as a font of the face name and height draws it.
struct GlyphKey {
    std::string face;
    int height;
    uint32_t code;
    int32_t m11, m12, m21, m22;
    GlyphFormat format;
    bool operator<(const GlyphKey& o) const {
        return std::tie(face, height, code, m11, m12, m21, m22, format) <
               std::tie(o.face, o.height, o.code, o.m11, o.m12, o.m21, o.m22, o.format);
    }
};
struct CachedGlyph {
    GlyphMetrics metrics;
    std::vector<uint8_t> bytes;  // the whole bitmap, rows padded to the stride
};
// Enough for the characters of a few screens; past it the cache starts again.
constexpr size_t kCachedGlyphs = 2048;

// What the fonts of one system share; fonts keep it alive.
struct Shared {
    FT_Library library = nullptr;
    Converter toUtf32{"UTF-32LE", "CP950"};
    Converter toUtf32Fallback{"UTF-32LE", "BIG5"};
    std::unordered_map<uint32_t, uint32_t> codes;      // Big5 code → Unicode (0: none)
    std::unordered_map<uint32_t, bool> missingLogged;  // Unicode characters no face has, logged once
    // Family and character → the file and face index fontconfig chose for them
    // (file empty: none). Sorting every installed face is the dearest step of
    // drawing text; the menu's fonts ask it for the same few characters again
    // and again.
    std::map<std::pair<std::string, uint32_t>, std::pair<std::string, int>> fallbackFiles;
    // Family → the file and face index fontconfig matched for it (file empty:
    // none). The screens open a font for every text they draw, in a few
    // families: one match per family, not per font.
    std::map<std::string, std::pair<std::string, int>> familyFiles;
    // Text drawn with a named face opens a font for each call, as the game's
    // screens do: what those fonts draw and measure is kept here, for all of them.
    std::map<GlyphKey, CachedGlyph> glyphs;
    std::map<GlyphKey, long> advances;  // pen advance in pixels, as measured

    ~Shared() {
        if (library != nullptr) FT_Done_FreeType(library);
    }

    uint32_t ToUnicode(uint32_t code) {
        if (code < 0x80) return code;
        auto it = codes.find(code);
        if (it != codes.end()) return it->second;
        uint32_t result = 0;
        if (code >= 0x100) {
            const std::string in{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            std::string out;
            if ((toUtf32.Convert(in, &out) || toUtf32Fallback.Convert(in, &out)) && out.size() == 4) {
                result = static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8 |
                         static_cast<uint8_t>(out[2]) << 16 |
                         static_cast<uint32_t>(static_cast<uint8_t>(out[3])) << 24;
            }
        }
        codes.emplace(code, result);
        return result;
    }
};

bool IsAscii(const char* s) {
    for (; *s != 0; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80) return false;
    return true;
}

// The family to ask fontconfig for, and its weight: the heavy Latin faces
// ("Arial Black") are the bold of their family, the others its regular.
std::string ResolveFamily(const char* face, int* weight) {
    *weight = FC_WEIGHT_REGULAR;
    if (!IsAscii(face)) return kChineseFamily;  // the data's Chinese faces are all Ming or Kai styles
    struct Alias {
        const char* face;
        const char* family;
        int weight;
    };
    static const Alias kAliases[] = {
        {"Arial", "Liberation Sans", FC_WEIGHT_REGULAR},
        {"Arial Black", "Liberation Sans", FC_WEIGHT_BLACK},
        {"Helvetica", "Liberation Sans", FC_WEIGHT_REGULAR},
        {"Tahoma", "Liberation Sans", FC_WEIGHT_REGULAR},
        {"Verdana", "Liberation Sans", FC_WEIGHT_REGULAR},
        {"MS Sans Serif", "Liberation Sans", FC_WEIGHT_REGULAR},
        {"System", "Liberation Sans", FC_WEIGHT_REGULAR},
        {"Times New Roman", "Liberation Serif", FC_WEIGHT_REGULAR},
        {"Times", "Liberation Serif", FC_WEIGHT_REGULAR},
        {"Courier New", "Liberation Mono", FC_WEIGHT_REGULAR},
        {"Courier", "Liberation Mono", FC_WEIGHT_REGULAR},
        {"Lucida Console", "Liberation Mono", FC_WEIGHT_REGULAR},
        {"MingLiU", kChineseFamily, FC_WEIGHT_REGULAR},
        {"PMingLiU", kChineseFamily, FC_WEIGHT_REGULAR},
        {"SimSun", kChineseFamily, FC_WEIGHT_REGULAR},
        {"NSimSun", kChineseFamily, FC_WEIGHT_REGULAR},
        {"DFKai-SB", kChineseFamily, FC_WEIGHT_REGULAR},
        {"KaiTi", kChineseFamily, FC_WEIGHT_REGULAR},
        {"SimHei", kChineseFamily, FC_WEIGHT_REGULAR},
        {"Microsoft JhengHei", kChineseFamily, FC_WEIGHT_REGULAR},
    };
    for (const Alias& a : kAliases) {
        if (strcasecmp(face, a.face) != 0) continue;
        *weight = a.weight;
        return a.family;
    }
    return face;
}

// The file and face index fontconfig picks for `family`; other families are
// tried after it so a Latin name always ends on a Latin font.
bool MatchFont(const std::string& family, int weight, std::string* file, int* index) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (family != kChineseFamily)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kLatinFamily));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* path = nullptr;
    int faceIndex = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (ok) {
        *file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
        *index = faceIndex;
    }
    FcPatternDestroy(match);
    return ok;
}

// The file and face index of an installed face that has `unicode`, as
// fontconfig's own fallback orders them (nearest to `family` first).
bool MatchFontFor(const std::string& family, uint32_t unicode, std::string* file, int* index) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    bool ok = false;
    if (pattern != nullptr && chars != nullptr && FcCharSetAddChar(chars, unicode)) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int i = 0; set != nullptr && i < set->nfont && !ok; ++i) {
            FcCharSet* has = nullptr;
            FcChar8* path = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetHasChar(has, unicode) ||
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch || path == nullptr)
                continue;
            *file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, index) != FcResultMatch) *index = 0;
            ok = true;
        }
        if (set != nullptr) FcFontSetDestroy(set);
    }
    if (chars != nullptr) FcCharSetDestroy(chars);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    return ok;
}

// Opens a face at a cell height (ascent plus descent, not the em); null
// when FreeType cannot.
FT_Face OpenSizedFace(FT_Library library, const std::string& file, int index, int height) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
        DebugPrintf("text: cannot open %s\n", plat::EscapeLogText(file).c_str());
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = static_cast<FT_Long>(height) * 64;
    if (FT_Request_Size(face, &request) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

class FreeTypeFont final : public TextFont {
  public:
    FreeTypeFont(std::shared_ptr<Shared> shared, FT_Face face, const char* name, std::string family,
                 int height)
        : shared_(std::move(shared)), face_(face), name_(name), family_(std::move(family)), height_(height) {}
    ~FreeTypeFont() override {
        for (auto& [key, face] : fallbackFaces_)
            if (face != nullptr) FT_Done_Face(face);
        FT_Done_Face(face_);
    }
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    const char* FaceName() const override { return name_.c_str(); }
    int Height() const override { return height_; }
    int CharacterSet() const override {
        return !name_.empty() && static_cast<unsigned char>(name_[0]) >= 0x80 ? 136 : 0;
    }

    int RenderGlyph(uint32_t code, const GlyphTransform& transform, GlyphFormat format, GlyphMetrics* metrics,
                    uint8_t* buffer, size_t bufferSize) override {
        // A matrix that would blow the cell up past the largest glyph is
        // refused before FreeType allocates a bitmap for it.
        for (int32_t entry : {transform.m11, transform.m12, transform.m21, transform.m22}) {
            if (std::abs(static_cast<int64_t>(entry)) * height_ > static_cast<int64_t>(kMaxGlyphSide) << 16)
                return -1;
        }
        // Lists and labels draw the same few characters again and again (each
        // row added to a list redraws the list): rendered glyphs are kept.
        const GlyphKey key{name_,         height_,       code,          transform.m11,
                           transform.m12, transform.m21, transform.m22, format};
        auto& glyphs = shared_->glyphs;
        auto cached = glyphs.find(key);
        if (cached == glyphs.end()) {
            CachedGlyph rendered;
            if (!RenderUncached(code, transform, format, &rendered)) return -1;
            if (glyphs.size() >= kCachedGlyphs) glyphs.clear();
            cached = glyphs.emplace(key, std::move(rendered)).first;
        }
        const GlyphMetrics& m = cached->second.metrics;
        if (metrics != nullptr) *metrics = m;
        const size_t need = cached->second.bytes.size();
        if (buffer == nullptr) return static_cast<int>(need);
        const size_t fit =
            std::min(bufferSize / static_cast<size_t>(m.stride), static_cast<size_t>(m.blackBoxHeight));
        std::memcpy(buffer, cached->second.bytes.data(), fit * m.stride);
        return static_cast<int>(need);
    }

    void MeasureText(const char* text, size_t length, const GlyphTransform& transform, int* width,
                     int* height) override {
        FT_Matrix matrix{transform.m11, transform.m12, transform.m21, transform.m22};
        long w = 0;
        size_t at = 0;
        while (uint32_t code = NextTextChar(text, length, &at)) {
            const GlyphKey key{name_,         height_,       code,          transform.m11,
                               transform.m12, transform.m21, transform.m22, GlyphFormat::kMono1};
            auto& advances = shared_->advances;
            auto known = advances.find(key);
            if (known == advances.end()) {
                FT_UInt glyph = 0;
                FT_Face face = FaceFor(shared_->ToUnicode(code), &glyph);
                FT_Set_Transform(face, &matrix, nullptr);
                long advance = 0;  // a glyph that does not load takes no room
                if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0)
                    advance = (face->glyph->advance.x + 32) >> 6;
                if (advances.size() >= kCachedGlyphs) advances.clear();
                known = advances.emplace(key, advance).first;
            }
            w += known->second;
        }
        if (width != nullptr) *width = static_cast<int>(w);
        if (height != nullptr) {
            *height =
                static_cast<int>((static_cast<int64_t>(height_) * std::abs(transform.m22) + 0x8000) >> 16);
        }
    }

  private:
    // The glyph drawn and measured by FreeType; false when it cannot be.
    bool RenderUncached(uint32_t code, const GlyphTransform& transform, GlyphFormat format,
                        CachedGlyph* out) {
        FT_Matrix matrix;
        matrix.xx = transform.m11;
        matrix.xy = transform.m12;
        matrix.yx = transform.m21;
        matrix.yy = transform.m22;
        FT_UInt glyph = 0;  // 0: the missing-glyph box
        FT_Face face = FaceFor(shared_->ToUnicode(code), &glyph);
        FT_Set_Transform(face, &matrix, nullptr);
        const bool mono = format == GlyphFormat::kMono1;
        const FT_Int32 loadFlags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face, glyph, loadFlags) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
        const FT_Bitmap& bm = slot->bitmap;

        GlyphMetrics m;
        m.cellIncX = static_cast<int>((slot->advance.x + 32) >> 6);
        m.cellIncY = static_cast<int>((slot->advance.y + 32) >> 6);
        const bool blank = bm.width == 0 || bm.rows == 0;
        const int width = blank ? 1 : std::min(static_cast<int>(bm.width), kMaxGlyphSide);
        const int rows = blank ? 1 : std::min(static_cast<int>(bm.rows), kMaxGlyphSide);
        m.blackBoxWidth = width;
        m.blackBoxHeight = rows;
        m.originX = blank ? 0 : slot->bitmap_left;
        m.originY = blank ? 0 : slot->bitmap_top;
        m.stride = mono ? ((width + 31) / 32) * 4 : (width + 3) & ~3;
        out->metrics = m;
        out->bytes.assign(static_cast<size_t>(m.stride) * rows, 0);
        if (blank) return true;
        uint8_t* buffer = out->bytes.data();
        for (size_t y = 0; y < static_cast<size_t>(rows); ++y) {
            const uint8_t* src = bm.pitch >= 0
                                     ? bm.buffer + y * static_cast<size_t>(bm.pitch)
                                     : bm.buffer + (bm.rows - 1 - y) * static_cast<size_t>(-bm.pitch);
            uint8_t* dst = buffer + y * m.stride;
            for (int x = 0; x < width; ++x) {
                int cover = 0;  // 0..255
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                    cover = (src[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
                } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
                    cover = src[x] * 255 / levels;
                }
                if (mono) {
                    if (cover >= 128) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                } else {
                    dst[x] = static_cast<uint8_t>(cover);
                }
            }
        }
        return true;
    }

    // The face that draws `unicode` and its glyph there: this font's own
    // face when it has the character, else the installed face fontconfig
    // finds for it (opened once per file at this font's height), else this
    // face's missing-glyph box, logged once per character.
    FT_Face FaceFor(uint32_t unicode, FT_UInt* glyph) {
        *glyph = FT_Get_Char_Index(face_, unicode);
        if (*glyph != 0 || unicode < 0x20) return face_;
        auto known = fallbackOf_.find(unicode);
        if (known == fallbackOf_.end()) known = fallbackOf_.emplace(unicode, FindFallback(unicode)).first;
        if (known->second != nullptr) {
            *glyph = FT_Get_Char_Index(known->second, unicode);
            return known->second;
        }
        if (shared_->missingLogged.emplace(unicode, true).second)
            DebugPrintf("text: no installed face has U+%04X (font \"%s\")\n", unicode,
                        plat::EscapeLogText(family_).c_str());
        return face_;
    }

    FT_Face FindFallback(uint32_t unicode) {
        auto chosen = shared_->fallbackFiles.find({family_, unicode});
        if (chosen == shared_->fallbackFiles.end()) {
            std::string found;
            int foundIndex = 0;
            if (!MatchFontFor(family_, unicode, &found, &foundIndex)) found.clear();
            chosen = shared_->fallbackFiles
                         .emplace(std::make_pair(family_, unicode), std::make_pair(found, foundIndex))
                         .first;
        }
        const std::string& file = chosen->second.first;
        const int index = chosen->second.second;
        if (file.empty()) return nullptr;
        const std::string key = file + "#" + std::to_string(index);
        auto open = fallbackFaces_.find(key);
        if (open == fallbackFaces_.end())
            open = fallbackFaces_.emplace(key, OpenSizedFace(shared_->library, file, index, height_)).first;
        FT_Face face = open->second;
        return face != nullptr && FT_Get_Char_Index(face, unicode) != 0 ? face : nullptr;
    }

    std::shared_ptr<Shared> shared_;
    FT_Face face_;
    std::string name_;
    std::string family_;
    int height_;
    std::unordered_map<uint32_t, FT_Face> fallbackOf_;        // character → the face that has it (or null)
    std::unordered_map<std::string, FT_Face> fallbackFaces_;  // "file#index" → the opened face
};

class FreeTypeTextSystem final : public TextSystem {
  public:
    explicit FreeTypeTextSystem(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    const char* Name() const override { return "freetype"; }

    std::unique_ptr<TextFont> OpenFont(const char* face, int height) override {
        if (face == nullptr || std::strlen(face) > kMaxFaceNameLength || height < 1 ||
            height > kMaxGlyphSide) {
            return nullptr;
        }
        int weight = FC_WEIGHT_REGULAR;
        const std::string family = ResolveFamily(face, &weight);
        // One file per family and weight: the heavy face is a file of its own.
        const std::string key = weight == FC_WEIGHT_REGULAR ? family : family + "#" + std::to_string(weight);
        auto matched = shared_->familyFiles.find(key);
        if (matched == shared_->familyFiles.end()) {
            std::string file;
            int index = 0;
            if (!MatchFont(family, weight, &file, &index)) file.clear();
            matched = shared_->familyFiles.emplace(key, std::make_pair(file, index)).first;
        }
        const std::string& file = matched->second.first;
        if (file.empty()) {
            DebugPrintf("text: no font for face \"%s\"\n", plat::EscapeLogText(family).c_str());
            return nullptr;
        }
        FT_Face ftFace = OpenSizedFace(shared_->library, file, matched->second.second, height);
        if (ftFace == nullptr) return nullptr;
        return std::make_unique<FreeTypeFont>(shared_, ftFace, face, family, height);
    }

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<TextSystem> CreateFreeTypeTextSystem() {
    if (FcInit() != FcTrue) {
        DebugOutput("text: fontconfig did not start\n");
        return nullptr;
    }
    // fontconfig keeps its configuration until told to let go; do it once, at exit.
    static std::once_flag releaseAtExit;
    std::call_once(releaseAtExit, [] { std::atexit([] { FcFini(); }); });
    auto shared = std::make_shared<Shared>();
    if (FT_Init_FreeType(&shared->library) != 0) {
        shared->library = nullptr;
        DebugOutput("text: FreeType did not start\n");
        return nullptr;
    }
    if (!shared->toUtf32.Valid() && !shared->toUtf32Fallback.Valid()) {
        DebugOutput("text: no Big5 conversion available\n");
        return nullptr;
    }
    // A system that cannot find even the Latin face is of no use.
    std::string file;
    int index = 0;
    if (!MatchFont(kLatinFamily, FC_WEIGHT_REGULAR, &file, &index)) {
        DebugOutput("text: fontconfig finds no fonts\n");
        return nullptr;
    }
    shared->familyFiles.emplace(kLatinFamily, std::make_pair(file, index));
    return std::make_unique<FreeTypeTextSystem>(std::move(shared));
}

std::unique_ptr<TextSystem> CreateTextSystem() {
    const char* forced = std::getenv("VH_TEXT");
    if (forced == nullptr || std::strcmp(forced, "null") != 0) {
        if (auto system = CreateFreeTypeTextSystem()) {
            DebugOutput("text: using freetype\n");
            return system;
        }
        DebugOutput("text: freetype unavailable, falling back to null\n");
    }
    DebugOutput("text: using null\n");
    return CreateNullTextSystem();
}

}  // namespace plat
