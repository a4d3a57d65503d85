/*
 * Writes and reads the framework's messages as bit fields in a GUtStream, and builds the two
 * factories that know the message types. The fields carry no tags, so each field message's
 * SerializeFrom has to read the same fields, in the same order and with the same widths, as its
 * SerializeTo writes. The stream message works differently: it copies the contents of a whole
 * stream into the target instead of writing fields. The service factory starts from the basic
 * factory's types and adds its own.
 */
#include "middleware/util/ds_framework_msgs.h"

#include "middleware/util/gut_log.h"

void GDsAddress::SerializeTo(GUtStream& s) const {
    s.WriteString(text_, 32);
    s.WriteInt(port_, 16);
}

void GDsAddress::SerializeFrom(GUtStream& s) {
    s.ReadString(text_, 32);
    s.ReadInt(port_, 16);
}

void GDsMReconnectToIP::SerializeTo(GUtStream& s) {
    s.WriteInt(stubType, kGDsStubTypeBits);
    address.SerializeTo(s);
}
void GDsMReconnectToIP::SerializeFrom(GUtStream& s) {
    s.ReadInt(stubType, kGDsStubTypeBits);
    address.SerializeFrom(s);
}

void GDsMRequestConnection::SerializeTo(GUtStream& s) {
    s.WriteInt(stubType, kGDsStubTypeBits);
}
void GDsMRequestConnection::SerializeFrom(GUtStream& s) {
    s.ReadInt(stubType, kGDsStubTypeBits);
}

void GDsMRequestConnectionResult::SerializeTo(GUtStream& s) {
    s.WriteInt(result, 2);
    if (result == 0) s.WriteInt(id, kGDsIdBits);
}
// The result has to be read first, since it decides whether an id follows. With a result other
// than 0 the stream holds no id, and the member keeps the value it had before the call.
void GDsMRequestConnectionResult::SerializeFrom(GUtStream& s) {
    s.ReadInt(result, 2);
    if (result == 0) s.ReadInt(id, kGDsIdBits);
}

void GDsMRegisterService::SerializeTo(GUtStream& s) {
    s.WriteInt(serviceType, kGDsStubTypeBits);
    s.WriteInt(serverId, kGDsIdBits);
    address.SerializeTo(s);
}
void GDsMRegisterService::SerializeFrom(GUtStream& s) {
    s.ReadInt(serviceType, kGDsStubTypeBits);
    s.ReadInt(serverId, kGDsIdBits);
    address.SerializeFrom(s);
}

void GDsMConnectToService::SerializeTo(GUtStream& s) {
    s.WriteInt(serviceType, kGDsStubTypeBits);
    s.WriteInt(serverId, kGDsIdBits);
}
void GDsMConnectToService::SerializeFrom(GUtStream& s) {
    s.ReadInt(serviceType, kGDsStubTypeBits);
    s.ReadInt(serverId, kGDsIdBits);
}

void GDsMConnectToServiceResult::SerializeTo(GUtStream& s) {
    s.WriteInt(result, 3);
    if (result == 0) s.WriteInt(id, kGDsIdBits);
}
void GDsMConnectToServiceResult::SerializeFrom(GUtStream& s) {
    s.ReadInt(result, 3);
    if (result == 0) s.ReadInt(id, kGDsIdBits);
}

void GDsMServiceList::SerializeTo(GUtStream& s) {
    size_t count = servers.size();
    if (count > kMaxServers) {
        // The 8-bit count would wrap and the reader would take the entries
        // after it for further messages; send the first 255 only.
        auto line = GUtTheLog().LockLine();
        GUtTheLog()
            .WriteText("GDsMServiceList: ")
            .WriteInt(static_cast<int32_t>(count))
            .WriteText(" servers, only 255 sent\n");
        count = kMaxServers;
    }
    s.WriteInt(static_cast<int32_t>(count), 8);
    size_t n = 0;
    for (const Entry& e : servers) {
        // Here n counts the entries already written: with 300 servers, entries 0 to 254 go out and
        // the loop stops at n = 255, matching the count written above.
        if (n++ == count) break;
        s.WriteInt(e.serverId, kGDsIdBits);
        s.WriteString(e.name, 32);
        e.address.SerializeTo(s);
    }
}

void GDsMServiceList::SerializeFrom(GUtStream& s) {
    servers.clear();
    int32_t count = 0;
    if (!s.ReadInt(count, 8)) return;
    // A stream error ends the loop before the next entry, so a short message that claims 200
    // servers does not add 200 entries. What was read up to then stays in the list.
    for (int32_t i = 0; i < count && s.Error() == 0; ++i) {
        Entry e;
        s.ReadInt(e.serverId, kGDsIdBits);
        s.ReadString(e.name, 32);
        e.address.SerializeFrom(s);
        servers.push_back(e);
    }
}

void GDsMStreamMsg::Release() {
    GDsMsg::Release();
    recv_.Free();
}

void GDsMStreamMsg::SerializeTo(GUtStream& target) {
    if (target.Kind() != GUT_STREAM_MEMORY) {
        GUtTheLog().WriteText("GDsMStreamMsg::SerializeTo(), only memory stream is supported, msg ignored\n");
        return;
    }
    // The kind check above is what makes this downcast valid.
    auto& dest = static_cast<GUtMemoryStream&>(target);
    if (!received_) {
        if (dest.AlignToByte() < 0) {
            GUtTheLog().WriteText("GUtMemoryStream::CopyTo(), memory overflow\n");
            return;
        }
        send_.CopyTo(dest);
        return;
    }
    // Relayed verbatim: the received stream already starts with its factory id.
    const uint32_t saved = recv_.Position() > recv_.SizeBits() ? 0xFFFFFFFFu : recv_.Position();
    int32_t ignored = 0;
    dest.SetPosition(0);
    dest.ReadInt(ignored, kGDsFactoryIdBits);
    recv_.SetPosition(0);
    recv_.ReadInt(ignored, kGDsFactoryIdBits);
    // The copy has to start at bit 0 to replace the factory id at the head of the target; from the
    // position after the read, the id would appear twice.
    dest.SetPosition(0);
    recv_.CopyTo(dest);
    // Restoring the position lets a reader that is partway through the received stream carry on
    // after a relay.
    recv_.SetPosition(saved);
}

void GDsMStreamMsg::SerializeFrom(GUtStream& source) {
    if (source.Kind() != GUT_STREAM_MEMORY) {
        GUtTheLog().WriteText(
            "GDsMStreamMsg::SerializeFrom(), only memory stream is supported, msg ignored\n");
    }
}

GDsMsgFactory& GDsMsgFactory::Instance() {
    // The pointer is set only after the lambda has registered its types, and C++ makes concurrent
    // first callers wait for that, so none of them gets a half-filled factory.
    static GDsMsgFactory* factory = [] {
        static GDsMsgFactory f;
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMReconnectToIP>>());
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMRequestConnection>>());
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMRequestConnectionResult>>());
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMStubConnected>>());
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMStubDisconnected>>());
        return &f;
    }();
    return *factory;
}

GDsServiceMsgFactory& GDsServiceMsgFactory::Instance() {
    static GDsServiceMsgFactory* factory = [] {
        static GDsServiceMsgFactory f;
        // This call also builds the basic factory if nobody has asked for it yet, so callers need
        // not set up the two in any order.
        f.Merge(GDsMsgFactory::Instance());
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMServiceList>>());
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMConnectToService>>());
        f.Register(std::make_unique<GDsMsgCreatorT<GDsMConnectToServiceResult>>());
        return &f;
    }();
    return *factory;
}
