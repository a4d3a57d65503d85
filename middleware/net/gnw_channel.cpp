/*
 * Queues packets for sending over a stream and reassembles received ones, under three policies: in
 * order, newest only, and expiry by age. Send stamps an id on the packet and queues it; _Send
 * later passes the head of the queue to the socket, and sendOffset_ remembers how much of that
 * head has gone out. On the receiving side Put collects fragments in pending_ until a packet is
 * whole and moves it to queue_, where GetPacket applies the channel's policy. sendOffset_ belongs
 * to the head packet, so removing a partly sent head without zeroing it would start the next
 * packet in its middle.
 */
#include "middleware/net/gnw_channel.h"

#include <cstring>

#include "middleware/net/gnw_socket.h"
#include "middleware/util/gut_log.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

// Drops the fraction, so 2.9 seconds counts as 2, and treats a negative elapsed time as 0.
int WholeSeconds(const GNwPacket& p) {
    const double age = p.timer.Elapsed();
    return age <= 0.0 ? 0 : static_cast<int>(age);
}
}  // namespace

// Compares ids on a circle. NextMessageId yields 65531 values, 0 to 65530, so a gap wider than
// 32765 means the counter has wrapped: for n = 2 and h = 65529 the gap is 65527, and n < h makes 2
// the newer. Equal ids are not newer.
bool GNwIsNewer(uint16_t n, uint16_t h) {
    const int d = static_cast<int>(n) - static_cast<int>(h);
    if ((d < 0 ? -d : d) <= 32765) return n > h;
    return n < h;
}

uint16_t GNwTCPSendChannel::NextMessageId() {
    const auto id = static_cast<uint16_t>(counter_);
    counter_ = counter_ >= 65530 ? 0 : counter_ + 1;
    return id;
}

// Marks the packet as a single fragment. Its unit is the payload length, so the count * unit
// computed in Put equals the payload size.
void GNwTCPSendChannel::Stamp(GNwPacket& packet, uint16_t id) {
    packet.SetFragmentCount(1);
    packet.SetFragmentIndex(0);
    packet.SetFragmentUnit(static_cast<uint16_t>(packet.PayloadLength()));
    packet.SetMessageId(id);
}

void GNwTCPSendChannel::Send(std::unique_ptr<GNwPacket> packet, int /*limit*/) {
    if (!packet) return;
    Stamp(*packet, NextMessageId());
    queue_.push_back(std::move(packet));
}

void GNwTCPSendChannel::Clear() {
    queue_.clear();
    counter_ = 0;
    sendOffset_ = 0;
}

// Returns -1 after a socket error, kGNwWouldBlock when the socket took nothing, and otherwise the
// bytes counted against the budget.
int GNwTCPSendChannel::_Send(int budget) {
    int sent = 0;
    // The budget is tested before a packet starts, so the last one may exceed it: with a budget of
    // 1000 and packets of 600, two are tried.
    while (!queue_.empty() && sent < budget) {
        GNwPacket& p = *queue_.front();
        sent += p.Size();
        const int n = socket_.SendPacket(p, 1, sendOffset_);
        if (n < 0) {
            auto line = L().LockLine();
            L().SetMessageLevel(3);
            L().WriteText("GNwTCPSendChannel::_Send() send error, return code:").WriteInt(n).WriteText("\n");
            L().SetMessageLevel(L().TraceThreshold());
            socket_.OnError(n);
            return -1;
        }
        if (sendOffset_ + static_cast<uint32_t>(n) >= p.Size()) {
            queue_.pop_front();
            sendOffset_ = 0;
            continue;
        }
        // A partial write keeps the packet at the head, and the next call resumes from this
        // offset.
        sendOffset_ += static_cast<uint32_t>(n);
        return n == 0 ? kGNwWouldBlock : sent;
    }
    return sent;
}

void GNwTCPMostRecentSendChannel::Send(std::unique_ptr<GNwPacket> packet, int limit) {
    if (!packet) return;
    const uint16_t id = NextMessageId();
    if (queue_.empty()) {
        Stamp(*packet, id);
        queue_.push_back(std::move(packet));
        return;
    }
    if (!GNwIsNewer(id, queue_.front()->MessageId())) return;  // not newer: dropped
    // A head packet already partly on the wire must finish, or the stream
    // would carry half a packet; everything else queued is obsolete.
    auto keep = queue_.begin();
    // With A partly sent and B and C waiting, a new D leaves A and D; if A has not started, only D
    // remains.
    if (sendOffset_ > 0) ++keep;
    const auto dropped = static_cast<int32_t>(std::distance(keep, queue_.end()));
    queue_.erase(keep, queue_.end());
    if (dropped > 0) {
        auto line = L().LockLine();
        L().WriteText("GNwTCPMostRecentSendChannel::Send, delete ")
            .WriteInt(dropped)
            .WriteText(" obselete packets\n");
    }
    Stamp(*packet, id);
    queue_.push_back(std::move(packet));
    (void)limit;
}

void GNwTCPTimeCriticalSendChannel::Send(std::unique_ptr<GNwPacket> packet, int /*limit*/) {
    if (!packet) return;
    const uint16_t id = NextMessageId();
    // The id is already taken at this point, so a packet refused here leaves a gap in the
    // numbering. The receive channel uses ids only to group fragments, so a gap does not hold it
    // up.
    if (WholeSeconds(*packet) <= packet->Deadline()) {
        Stamp(*packet, id);
        queue_.push_back(std::move(packet));
    } else {
        L().WriteText("A Time critical packet has been timeout\n");
    }
}

int GNwTCPTimeCriticalSendChannel::_Send(int budget) {
    int sent = 0;
    while (!queue_.empty() && sent < budget) {
        GNwPacket& p = *queue_.front();
        sent += p.Size();
        if (sendOffset_ == 0) {
            const int age = WholeSeconds(p);
            if (age >= p.Deadline()) {
                queue_.pop_front();  // expired: never sent
                continue;
            }
            // The packet carries the seconds it has left, not its original limit: a deadline of 10
            // at age 3 goes out as 7. The receiver restarts the timer on arrival and measures
            // against this number.
            p.SetDeadline(static_cast<uint8_t>(p.Deadline() - age));
        }
        // A packet once started is finished on later passes like any other:
        // dropping its tail would break the framing of the whole stream.
        const int n = socket_.SendPacket(p, 1, sendOffset_);
        if (n < 0) {
            auto line = L().LockLine();
            L().SetMessageLevel(4);
            L().WriteText("GNwTCPTimeCriticalSendChannel:: Calling OnError\n");
            L().SetMessageLevel(L().TraceThreshold());
            socket_.OnError(n);
            return -1;
        }
        if (sendOffset_ + static_cast<uint32_t>(n) >= p.Size()) {
            queue_.pop_front();
            sendOffset_ = 0;
            continue;
        }
        sendOffset_ += static_cast<uint32_t>(n);
        return n == 0 ? kGNwWouldBlock : sent;
    }
    return sent;
}

int GNwTCPReceiveChannel::Put(const GNwPacket& packet) {
    if (!packet.SizeIsValid()) return -1;
    const uint16_t key = packet.MessageId();
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        const uint32_t count = packet.FragmentCount();
        const uint32_t unit = packet.FragmentUnit();
        const uint32_t capacity = count * unit;  // 32 bits: never wraps for a u8 x u16
        // Count and unit come from the packet's header, so they are bounded before a buffer of
        // that size is allocated.
        if (count == 0 || count > kGNwMaxFragments || capacity > kGNwMaxPacketSize - kGNwHeaderSize)
            return -1;
        // The limit applies only to new ids; fragments of packets already being assembled are
        // still accepted.
        if (pending_.size() >= kMaxPending) return -1;
        auto whole = std::make_unique<GNwPacket>(static_cast<int32_t>(capacity));
        if (!whole->HasBuffer() || !whole->InitFromFirstFragment(packet)) return -1;
        it = pending_.emplace(key, std::move(whole)).first;
    }
    const int r = it->second->AddFragment(packet);
    // A fragment that cannot be added discards the whole packet, including the fragments gathered
    // so far.
    if (r < 0) {
        pending_.erase(it);
        return -1;
    }
    if (r == 0) return 0;
    if (queue_.size() >= kMaxQueued) {
        pending_.erase(it);
        // Logs the 1st, 1025th, 2049th drop and so on, so a queue that stays full does not flood
        // the log.
        if ((dropped_++ & 1023) == 0) {
            L().WriteText("GNwTCPReceiveChannel::Put(), receive queue full, packet dropped\n");
        }
        return 0;
    }
    it->second->timer.Restart(0);  // age counts from arrival
    queue_.push_back(std::move(it->second));
    pending_.erase(it);
    return 1;
}

std::unique_ptr<GNwPacket> GNwTCPReceiveChannel::GetPacket() {
    if (queue_.empty()) return nullptr;
    auto p = std::move(queue_.front());
    queue_.pop_front();
    return p;
}

// Half-built packets go too; otherwise old fragments could mix with a later packet that reuses the
// same id.
void GNwTCPReceiveChannel::Clear() {
    queue_.clear();
    pending_.clear();
}

std::unique_ptr<GNwPacket> GNwTCPMostRecentReceiveChannel::GetPacket() {
    if (queue_.empty()) return nullptr;
    // Newest here means last completed: the back of the queue is returned without comparing ids.
    const auto dropped = static_cast<int32_t>(queue_.size() - 1);
    auto p = std::move(queue_.back());
    queue_.clear();
    if (dropped > 0) {
        auto line = L().LockLine();
        L().WriteText("GNwTCPMostRecentReceiveChannel::GetPacket, delete ")
            .WriteInt(dropped)
            .WriteText(" obselete packets\n");
    }
    return p;
}

std::unique_ptr<GNwPacket> GNwTCPTimeCriticalReceiveChannel::GetPacket() {
    while (!queue_.empty()) {
        GNwPacket& p = *queue_.front();
        // Uses the exact elapsed time, not whole seconds: with a deadline of 7, a packet that has
        // waited 7.2 seconds is dropped and the next one is tried.
        if (p.timer.Elapsed() > static_cast<double>(p.Deadline())) {
            queue_.pop_front();
            continue;
        }
        auto out = std::move(queue_.front());
        queue_.pop_front();
        return out;
    }
    return nullptr;
}
