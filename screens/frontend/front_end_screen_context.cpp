// The front-end screens' installed context.
#include "screens/frontend/front_end_screen_context.h"

namespace {

FrontEndScreenContext* g_context = nullptr;

}  // namespace

FrontEndScreenContext::~FrontEndScreenContext() {
    if (g_context == this) g_context = nullptr;
}

FrontEndScreenContext* FrontEndCtx() {
    return g_context;
}

void SetFrontEndCtx(FrontEndScreenContext* context) {
    g_context = context;
}

FrontEndHandles& FrontEndWordsOr(FrontEndHandles& none) {
    return g_context != nullptr ? g_context->Words() : none;
}
