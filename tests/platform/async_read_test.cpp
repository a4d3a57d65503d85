// Background whole-file reads: completions run only inside the explicit wait,
// on the thread that started the read.
#include <gtest/gtest.h>
#include <platform/async_read.h>
#include <platform/sys.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

TEST(AsyncRead, CompletesOnlyInTheWaitOnItsOwnThread) {
    const auto dir = std::filesystem::temp_directory_path() / ("vhasync_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "data.bin").string();
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    // The callbacks write these locals by reference and without a lock, which works because they
    // run on this thread, and the reads are drained before the function returns.
    int done = 0;
    size_t size = 0;
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id ranOn;
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(plat::StartAsyncRead(path,
                                       [&](bool ok, std::vector<uint8_t>& bytes) {
                                           EXPECT_TRUE(ok);
                                           size = bytes.size();
                                           ranOn = std::this_thread::get_id();
                                           ++done;
                                       }),
                  0u);
    }
    // However quickly the reads finish in the background, no callback has run yet, because nothing
    // has called CompleteAsyncReads.
    EXPECT_EQ(done, 0);
    // A read started and then cancelled never completes.
    const uint32_t cancelled = plat::StartAsyncRead(path, [&](bool, std::vector<uint8_t>&) { done += 100; });
    plat::CancelAsyncRead(cancelled);
    // The bound on i turns a lost completion into a failed check instead of a hang. Had the
    // cancelled read completed, done would be 104, not 4.
    for (int i = 0; i < 100000 && plat::PendingAsyncReads() > 0; ++i) plat::CompleteAsyncReads(1);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(size, 100000u);
    EXPECT_EQ(ranOn, self);
    // Another thread's reads are its own.
    std::thread other([&] {
        int mine = 0;
        ASSERT_NE(plat::StartAsyncRead(path, [&](bool, std::vector<uint8_t>&) { ++mine; }), 0u);
        while (plat::PendingAsyncReads() > 0) plat::CompleteAsyncReads(1);
        EXPECT_EQ(mine, 1);
    });
    other.join();
    EXPECT_EQ(plat::PendingAsyncReads(), 0);
    // A missing file is refused at the start with id 0, so the null callback is not needed.
    EXPECT_EQ(plat::StartAsyncRead((dir / "missing").string(), nullptr), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
