// Message handlers: each handling class declares a static table mapping
// message ids to its member functions, chained to its base class's table; a
// handler that does not know a message passes it to its next handler.
#pragma once

#include <cstdint>

class GDsMsg;
class GUtMsgHandler;

// A handler member; its own result is ignored. The argument is the stub the
// message arrived through, or null.
using GUtMsgHandlerFn = void (GUtMsgHandler::*)(GDsMsg* msg, void* arg);

struct GUtMsgHandlerEntry {
    int32_t id;  // 0 ends the table
    GUtMsgHandlerFn handler;
};

struct GUtMsgHandlerTable {
    const GUtMsgHandlerTable* base;
    const GUtMsgHandlerEntry* entries;
};

// Turns a derived class's member into a table entry's handler.
template <class Derived>
constexpr GUtMsgHandlerFn GUtHandler(void (Derived::*fn)(GDsMsg*, void*)) {
    return static_cast<GUtMsgHandlerFn>(fn);
}

class GUtMsgHandler {
  public:
    explicit GUtMsgHandler(GUtMsgHandler* next = nullptr) : next_(next) {}
    virtual ~GUtMsgHandler() = default;

    // 1 when a table (or the next handler) handled the message, else the
    // default handler's result.
    virtual int HandleMsg(GDsMsg* msg, void* arg);
    virtual const GUtMsgHandlerTable* GetHandlerTable() const { return &kTable; }
    virtual int DefaultHandler(GDsMsg* msg, void* arg);

    int _DispatchFromTable(const GUtMsgHandlerTable* table, GDsMsg* msg, void* arg);
    GUtMsgHandler* Next() const { return next_; }

    static const GUtMsgHandlerTable kTable;

  private:
    GUtMsgHandler* next_;
};
