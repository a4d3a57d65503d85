/*
 * Exercises the string class, the tokenizer and the token stream through their public calls.
 * Strings are built from literals, changed, and compared with the expected text or number, often
 * row by row from a small table. The tokenizer checks go through one helper that drains a text
 * into a vector, and the token stream is written, joined and read back in the order of writing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "middleware/util/gut_string.h"
#include "middleware/util/gut_token.h"

// The buffer holds the text and its terminator, rounded up to 16: 15 characters need 16 bytes, 16
// need 17 and so get 32. An empty string has capacity 0.
TEST(GUtStringTest, CapacityGrowsInSixteensAndNeverShrinks) {
    struct Case {
        int length, capacity;
    } const cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}};
    for (const Case& c : cases) {
        GUtString s(std::string(static_cast<size_t>(c.length), 'x').c_str());
        EXPECT_EQ(s.Capacity(), c.capacity) << c.length;
        EXPECT_EQ(s.Length(), c.length);
    }
    GUtString s("0123456789abcdefghij");
    s = "a";
    EXPECT_EQ(s.Capacity(), 32);
    EXPECT_STREQ(s.CStr(), "a");
}

TEST(GUtStringTest, AppendKeepsTextAcrossGrowthIncludingSelfAppend) {
    GUtString s("abc");
    // Each pass doubles the text, 3 * 2^5 = 96, and the source is the very buffer that growth may
    // replace.
    for (int i = 0; i < 5; ++i) s.Append(s);
    EXPECT_EQ(s.Length(), 96);
    EXPECT_EQ(std::string(s.CStr()).substr(0, 9), "abcabcabc");
    GUtString t = GUtString("x").PlusChar('y').Concat("z");
    EXPECT_STREQ(t.CStr(), "xyz");
    char small[3];
    // The size counts the terminator, so 3 bytes take two characters.
    t.CopyOut(small, sizeof small);
    EXPECT_STREQ(small, "xy");
}

TEST(GUtStringTest, GetAtOutsideTheTextIsZero) {
    GUtString s("\xA4\x40");
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s.GetAt(2), 0);
    EXPECT_EQ(s.GetAt(0), static_cast<signed char>(0xA4));
}

TEST(GUtStringTest, NumberConversions) {
    struct IntCase {
        const char* text;
        // A tab is not skipped as a blank is, so "\t5" gives 0.
        int value;
    } const ints[] = {{"  -12ab", -12}, {"+", 0}, {"abc", 0}, {"\t5", 0}, {"+77", 77}, {"", 0}};
    for (const IntCase& c : ints) EXPECT_EQ(GUtString(c.text).ToInt(), c.value) << c.text;
    struct FloatCase {
        const char* text;
        float value;
    } const floats[] = {{"3.25", 3.25f}, {"-.5", -0.5f}, {"7.", 7.0f}, {" 2.5x", 2.5f}, {"x", 0.0f}};
    for (const FloatCase& c : floats) EXPECT_FLOAT_EQ(GUtString(c.text).ToFloat(), c.value) << c.text;
}

TEST(GUtStringTest, UpperCaseSkipsTwoByteCharactersAndComparesBytesUnsigned) {
    // The literal is split because a hex escape would swallow the following "a". That "a" is the
    // trail byte of 0xA4 and stays lower case.
    GUtString s(
        "ab\xA4"
        "a"
        "cd");
    s.ToUpper();
    EXPECT_STREQ(s.CStr(),
                 "AB\xA4"
                 "a"
                 "CD");
    GUtString r("abc");
    r.Reverse();
    EXPECT_STREQ(r.CStr(), "cba");
    // 0xA4 is 164 unsigned, above 'a' (97); as a signed char it would be -92 and sort first.
    EXPECT_TRUE(GUtString("a").Less(GUtString("\xA4")));
    EXPECT_TRUE(GUtString("ab").Less(GUtString("abc")));
    EXPECT_FALSE(GUtString("ab").Less(GUtString("ab")));
    EXPECT_TRUE(GUtString("ab").EqualsText("ab"));
    EXPECT_FALSE(GUtString("").EqualsText(nullptr));
}

namespace {
std::vector<std::string> Tokens(const char* text, const char* delims, int* lines = nullptr) {
    GUtTokenizer tok(text, delims);
    std::vector<std::string> out;
    GUtString t;
    while (tok.NextToken(t)) out.emplace_back(t.CStr());
    if (lines) *lines = tok.Line();
    return out;
}
}  // namespace

TEST(GUtTokenizerTest, SplitsOnBlanksAndDelimitersKeepingTwoByteCharactersWhole) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Tokens("say ,hi", ","), (V{"say", ",", "hi"}));
    EXPECT_EQ(Tokens("a,b", ","), (V{"a", ",", "b"}));
    EXPECT_EQ(Tokens("a\tb  c", ","), (V{"a\tb", "c"}));
    // Trail bytes equal to a blank or a delimiter stay inside their character.
    EXPECT_EQ(Tokens("\xA4 \xA5,x", ","), (V{"\xA4 \xA5,x"}));
    EXPECT_EQ(Tokens("\xA4\x40,", ","), (V{"\xA4\x40", ","}));
    EXPECT_EQ(Tokens("   ", ","), V{});
    EXPECT_EQ(Tokens("x\xA4", ","), (V{"x\xA4"}));  // a lead byte at the very end
    int lines = 0;
    // "\r\n" counts as one line end, which gives 3.
    Tokens("a\nb\r\nc\n", ",", &lines);
    EXPECT_EQ(lines, 3);
}

TEST(GUtTokenStreamTest, WritesTextTokensAndReadsThemBack) {
    GUtTokenStream ts;
    EXPECT_EQ(ts.WriteString("hi", 32), 1);
    ts.WriteInt(-5, 8);
    ts.WriteFloat(1.5f, 32);
    GUtString joined;
    ts.JoinTokens(joined);
    EXPECT_STREQ(joined.CStr(), "\"hi\",-5,1.500000");
    GUtString s;
    int32_t i = 0;
    float f = 0;
    EXPECT_EQ(ts.ReadString(s, 32), 1);
    EXPECT_STREQ(s.CStr(), "\"hi\"");
    EXPECT_EQ(ts.ReadInt(i, 8), 1);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(ts.ReadFloat(f, 32), 1);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_TRUE(ts.AtEnd());
    // A read past the end returns 0 and leaves i untouched.
    EXPECT_EQ(ts.ReadInt(i, 8), 0);
    EXPECT_EQ(i, -5);
    ts.Reset();
    EXPECT_FALSE(ts.AtEnd());
}
