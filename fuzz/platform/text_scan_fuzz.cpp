// Walks arbitrary bytes as Big5 text, NUL-terminated and length-bounded, and
// measures them with the box-glyph and the FreeType fonts. The buffers are
// exactly as long as the text, so a scan past the end trips the sanitizer.
#include <platform/text.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto terminated = std::make_unique<char[]>(size + 1);
    std::memcpy(terminated.get(), data, size);
    terminated[size] = 0;
    const char* p = terminated.get();
    while (plat::NextTextChar(&p) != 0) {
    }
    if (p > terminated.get() + size) __builtin_trap();

    auto bounded = std::make_unique<char[]>(size);
    std::memcpy(bounded.get(), data, size);
    size_t at = 0;
    while (plat::NextTextChar(bounded.get(), size, &at) != 0) {
    }
    if (at > size) __builtin_trap();

    static auto nullSystem = plat::CreateNullTextSystem();
    static auto nullFont = nullSystem->OpenFont("Arial", 32);
    static auto realSystem = plat::CreateFreeTypeTextSystem();
    static auto realFont =
        realSystem != nullptr ? realSystem->OpenFont("\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", 32) : nullptr;
    const plat::GlyphTransform t = plat::GlyphTransform::Scale(0.5f, 0.5f);
    int w = 0, h = 0;
    nullFont->MeasureText(bounded.get(), size, t, &w, &h);
    if (realFont != nullptr && size <= 64) realFont->MeasureText(bounded.get(), size, t, &w, &h);
    return 0;
}
