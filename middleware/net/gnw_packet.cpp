/*
 * Builds, cuts, reassembles, encrypts and checks packets. A packet owns its bytes or views foreign
 * ones, and both kinds use one base pointer and one room that its size field must fit. A long
 * message passes through Slice on the sending end, and through InitFromFirstFragment and then
 * AddFragment on the receiving end. Encrypt and Decrypt rely on a cipher that moves one step per
 * packet at both ends, so the sequence number tells the receiver how far to advance.
 */
#include "middleware/net/gnw_packet.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "middleware/util/gut_log.h"
#include "middleware/util/gut_md5.h"

namespace {
std::mutex gCipherMutex;
GNwCipherSettings gCipherSettings = GNwDefaultCipherSettings();

// Keeps detached packet memory alive. Moving a vector hands over its heap block without relocating
// it, so the raw pointer DetachBuffer gives out stays valid as long as this holder lives.
class PacketMemory : public GUtBufferHolder {
  public:
    explicit PacketMemory(std::vector<uint8_t>&& b) : bytes(std::move(b)) {}
    std::vector<uint8_t> bytes;
};
}  // namespace

GNwCipherSettings GNwDefaultCipherSettings() {
    return GNwCipherSettings{{0x3C6EF35Fu, 0x0019660Du, 0x00269EC3u, 0x000343FDu},
                             {0x9E3779B9u, 0x41C64E6Du, 0x7F4A7C15u, 0x08088405u}};
}

GNwCipherSettings GNwGetCipherSettings() {
    std::lock_guard<std::mutex> lock(gCipherMutex);
    return gCipherSettings;
}

void GNwSetCipherSettings(const GNwCipherSettings& settings) {
    std::lock_guard<std::mutex> lock(gCipherMutex);
    gCipherSettings = settings;
}

GNwCipher::GNwCipher(const GNwCipherKeys& keys) {
    gen_[0] = {keys.addendA ^ keys.multiplierA, keys.addendA, keys.multiplierA};
    gen_[1] = {keys.addendB ^ keys.multiplierB, keys.addendB, keys.multiplierB};
}

void GNwCipher::SetSeeds(uint32_t seed) {
    gen_[0].state = seed;
    gen_[1].state = 2u * seed;
}

void GNwCipher::SaveFirst() {
    saved_[0][0] = gen_[0].state;
    saved_[0][1] = gen_[1].state;
}
void GNwCipher::SaveSecond() {
    saved_[1][0] = gen_[0].state;
    saved_[1][1] = gen_[1].state;
}
void GNwCipher::RestoreFirst() {
    gen_[0].state = saved_[0][0];
    gen_[1].state = saved_[0][1];
}
void GNwCipher::RestoreSecond() {
    gen_[0].state = saved_[1][0];
    gen_[1].state = saved_[1][1];
}

void GNwCipher::Step(Generator& g) {
    g.state = (g.addend + ~g.state) * g.multiplier;
    // The sign-extended high half is folded into the low half, and inverts the high half when its
    // top bit is set: 0x80010000 becomes 0x80010000 ^ 0xFFFF8001 = 0x7FFE8001.
    const auto high = static_cast<int16_t>(static_cast<uint16_t>(g.state >> 16));
    g.state ^= static_cast<uint32_t>(static_cast<int32_t>(high));
}

void GNwCipher::Advance(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        Step(gen_[0]);
        Step(gen_[1]);
    }
}

// Key words are used low byte first, with one step per started group of four bytes, so 5 bytes
// cost two steps. XOR undoes itself: the same call from the same state decrypts.
void GNwCipher::XorStream(uint8_t* bytes, int generator, uint32_t count) {
    Generator& g = gen_[generator ? 1 : 0];
    uint32_t k = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i % 4 == 0) {
            k = g.state;
            Step(g);
        }
        bytes[i] ^= static_cast<uint8_t>(k);
        k >>= 8;
    }
}

GNwPacket::GNwPacket(int32_t payloadCapacity) {
    if (payloadCapacity < 0) return;
    if (payloadCapacity > kGNwMaxPacketSize - kGNwHeaderSize) {
        GUtTheLog().WriteText("GNwPacket:Error, cannot allocate memory\n");
        return;
    }
    // The extra 20 bytes lie past room_, out of reach of the bounds-checked setters.
    const size_t total = kGNwHeaderSize + static_cast<size_t>(payloadCapacity) + 20;
    owned_.assign(total, 0);
    buf_ = owned_.data();
    room_ = kGNwHeaderSize + static_cast<uint32_t>(payloadCapacity);
    buf_[room_] = 255;  // guard after the last payload byte
    SetSizeField(static_cast<uint16_t>(room_));
    SetType(PT_DUMMY);
    SetFragmentCount(1);
}

GNwPacket::~GNwPacket() = default;

void GNwPacket::AttachBuffer(uint8_t* bytes, uint32_t length) {
    if (buf_ && !owned_.empty()) {
        auto line = GUtTheLog().LockLine();
        GUtLog& log = GUtTheLog();
        const int32_t saved = log.MessageLevel();
        log.SetMessageLevel(1);
        log.WriteText("GNwPacket: detaching an existing buffer, might cause memory leak\n");
        log.SetMessageLevel(saved);
    }
    owned_.clear();
    owned_.shrink_to_fit();
    buf_ = bytes;
    room_ = bytes ? length : 0;
}

std::unique_ptr<GUtBufferHolder> GNwPacket::DetachBuffer(uint8_t** bytes) {
    if (bytes) *bytes = buf_;
    std::unique_ptr<GUtBufferHolder> holder;
    if (!owned_.empty()) holder = std::make_unique<PacketMemory>(std::move(owned_));
    owned_.clear();
    buf_ = nullptr;
    room_ = 0;
    return holder;
}

bool GNwPacket::SetSize(uint32_t payloadLength) {
    // The mask mirrors the 16-bit field: a payload of 65520 gives 65540, which masks to 4 and is
    // refused as shorter than a header.
    const uint32_t size = (kGNwHeaderSize + payloadLength) & 0xFFFFu;
    if (!buf_ || size < kGNwHeaderSize || size > room_) return false;
    SetSizeField(static_cast<uint16_t>(size));
    return true;
}

// Rounds the count up: 2500 payload bytes with unit 1000 give (2500 + 999) / 1000 = 3 fragments of
// 1000, 1000 and 500. An empty payload gives 0 and queues nothing. Message id and deadline stay 0
// in the fragments, so the caller has to fill them in.
int GNwPacket::Slice(uint32_t unit) {
    if (!fragments_.empty() || unit == 0 || !SizeIsValid()) return -1;
    const uint32_t n = PayloadLength();
    const uint32_t k = (n + unit - 1) / unit;
    if (k > kGNwMaxFragments || unit > 0xFFFFu) return -1;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < k; ++i) {
        const uint32_t part = n - offset < unit ? n - offset : unit;
        auto frag = std::make_unique<GNwPacket>(static_cast<int32_t>(part));
        std::memcpy(frag->Payload(), Payload() + offset, part);
        offset += part;
        frag->SetFragmentCount(static_cast<uint8_t>(k));
        frag->SetType(static_cast<uint8_t>((frag->Type() & 0x80) | (Type() & 0x7F)));
        frag->SetFragmentIndex(static_cast<uint8_t>(i));
        frag->SetFragmentUnit(static_cast<uint16_t>(unit));
        fragments_.push_back(std::move(frag));
    }
    return static_cast<int>(k);
}

std::unique_ptr<GNwPacket> GNwPacket::PopFragment() {
    if (fragments_.empty()) return nullptr;
    auto f = std::move(fragments_.front());
    fragments_.pop_front();
    return f;
}

bool GNwPacket::InitFromFirstFragment(const GNwPacket& fragment) {
    const uint32_t count = fragment.FragmentCount();
    const uint32_t unit = fragment.FragmentUnit();
    // Computed in 32 bits: a 16-bit product would wrap and under-size the buffer.
    if (count == 0 || count > kGNwMaxFragments || count * unit > PayloadCapacity()) return false;
    // Clearing the flags lets a packet be reused for another message. The size field is left
    // alone, because the true length is known only once the last fragment arrives.
    std::memset(receivedFlags_, 0, sizeof receivedFlags_);
    receivedCount_ = 0;
    SetType(static_cast<uint8_t>((Type() & 0x80) | (fragment.Type() & 0x7F)));
    SetDeadline(fragment.Deadline());
    SetMessageId(fragment.MessageId());
    SetFragmentCount(static_cast<uint8_t>(count));
    SetFragmentUnit(static_cast<uint16_t>(unit));
    return true;
}

int GNwPacket::AddFragment(const GNwPacket& fragment) {
    const uint32_t count = FragmentCount();
    const uint32_t unit = FragmentUnit();
    const uint32_t idx = fragment.FragmentIndex();
    if (idx >= count || idx >= kGNwMaxFragments || receivedFlags_[idx]) return 0;
    const uint32_t len = fragment.PayloadLength();
    if (!fragment.SizeIsValid() || fragment.FragmentCount() != count || fragment.FragmentUnit() != unit ||
        len > unit || idx * unit + len > PayloadCapacity()) {
        return -1;
    }
    std::memcpy(Payload() + idx * unit, fragment.Payload(), len);
    receivedFlags_[idx] = 1;
    ++receivedCount_;
    // The last fragment fixes the total length, in whatever order the pieces arrive: count 3, unit
    // 1000 and 500 bytes give 2 * 1000 + 500 = 2500.
    if (idx == count - 1) SetSize((count - 1) * unit + len);
    return static_cast<uint32_t>(receivedCount_) == count ? 1 : 0;
}

uint32_t GNwPacket::ChecksumFold() const {
    if (!SizeIsValid()) return 0;
    uint8_t head[kGNwHeaderSize];
    std::memcpy(head, buf_, kGNwHeaderSize);
    // Zeroed in a copy of the header, so the packet itself stays unchanged and the result does not
    // depend on the stored checksum.
    std::memset(head + 6, 0, 4);
    GUtMD5Context ctx;
    GUtMD5Init(&ctx);
    GUtMD5Update(&ctx, head, kGNwHeaderSize);
    GUtMD5Update(&ctx, buf_ + kGNwHeaderSize, Size() - kGNwHeaderSize);
    uint8_t d[16];
    GUtMD5Final(&ctx, d);
    uint32_t fold = 0;
    for (int w = 0; w < 4; ++w) {
        fold ^= static_cast<uint32_t>(d[4 * w]) | static_cast<uint32_t>(d[4 * w + 1]) << 8 |
                static_cast<uint32_t>(d[4 * w + 2]) << 16 | static_cast<uint32_t>(d[4 * w + 3]) << 24;
    }
    return fold;
}

// Masks the size with generator A, the sequence with the low half of that result, and the bytes
// from offset 12 on with generator B. Size 100 and state 0x12345678 give the size check
// 0x1234561C. The checksum comes last because it covers the encrypted bytes.
int GNwPacket::Encrypt(GNwCipher& cipher) {
    if (!SizeIsValid()) return 0;
    cipher.SaveFirst();
    const uint32_t a = cipher.A().state;
    GNwCipher::Step(cipher.A());
    const uint32_t check = Size() ^ a;
    SetSizeCheck(check);
    SetSequence(static_cast<uint16_t>(Sequence() ^ (check & 0xFFFFu)));
    cipher.XorStream(buf_ + 12, 1, Size() - 12u);
    SetChecksum(0);
    SetChecksum(ChecksumFold());
    // Rewinding and then stepping once makes each packet cost one step whatever its length;
    // Decrypt relies on this to skip lost packets.
    cipher.RestoreFirst();
    cipher.Advance(1);
    return 1;
}

int GNwPacket::Decrypt(GNwCipher& cipher, int32_t& lastSequence, int accept) {
    if (!SizeIsValid()) {
        // The size field is the one thing read before the checks: it must fit the bytes held.
        GUtTheLog().WriteText("GNwPacket::Decrypt(), size check fail\n");
        return 0;
    }
    cipher.SaveFirst();
    cipher.SaveSecond();
    const uint16_t seq = static_cast<uint16_t>(Sequence() ^ (SizeCheck() & 0xFFFFu));
    int32_t d = static_cast<int32_t>(seq) - lastSequence;
    if (d < 0) {
        if (-d <= 32765) {
            GUtTheLog().WriteText("GNwPacket::Encounter an out-of-order packet, undecryptable\n");
            return 0;
        }
        // Sequence numbers run from 0 to 65529, so a large negative distance is a wrap: 0 after
        // 65529 gives -65529 + 65530 = 1, the very next packet.
        d += 65530;
    }
    if (d == 0) {
        GUtTheLog().WriteText("GNwPacket::Decrypt(), duplicated packet received\n");
        return 0;
    }
    // A gap means missing packets, and one step for each brings the generators level with the
    // sender. The returns above have not moved them and need no restore.
    if (d > 1) cipher.Advance(static_cast<uint32_t>(d - 1));
    cipher.SaveSecond();
    const uint32_t a = cipher.A().state;
    GNwCipher::Step(cipher.A());
    if ((Size() ^ a) != SizeCheck()) {
        GUtTheLog().WriteText("GNwPacket::Decrypt(), size check fail\n");
        // Undoes the catch-up as well, so a damaged packet does not put the cipher out of step for
        // the next one.
        cipher.RestoreFirst();
        return 0;
    }
    const uint32_t sum = Checksum();
    SetChecksum(0);
    if (ChecksumFold() != sum) {
        GUtTheLog().WriteText("GNwPacket::Decrypt(), checksum fail\n");
        cipher.RestoreFirst();
        return 0;
    }
    cipher.XorStream(buf_ + 12, 1, Size() - 12u);
    SetSequence(seq);
    // Without accept, the bytes are decrypted but the cipher and lastSequence stay as they were.
    // With it, the state returns to the start of this packet and moves one step, as at the end of
    // Encrypt.
    if (!accept) {
        cipher.RestoreFirst();
    } else {
        cipher.RestoreSecond();
        lastSequence = seq;
        cipher.Advance(1);
    }
    return 1;
}
