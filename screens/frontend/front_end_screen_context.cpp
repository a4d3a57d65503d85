// Finding the front-end screens' context from a widget.
#include "screens/frontend/front_end_screen_context.h"

#include "ui/ui_manager.h"

FrontEndScreenContext::~FrontEndScreenContext() = default;

FrontEndScreenContext* ContextOf(UiManager& ui, UiHandle widget) {
    // Only the front end and its tests' fakes set contexts on the screens' roots.
    return static_cast<FrontEndScreenContext*>(ui.ContextOf(widget));
}

FrontEndHandles& FrontEndWordsOr(FrontEndScreenContext* context, FrontEndHandles& none) {
    return context != nullptr ? context->Words() : none;
}
