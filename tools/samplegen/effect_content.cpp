// The sample effects in the effects pack, their glow texture in both texture
// packs and their sound in the media folder.
#include <cmath>

#include "effects/effect_samples.h"
#include "engine/audio/wave_file.h"
#include "engine/image2d/image_encode.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteEffectContent(SampleContext& ctx) {
    for (const SampleEffectFile& f : MakeSampleEffects()) {
        if (!ctx.AddPackEntry("eff001", f.name, f.bytes.data(), f.bytes.size()))
            ctx.Fail("eff001\\" + f.name);
    }
    // A soft white disc fading to its rim.
    RgbaImage glow(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::sqrt(float((x - 31.5f) * (x - 31.5f) + (y - 31.5f) * (y - 31.5f))) / 32.0f;
            const float v = d >= 1.0f ? 0.0f : 1.0f - d * d;
            const auto c = static_cast<uint8_t>(255.0f * v);
            glow.Set(x, y, c, c, c);
        }
    const std::vector<uint8_t> tga = EncodeTga(glow, 24);
    for (const char* pack : {"teh001", "tel001"})
        ctx.AddPackEntry(pack, kSampleEffectTexture, tga.data(), tga.size());
    // A short rising chime.
    plat::PcmSound pcm;
    const int rate = 22050;
    pcm.samples.resize(rate);
    for (int i = 0; i < rate; ++i) {
        const float t = float(i) / rate;
        const float envelope = std::exp(-3.0f * t);
        pcm.samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(9000.0f * envelope * std::sin(6.2831853f * (660.0f + 220.0f * t) * t));
    }
    const std::vector<uint8_t> wave = WriteWave(pcm);
    const std::string path = std::string("Data/Media/") + kSampleEffectSound;
    if (!ctx.WriteFile(path, wave.data(), wave.size())) ctx.Fail(path);
}

}  // namespace samplegen
