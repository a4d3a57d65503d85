// Builds a message from the 16-bit id at the head of a stream through the
// creator registered for that id.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "middleware/util/ds_msg.h"

// Width of the factory id at the head of every message.
constexpr int kGDsFactoryIdBits = 16;

class GUtSerializableFactory {
  public:
    GUtSerializableFactory() = default;
    virtual ~GUtSerializableFactory() = default;
    GUtSerializableFactory(const GUtSerializableFactory&) = delete;
    GUtSerializableFactory& operator=(const GUtSerializableFactory&) = delete;

    // Takes the creator; an id already present keeps its first creator.
    void Register(std::unique_ptr<GDsMsgCreator> creator);
    // Registers a clone of each of other's creators, in id order.
    void Merge(const GUtSerializableFactory& other);
    // Reads the id and builds the message. makeNew != 0: a new message the caller
    // owns (delete it or wrap it); 0: the creator's prototype, refilled on every
    // call. None when the stream is missing, the id is unknown, or the message's
    // fields could not be read whole (a bad message is dropped, never half-used).
    GDsMsg* ConstructMessage(GUtStream* stream, int makeNew);
    std::unique_ptr<GDsMsg> ConstructNew(GUtStream* stream) {
        return std::unique_ptr<GDsMsg>(ConstructMessage(stream, 1));
    }
    void ListMessages(std::list<GUtString>& out) const;
    void Clear() { creators_.clear(); }
    size_t Count() const { return creators_.size(); }
    bool Has(int32_t id) const { return creators_.count(id) != 0; }

    static void SetVerbose(bool on);
    static bool Verbose();

  private:
    std::map<int32_t, std::unique_ptr<GDsMsgCreator>> creators_;
};
