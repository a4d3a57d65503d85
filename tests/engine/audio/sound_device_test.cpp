// The sound device on the null output with a hand-stepped clock, and the
// emitters over it.
#include "engine/audio/sound_device.h"

#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/midi_file.h"
#include "engine/audio/sound_emitter.h"
#include "engine/audio/wave_file.h"

namespace fs = std::filesystem;

namespace {

plat::PcmSound Tone(double seconds) {
    plat::PcmSound pcm;
    pcm.rate = 22050;
    pcm.samples.resize(static_cast<size_t>(seconds * pcm.rate));
    for (size_t i = 0; i < pcm.samples.size(); ++i)
        pcm.samples[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.1));
    return pcm;
}

// Creates the parent folders first, since the emitter tests write into subfolders that do not
// exist yet. The stream is a temporary, so the file is closed by the end of the statement and can
// be loaded at once.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a device of its own, a clock that moves only when the test advances it, and a
// folder with a four-second and a one-second sound. Positions and slot numbers can therefore be
// checked exactly.
class SoundDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The manual clock goes in before the device is created, so the device never runs on real
        // time.
        plat::SetClockSource(&clock_);
        // Process id and test name together keep tests that run side by side out of each other's
        // files.
        dir_ = fs::temp_directory_path() / ("vh_sound_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteFile(dir_ / "four.wav", WriteWave(Tone(4.0)));
        WriteFile(dir_ / "short.wav", WriteWave(Tone(1.0)));
        owned_ = SoundDevice::CreateWith(plat::CreateNullAudioDevice(), 22050, 200);
        device_ = owned_.get();
        ASSERT_NE(device_, nullptr);
        SoundDevice::SetSearchFolder(device_, dir_.string().c_str());
    }
    void TearDown() override {
        // The device goes first, while the manual clock is still installed; after that the clock
        // source can be reset and the folder removed.
        owned_.reset();
        plat::SetClockSource(nullptr);
        fs::remove_all(dir_);
    }
    SoundDevice* Dev() const { return device_; }
    const SoundDevice::Slot* Slot(int i) const { return Dev()->GetSlot(i); }

    // Declared before owned_, so it is destroyed after the device that may still read it.
    plat::ManualClock clock_;
    fs::path dir_;
    std::unique_ptr<SoundDevice> owned_;
    SoundDevice* device_ = nullptr;
};

}  // namespace

TEST_F(SoundDeviceTest, VolumeMapsOntoHundredthsOfADecibelAndIsClamped) {
    const int slot = SoundDevice::Load(device_, "four.wav", 0);
    ASSERT_GE(slot, 0);
    // The scale is linear in the level: volume = (level - 1) * 9600, so 0.25 gives -7200. Levels
    // outside 0 to 1 are clamped, and a NaN counts as silence rather than slipping through the
    // comparisons.
    const struct {
        float level;
        int volume;
    } cases[] = {{0.5f, -4800}, {1.0f, 0},      {0.0f, -9600}, {0.25f, -7200},
                 {1.5f, 0},     {-0.2f, -9600}, {NAN, -9600}};
    for (const auto& c : cases) {
        SoundDevice::SetVolume(device_, slot, c.level);
        EXPECT_EQ(Slot(slot)->volume, c.volume) << c.level;
    }
    plat::SourceParams p;
    // The loop ended on the NaN case at -9600, so a known level is set again before the output is
    // asked. A volume of -4800 is -48 dB, a gain of 10^-2.4 or about 0.004.
    SoundDevice::SetVolume(device_, slot, 0.5f);
    ASSERT_TRUE(Dev()->Output()->GetSourceParams(Slot(slot)->path, &p));
    EXPECT_NEAR(p.gain, std::pow(10.0, -4800 / 2000.0), 1e-6);
}

TEST_F(SoundDeviceTest, HaltResumesWhereItStoppedAndStopRestarts) {
    const int slot = SoundDevice::Load(device_, "four.wav", 0);
    ASSERT_GE(slot, 0);
    // Lengths and start points are counted in units of 1536 a second, so four seconds make 6144.
    EXPECT_EQ(Slot(slot)->segment->length, 4 * 1536);
    ASSERT_EQ(SoundDevice::Play(device_, slot, 1), 1);
    clock_.AdvanceSeconds(2.0);
    SoundDevice::Halt(device_, slot);
    // Two seconds played, times 1536. Halt stores the place in the slot, and the next Play starts
    // from it.
    EXPECT_EQ(Slot(slot)->startPoint, 3072);
    EXPECT_FALSE(Dev()->IsPlaying(slot));
    ASSERT_EQ(SoundDevice::Play(device_, slot, 1), 1);
    EXPECT_NEAR(Dev()->Output()->Position(Slot(slot)->path), 2.0, 1e-3) << "resumed 3072 units in";
    clock_.AdvanceSeconds(1.0);
    // One second after resuming at 2.0 the sound stands at 3.0; Stop drops that place, where Halt
    // would have kept it.
    SoundDevice::Stop(device_, slot);
    EXPECT_EQ(Slot(slot)->startPoint, 0);
    ASSERT_EQ(SoundDevice::Play(device_, slot, 1), 1);
    EXPECT_NEAR(Dev()->Output()->Position(Slot(slot)->path), 0.0, 1e-3);
}

TEST_F(SoundDeviceTest, ALoopingSoundHaltedLateWrapsIntoTheSound) {
    const int slot = SoundDevice::Load(device_, "short.wav", 0);
    ASSERT_GE(slot, 0);
    // Mode 2 loops where mode 1 plays once. The sound lasts one second, so it is still playing
    // after 2.5 only because it repeats.
    ASSERT_EQ(SoundDevice::Play(device_, slot, 2), 1);
    clock_.AdvanceSeconds(2.5);
    EXPECT_TRUE(Dev()->IsPlaying(slot));
    SoundDevice::Halt(device_, slot);
    // Halt stores the whole time played, 2.5 * 1536 = 3840, without wrapping it at the end of the
    // sound.
    EXPECT_EQ(Slot(slot)->startPoint, 2 * 1536 + 768);
    ASSERT_EQ(SoundDevice::Play(device_, slot, 2), 1);
    // Play does the wrapping: 3840 modulo the length of 1536 leaves 768, which is half a second
    // in.
    EXPECT_EQ(Slot(slot)->startPoint, 768);
    EXPECT_NEAR(Dev()->Output()->Position(Slot(slot)->path), 0.5, 1e-3);
}

TEST_F(SoundDeviceTest, SlotsGrowBy128AndFreedSlotsAreReused) {
    // Indexes are handed out in order from 0. The 129th load no longer fits in 128 slots, so the
    // capacity goes up by another 128.
    for (int i = 0; i < 129; ++i) ASSERT_EQ(SoundDevice::Load(device_, "short.wav", 0), i);
    EXPECT_EQ(Dev()->SlotCapacity(), 256);
    EXPECT_EQ(Dev()->SlotCount(), 129);
    SoundDevice::Unload(device_, 5);
    // The hole at 5 is filled before a new slot is opened at the end. With no hole left, the clone
    // then gets 129, the next unused index.
    EXPECT_EQ(SoundDevice::Load(device_, "short.wav", 1), 5);
    const int clone = SoundDevice::Clone(device_, 5, 0);
    EXPECT_EQ(clone, 129);
    EXPECT_EQ(Slot(clone)->segment, Slot(5)->segment) << "a clone shares the sound";
    // The segment is shared between the two slots, so unloading one of them must not release it
    // while the other still holds it.
    SoundDevice::Unload(device_, 5);
    EXPECT_EQ(SoundDevice::Play(device_, clone, 1), 1) << "the clone outlives its source";
}

TEST_F(SoundDeviceTest, PositionalSlotsTakeDistancesPlainOnesDoNot) {
    // The last argument of Load decides whether the slot is positional; the two slots differ in
    // nothing else.
    const int placed = SoundDevice::Load(device_, "short.wav", 1);
    const int plain = SoundDevice::Load(device_, "short.wav", 0);
    SoundDevice::SetDistances(device_, placed, 3.0f, 40.0f);
    SoundDevice::SetDistances(device_, plain, 3.0f, 40.0f);
    // Set through a slot, but read back below from the output itself, as it applies to the whole
    // device.
    SoundDevice::SetDistanceFactor(device_, placed, 0.5f);
    plat::SourceParams p;
    ASSERT_TRUE(Dev()->Output()->GetSourceParams(Slot(placed)->path, &p));
    EXPECT_TRUE(p.positional);
    EXPECT_FLOAT_EQ(p.minDistance, 3.0f);
    EXPECT_FLOAT_EQ(p.maxDistance, 40.0f);
    ASSERT_TRUE(Dev()->Output()->GetSourceParams(Slot(plain)->path, &p));
    EXPECT_FALSE(p.positional);
    // The plain source keeps a minimum distance of 1, showing that the call with 3 and 40 was
    // ignored.
    EXPECT_FLOAT_EQ(p.minDistance, 1.0f);
    EXPECT_FLOAT_EQ(Dev()->Output()->DistanceFactor(), 0.5f);
}

TEST_F(SoundDeviceTest, NoDeviceBadSlotsAndFilesDoNothing) {
    const int slot = SoundDevice::Load(device_, "short.wav", 0);
    ASSERT_GE(slot, 0);
    // Without a device, calls that return an index give -1 and Play gives 0. The calls without a
    // result just have to return.
    EXPECT_EQ(SoundDevice::Load(nullptr, "short.wav", 0), -1);
    EXPECT_EQ(SoundDevice::Play(nullptr, slot, 1), 0);
    EXPECT_EQ(SoundDevice::Clone(nullptr, slot, 0), -1);
    SoundDevice::Stop(nullptr, slot);
    SoundDevice::SetVolume(nullptr, slot, 0.5f);
    SoundDevice::SetSearchFolder(nullptr, "elsewhere");
    // A second device has slots and a search folder of its own.
    auto other = SoundDevice::CreateWith(plat::CreateNullAudioDevice(), 22050, 200);
    ASSERT_NE(other, nullptr);
    SoundDevice::SetSearchFolder(other.get(), dir_.string().c_str());
    // Index 0 is already taken in the first device, so getting 0 here shows that the slots are not
    // shared.
    EXPECT_EQ(SoundDevice::Load(other.get(), "short.wav", 0), 0);
    EXPECT_EQ(other->SlotCount(), 1);
    EXPECT_EQ(Dev()->SlotCount(), 1);
    // Destroying the second device must leave the first one's sounds playable.
    other.reset();
    EXPECT_EQ(SoundDevice::Play(device_, slot, 1), 1);
    // Free, negative and far slots.
    SoundDevice::Unload(device_, slot);
    // The list holds the slot just freed, a negative index, both sides of the 128-slot boundary,
    // and an index far beyond the table. Halt and Unload must take them quietly, which covers
    // unloading a slot twice.
    for (int bad : {slot, -1, 127, 128, 100000}) {
        EXPECT_EQ(SoundDevice::Play(device_, bad, 1), 0) << bad;
        SoundDevice::Halt(device_, bad);
        SoundDevice::Unload(device_, bad);
        EXPECT_EQ(SoundDevice::Clone(device_, bad, 0), -1);
    }
    EXPECT_EQ(Dev()->SlotCount(), 0);
    // Missing and broken files take no slot.
    WriteFile(dir_ / "broken.wav", {'R', 'I', 'F', 'F', 1, 2});
    // The broken file ends inside the RIFF size field. Both failures return -1, and the count
    // below shows that neither left a half-filled slot behind.
    EXPECT_EQ(SoundDevice::Load(device_, "missing.wav", 0), -1);
    EXPECT_EQ(SoundDevice::Load(device_, "broken.wav", 0), -1);
    EXPECT_EQ(Dev()->SlotCount(), 0);
}

TEST_F(SoundDeviceTest, MidiFilesAreKnownByTheirExtensionInAnyCase) {
    // MIDI sounds need a soundfont, so the test is skipped on machines that have none.
    if (plat::MidiSoundfontPath().empty()) GTEST_SKIP() << "no soundfont";
    WriteFile(dir_ / "TUNE.MID", WriteMidi({{60, 96, 100}, {64, 96, 100}}, 0));
    const int slot = SoundDevice::Load(device_, "TUNE.MID", 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Slot(slot)->midi, 1);
    // The bound is one second in units; the length must exceed it because the notes are left to
    // ring out.
    EXPECT_GT(Slot(slot)->segment->length, 1536) << "two quarter notes and the ring-out";
    EXPECT_EQ(SoundDevice::Play(device_, slot, 1), 1);
    const int wave = SoundDevice::Load(device_, "short.wav", 0);
    EXPECT_EQ(Slot(wave)->midi, 0);
}

// ---------------------------------------------------------------- emitters

class SoundEmitterTest : public SoundDeviceTest {
  protected:
    // The base set-up has to run first, since it creates the device and the folder that the paths
    // here are built from. The two bells differ in length, so a loaded segment's length tells
    // which folder it came from.
    void SetUp() override {
        SoundDeviceTest::SetUp();
        std::snprintf(media_, sizeof media_, "%s", (dir_ / "media").string().c_str());
        std::snprintf(sounds_, sizeof sounds_, "%s", (dir_ / "sound").string().c_str());
        WriteFile(dir_ / "media" / "bell.wav", WriteWave(Tone(1.0)));
        WriteFile(dir_ / "sound" / "bell.wav", WriteWave(Tone(3.0)));
        WriteFile(dir_ / "sound" / "drum.wav", WriteWave(Tone(2.0)));
    }
    char media_[128] = {}, sounds_[128] = {};
};

TEST_F(SoundEmitterTest, NamesWithoutExtensionAreFoundAsWavInTheMediaFolderFirst) {
    SoundEmitter e(nullptr, device_, media_, sounds_, 0);
    ASSERT_EQ(e.Load("bell", 0), 1);
    EXPECT_EQ(Slot(e.slot)->segment->length, 1536) << "the media folder's bell, one second";
    ASSERT_EQ(e.Load("drum", 0), 1);
    EXPECT_EQ(Slot(e.slot)->segment->length, 2 * 1536) << "then the sound folder";
    // Two loads have succeeded, yet one slot is in use: replacing a sound gives the old slot back.
    EXPECT_EQ(Dev()->SlotCount(), 1) << "the old sound was unloaded";
    const int slot = e.slot;
    EXPECT_EQ(e.Load("nothing", 0), 0);
    EXPECT_EQ(e.slot, slot) << "a name that is not found keeps the current sound";
}

TEST_F(SoundEmitterTest, PlayReportsTheDeviceAndLoopingSurvivesAHalt) {
    SoundEmitter e(nullptr, device_, media_, sounds_, 1);
    // The emitter sets its playing flag from the device's answer, not from the request, so a
    // refused Play leaves it at 0.
    EXPECT_EQ(e.Play(2), 0) << "nothing loaded: the device refuses";
    EXPECT_EQ(e.playing, 0);
    ASSERT_EQ(e.Load("drum", 1), 1);
    EXPECT_EQ(e.Play(2), 1);
    EXPECT_EQ(e.playing, 1);
    EXPECT_EQ(e.looping, 1);
    e.Halt();
    EXPECT_EQ(e.playing, 0);
    // Halt clears playing but keeps looping, so a paused loop is still known as one. Stop clears
    // looping as well.
    EXPECT_EQ(e.looping, 1);
    e.Stop();
    EXPECT_EQ(e.looping, 0);
}

TEST_F(SoundEmitterTest, VolumeIsClampedAndClonesPlayApart) {
    SoundEmitter e(nullptr, device_, media_, sounds_, 0);
    // The first pair names the type that the bare braces after it take.
    for (auto [in, out] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {0.3f, 0.3f}}) {
        // No sound is loaded yet: the emitter keeps and clamps the level by itself, without a
        // slot.
        e.SetVolume(in);
        EXPECT_FLOAT_EQ(e.volume, out) << in;
    }
    ASSERT_EQ(e.Load("bell", 0), 1);
    SoundEmitter copy(nullptr, device_, media_, sounds_, 0);
    // The copy gets a slot of its own, so stopping the original leaves it playing. Half a second
    // into a one-second sound it has not ended by itself either.
    e.CloneInto(&copy);
    ASSERT_GE(copy.slot, 0);
    EXPECT_NE(copy.slot, e.slot);
    EXPECT_EQ(copy.Play(1), 1);
    clock_.AdvanceSeconds(0.5);
    e.Stop();
    EXPECT_TRUE(Dev()->IsPlaying(copy.slot));
}

TEST_F(SoundEmitterTest, ANewlyLoadedSoundPlaysAtTheEmittersVolume) {
    SoundEmitter e(nullptr, device_, media_, sounds_, 0);
    // Set before anything is loaded, so Load has to pass the stored level on to the new slot, and
    // again for the second sound.
    e.SetVolume(0.5f);
    ASSERT_EQ(e.Load("bell", 0), 1);
    EXPECT_EQ(Slot(e.slot)->volume, -4800);
    plat::SourceParams params;
    ASSERT_TRUE(Dev()->Output()->GetSourceParams(Slot(e.slot)->path, &params));
    EXPECT_NEAR(params.gain, std::pow(10.0, -4800 / 2000.0), 1e-4) << "what is heard, not only stored";
    ASSERT_EQ(e.Load("drum", 0), 1);
    EXPECT_EQ(Slot(e.slot)->volume, -4800) << "a second load keeps it too";
}

TEST_F(SoundDeviceTest, HaltingAHaltedSoundKeepsItsPlace) {
    const int slot = SoundDevice::Load(device_, "four.wav", 0);
    ASSERT_EQ(SoundDevice::Play(device_, slot, 1), 1);
    clock_.AdvanceSeconds(1.0);
    SoundDevice::Halt(device_, slot);
    // If the second Halt measured again, these five seconds would move the start point. It must
    // stay at one second, 1536 units.
    clock_.AdvanceSeconds(5.0);
    SoundDevice::Halt(device_, slot);
    EXPECT_EQ(Slot(slot)->startPoint, 1536);
}
