/*
 * Queues outgoing packets for UDP and reassembles incoming fragments, under three delivery rules:
 * plain, newest only and bound by a deadline. On the way out Send numbers and queues a packet, and
 * a later _Send drains the queue through SendOne within a byte budget. On the way in Put passes a
 * fragment to Assemble, which leaves a completed message at the back of the queue. A packet taken
 * off the send queue is not put back, even when sending fails.
 */
#include "middleware/net/gnw_udp_channel.h"

#include "middleware/net/gnw_socket.h"
#include "middleware/util/gut_log.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

int WholeSeconds(const GNwPacket& p) {
    const double age = p.timer.Elapsed();
    return age <= 0.0 ? 0 : static_cast<int>(age);
}
}  // namespace

// ---------------------------------------------------------------- send side

bool GNwUDPSendChannel::SendOne(GNwPacket& packet) {
    return socket_.SendPacket(packet, 0, 0) >= 0;
}

void GNwUDPSendChannel::Send(std::unique_ptr<GNwPacket> packet, int limit) {
    if (!packet) return;
    if (static_cast<int>(packet->PayloadLength()) > limit) return;
    Stamp(*packet, NextMessageId());
    queue_.push_back(std::move(packet));
}

int GNwUDPSendChannel::_Send(int budget) {
    int sent = 0;
    // The budget is checked before each packet, so the last one may exceed it: with a budget of
    // 1000 and two packets of size 600, both go out and 1200 is returned.
    while (!queue_.empty() && sent < budget) {
        auto p = std::move(queue_.front());
        queue_.pop_front();
        sent += p->Size();
        if (!SendOne(*p)) return kGNwConnectFailed;
    }
    return sent;
}

void GNwUDPMostRecentSendChannel::Send(std::unique_ptr<GNwPacket> packet, int limit) {
    if (!packet) return;
    const uint16_t id = NextMessageId();
    if (!queue_.empty() && !GNwIsNewer(id, queue_.front()->MessageId())) return;
    if (static_cast<int>(packet->PayloadLength()) > limit) {
        L().WriteText("Packet slicing no longer supports.\n");
        return;
    }
    queue_.clear();
    Stamp(*packet, id);
    queue_.push_back(std::move(packet));
}

void GNwUDPTimeCriticalSendChannel::Send(std::unique_ptr<GNwPacket> packet, int limit) {
    if (!packet) return;
    const uint16_t id = NextMessageId();
    if (WholeSeconds(*packet) > packet->Deadline()) return;
    if (static_cast<int>(packet->PayloadLength()) <= limit) {
        Stamp(*packet, id);
        queue_.push_back(std::move(packet));
        return;
    }
    // The limit is tested first because -1 cast to uint32_t would become 4294967295. The fragments
    // share one id for reassembly and take over the original timer, so time already spent still
    // counts.
    if (limit <= 0 || packet->Slice(static_cast<uint32_t>(limit)) < 0) return;
    while (auto frag = packet->PopFragment()) {
        frag->SetMessageId(id);
        frag->SetDeadline(packet->Deadline());
        frag->timer = packet->timer;
        queue_.push_back(std::move(frag));
    }
}

int GNwUDPTimeCriticalSendChannel::_Send(int budget) {
    int sent = 0;
    while (!queue_.empty() && sent < budget) {
        auto p = std::move(queue_.front());
        queue_.pop_front();
        const int age = WholeSeconds(*p);
        if (age >= p->Deadline()) continue;  // expired: never sent
        // The packet carries only the time it has left: deadline 5 at age 2 goes out as 3. The
        // test above keeps the result at 1 or more.
        p->SetDeadline(static_cast<uint8_t>(p->Deadline() - age));
        sent += p->Size();
        if (!SendOne(*p)) return kGNwConnectFailed;
    }
    return sent;
}

// ---------------------------------------------------------------- receive side

int GNwUDPReceiveChannel::Assemble(const GNwPacket& packet) {
    const size_t before = queue_.size();
    // The TCP reassembly refuses a contradictory fragment with -1; on UDP that
    // only costs the message.
    if (GNwTCPReceiveChannel::Put(packet) <= 0) return 0;
    if (queue_.size() <= before) return 0;  // completed but dropped by the queue bound
    // Restarting here makes the time-critical GetPacket measure the wait since completion, without
    // the reassembly time.
    queue_.back()->timer.Restart(0);
    return 1;
}

void GNwUDPReceiveChannel::ExpireOldest() {
    if (pending_.empty()) return;
    auto oldest = pending_.begin();
    if (oldest->second->timer.Elapsed() > kReassemblyTimeout) pending_.erase(oldest);
}

int GNwUDPReceiveChannel::Put(const GNwPacket& packet) {
    const int r = Assemble(packet);
    ExpireOldest();
    return r;
}

std::unique_ptr<GNwPacket> GNwUDPTimeCriticalReceiveChannel::GetPacket() {
    while (!queue_.empty()) {
        auto p = std::move(queue_.front());
        queue_.pop_front();
        if (p->timer.Elapsed() > static_cast<double>(p->Deadline())) continue;
        return p;
    }
    return nullptr;
}

int GNwUDPMostRecentReceiveChannel::Put(const GNwPacket& packet) {
    const uint16_t id = packet.MessageId();
    if (lastComplete_ >= 0 && !GNwIsNewer(id, static_cast<uint16_t>(lastComplete_))) return 0;
    if (Assemble(packet) == 0) return 0;
    lastComplete_ = id;
    // Once message 12 is complete, the rest of a half-built 10 would be refused anyway, so its
    // fragments go, while 13 keeps collecting.
    for (auto it = pending_.begin(); it != pending_.end();) {
        it = GNwIsNewer(it->first, id) ? std::next(it) : pending_.erase(it);
    }
    auto newest = std::move(queue_.back());
    queue_.clear();
    queue_.push_back(std::move(newest));
    return 1;
}

void GNwUDPMostRecentReceiveChannel::Clear() {
    GNwUDPReceiveChannel::Clear();
    // Without this reset, the first messages after a Clear would still be compared with the last
    // id from before it.
    lastComplete_ = -1;
}
