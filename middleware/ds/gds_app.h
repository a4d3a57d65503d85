// The polled peer application of the framework, its message-handling systems
// and the base of both, the timed object.
//
// Main thread only: nothing is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "middleware/util/ds_framework_msgs.h"
#include "middleware/util/gut_factory.h"
#include "middleware/util/gut_msg_handler.h"

class GDsStub;
class GDsStubManager;

class GDsTimedObject {
  public:
    virtual ~GDsTimedObject() = default;
    virtual int Update(int32_t time) {
        OnTimer(time);
        return 1;
    }
    virtual void OnTimer(int32_t) {}

    int32_t running = 1;
    int32_t period = 0;
    int32_t accumulated = 0;
};

// Decides whether a message from a stub is dropped before anyone sees it.
class GDsMsgFilter {
  public:
    virtual ~GDsMsgFilter() = default;
    virtual int Drop(uint32_t msgId, GDsStub* stub) = 0;
};

class GDsApp;

class GDsSystem : public GUtMsgHandler {
  public:
    GDsSystem(GDsApp* owner, int32_t lowestId, int32_t highestId)
        : owner_(owner), lowestId_(lowestId), highestId_(highestId), timer_(*this) {}
    ~GDsSystem() override = default;

    int HandleMsg(GDsMsg* msg, void* stub) override;
    virtual int32_t GetSystemType() const { return 0; }
    // The system's periodic turn.
    virtual void OnTimer(int32_t) {}

    void _UpdateIdRange();
    GUtSerializableFactory& Factory() { return factory_; }
    GDsApp* Owner() const { return owner_; }
    int32_t LowestId() const { return lowestId_; }
    int32_t HighestId() const { return highestId_; }

    // The timed part: its period and accumulated time drive the system's turn.
    class Timer : public GDsTimedObject {
      public:
        explicit Timer(GDsSystem& s) : system_(s) {}
        void OnTimer(int32_t time) override { system_.OnTimer(time); }

      private:
        GDsSystem& system_;
    };
    Timer& Timed() { return timer_; }

  protected:
    GDsApp* owner_;
    int32_t lowestId_;
    int32_t highestId_;
    Timer timer_;
    GUtSerializableFactory factory_;
};

class GDsApp : public GDsTimedObject, public GUtMsgHandler {
  public:
    explicit GDsApp(int ownsManagers = 0) : ownsManagers_(ownsManagers) {}
    ~GDsApp() override;
    GDsApp(const GDsApp&) = delete;
    GDsApp& operator=(const GDsApp&) = delete;

    // Pumps the sockets, the stub managers, the systems and the tick: 1, or 2
    // when the application is stopped.
    virtual int Run(int32_t time);
    int Update(int32_t time) override { return Run(time); }
    virtual void Tick(int32_t) {}
    void OnTimer(int32_t time) override { Tick(time); }
    virtual void Print(const char* text);
    virtual int DispatchMsg(GDsMsg* msg, GDsStub* stub);
    int HandleMsg(GDsMsg* msg, void* stub) override;

    void AddStubManager(GDsStubManager* manager) { managers_.push_back(manager); }
    void _AttachSystem(GDsSystem* system);
    void SetFilter(GDsMsgFilter* filter) { filter_ = filter; }
    const std::vector<GDsSystem*>& Systems() const { return systems_; }

  private:
    std::vector<GDsSystem*> systems_;
    std::vector<GDsStubManager*> managers_;
    GDsMsgFilter* filter_ = nullptr;
    int ownsManagers_;
};
