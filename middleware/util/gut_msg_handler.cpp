/*
 * Finds a member function for a message id by searching the object's own class table, then its
 * base tables, then the next handler in the chain, and falls back to DefaultHandler when none of
 * them takes the message.
 */
#include "middleware/util/gut_msg_handler.h"

#include "middleware/util/ds_msg.h"
#include "middleware/util/gut_log.h"

namespace {
const GUtMsgHandlerEntry kBaseEntries[] = {{0, nullptr}};
}

const GUtMsgHandlerTable GUtMsgHandler::kTable = {nullptr, kBaseEntries};

int GUtMsgHandler::HandleMsg(GDsMsg* msg, void* arg) {
    if (!msg) return 0;
    // Derived tables come first, so a derived entry hides a base entry with the same id.
    for (const GUtMsgHandlerTable* t = GetHandlerTable(); t; t = t->base) {
        if (_DispatchFromTable(t, msg, arg)) return 1;
    }
    if (next_ && next_->HandleMsg(msg, arg)) return 1;
    return DefaultHandler(msg, arg);
}

int GUtMsgHandler::DefaultHandler(GDsMsg*, void*) {
    return 0;
}

int GUtMsgHandler::_DispatchFromTable(const GUtMsgHandlerTable* table, GDsMsg* msg, void* arg) {
    if (!table || !table->entries) return 0;
    for (const GUtMsgHandlerEntry* e = table->entries; e->id != 0; ++e) {
        if (static_cast<uint32_t>(e->id) != msg->GetId()) continue;
        if (!e->handler) {
            auto line = GUtTheLog().LockLine();
            GUtTheLog()
                .WriteText("GUtMsgHandler::HandleMsg(), Handler function is null for msg id ")
                .WriteUInt(msg->GetId())
                .WriteText("\n");
            // Returning 0 sends HandleMsg on to the base table, which may still handle this id.
            return 0;
        }
        (this->*(e->handler))(msg, arg);
        return 1;
    }
    return 0;
}
