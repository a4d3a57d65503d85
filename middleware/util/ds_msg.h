// The base of every middleware message, its per-class creator, and the id
// class template that fixes a message's id and counters.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "middleware/util/gut_stream.h"
#include "middleware/util/gut_string.h"

// GetFlags bit of a message that keeps its received payload as a raw stream.
constexpr uint32_t kGDsMsgRawStream = 2;

class GDsMsg {
  public:
    GDsMsg() = default;
    virtual ~GDsMsg() = default;

    // Clears the in-use mark; never deletes (received messages are prototypes).
    virtual void Release() { inUse_ = 0; }
    virtual uint32_t GetId() const = 0;
    virtual const char* GetDesc() const { return "<no-desc>"; }
    virtual const char* GetName() const { return "<no-name>"; }
    virtual const char* GetCmdLine() const { return "NULL"; }
    // Field errors are left in the stream's error code; serialisers never stop early.
    virtual void SerializeTo(GUtStream& stream) = 0;
    virtual void SerializeFrom(GUtStream& stream) = 0;
    virtual int GetBufferSize() const { return 128; }
    virtual uint32_t GetFlags() const { return 0; }
    virtual class GUtMemoryStream* GetSendStream() { return nullptr; }
    virtual class GUtMemoryStream* GetRecvStream() { return nullptr; }
    virtual void CountSent() {}
    virtual void CountReceived() {}

    // "{ Obj: <name>(#id),[ desc ], cmdline: cmd}\n"
    static GUtString Describe(const GDsMsg& msg);
    // Writes Describe to the program log.
    static void LogDump(const GDsMsg& msg);

    int32_t inUse_ = 0;
    int32_t received_ = 0;
};

// The id class of a message: its id, buffer size and program-wide counters.
template <uint32_t Id, int BufferSize = 128>
class GDsMsgIdT : public GDsMsg {
  public:
    static constexpr uint32_t kId = Id;
    uint32_t GetId() const override { return Id; }
    int GetBufferSize() const override { return BufferSize; }
    void CountSent() override { sent_.fetch_add(1, std::memory_order_relaxed); }
    void CountReceived() override { receivedCount_.fetch_add(1, std::memory_order_relaxed); }
    static uint32_t SentCount() { return sent_.load(); }
    static uint32_t ReceivedCount() { return receivedCount_.load(); }

  private:
    static inline std::atomic<uint32_t> sent_{0};
    static inline std::atomic<uint32_t> receivedCount_{0};
};

class GDsMsgCreator {
  public:
    virtual ~GDsMsgCreator() = default;
    // A new message filled from the stream; the caller owns it.
    virtual std::unique_ptr<GDsMsg> Create(GUtStream& stream) = 0;
    // Fills the prototype from the stream and returns it (the creator keeps it).
    virtual GDsMsg* ReadIntoPrototype(GUtStream& stream) = 0;
    virtual uint32_t GetId() const = 0;
    virtual const char* GetCmdLine() const = 0;
    virtual std::unique_ptr<GDsMsgCreator> Clone() const = 0;
    virtual GDsMsg* GetPrototype() = 0;
};

template <class T>
class GDsMsgCreatorT : public GDsMsgCreator {
  public:
    std::unique_ptr<GDsMsg> Create(GUtStream& stream) override {
        auto msg = std::make_unique<T>();
        msg->SerializeFrom(stream);
        return msg;
    }
    GDsMsg* ReadIntoPrototype(GUtStream& stream) override {
        prototype_.SerializeFrom(stream);
        return &prototype_;
    }
    uint32_t GetId() const override { return prototype_.GetId(); }
    const char* GetCmdLine() const override { return prototype_.GetCmdLine(); }
    std::unique_ptr<GDsMsgCreator> Clone() const override { return std::make_unique<GDsMsgCreatorT<T>>(); }
    GDsMsg* GetPrototype() override { return &prototype_; }

  private:
    T prototype_;
};
