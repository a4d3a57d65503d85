/*
 * Numbers outgoing datagrams, keeps reliable ones until the peer acknowledges them, and decides
 * which received ones count. Send queues a copy before sealing, and resends seal that copy anew.
 * On the way in, ReceiveFrom opens and unpacks a datagram, and CheckOrder must then judge it
 * before the next one is read, because the opened number passes between them in a member. Reliable
 * packets are taken strictly in order and none is held back for later, so a gap is closed only by
 * the peer sending again.
 */
#include "link/reliable_channel.h"

#include <platform/sys.h>

#include <cstdint>
#include <cstring>

namespace gamelink {

// Sequences run from 1 to kMaxSequence and then back to 1; 0 is left free to mean no sequence.
uint16_t ReliableChannel::NextSequence(uint16_t counter) {
    return counter >= kMaxSequence ? 1 : static_cast<uint16_t>(counter + 1);
}

// The signed shorter way round the ring, positive when `a` is ahead. For a = 2 and b =
// kMaxSequence the difference is 2 - kMaxSequence, and adding one lap gives 2.
int ReliableChannel::SequenceDistance(uint16_t a, uint16_t b) {
    int d = (static_cast<int>(a) - static_cast<int>(b)) % kMaxSequence;
    if (d <= -static_cast<int>(kMaxSequence) / 2) d += kMaxSequence;
    if (d > static_cast<int>(kMaxSequence) / 2) d -= kMaxSequence;
    return d;
}

void ReliableChannel::SetSocket(NetSocket* socket) {
    // Must come first, since Reset also clears socket_.
    Reset();
    socket_ = socket;
}

void ReliableChannel::Reset() {
    queue_.clear();
    socket_ = nullptr;
    nextUnreliable_ = nextReliable_ = 0;
    lastUnreliableReceived_ = lastReliableReceived_ = 0;
    lastAck_ = 0;
    lastResendTime_ = 0;
    resendRequest_ = false;
    stats_ = Stats{};
    // New keys come with a new handshake; numbers start again only with them.
    sessionKeys_.Wipe();
    hasSessionKeys_ = false;
    lastSealNumber_ = 0;
    replayWindow_.Reset();
    openedNumber_ = lastUnreliableNumber_ = 0;
}

// Starts the receiving side afresh but leaves lastSealNumber_ and the queue alone, so packets
// queued before the keys came are sealed when they are resent.
void ReliableChannel::SetSessionKeys(const LinkSessionKeys& keys) {
    sessionKeys_ = keys;
    hasSessionKeys_ = true;
    replayWindow_.Reset();
    openedNumber_ = lastUnreliableNumber_ = 0;
}

bool ReliableChannel::Seal(LinkPacket& packet) {
    // Numbers start at 1, so 0 can stand for an unsealed packet. At the top sealing stops instead
    // of wrapping, because the peer's replay window refuses a number it has already taken.
    if (!hasSessionKeys_ || lastSealNumber_ == UINT32_MAX) return false;
    if (!packet.Seal(sessionKeys_.send, lastSealNumber_ + 1)) return false;
    ++lastSealNumber_;
    return true;
}

bool ReliableChannel::Open(LinkPacket& packet) {
    uint32_t number = 0;
    if (!hasSessionKeys_ || !packet.Open(sessionKeys_.receive, &number)) return false;
    // The window is asked only after the packet has opened under the key, so a datagram that fails
    // to open cannot use up a number.
    if (!replayWindow_.Fresh(number)) return false;
    replayWindow_.Take(number);
    openedNumber_ = number;
    return true;
}

// The checksum goes on before scrambling; TransformIncoming undoes the two in reverse order.
bool ReliableChannel::TransformOutgoing(LinkPacket& packet, uint32_t key) {
    if ((packet.flags & kFlagChecksummed) && !packet.AppendChecksum()) return false;
    if (packet.flags & kFlagScrambled) packet.Scramble(key);
    return true;
}

bool ReliableChannel::TransformIncoming(LinkPacket& packet, uint32_t key) {
    if (packet.flags & kFlagScrambled) packet.Unscramble(key);
    packet.ClearMarker();
    if ((packet.flags & kFlagChecksummed) && !packet.VerifyChecksum()) return false;
    return packet.PayloadLength() <= LinkPacket::kMaxPayload;
}

int ReliableChannel::Send(LinkPacket& packet, const NetAddress& to) {
    if (!socket_) return -1;
    // Overdue packets go out ahead of the new one.
    ResendPass(300);
    const uint32_t now = plat::Milliseconds();
    if (!TransformOutgoing(packet, key_)) {
        plat::DebugPrintf("Error: ReliableChannel::Send(), payload too long for its checksum\n");
        return -1;
    }
    packet.flags &= static_cast<uint8_t>(~kFlagResendRequest);
    if (packet.flags & kFlagReliable) {
        // Refused before a sequence is taken: a number used up without a packet would leave a gap
        // that the peer could never get past.
        if (queue_.size() >= kMaxQueued) {
            plat::DebugPrintf("Error: ReliableChannel::Send(), %zu packets unacknowledged, giving up\n",
                              queue_.size());
            return -1;
        }
        nextReliable_ = NextSequence(nextReliable_);
        packet.sequence = nextReliable_;
        // The queued copy carries no acknowledgement, since an old one would be out of date by the
        // time of a resend; the peer skips an ack of 0. The packet sent now gets the current one
        // below.
        packet.ack = 0;
        Entry e;
        e.sequence = packet.sequence;
        e.to = to;
        e.queuedAt = now;
        e.size = packet.Size();
        e.datagram = std::make_unique<uint8_t[]>(e.size);
        std::memcpy(e.datagram.get(), packet.Datagram(), e.size);
        queue_.push_back(std::move(e));
        stats_.reliableSent++;
        stats_.reliableSentBytes += static_cast<uint32_t>(packet.Size());
    } else {
        nextUnreliable_ = NextSequence(nextUnreliable_);
        packet.sequence = nextUnreliable_;
        stats_.unreliableSent++;
        stats_.unreliableSentBytes += static_cast<uint32_t>(packet.Size());
    }
    packet.ack = lastReliableReceived_;
    if (resendRequest_) packet.flags |= kFlagResendRequest;
    if (hasSessionKeys_ && !Seal(packet)) {
        plat::DebugPrintf("Error: ReliableChannel::Send(), the session's packet numbers are used up\n");
        return -1;
    }
    const int r = socket_->SendTo(packet.Datagram(), packet.Size(), to);
    if (r == 0 && !queue_.empty()) {
        // The socket is full: let the next pass resend the oldest at once.
        queue_.front().queuedAt -= 1000;
        // Zero opens the 500 ms gate of ResendPass, and the 1000 ms taken off above lift the entry
        // over the 300 ms age limit.
        lastResendTime_ = 0;
    }
    return r;
}

// Gives the datagram's size for a usable packet, 0 when nothing is pending, kRejected for one that
// was dropped, and otherwise the socket's error. `from` can be filled for a dropped one too, while
// `sealed` is set only once any seal has been opened.
int ReliableChannel::ReceiveFrom(LinkPacket& packet, NetAddress* from, bool* sealed) {
    if (!socket_) return -1;
    // The socket fills the sender only when a datagram was read, so an empty
    // datagram (which reads as 0 bytes) is told apart from nothing pending: it
    // is dropped and the caller goes on reading.
    NetAddress sender(0, 0);
    const int r = socket_->ReceiveFrom(packet.ReceiveBuffer(), LinkPacket::kMaxDatagram, &sender);
    if (r == 0 && sender == NetAddress(0, 0)) return 0;
    if (from && (r >= 0 || sender != NetAddress(0, 0))) *from = sender;
    if (r < 0) return r;
    if (r == 0) return kRejected;
    if (!packet.ParseReceived(static_cast<size_t>(r))) return kRejected;
    const bool wasSealed = (packet.flags & kFlagSealed) != 0;
    if (wasSealed && !Open(packet)) return kRejected;
    if (sealed) *sealed = wasSealed;
    if (!TransformIncoming(packet, key_)) return kRejected;
    return r;
}

bool ReliableChannel::CheckOrder(const LinkPacket& packet) {
    const uint32_t number = openedNumber_;
    // Cleared at once, so that the number serves this packet alone.
    openedNumber_ = 0;
    // Comes before the order checks, so even a duplicate can clear the queue.
    if (packet.ack != 0) Acknowledge(packet.ack);
    // The peer's request lifts the age limit, but the 500 ms gate between passes still holds.
    ResendPass((packet.flags & kFlagResendRequest) ? 0 : 300);
    if (packet.sequence == 0) return true;
    if (packet.flags & kFlagReliable) {
        if (packet.sequence == lastReliableReceived_) return false;
        // After 7 only 8 is taken. A 9 is refused and sets resendRequest_, which each Send passes
        // on until 8 arrives.
        if (packet.sequence == NextSequence(lastReliableReceived_)) {
            resendRequest_ = false;
            lastReliableReceived_ = packet.sequence;
            stats_.reliableReceived++;
            stats_.reliableReceivedBytes += static_cast<uint32_t>(packet.Size());
            return true;
        }
        resendRequest_ = true;
        stats_.reliableOutOfOrder++;
        return false;
    }
    if (packet.sequence == lastUnreliableReceived_ || packet.sequence > kMaxSequence) return false;
    int d = 0;
    if (number != 0) {
        // A sealed packet's number grows with every send and never wraps, so
        // it tells a late packet from one after a long outage, however many
        // packets the outage swallowed; the ring distance only counts the gap.
        if (number < lastUnreliableNumber_) {
            stats_.unreliableLost++;
            return false;
        }
        lastUnreliableNumber_ = number;
        d = lastUnreliableReceived_ == 0 ? packet.sequence
                                         : SequenceDistance(packet.sequence, lastUnreliableReceived_);
        // The number proved the packet newer, so a distance of zero or less means the ring was
        // passed: -3 becomes kMaxSequence - 3.
        if (d <= 0) d += kMaxSequence;
    } else {
        d = static_cast<int>(packet.sequence) - static_cast<int>(lastUnreliableReceived_);
        if (d >= -29999 && d < 0) {
            stats_.unreliableLost++;
            return false;
        }
    }
    // A distance of 1 is the direct successor; 4 means three packets are missing.
    if (d > 1) stats_.unreliableLost += static_cast<uint32_t>(d - 1);
    lastUnreliableReceived_ = packet.sequence;
    stats_.unreliableReceived++;
    stats_.unreliableReceivedBytes += static_cast<uint32_t>(packet.Size());
    return true;
}

void ReliableChannel::Acknowledge(uint16_t sequence) {
    if (queue_.empty() || sequence == lastAck_) return;
    // An acknowledgement beyond the last sequence we handed out cannot be
    // genuine; it must not clear packets the peer never saw.
    if (sequence == 0 || sequence > kMaxSequence || SequenceDistance(sequence, nextReliable_) > 0) return;
    // One acknowledgement covers everything up to it: with 6, 7, 8 and 9 queued, an 8 leaves only
    // 9.
    lastAck_ = sequence;
    while (!queue_.empty() && SequenceDistance(queue_.front().sequence, sequence) <= 0) queue_.pop_front();
    stats_.queueAfterAck = static_cast<uint32_t>(queue_.size());
}

void ReliableChannel::ResendPass(uint32_t minimumAgeMs) {
    if (queue_.empty() || !socket_) return;
    const uint32_t now = plat::Milliseconds();
    // Unsigned subtraction keeps this right when the millisecond clock wraps.
    if (now - lastResendTime_ <= 500) return;
    for (Entry& e : queue_) {
        // Entries stand in sending order, so the first one too young ends the pass. queuedAt is
        // not renewed by a resend, so an overdue entry goes out again in later passes until it is
        // acknowledged.
        if (now - e.queuedAt < minimumAgeMs) break;
        stats_.resends++;
        stats_.resendBytes += static_cast<uint32_t>(e.size);
        if (SendEntry(e) < 1) break;
        // Set only after a successful send, so a pass that got nothing out may be tried again
        // without waiting.
        lastResendTime_ = now;
    }
}

int ReliableChannel::SendEntry(const Entry& e) {
    if (!hasSessionKeys_) return socket_->SendTo(e.datagram.get(), e.size, e.to);
    if (!resendScratch_) resendScratch_ = std::make_unique<LinkPacket>();
    LinkPacket& p = *resendScratch_;
    // Sealing works on a copy because the entry must stay unsealed for further resends. Each
    // resend needs a fresh number, or the peer would refuse it as a replay when the first one had
    // arrived.
    std::memcpy(p.ReceiveBuffer(), e.datagram.get(), e.size);
    if (!p.ParseReceived(e.size) || !Seal(p)) return -1;
    return socket_->SendTo(p.Datagram(), p.Size(), e.to);
}

// Changes only the address; queued packets keep their sequences, so the order continues at the new
// address.
void ReliableChannel::Redirect(const NetAddress& to) {
    for (Entry& e : queue_) e.to = to;
}

}  // namespace gamelink
