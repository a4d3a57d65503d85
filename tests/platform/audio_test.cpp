// The null device plays for the sound's length on the process clock; OpenAL
// (on its null or wave-file driver) plays, loops and mixes real samples.
#include <gtest/gtest.h>
#include <platform/audio.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Only a guard against a hang: the mixer thread is waited for, not timed.
constexpr uint32_t kMixGuardMs = 20000;

plat::PcmSound Tone(double seconds, int rate = 22050, int channels = 1, double hz = 440.0) {
    plat::PcmSound pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    const size_t frames = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(
                static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)));
    return pcm;
}

class NullAudio : public ::testing::Test {
  protected:
    void SetUp() override { plat::SetClockSource(&clock_); }
    void TearDown() override { plat::SetClockSource(nullptr); }
    plat::ManualClock clock_;
};

}  // namespace

TEST_F(NullAudio, APlayedBufferEndsAfterItsLengthUnlessItLoops) {
    auto dev = plat::CreateNullAudioDevice();
    const uint32_t buffer = dev->CreateBuffer(Tone(2.0));
    const uint32_t once = dev->CreateSource(false), loop = dev->CreateSource(true);
    ASSERT_TRUE(dev->Play(once, buffer, false, 0.5));
    ASSERT_TRUE(dev->Play(loop, buffer, true, 0.0));
    clock_.AdvanceSeconds(1.0);
    EXPECT_TRUE(dev->IsPlaying(once));
    EXPECT_NEAR(dev->Position(once), 1.5, 1e-6);
    clock_.AdvanceSeconds(0.6);
    EXPECT_FALSE(dev->IsPlaying(once));
    EXPECT_TRUE(dev->IsPlaying(loop));
    EXPECT_NEAR(dev->Position(loop), 1.6, 1e-6);
    clock_.AdvanceSeconds(1.0);
    EXPECT_NEAR(dev->Position(loop), 0.6, 1e-6) << "a looping source wraps";
    EXPECT_FALSE(dev->Play(once, 9999, false, 0)) << "an unknown buffer is refused";
    EXPECT_FALSE(dev->Play(9999, buffer, false, 0)) << "an unknown source is refused";
    EXPECT_EQ(dev->CreateBuffer(plat::PcmSound{}), 0u) << "no samples, no buffer";
}

TEST_F(NullAudio, StreamsPlayWhatIsQueued) {
    auto dev = plat::CreateNullAudioDevice();
    const uint32_t s = dev->CreateSource(false);
    ASSERT_TRUE(dev->QueueSamples(s, Tone(0.5)));
    ASSERT_TRUE(dev->QueueSamples(s, Tone(0.5)));
    ASSERT_TRUE(dev->PlayStream(s));
    clock_.AdvanceSeconds(0.75);
    EXPECT_NEAR(dev->QueuedSeconds(s), 0.25, 1e-6);
    dev->PauseStream(s);
    clock_.AdvanceSeconds(5.0);
    EXPECT_NEAR(dev->QueuedSeconds(s), 0.25, 1e-6) << "paused streams keep their place";
}

// Without a sound device the real device is tried once: its failure is one
// log line, and every later music track or movie gets silence at once.
TEST(AudioChooser, AMissingDeviceIsTriedOnceAndSaidOnce) {
    static int tries = 0;
    static std::vector<std::string> log;
    tries = 0;
    log.clear();
    unsetenv("VH_AUDIO");
    plat::SetRealAudioOpenerForTests([](std::string* reason) -> std::unique_ptr<plat::AudioDevice> {
        ++tries;
        *reason = "no card";
        return nullptr;
    });
    plat::SetDebugOutputSink([](const char* text) { log.emplace_back(text); });
    for (int i = 0; i < 32; ++i) EXPECT_STREQ(plat::CreateAudioDevice()->Name(), "null");
    plat::SetDebugOutputSink(nullptr);
    EXPECT_EQ(tries, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no card"), std::string::npos) << log[0];

    // A device that opens is used each time it is asked for.
    plat::SetRealAudioOpenerForTests([](std::string*) -> std::unique_ptr<plat::AudioDevice> {
        ++tries;
        return plat::CreateNullAudioDevice();
    });
    plat::CreateAudioDevice();
    plat::CreateAudioDevice();
    EXPECT_EQ(tries, 3);
    plat::SetRealAudioOpenerForTests(nullptr);
}

TEST(OpenAlAudio, PlaysLoopsAndPlacesSourcesOnTheNullDriver) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto dev = plat::CreateAudioDevice();
    if (std::string(dev->Name()) != "openal") GTEST_SKIP() << "no OpenAL device here";
    const uint32_t buffer = dev->CreateBuffer(Tone(0.3));
    ASSERT_NE(buffer, 0u);
    const uint32_t src = dev->CreateSource(true);
    ASSERT_NE(src, 0u);
    dev->SetDistances(src, 2.0f, 50.0f);
    dev->SetGain(src, 0.5f);
    plat::SourceParams p;
    ASSERT_TRUE(dev->GetSourceParams(src, &p));
    EXPECT_TRUE(p.positional);
    EXPECT_FLOAT_EQ(p.minDistance, 2.0f);
    EXPECT_FLOAT_EQ(p.maxDistance, 50.0f);
    EXPECT_FLOAT_EQ(p.gain, 0.5f);
    ASSERT_TRUE(dev->Play(src, buffer, true, 0.1));
    EXPECT_TRUE(dev->IsPlaying(src));
    // The mixer runs on its own thread at its own pace: wait until the place
    // played wraps to the start, which shows the end was passed.
    double last = dev->Position(src);
    bool wrapped = false;
    for (uint32_t start = plat::Milliseconds(); !wrapped && plat::Milliseconds() - start < kMixGuardMs;) {
        plat::SleepMs(2);
        const double now = dev->Position(src);
        wrapped = now < last;
        last = now;
    }
    EXPECT_TRUE(wrapped) << "the mixer never reached the end of the sound";
    EXPECT_TRUE(dev->IsPlaying(src)) << "looping outlives the sound's length";
    dev->Stop(src);
    EXPECT_FALSE(dev->IsPlaying(src));
    dev->DeleteBuffer(buffer);
    EXPECT_FALSE(dev->Play(src, buffer, false, 0));
}

TEST(OpenAlAudio, TheWaveFileDriverMixesTheTone) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vh_al_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "mix.wav").string();
    const std::string conf = (dir / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wav << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    {
        auto dev = plat::CreateAudioDevice();
        if (std::string(dev->Name()) != "openal") GTEST_SKIP() << "no OpenAL device here";
        const uint32_t buffer = dev->CreateBuffer(Tone(0.4));
        const uint32_t src = dev->CreateSource(false);
        ASSERT_TRUE(dev->Play(src, buffer, false, 0.0));
        // Played to its end on the mixer's own thread, however long that takes.
        for (uint32_t start = plat::Milliseconds();
             dev->IsPlaying(src) && plat::Milliseconds() - start < kMixGuardMs;)
            plat::SleepMs(5);
        EXPECT_FALSE(dev->IsPlaying(src));
    }
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    long loudest = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto v =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        loudest = std::max<long>(loudest, std::labs(v));
    }
    EXPECT_GT(loudest, 2000) << "the tone reached the mix";
    std::filesystem::remove_all(dir);
}

// Whether a library whose file name holds `name` is mapped into this process.
static bool Mapped(const char* name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

// The synthesiser is loaded by the first render, not with the program: a
// program that plays no MIDI never maps it. Bytes that are no MIDI file are
// refused before it is loaded.
TEST(Midi, RendersAStandardFileAndRefusesOtherBytes) {
    if (plat::MidiSoundfontPath().empty()) GTEST_SKIP() << "no soundfont";
    plat::PcmSound none;
    std::string why;
    EXPECT_FALSE(plat::RenderMidi(reinterpret_cast<const uint8_t*>("RIFF...."), 8, 22050, &none, &why));
    EXPECT_FALSE(Mapped("libfluidsynth")) << "the synthesiser came with the program";
    // One quarter note of middle C at 120 beats a minute.
    const uint8_t midi[] = {'M', 'T', 'h',  'd',  0,   0,   0,    6,    0,    0,   0,    1,
                            0,   96,  'M',  'T',  'r', 'k', 0,    0,    0,    12,  0x00, 0x90,
                            60,  100, 0x60, 0x80, 60,  64,  0x00, 0xFF, 0x2F, 0x00};
    plat::PcmSound pcm;
    std::string error;
    // Without its library the file is refused with the reason, and a later
    // render that finds the library works.
    ::setenv("VH_MIDI_LIBRARY", "/nonexistent/libvh_midi_fluidsynth.so", 1);
    EXPECT_FALSE(plat::RenderMidi(midi, sizeof midi, 22050, &pcm, &error));
    EXPECT_NE(error.find("MIDI library cannot be loaded"), std::string::npos) << error;
    ::unsetenv("VH_MIDI_LIBRARY");
    ASSERT_TRUE(plat::RenderMidi(midi, sizeof midi, 22050, &pcm, &error)) << error;
    EXPECT_TRUE(Mapped("libfluidsynth"));
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_GT(pcm.Seconds(), 0.4);
    int16_t loudest = 0;
    for (int16_t s : pcm.samples) loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(s)));
    EXPECT_GT(loudest, 100);
    EXPECT_FALSE(plat::RenderMidi(reinterpret_cast<const uint8_t*>("RIFF...."), 8, 22050, &pcm, &error));
}
