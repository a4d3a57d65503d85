// Typed reads of arbitrary bytes; the first byte picks the order of reads.
#include "fuzz_quiet.h"
#include "middleware/util/gut_stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietMiddlewareLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t plan = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    GUtMemoryStream s;
    s.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    GUtMemoryStream copy(static_cast<int32_t>(bytes.size() / 2 + 1));
    // The step limit ends the loop even if reads of width 0 leave the position where it was.
    for (int step = 0; step < 64 && s.Position() < s.SizeBits(); ++step) {
        int32_t i = 0;
        float f = 0;
        uint32_t u = 0;
        GUtString str;
        // Each step takes two bits of the plan, repeating every four steps: 0xE4 gives ReadInt,
        // ReadFloat, ReadString, then ReadBits.
        switch ((plan >> (step % 4 * 2)) & 3) {
            case 0:
                // Widths stay within 0 to 32: with plan 0xE4, step 0 asks for 228 % 33 = 30 bits
                // and step 4 for 25.
                s.ReadInt(i, (step * 7 + plan) % 33);
                break;
            case 1:
                s.ReadFloat(f, 32);
                break;
            case 2:
                s.ReadString(str, 32);
                break;
            default:
                s.ReadBits(u, step % 33);
                s.AlignToByte();
                break;
        }
    }
    s.SetLength(s.Position());
    s.CopyTo(copy);
    s.Detach();
    return 0;
}
