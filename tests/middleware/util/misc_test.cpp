/*
 * Covers the small helpers: the MD5 digest, the random generators, the timer and the time and
 * number formatters. Expected values are fixed, so a change in an algorithm or a text format shows
 * up directly. Timer tests replace the clock and the stamp test replaces the local time, and each
 * restores the real source afterwards, as both are global.
 */
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "middleware/util/gut_md5.h"
#include "middleware/util/gut_random.h"
#include "middleware/util/gut_time.h"
#include "middleware/util/gut_timer.h"

namespace {
// Hashes the text in pieces of chunk bytes and returns lower-case hex. A chunk of 0 would loop
// forever, and an empty text makes no Update call at all.
std::string Md5Hex(const std::string& text, size_t chunk) {
    GUtMD5Context ctx;
    GUtMD5Init(&ctx);
    for (size_t i = 0; i < text.size(); i += chunk)
        GUtMD5Update(&ctx, text.data() + i, std::min(chunk, text.size() - i));
    uint8_t d[16];
    GUtMD5Final(&ctx, d);
    std::string hex;
    // Two hex digits and the closing zero.
    char b[3];
    for (uint8_t x : d) {
        std::snprintf(b, sizeof b, "%02x", x);
        hex += b;
    }
    return hex;
}
}  // namespace

TEST(GUtMD5Test, RfcTestSuiteInWholeAndSplitUpdates) {
    struct Case {
        const char* text;
        const char* digest;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        // MD5 works on blocks of 64 bytes. Pieces of 7 straddle that border, the tenth covering
        // bytes 63 to 69; 64 fills a block exactly, and 1000 passes each text whole. The
        // 62-character text also pushes the padding into a second block.
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}}) {
            EXPECT_EQ(Md5Hex(c.text, chunk), c.digest) << c.text << " chunk " << chunk;
        }
    }
}

TEST(GUtR250Test, SeedsDeterministicallyAndMatchesTheReferenceSequence) {
    struct Case {
        uint32_t seed, first[3], at300;
    } const cases[] = {
        {1, {0x7308820c, 0xfc388bb5, 0xcfbd4aa6}, 0xbe87eb5b},
        {12345, {0xe7f2c82e, 0x324e0047, 0xefa8347c}, 0x23077e64},
    };
    for (const Case& c : cases) {
        GUtR250 r(c.seed);
        uint32_t v[300];
        for (uint32_t& x : v) x = r.Next();
        EXPECT_EQ(v[0], c.first[0]);
        EXPECT_EQ(v[1], c.first[1]);
        EXPECT_EQ(v[2], c.first[2]);
        // The 300th number catches a sequence that starts out right and goes wrong later.
        EXPECT_EQ(v[299], c.at300);
    }
}

TEST(GUtRandomTest, RangeIsDeterministicForASeedAndStaysInside) {
    // An empty range returns its bound.
    EXPECT_EQ(GUtRandomRange(2.0f, 2.0f), 2.0f);
    plat::SRand(77);
    float first[20];
    for (float& f : first) {
        f = GUtRandomRange(-3.0f, 5.0f);
        EXPECT_GE(f, -3.0f);
        EXPECT_LT(f, 5.0f);
    }
    // The generator's state is global, so seeding again with 77 has to replay the same 20 numbers
    // bit for bit. The lower bound is included and the upper one is not.
    plat::SRand(77);
    for (float f : first) EXPECT_EQ(GUtRandomRange(-3.0f, 5.0f), f);
    struct Case {
        int v, bits;
    } const bits[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {255, 8}, {1023, 10}, {1024, 11}, {65535, 16}};
    // The number of bits needed to store a value: 1023 fits in 10, 1024 needs 11, and zero or
    // negative values give 0.
    for (const Case& c : bits) EXPECT_EQ(GUtBitsFor(c.v), c.bits) << c.v;
}

class GUtTimerTest : public ::testing::Test {
  protected:
    void SetUp() override { plat::SetClockSource(&clock_); }
    // Runs before the fixture is destroyed, so the global source never points at a dead clock.
    void TearDown() override { plat::SetClockSource(nullptr); }
    plat::ManualClock clock_;
};

TEST_F(GUtTimerTest, RestartByOnePeriodDoesNotDrift) {
    GUtTimer t(2.0f);
    clock_.AdvanceSeconds(5.0);
    EXPECT_NEAR(t.Elapsed(), 5.0, 1e-9);
    // Moves the start forward by one period of 2 seconds instead of to the present, so the time
    // already run over is kept: 5 - 2 = 3. Passing 0 restarts from now.
    t.Restart(1);
    EXPECT_NEAR(t.Elapsed(), 3.0, 1e-9);  // 2.5 periods less one
    t.Restart(0);
    EXPECT_NEAR(t.Elapsed(), 0.0, 1e-9);
}

TEST_F(GUtTimerTest, ExpiryRules) {
    GUtTimer t(1.0f);
    EXPECT_EQ(t.IsExpired(), 0);
    clock_.AdvanceSeconds(1.0);
    // Reaching the period exactly counts as expired. A disabled timer does not expire, a period of
    // 0 expires at once, and negative or NaN periods never do here.
    EXPECT_EQ(t.IsExpired(), 1);
    t.Enable(false);
    EXPECT_EQ(t.IsExpired(), 0);
    EXPECT_EQ(GUtTimer(0.0f).IsExpired(), 1);
    EXPECT_EQ(GUtTimer(-1.0f).IsExpired(), 0);
    EXPECT_EQ(GUtTimer(std::numeric_limits<float>::quiet_NaN()).IsExpired(), 0);
    // When the clock cannot be read, the elapsed time is reported as 0.
    clock_.SetFailing(true);
    EXPECT_EQ(t.Elapsed(), 0.0);
}

// Numbers in a stamp are not padded, so five past eleven at night reads 23:5:0.
TEST(GUtTimeTest, StampsAndFormatters) {
    GUtSetLocalTimeSource([] {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 11;
        t.tm_mday = 31;
        t.tm_hour = 23;
        t.tm_min = 5;
        t.tm_sec = 0;
        return t;
    });
    GUtString s("x ");
    GUtTimeStamp(s, 1);
    EXPECT_STREQ(s.CStr(), "x 2024-12-31 23:5:0");
    // With 0 the stamp replaces the string; with 1, as above, it is added to the end.
    GUtTimeStamp(s, 0);
    EXPECT_STREQ(s.CStr(), "2024-12-31 23:5:0");
    GUtSetLocalTimeSource(nullptr);
    EXPECT_STREQ(GUtIntFormatter(-40).Text().CStr(), "-40");
    EXPECT_STREQ(GUtIntFormatter(0).Text().CStr(), "0");
    EXPECT_STREQ(GUtFloatFormatter(0.5f).Text().CStr(), "0.500000");
}
