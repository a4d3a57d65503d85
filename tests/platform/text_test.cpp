/*
 * Pins down how Big5 text is cut into character codes, how scales become fixed-point glyph
 * matrices, and how the text backends render and measure. The flow the backend tests follow is
 * system, then font, then a matrix, then RenderGlyph called once without a buffer for the size and
 * once with one for the bits. Tests under TextBackends run the same checks on the null and the
 * FreeType system, while those under FreeTypeText ask for things that need real faces, such as
 * distinct glyphs and letter widths. Where a backend can't be created the fixtures skip, so a
 * machine without fonts doesn't fail.
 */
#include <gtest/gtest.h>
#include <platform/text.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using plat::GlyphFormat;
using plat::GlyphMetrics;
using plat::GlyphTransform;
using plat::NextTextChar;

// "新細明體", the default face, in Big5.
const char kMingFace[] = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";

// Code 0 means the end of the text, so it can never appear in the list. A lead byte with no trail
// byte also gives 0, which is why the scan of "A\xA4" returns 0x41 alone.
std::vector<uint32_t> ScanAll(const char* text) {
    std::vector<uint32_t> codes;
    const char* p = text;
    while (uint32_t c = NextTextChar(&p)) codes.push_back(c);
    return codes;
}

// A pair is packed with the lead byte high: A4 then 40 ('@') gives 0xA440. The trail byte may lie
// in the ASCII range, so a scanner that tested each byte by itself would wrongly report '@' as a
// letter.
TEST(TextScan, SplitsSingleAndDoubleByteCharacters) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<uint32_t> codes;
    };
    // The literal is split before "A" because a \x escape takes in every hex digit after it, and
    // "\xA4A" would be read as one oversized value.
    const Case cases[] = {
        {"empty", "", {}},
        {"ascii", "Ab", {0x41, 0x62}},
        {"double then ascii",
         "\xA4\xA4"
         "A",
         {0xA4A4, 0x41}},
        {"trail byte below 0x80",
         "\xA4"
         "@"
         "\xA5\x7E",
         {0xA440, 0xA57E}},
        {"lead byte last", "A\xA4", {0x41}},
        {"lone lead byte", "\xFF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScanAll(c.text), c.codes);
    }
    // The cursor stops on the terminator, never beyond it.
    const char text[] = "A\xA4";
    const char* p = text;
    while (NextTextChar(&p) != 0) {
    }
    // Index 2 is the terminator. The lone lead byte at index 1 yields 0 but is still stepped over,
    // and a further call must leave the cursor where it is.
    EXPECT_EQ(p, text + 2);
    EXPECT_EQ(NextTextChar(&p), 0u);
    EXPECT_EQ(p, text + 2);
    EXPECT_EQ(NextTextChar(nullptr), 0u);
}

TEST(TextScan, BoundedFormStopsAtTheLength) {
    const char text[] = {'A', '\xA4', '\xA4', 'B', '\xA5'};  // no terminator
    struct Case {
        size_t length;
        std::vector<uint32_t> codes;
    };
    // Length 2 cuts the pair A4 A4 in half, so only 'A' comes out; length 3 lets it through whole.
    // Length 5 ends on the lone lead byte A5, which is dropped without reading a sixth byte.
    const Case cases[] = {
        {0, {}}, {1, {0x41}}, {2, {0x41}}, {3, {0x41, 0xA4A4}}, {5, {0x41, 0xA4A4, 0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint32_t> codes;
        size_t at = 0;
        while (uint32_t code = NextTextChar(text, c.length, &at)) codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
        // The position may stop before or after a cut pair, but must not pass the length, or a
        // caller using it as an index would run off the buffer.
        EXPECT_LE(at, c.length);
    }
    size_t at = 0;
    // The position carries over between the two calls: the first takes 'A' and leaves it on the
    // NUL, where the second stops although one more byte is within the length.
    EXPECT_EQ(NextTextChar("A\0B", 3, &at), 0x41u);
    EXPECT_EQ(NextTextChar("A\0B", 3, &at), 0u);  // a NUL ends the text too
}

// A factor is multiplied by 65536: 14/32 is 0.4375 and gives 28672, 20/32 is 0.625 and gives
// 40960.
TEST(GlyphTransform, ScaleTruncatesTo16Dot16) {
    EXPECT_EQ(GlyphTransform::Scale(14.0f / 32, 20.0f / 32).m11, 28672);
    EXPECT_EQ(GlyphTransform::Scale(14.0f / 32, 20.0f / 32).m22, 40960);
    EXPECT_EQ(GlyphTransform::Scale(0.1f, 0.1f).m11, 6553);  // 6553.6 truncated
    // 1e9 times 65536 is far outside 32 bits, and converting such a float to an integer is
    // undefined in C++, so the value has to be held at the limits before the cast.
    const GlyphTransform t = GlyphTransform::Scale(1e9f, -1e9f);
    EXPECT_EQ(t.m11, INT32_MAX);
    EXPECT_EQ(t.m22, INT32_MIN);
    EXPECT_EQ(t.m12, 0);
}

// Behaviour every backend shares.
class TextBackends : public ::testing::TestWithParam<const char*> {
  protected:
    // A skip raised here keeps the test body from running, so the bodies can use system_ without
    // checking it for null.
    void SetUp() override {
        system_ = std::strcmp(GetParam(), "null") == 0 ? plat::CreateNullTextSystem()
                                                       : plat::CreateFreeTypeTextSystem();
        if (system_ == nullptr) GTEST_SKIP() << "no fonts on this machine";
    }
    // gtest builds a new fixture for each test, so each one gets its own system. Fonts are locals
    // of the test bodies and are therefore released before it.
    std::unique_ptr<plat::TextSystem> system_;
};

TEST_P(TextBackends, RefusesBadFacesAndHeights) {
    EXPECT_EQ(system_->OpenFont(nullptr, 32), nullptr);
    EXPECT_EQ(system_->OpenFont("Arial", 0), nullptr);
    EXPECT_EQ(system_->OpenFont(std::string(128, 'a').c_str(), 32), nullptr);
    // 127 bytes is the longest name accepted. No installed face has this name, yet a font comes
    // back, so an unknown face is not an error.
    EXPECT_NE(system_->OpenFont(std::string(127, 'a').c_str(), 32), nullptr);
    auto latin = system_->OpenFont("Arial", 32);
    auto chinese = system_->OpenFont(kMingFace, 32);
    ASSERT_NE(latin, nullptr);
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(latin->CharacterSet(), 0);
    EXPECT_EQ(chinese->CharacterSet(), 136);
    // The name comes back as the same Big5 bytes that were passed in, not converted to another
    // encoding.
    EXPECT_STREQ(chinese->FaceName(), kMingFace);
    EXPECT_EQ(chinese->Height(), 32);
}

TEST_P(TextBackends, GlyphBitmapsMatchTheirMetrics) {
    auto font = system_->OpenFont(kMingFace, 32);
    ASSERT_NE(font, nullptr);
    // Cells of 14 and of 64 pixels: the second is wider than 32 pixels, so
    // its rows take more than 4 bytes.
    for (float cell : {14.0f, 64.0f}) {
        for (GlyphFormat format : {GlyphFormat::kMono1, GlyphFormat::kGray8}) {
            SCOPED_TRACE(cell);
            const GlyphTransform t = GlyphTransform::Scale(cell / 32, cell / 32);
            GlyphMetrics m;
            // A null buffer of size 0 asks for the byte count and fills in the metrics without
            // drawing anything.
            const int need = font->RenderGlyph(0xA4A4, t, format, &m, nullptr, 0);
            ASSERT_GT(need, 0);
            EXPECT_EQ(need, m.stride * m.blackBoxHeight);
            EXPECT_EQ(m.stride % 4, 0);
            // How many pixels one row can hold: eight to a byte in the one-bit format, one to a
            // byte in gray.
            const int rowBits = format == GlyphFormat::kMono1 ? m.stride * 8 : m.stride;
            EXPECT_GE(rowBits, m.blackBoxWidth);
            // Rows are padded to 4 bytes and no further, so the unused part is under 32 pixels in
            // mono and under 4 in gray. A mono box 14 pixels wide has a stride of 4 and leaves 18
            // bits over.
            EXPECT_LT(rowBits - m.blackBoxWidth, format == GlyphFormat::kMono1 ? 32 : 4);
            EXPECT_GT(m.blackBoxWidth, 1);
            EXPECT_LE(m.blackBoxWidth, static_cast<int>(cell) + 2);
            EXPECT_LE(m.blackBoxHeight, static_cast<int>(cell) + 2);
            EXPECT_GT(m.originY, 0);
            // The tolerance grows with the cell, since faces differ in their advance: 4.5 pixels
            // for a cell of 14, 17 for one of 64.
            EXPECT_NEAR(m.cellIncX, cell, cell / 4 + 1);
            if (cell > 32) {
                EXPECT_GT(m.stride, 4);
            }

            // The 16 bytes beyond the needed size are guards. The call is told only the needed
            // size, and the last loop checks that the guards still hold 0xAB.
            std::vector<uint8_t> bitmap(static_cast<size_t>(need) + 16, 0xAB);
            GlyphMetrics again;
            ASSERT_EQ(font->RenderGlyph(0xA4A4, t, format, &again, bitmap.data(), static_cast<size_t>(need)),
                      need);
            EXPECT_EQ(again.blackBoxWidth, m.blackBoxWidth);
            int ink = 0;
            // Counts nonzero bytes, not pixels, which is enough to tell a drawn glyph from a blank
            // box.
            for (int i = 0; i < need; ++i) ink += bitmap[i] != 0;
            EXPECT_GT(ink, 0);
            for (size_t i = static_cast<size_t>(need); i < bitmap.size(); ++i) ASSERT_EQ(bitmap[i], 0xAB);
        }
    }
}

TEST_P(TextBackends, ShortBufferGetsOnlyWholeRows) {
    auto font = system_->OpenFont("Arial", 32);
    ASSERT_NE(font, nullptr);
    const GlyphTransform t = GlyphTransform::Scale(1.0f, 1.0f);
    GlyphMetrics m;
    const int need = font->RenderGlyph('W', t, GlyphFormat::kMono1, &m, nullptr, 0);
    // A third row must exist, otherwise there would be nothing after the two whole rows to check.
    ASSERT_GT(m.blackBoxHeight, 2);
    // Room for two rows and a half: two rows are written, nothing after.
    std::vector<uint8_t> buffer(static_cast<size_t>(need), 0xAB);
    // With a stride of 4 the room is 10 bytes. Bytes 8 and 9 are inside it but must stay
    // untouched, because half a row is not written. The result is still the full size, so a caller
    // can tell that the buffer was short.
    const size_t room = static_cast<size_t>(m.stride) * 2 + m.stride / 2;
    EXPECT_EQ(font->RenderGlyph('W', t, GlyphFormat::kMono1, &m, buffer.data(), room), need);
    for (size_t i = static_cast<size_t>(m.stride) * 2; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB);
}

TEST_P(TextBackends, BlanksAndOddCodesAreSafe) {
    auto font = system_->OpenFont(kMingFace, 32);
    ASSERT_NE(font, nullptr);
    const GlyphTransform t = GlyphTransform::Scale(0.5f, 0.5f);
    GlyphMetrics m;
    uint8_t buffer[64];
    std::memset(buffer, 0xAB, sizeof buffer);
    // A blank is given a box of 1 by 1 pixel, and one row padded to 4 bytes makes the result 4.
    // The row is really written, as buffer[0] changes from 0xAB to 0, and the advance stays above
    // zero so that words keep their gaps.
    EXPECT_EQ(font->RenderGlyph(' ', t, GlyphFormat::kMono1, &m, buffer, sizeof buffer), 4);
    EXPECT_EQ(m.blackBoxWidth, 1);
    EXPECT_EQ(m.blackBoxHeight, 1);
    EXPECT_GT(m.cellIncX, 0);
    EXPECT_EQ(buffer[0], 0);
    // Codes that are no Big5 character still give a glyph box or -1, never a crash.
    for (uint32_t code : {0x00A4u, 0xFFFFu, 0x8000u, 0x0001u}) {
        SCOPED_TRACE(code);
        const int need = font->RenderGlyph(code, t, GlyphFormat::kMono1, &m, nullptr, 0);
        EXPECT_GE(need, -1);
    }
    // A matrix far beyond any cell is refused or kept to a bounded glyph.
    const int huge =
        font->RenderGlyph(0xA4A4, GlyphTransform::Scale(5000, 5000), GlyphFormat::kGray8, &m, nullptr, 0);
    // 5000 fits in the fixed-point matrix, so clamping there doesn't help: a font of height 32
    // would ask for a cell of 160000 pixels. The renderer itself has to refuse with -1 or keep the
    // bitmap within 16777216 bytes.
    EXPECT_TRUE(huge == -1 || huge <= 4096 * 4096) << huge;
    // A degenerate matrix gives an empty cell, not a crash.
    EXPECT_GE(font->RenderGlyph(0xA4A4, GlyphTransform::Scale(0, 0), GlyphFormat::kMono1, &m, buffer,
                                sizeof buffer),
              -1);
}

TEST_P(TextBackends, MeasureSumsTheCellIncrements) {
    auto font = system_->OpenFont(kMingFace, 32);
    ASSERT_NE(font, nullptr);
    const GlyphTransform t = GlyphTransform::Scale(0.5f, 0.5f);
    const char text[] =
        "\xA4\xA4"
        "A"
        "\xA4\xE5";
    // Adds up the advances one character at a time, with the same scanner and matrix, as an
    // independent answer to compare with MeasureText.
    int sum = 0;
    const char* p = text;
    while (uint32_t c = NextTextChar(&p)) {
        GlyphMetrics m;
        font->RenderGlyph(c, t, GlyphFormat::kMono1, &m, nullptr, 0);
        sum += m.cellIncX;
    }
    int width = 0, height = 0;
    // The length is in bytes and leaves out the terminator: 5 bytes here for three characters. The
    // height is the font's 32 scaled by 0.5.
    font->MeasureText(text, sizeof text - 1, t, &width, &height);
    EXPECT_EQ(width, sum);
    EXPECT_EQ(height, 16);
    font->MeasureText(text, 2, t, &width, nullptr);  // the first character only
    EXPECT_LT(width, sum);
    // Half a character adds nothing, and the width is still written: it must replace the value
    // left by the call before.
    font->MeasureText("\xA4", 1, t, &width, nullptr);
    EXPECT_EQ(width, 0);
}

// Each name reaches SetUp through GetParam, where any name other than "null" selects FreeType.
INSTANTIATE_TEST_SUITE_P(Backends, TextBackends, ::testing::Values("null", "freetype"));

// What only real fonts show: the Big5 codes reach distinct glyphs and the
// Latin faces keep their own widths.
class FreeTypeText : public ::testing::Test {
  protected:
    void SetUp() override {
        system_ = plat::CreateFreeTypeTextSystem();
        if (system_ == nullptr) GTEST_SKIP() << "no fonts on this machine";
    }
    // Renders at 0.75, a cell of 24 pixels for a font of height 32. A failed sizing call gives an
    // empty vector, so a glyph that can't be drawn compares unequal to any real bitmap.
    std::vector<uint8_t> Bitmap(plat::TextFont& font, uint32_t code) {
        const GlyphTransform t = GlyphTransform::Scale(0.75f, 0.75f);
        GlyphMetrics m;
        const int need = font.RenderGlyph(code, t, GlyphFormat::kMono1, &m, nullptr, 0);
        std::vector<uint8_t> bitmap(static_cast<size_t>(need > 0 ? need : 0));
        font.RenderGlyph(code, t, GlyphFormat::kMono1, &m, bitmap.data(), bitmap.size());
        return bitmap;
    }
    // Scale 1 measures at the font's own height, so widths of fonts opened at different heights
    // can be compared.
    int Width(plat::TextFont& font, const char* text) {
        int w = 0;
        font.MeasureText(text, std::strlen(text), GlyphTransform::Scale(1, 1), &w, nullptr);
        return w;
    }
    std::unique_ptr<plat::TextSystem> system_;
};

TEST_F(FreeTypeText, Big5CodesReachTheirOwnGlyphs) {
    auto font = system_->OpenFont(kMingFace, 32);
    ASSERT_NE(font, nullptr);
    const auto zhong = Bitmap(*font, 0xA4A4);    // 中
    const auto wen = Bitmap(*font, 0xA4E5);      // 文
    const auto missing = Bitmap(*font, 0xFFFF);  // no such character
    // All three must differ: if one of the codes weren't mapped, it would come out as the
    // missing-glyph box, and if both weren't, they would equal each other.
    EXPECT_NE(zhong, wen);
    EXPECT_NE(zhong, missing);
    EXPECT_NE(wen, missing);
}

// A Latin face has no Chinese glyphs: they come from an installed face that
// has them, not the Latin face's missing-glyph box, and they take room.
TEST_F(FreeTypeText, LatinFaceDrawsChineseFromAFallbackFace) {
    auto sans = system_->OpenFont("Arial", 32);
    ASSERT_NE(sans, nullptr);
    const auto box = Bitmap(*sans, 0xFFFF);  // no such character: the box
    const auto zhong = Bitmap(*sans, 0xA4A4);
    const auto wen = Bitmap(*sans, 0xA4E5);
    EXPECT_NE(zhong, box);
    EXPECT_NE(wen, box);
    EXPECT_NE(zhong, wen);
    EXPECT_GT(Width(*sans, "\xA4\xA4\xA4\xE5"), Width(*sans, "ii"));
    // The Latin letters stay the Latin face's own.
    EXPECT_LT(Width(*sans, "iiii"), Width(*sans, "WWWW"));
    // A second font of the family finds the same fallback, drawn at its own height.
    auto small = system_->OpenFont("Arial", 16);
    ASSERT_NE(small, nullptr);
    // The box is drawn anew from the small font, because a bitmap from the larger one would differ
    // by size alone and prove nothing.
    EXPECT_NE(Bitmap(*small, 0xA4A4), Bitmap(*small, 0xFFFF));
    EXPECT_LT(Width(*small, "\xA4\xA4\xA4\xE5"), Width(*sans, "\xA4\xA4\xA4\xE5"));
    EXPECT_GT(Width(*small, "\xA4\xA4\xA4\xE5"), Width(*small, "ii"));
}

// Glyphs drawn again come back as first drawn, each scale and format its own.
TEST_F(FreeTypeText, RedrawnGlyphsKeepTheirScaleAndFormat) {
    auto font = system_->OpenFont("Arial", 32);
    ASSERT_NE(font, nullptr);
    auto draw = [&](float scale, GlyphFormat format, GlyphMetrics* m) {
        const GlyphTransform t = GlyphTransform::Scale(scale, scale);
        std::vector<uint8_t> bitmap(static_cast<size_t>(font->RenderGlyph('W', t, format, m, nullptr, 0)));
        font->RenderGlyph('W', t, format, m, bitmap.data(), bitmap.size());
        return bitmap;
    };
    GlyphMetrics m1, m2, gray, again;
    // All three variants are drawn before any is repeated. They differ in scale or format but
    // share the letter, so glyphs kept by character code alone would come back as the wrong
    // variant below.
    const auto first = draw(1.0f, GlyphFormat::kMono1, &m1);
    const auto larger = draw(2.0f, GlyphFormat::kMono1, &m2);
    const auto grayFirst = draw(1.0f, GlyphFormat::kGray8, &gray);
    EXPECT_GT(m2.blackBoxWidth, m1.blackBoxWidth);
    EXPECT_NE(gray.stride, m1.stride) << "one byte a pixel against one bit";
    EXPECT_EQ(draw(1.0f, GlyphFormat::kMono1, &again), first);
    EXPECT_EQ(again.blackBoxWidth, m1.blackBoxWidth);
    EXPECT_EQ(draw(1.0f, GlyphFormat::kGray8, &again), grayFirst);
    EXPECT_EQ(draw(2.0f, GlyphFormat::kMono1, &again), larger);
    int w1 = 0, w2 = 0;
    font->MeasureText("WW", 2, GlyphTransform::Scale(1, 1), &w1, nullptr);
    font->MeasureText("WW", 2, GlyphTransform::Scale(2, 2), &w2, nullptr);
    EXPECT_GT(w2, w1) << "measured widths follow the scale too";
}

TEST_F(FreeTypeText, LatinFacesKeepTheirWidths) {
    auto sans = system_->OpenFont("Arial", 32);
    auto mono = system_->OpenFont("Courier New", 32);
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(mono, nullptr);
    EXPECT_LT(Width(*sans, "iiii"), Width(*sans, "WWWW"));
    // In a fixed-pitch face each letter has the same advance, so a proportional face put in its
    // place would fail here.
    EXPECT_EQ(Width(*mono, "iiii"), Width(*mono, "WWWW"));
}

// Each family's file is found once and kept: fonts of two families opened
// in turns, at other heights and again, keep their own faces.
TEST_F(FreeTypeText, FamiliesOpenedInTurnsKeepTheirOwnFaces) {
    // The fonts of one pass are released before the next, so the third pass opens height 32 afresh
    // after height 20 was in use.
    for (int height : {32, 20, 32}) {
        SCOPED_TRACE(height);
        auto sans = system_->OpenFont("Arial", height);
        auto mono = system_->OpenFont("Courier New", height);
        ASSERT_NE(sans, nullptr);
        ASSERT_NE(mono, nullptr);
        EXPECT_LT(Width(*sans, "iiii"), Width(*sans, "WWWW"));
        EXPECT_EQ(Width(*mono, "iiii"), Width(*mono, "WWWW"));
    }
}

// The heavy face is the bold of its family: more ink in every stroke than
// the regular face of the same name, opened before or after it.
TEST_F(FreeTypeText, TheHeavyFaceDrawsHeavierThanTheRegularOne) {
    // Counts the set pixels of four letters in the one-bit format, where each set bit is one inked
    // pixel.
    auto ink = [this](const char* face) {
        auto font = system_->OpenFont(face, 32);
        EXPECT_NE(font, nullptr) << face;
        int bits = 0;
        // The check above records a failure but goes on, and gtest's ASSERT macros can't be used
        // in a function that returns a value, so the null font is turned away by hand.
        if (font == nullptr) return bits;
        for (uint32_t code : {'G', 'O', 'A', 'L'})
            for (uint8_t byte : Bitmap(*font, code)) bits += __builtin_popcount(byte);
        return bits;
    };
    const int regular = ink("Arial"), heavy = ink("Arial Black");
    // Demands over a fifth more ink: with 1000 pixels in the regular face, the heavy one needs at
    // least 1201. A mere rounding difference doesn't pass.
    EXPECT_GT(heavy, regular + regular / 5);
    EXPECT_EQ(ink("Arial"), regular) << "the regular face keeps its own file";
}

TEST(TextSystem, ChainHonoursTheNullChoice) {
    // The environment belongs to the whole process, so the variable is removed as soon as the
    // system is made, before the second creation and any later test.
    setenv("VH_TEXT", "null", 1);
    auto forced = plat::CreateTextSystem();
    unsetenv("VH_TEXT");
    ASSERT_NE(forced, nullptr);
    EXPECT_STREQ(forced->Name(), "null");
    // Without the variable the choice depends on the fonts installed, so the name isn't checked,
    // just that some system is returned.
    auto chosen = plat::CreateTextSystem();
    ASSERT_NE(chosen, nullptr);
}

}  // namespace
