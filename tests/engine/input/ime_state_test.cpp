// The input-method state reads its texts from the window's context.
#include "engine/input/ime_state.h"

#include <gtest/gtest.h>
#include <platform/ime.h>

#include <cstring>
#include <string>

namespace {

// A made-up handle: no window is opened, and the tests use the value to name one input-method
// context.
plat::WindowHandle Window() {
    return reinterpret_cast<plat::WindowHandle>(uintptr_t{0x5150});
}

class ImeStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drops what an earlier test left under the same handle before the input method is made
        // active.
        plat::ImeForget(Window());
        plat::ImeSetActive(Window(), true, "倉頡");
    }
    void TearDown() override { plat::ImeForget(Window()); }
};

// Formats count candidates named A, B, C and so on, which gives readable names for up to 26.
std::string Candidates(int count, int pageSize, int fromOne) {
    plat::ImeCandidates list;
    list.pageSize = pageSize;
    for (int i = 0; i < count; ++i) list.items.push_back(std::string(1, static_cast<char>('A' + i)));
    char out[ImeState::kTextSize];
    // The buffer is filled with a letter first, so text that was not ended with a zero would show
    // up in the result.
    std::memset(out, 'z', sizeof out);
    ImeState::FormatCandidates(list, fromOne, out);
    return out;
}

}  // namespace

// A label is one digit. Counting from one, the tenth candidate would be 10 and is shown as 0.
TEST_F(ImeStateTest, CandidateLabelsAreDigitsAndTheTenthIsZero) {
    EXPECT_EQ(Candidates(3, 9, 1), "1.A\t2.B\t3.C");
    EXPECT_EQ(Candidates(3, 9, 0), "0.A\t1.B\t2.C");
    EXPECT_EQ(Candidates(10, 10, 1), "1.A\t2.B\t3.C\t4.D\t5.E\t6.F\t7.G\t8.H\t9.I\t0.J");
    EXPECT_EQ(Candidates(5, 2, 1), "1.A\t2.B") << "one page only";
    EXPECT_EQ(Candidates(0, 9, 1), "");
}

TEST_F(ImeStateTest, CandidatesThatDoNotFitWholeAreLeftOut) {
    plat::ImeCandidates list;
    list.pageSize = 10;
    list.items = {std::string(200, 'a'), std::string(60, 'b'), std::string(10, 'c')};
    char out[ImeState::kTextSize];
    ImeState::FormatCandidates(list, 1, out);
    // The first candidate takes 2 + 200 = 202 bytes. The second would add a tab, its label and 60
    // letters, 265 in all, and does not fit. The third would end at 215 but is left out too: the
    // list stops at the first candidate that does not fit.
    EXPECT_EQ(std::strlen(out), 202u);
    EXPECT_EQ(std::string(out).find('b'), std::string::npos);
}

TEST_F(ImeStateTest, CompositionReadingAndResultComeInBig5) {
    ImeState ime(Window());
    plat::ImeSetComposition(Window(), "中文", "ㄓㄨㄥㄨㄣㄧ", 2);
    ime.OnComposition(0, kImeCompositionString | kImeReadingString | kImeCursorPos);
    const char *cand, *comp, *read, *result;
    int cursor = -1;
    ime.GetTexts(&cand, &comp, &read, &result, &cursor);
    EXPECT_STREQ(comp, "\xA4\xA4\xA4\xE5");
    // The cursor was given as 2 characters and comes back as 4 bytes, since both characters take
    // two bytes in Big5.
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(std::strlen(read), 8u) << "a 12-byte reading keeps its last 8 bytes";
    const std::string whole = plat::Utf8ToBig5("ㄓㄨㄥㄨㄣㄧ");
    ASSERT_EQ(whole.size(), 12u);
    // Six symbols of two bytes make 12, and dropping the first 4 bytes removes two whole symbols,
    // so no symbol is cut in half.
    EXPECT_EQ(std::string(read), whole.substr(4));
    // Only the result flag: the composition keeps what it had.
    plat::ImeSetResult(Window(), "好");
    // The flags choose which texts are read again. Those without a flag keep their last value.
    ime.OnComposition(0, kImeResultString);
    ime.GetTexts(&cand, &comp, &read, &result, &cursor);
    EXPECT_STREQ(result, "\xA6\x6E");
    EXPECT_STREQ(comp, "\xA4\xA4\xA4\xE5");
}

TEST_F(ImeStateTest, LongTextsAreCutToTheBuffer) {
    ImeState ime(Window());
    plat::ImeSetComposition(Window(), std::string(400, 'x').c_str(), "", 0);
    ime.OnComposition(0, kImeCompositionString);
    const char* comp = nullptr;
    ime.GetTexts(nullptr, &comp, nullptr, nullptr, nullptr);
    // 255 characters remain of the 400, followed by the terminating zero. GetTexts skips the
    // outputs passed as null.
    EXPECT_EQ(std::strlen(comp), 255u);
}

TEST_F(ImeStateTest, NotificationsOpenAndCloseTheCandidateText) {
    ImeState ime(Window());
    plat::ImeSetCandidates(Window(), 0, 0, 9, {"一", "二"});
    // The candidate text is built when the notification arrives, so the list has to be set in the
    // context before this call.
    ime.OnNotify(kImeOpenCandidate, 0);
    const char* cand = nullptr;
    ime.GetTexts(&cand, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(cand, "1.\xA4\x40\t2.\xA4\x47");
    ime.OnNotify(kImeCloseCandidate, 0);
    ime.GetTexts(&cand, nullptr, nullptr, nullptr, nullptr);
    // Closing leaves an empty string and not a null pointer.
    EXPECT_STREQ(cand, "");
    // Constructing the state above left the input method, so it is made active again before the
    // conversion mode is read.
    plat::ImeSetActive(Window(), true, "倉頡");
    plat::ImeSetConversion(Window(), plat::kImeFullShape, plat::kImeSentenceBit10);
    EXPECT_EQ(ime.OnNotify(kImeSetConversionMode, 0), 1);
    EXPECT_EQ(ime.FullShape(), 1);
    EXPECT_EQ(ime.Sentence(), 1);
    // A notification code it does not know also returns 1.
    EXPECT_EQ(ime.OnNotify(99, 0), 1);
}

TEST_F(ImeStateTest, RefreshReadsTheNameAndDisablingLeavesTheInputMethod) {
    ImeState ime(Window());
    // There is no name until RefreshStatus has read one, so callers must expect null.
    EXPECT_EQ(ime.GetName(), nullptr);
    // Constructing disabled entry already left the input method; bring it back.
    plat::ImeSetActive(Window(), true, "倉頡");
    ime.RefreshStatus();
    ASSERT_NE(ime.GetName(), nullptr);
    EXPECT_STREQ(ime.GetName(), "\xAD\xDC\xBE\x65");
    EXPECT_EQ(ime.NumberingFromOne(), 1);
    ime.SetEnabled(1);
    EXPECT_EQ(ime.IsEnabled(), 1);
    plat::ImeSetComposition(Window(), "中", "", 1);
    ime.OnComposition(0, kImeCompositionString);
    // Disabling does three things, checked below: the window leaves the input method, the name
    // becomes null again and the pending composition is emptied.
    ime.SetEnabled(0);
    EXPECT_FALSE(plat::ImeIsActive(Window()));
    EXPECT_EQ(ime.GetName(), nullptr);
    const char* comp = nullptr;
    ime.GetTexts(nullptr, &comp, nullptr, nullptr, nullptr);
    EXPECT_STREQ(comp, "");
}
