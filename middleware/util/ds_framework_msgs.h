// The framework's own messages (ids 1 to 6, 101, 151 to 153), the message with
// a raw stream payload, the address value type and the two program-wide
// factories.
#pragma once

#include <cstdint>
#include <list>

#include "middleware/util/ds_msg.h"
#include "middleware/util/gut_factory.h"
#include "middleware/util/gut_stream.h"
#include "middleware/util/gut_string.h"

// Field widths shared by the framework messages.
constexpr int kGDsStubTypeBits = 10;
constexpr int kGDsIdBits = 16;

// An IPv4 address as dotted text and a port (65535: none).
class GDsAddress {
  public:
    GDsAddress() = default;
    GDsAddress(const char* text, int32_t port) : text_(text ? text : "0.0.0.0"), port_(port) {}
    void SerializeTo(GUtStream& s) const;
    void SerializeFrom(GUtStream& s);
    const GUtString& Text() const { return text_; }
    int32_t Port() const { return port_; }
    bool operator==(const GDsAddress& o) const { return text_ == o.text_ && port_ == o.port_; }

  private:
    GUtString text_{"0.0.0.0"};
    int32_t port_ = 65535;
};

class GDsMReconnectToIP : public GDsMsgIdT<1> {
  public:
    const char* GetName() const override { return "<GDsMReconnectToIP>"; }
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t stubType = 0;
    GDsAddress address;
};

class GDsMRequestConnection : public GDsMsgIdT<2> {
  public:
    const char* GetName() const override { return "<GDsMRequestConnection>"; }
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t stubType = 0;
};

class GDsMRequestConnectionResult : public GDsMsgIdT<3> {
  public:
    // The peers know this class by its request's name.
    const char* GetName() const override { return "<GDsMRequestConnection>"; }
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t result = 0;
    int32_t id = 0;  // present on the wire only when result is 0
};

class GDsMStubConnected : public GDsMsgIdT<4> {
  public:
    const char* GetName() const override { return "<GDsMStubConnected>"; }
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};

class GDsMStubDisconnected : public GDsMsgIdT<5> {
  public:
    const char* GetName() const override { return "<GDsMStubDisconnected>"; }
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};

class GDsMConnectionTimeout : public GDsMsgIdT<6> {
  public:
    const char* GetName() const override { return "<GDsMConnectionTimeout>"; }
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};

class GDsMRegisterService : public GDsMsgIdT<101> {
  public:
    const char* GetName() const override { return "<GDsMRegisterService>"; }
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t serviceType = 0;
    int32_t serverId = 0;
    GDsAddress address;
};

class GDsMConnectToService : public GDsMsgIdT<151> {
  public:
    const char* GetName() const override { return "<GDsMConnectToService>"; }
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t serviceType = 0;
    int32_t serverId = 0;
};

class GDsMConnectToServiceResult : public GDsMsgIdT<152> {
  public:
    const char* GetName() const override { return "<GDsMConnectToServiceResult>"; }
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t result = 0;
    int32_t id = 0;
};

class GDsMServiceList : public GDsMsgIdT<153> {
  public:
    struct Entry {
        int32_t serverId = 0;
        GDsAddress address;
        GUtString name;
    };
    // The count travels in 8 bits: a list is cut to its first 255 servers.
    static constexpr size_t kMaxServers = 255;
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    std::list<Entry> servers;
};

// A message whose payload is an opaque byte stream written after the fields.
// Subclasses supply the id (and a buffer size, 512 for the list updates).
class GDsMStreamMsg : public GDsMsg {
  public:
    explicit GDsMStreamMsg(int32_t sendBytes = 0) : send_(sendBytes) {}
    uint32_t GetFlags() const override { return kGDsMsgRawStream; }
    GUtMemoryStream* GetSendStream() override { return &send_; }
    GUtMemoryStream* GetRecvStream() override { return &recv_; }
    void Release() override;
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;

  protected:
    GUtMemoryStream send_;
    GUtMemoryStream recv_;
};

class GDsMsgFactory : public GUtSerializableFactory {
  public:
    // Creators for ids 1 to 5, built on first use; lives until program end.
    static GDsMsgFactory& Instance();
};

class GDsServiceMsgFactory : public GUtSerializableFactory {
  public:
    // The framework factory's creators plus 153, 151 and 152.
    static GDsServiceMsgFactory& Instance();
};
