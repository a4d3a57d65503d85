// MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

struct GUtMD5Context {
    uint32_t state[4];
    // MD5 ends its padding with the message length in bits modulo 2^64, hence the 64-bit counter.
    uint64_t bitCount;
    uint8_t block[64];
};

void GUtMD5Init(GUtMD5Context* ctx);
void GUtMD5Update(GUtMD5Context* ctx, const void* bytes, size_t count);
void GUtMD5Final(GUtMD5Context* ctx, uint8_t digest[16]);
