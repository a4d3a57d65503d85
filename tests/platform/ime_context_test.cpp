// The input-method context keeps every text in Big5 and copies it bounded.
#include <gtest/gtest.h>
#include <platform/ime.h>
#include <platform/input.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
plat::WindowHandle FakeWindow() {
    return reinterpret_cast<plat::WindowHandle>(uintptr_t{0x1234});
}
}  // namespace

TEST(ImeContext, ComposedTextIsKeptInBig5WithTheCursorInBytes) {
    const plat::WindowHandle w = FakeWindow();
    plat::ImeSetActive(w, true, "注音");
    // 中文 in Big5 is A4 A4 A4 E5; the cursor after one character is 2 bytes in.
    plat::ImeSetComposition(w, "中文", "ㄓㄨㄥ", 1);
    char out[16];
    ASSERT_EQ(plat::ImeGetString(w, plat::ImeString::kComposition, out, sizeof out), 4);
    EXPECT_EQ(std::memcmp(out, "\xA4\xA4\xA4\xE5", 5), 0);
    EXPECT_EQ(plat::ImeGetCursor(w), 2);
    EXPECT_EQ(plat::ImeName(w), "\xAA\x60\xAD\xB5");
    // A query never writes past its capacity and always terminates.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(plat::ImeGetString(w, plat::ImeString::kComposition, small, 4), 3);
    EXPECT_EQ(small[3], '\0');
    plat::ImeSetResult(w, "好");
    EXPECT_EQ(plat::ImeGetString(w, plat::ImeString::kResult, out, sizeof out), 2);
    EXPECT_EQ(plat::ImeGetString(w, plat::ImeString::kComposition, out, sizeof out), 0)
        << "the result ends the composition";
    plat::ImeForget(w);
    EXPECT_EQ(plat::ImeGetString(w, plat::ImeString::kResult, out, sizeof out), -1);
}

TEST(ImeContext, CharactersBig5CannotShowAreDropped) {
    EXPECT_EQ(plat::Utf8ToBig5("a\xF0\x9F\x98\x80"
                               "b"),
              "ab");                              // an emoji between two letters
    EXPECT_EQ(plat::Utf8ToBig5("\xE4\xB8"), "");  // a cut sequence
}

TEST(ImeContext, AResultTheWindowDoesNotTakeBecomesBig5Characters) {
    setenv("VH_WINDOW", "null", 1);
    plat::WindowDesc desc;
    desc.proc = [](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
        return plat::DefWindowProc(w, m, wp, lp);
    };
    plat::WindowHandle w = plat::CreateAppWindow(desc);
    ASSERT_NE(w, nullptr);
    plat::ImeSetResult(w, "好a");
    plat::SendMessage(w, plat::kMsgImeComposition, 0, 0x800);
    std::vector<unsigned> chars;
    plat::Message m;
    while (plat::PeekMessage(&m))
        if (m.message == plat::kMsgChar) chars.push_back(static_cast<unsigned>(m.wParam));
    EXPECT_EQ(chars, (std::vector<unsigned>{0xA6, 0x6E, 'a'}));
    plat::DestroyAppWindow(w);
    char out[8];
    EXPECT_EQ(plat::ImeGetString(w, plat::ImeString::kResult, out, sizeof out), -1)
        << "the context went with the window";
}

// A lookup table becomes the page the cursor is on, in Big5, without a bus.
TEST(ImeContext, LookupTableGivesTheCursorsPage) {
    plat::ImeLookupTable table;
    for (int i = 0; i < 12; ++i) table.candidates.push_back(std::string(1, static_cast<char>('a' + i)));
    struct Case {
        int pageSize, cursor;
        const char* page;  // the page's entries, one letter each
    };
    for (const Case& c : {Case{5, 0, "abcde"}, Case{5, 7, "fghij"}, Case{5, 10, "kl"}, Case{5, 99, "kl"},
                          Case{5, -3, "abcde"}, Case{0, 4, "abcdefghijkl"}, Case{20, 11, "abcdefghijkl"}}) {
        table.pageSize = c.pageSize;
        table.cursor = c.cursor;
        const plat::ImeCandidates got = plat::ImeCandidatesFromLookupTable(table);
        std::string letters;
        for (const std::string& item : got.items) letters += item;
        EXPECT_EQ(letters, c.page) << c.pageSize << "/" << c.cursor;
        EXPECT_EQ(got.pageSize, static_cast<int>(got.items.size()));
        EXPECT_EQ(got.pageStart, 0);
        EXPECT_EQ(got.selection, 0) << "the page is shown from its first entry";
    }
    // Big5, and a candidate Big5 cannot show keeps its place.
    table = {};
    table.pageSize = 3;
    table.candidates = {"中", "\xF0\x9F\x98\x80", "文"};
    const plat::ImeCandidates got = plat::ImeCandidatesFromLookupTable(table);
    EXPECT_EQ(got.items, (std::vector<std::string>{"\xA4\xA4", "", "\xA4\xE5"}));
    EXPECT_TRUE(plat::ImeCandidatesFromLookupTable(plat::ImeLookupTable{}).items.empty());
}
