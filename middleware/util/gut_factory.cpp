/*
 * Turns a stream into a message: the id read from its head picks a creator, which fills either a
 * new object or its own prototype, and the result is handed out only while the stream's error code
 * is clear. Creators enter through Register, directly or as clones from Merge, and their
 * prototypes also supply the descriptions for listings.
 */
#include "middleware/util/gut_factory.h"

#include <atomic>

#include "middleware/util/gut_log.h"

namespace {
std::atomic<bool> gVerbose{false};
}

void GUtSerializableFactory::SetVerbose(bool on) {
    gVerbose = on;
}
bool GUtSerializableFactory::Verbose() {
    return gVerbose;
}

GUtString GDsMsg::Describe(const GDsMsg& msg) {
    char id[16];
    std::snprintf(id, sizeof id, "%u", msg.GetId());
    GUtString out("{ Obj: ");
    out.AppendText(msg.GetName());
    out.AppendText("(#");
    out.AppendText(id);
    out.AppendText("),[ ");
    out.AppendText(msg.GetDesc());
    out.AppendText(" ], cmdline: ");
    out.AppendText(msg.GetCmdLine());
    out.AppendText("}\n");
    return out;
}

void GDsMsg::LogDump(const GDsMsg& msg) {
    GUtTheLog().WriteString(Describe(msg));
}

void GUtSerializableFactory::Register(std::unique_ptr<GDsMsgCreator> creator) {
    if (!creator) return;
    const auto id = static_cast<int32_t>(creator->GetId());
    // With a duplicate id, try_emplace leaves the map alone and the rejected creator is destroyed
    // with the parameter.
    creators_.try_emplace(id, std::move(creator));
}

void GUtSerializableFactory::Merge(const GUtSerializableFactory& other) {
    if (&other == this) return;
    // Cloning gives this factory prototypes of its own, so a message read in place here does not
    // overwrite one held by the other factory.
    for (const auto& [id, creator] : other.creators_) Register(creator->Clone());
}

GDsMsg* GUtSerializableFactory::ConstructMessage(GUtStream* stream, int makeNew) {
    if (!stream) {
        GUtTheLog().WriteText("Fatal, GUtSerializableFactory::ConstructMessage(), pStream is null\n");
        return nullptr;
    }
    int32_t id = 0;
    if (!stream->ReadInt(id, kGDsFactoryIdBits)) return nullptr;
    auto it = creators_.find(id);
    if (it == creators_.end()) {
        // Holds the log for the whole chain so that other threads cannot split the line; the
        // writers lock again, which the recursive mutex allows.
        auto line = GUtTheLog().LockLine();
        GUtTheLog()
            .WriteText("Fatal, GUtSerializableFactory::ConstructMessage(), factory ")
            .WriteInt(id)
            .WriteText("not found\n");
        return nullptr;
    }
    const int32_t errorBefore = stream->Error();
    std::unique_ptr<GDsMsg> fresh;
    GDsMsg* msg;
    if (makeNew) {
        fresh = it->second->Create(*stream);
        msg = fresh.get();
    } else {
        msg = it->second->ReadIntoPrototype(*stream);
    }
    // Any error, old or new, rejects the message. A new object is still owned by fresh and freed
    // on return, while a prototype keeps whatever was read until its next refill.
    if (stream->Error() != errorBefore || errorBefore != 0) {
        auto line = GUtTheLog().LockLine();
        GUtTheLog()
            .WriteText("GUtSerializableFactory::ConstructMessage(), malformed msg ")
            .WriteInt(id)
            .WriteText(" dropped\n");
        return nullptr;
    }
    if (Verbose()) {
        auto line = GUtTheLog().LockLine();
        GUtTheLog().WriteText("GUtSerializableFactory::Construct(), constructs a msg:\n");
        GDsMsg::LogDump(*msg);
    }
    return makeNew ? fresh.release() : msg;
}

void GUtSerializableFactory::ListMessages(std::list<GUtString>& out) const {
    for (const auto& [id, creator] : creators_) out.push_back(GDsMsg::Describe(*creator->GetPrototype()));
}
