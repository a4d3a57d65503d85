// Media: short generated wave tones for the sounds of the Sound table, MP3
// tunes for its music rows, the opening movie (a few seconds of MPEG video
// with sound), and the three pictures and script of the sample slide show.
#include <platform/media.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/audio/wave_file.h"
#include "engine/image2d/image_encode.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

// A tone of `seconds` at `hz` that fades out, 22050 Hz mono.
plat::PcmSound Tone(double hz, double seconds, double volume) {
    plat::PcmSound pcm;
    pcm.rate = 22050;
    const size_t n = static_cast<size_t>(seconds * pcm.rate);
    pcm.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / pcm.rate;
        const double envelope = std::min(1.0, t * 200.0) * (1.0 - t / seconds);
        pcm.samples[i] = static_cast<int16_t>(volume * 32767.0 * envelope * std::sin(2 * M_PI * hz * t));
    }
    return pcm;
}

void WriteTones(SampleContext& ctx) {
    // The names the Sound table gives, each its own pitch.
    const struct {
        const char* name;
        double hz, seconds;
    } tones[] = {
        {"menu.wav", 330, 1.0},    {"chapter1.wav", 392, 1.0}, {"arena.wav", 440, 1.0},
        {"swing.wav", 880, 0.2},   {"hit.wav", 220, 0.15},     {"guard.wav", 660, 0.15},
        {"click.wav", 1200, 0.05}, {"pickup.wav", 990, 0.25},  {"coin.wav", 1320, 0.3},
    };
    for (const auto& t : tones) {
        const std::vector<uint8_t> bytes = WriteWave(Tone(t.hz, t.seconds, 0.5));
        if (!ctx.WriteFile(std::string("Data/Media/") + t.name, bytes.data(), bytes.size())) ctx.Fail(t.name);
    }
}

void WriteMovieAndMusic(SampleContext& ctx) {
    const std::filesystem::path media = std::filesystem::path(ctx.GameDir()) / "Data" / "Media";
    std::error_code ec;
    std::filesystem::create_directories(media, ec);
    std::string error;
    plat::MediaWriteOptions movie;
    movie.width = 320;
    movie.height = 240;
    movie.seconds = 3.0;
    movie.notes = {262, 330, 392, 523};
    if (!plat::WriteMediaFile((media / "opening.mpeg").string(), movie, &error))
        ctx.Fail("opening.mpeg: " + error);
    // The music rows of the Sound table as MUSICPLAY names them: the row's name with "mp3".
    const struct {
        const char* name;
        std::vector<double> notes;
    } tunes[] = {
        {"menu.mp3", {262, 330, 392, 330}},
        {"chapter1.mp3", {294, 349, 440, 349}},
        {"arena.mp3", {330, 415, 494, 415}},
    };
    for (const auto& t : tunes) {
        plat::MediaWriteOptions music;
        music.video = false;
        music.seconds = 4.0;
        music.notes = t.notes;
        if (!plat::WriteMediaFile((media / t.name).string(), music, &error))
            ctx.Fail(std::string(t.name) + ": " + error);
    }
}

// Three full-screen pictures (slide00..02.bmp in the image pack), each a
// colour wash with a line of the chapter's story and, below, the key that
// goes on.
void WriteSlideShow(SampleContext& ctx) {
    const uint8_t colours[3][3] = {{40, 60, 140}, {140, 60, 40}, {40, 120, 60}};
    for (int picture = 0; picture < 3; ++picture) {
        RgbaImage image(1024, 768);
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const int shade = y * 100 / 768;
                const uint8_t* c = colours[picture];
                image.Set(x, y, static_cast<uint8_t>(std::min(255, c[0] + shade)),
                          static_cast<uint8_t>(std::min(255, c[1] + shade)),
                          static_cast<uint8_t>(std::min(255, c[2] + shade)));
            }
        }
        static const char* const kStory[3] = {"CHAPTER 1: THE COURTYARD", "BANDITS HOLD THE ROAD NORTH",
                                              "ASK THE VILLAGER AT THE GATE"};
        CaptionInBox(image, 40, 300, 944, 80, kStory[picture], 4);
        CaptionInBox(image, 40, 660, 944, 40, "PRESS ESC TO GO ON", 2);
        const std::vector<uint8_t> bmp = EncodeBmp24(image);
        const std::string name = "slide0" + std::to_string(picture) + ".bmp";
        if (!ctx.AddPackEntry("img001", name, bmp.data(), bmp.size())) ctx.Fail("img001\\" + name);
    }
    // Show 1 opens and closes chapter 1: three pictures, the chapter's music (Sound row 2) when it opens.
    ctx.AddPackText("dat001", "slideshow.txt",
                    "1 begin slide.bmp 3 2\r\n"
                    "1 end slide.bmp 3 0\r\n"
                    "Endoffile\r\n");
}

}  // namespace

void WriteMediaContent(SampleContext& ctx) {
    WriteTones(ctx);
    WriteMovieAndMusic(ctx);
    WriteSlideShow(ctx);
}

}  // namespace samplegen
