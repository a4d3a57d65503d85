/*
 * Runs a polled application: each step pumps the sockets, the stub managers, the timed systems and
 * last its own tick. A message passes the filter, is offered to the systems in the order they were
 * attached, and reaches the application's own handlers when no system takes it.
 */
#include "middleware/ds/gds_app.h"

#include "middleware/ds/gds_stub.h"
#include "middleware/ds/gds_transport.h"
#include "middleware/util/gut_log.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}
}  // namespace

int GDsSystem::HandleMsg(GDsMsg* msg, void* stub) {
    if (!msg) return 0;
    const auto id = static_cast<int64_t>(msg->GetId());
    if (id < lowestId_ || id > highestId_) return 0;
    return GUtMsgHandler::HandleMsg(msg, stub);
}

void GDsSystem::_UpdateIdRange() {
    std::list<GUtString> unused;
    // With nothing registered both bounds stay -1, so HandleMsg turns away ids from 0 up. Ids 5
    // and 9 give the range 5 to 9, gaps included.
    lowestId_ = -1;
    highestId_ = -1;
    for (int32_t id = 0; id < 65536; ++id) {
        if (!factory_.Has(id)) continue;
        if (lowestId_ < 0) lowestId_ = id;
        highestId_ = id;
    }
}

GDsApp::~GDsApp() {
    if (ownsManagers_) {
        for (GDsStubManager* m : managers_) delete m;
    }
}

void GDsApp::_AttachSystem(GDsSystem* system) {
    for (GDsSystem* s : systems_) {
        // Type 0, the default, may repeat silently; another repeated type is logged but still
        // attached.
        if (s->GetSystemType() != 0 && s->GetSystemType() == system->GetSystemType()) {
            L().WriteText("GDsApp::_AttachSystem(), warning, adding a system with same type\n");
        }
    }
    systems_.push_back(system);
}

int GDsApp::Run(int32_t time) {
    if (!running) return 2;
    GDsTransportLayer::Instance().UpdateSockets();
    for (GDsStubManager* m : managers_) m->Update(time);
    for (GDsSystem* s : systems_) {
        GDsTimedObject& t = s->Timed();
        t.accumulated += time;
        // With period 100 and steps of 60, the turn comes at 120 and is passed 60; the surplus 20
        // is dropped.
        if (t.accumulated >= t.period) {
            t.Update(time);
            t.accumulated = 0;
        }
    }
    Tick(time);
    return 1;
}

void GDsApp::Print(const char* text) {
    auto line = L().LockLine();
    L().WriteText(text).WriteText("\n");
}

int GDsApp::DispatchMsg(GDsMsg* msg, GDsStub* stub) {
    return GUtMsgHandler::HandleMsg(msg, stub);
}

int GDsApp::HandleMsg(GDsMsg* msg, void* arg) {
    if (!msg) return 0;
    auto* stub = static_cast<GDsStub*>(arg);
    if (filter_ && filter_->Drop(msg->GetId(), stub)) {
        auto line = L().LockLine();
        L().WriteText("GDsApp::HandleMsg(), filtered a message ").WriteUInt(msg->GetId()).WriteText("\n");
        // A dropped message counts as handled.
        return 1;
    }
    for (GDsSystem* s : systems_) {
        if (s->HandleMsg(msg, stub)) return 1;
    }
    if (DispatchMsg(msg, stub)) return 1;
    auto line = L().LockLine();
    L().WriteText("GDsApp::HandleMsg(), message not handled : ");
    GDsMsg::LogDump(*msg);
    return 0;
}
