/*
 * Ties the in-game windows to their context: AdoptWindows stores the context on each window root,
 * and InGameContextOf reads it back from a widget.
 */
#include "screens/ingame/ingame_screen_context.h"

#include "ui/ui_manager.h"

// The view receives a context still under construction: world_ and frontData_ come after it, so
// its constructor must not use them.
InGameScreenContext::InGameScreenContext(UiManager& ui) : ui_(ui), notesView_(*this) {}

InGameScreenContext::~InGameScreenContext() = default;

void InGameScreenContext::AdoptWindows() {
    GameScreenHandles& h = windows_;
    const UiHandle roots[] = {h.hudRoot,         h.descriptionBox, h.amountDialog, h.bagWindow,
                              h.bagEquipButtons, h.bagGrid,        h.bagDropZone,  h.exchangeBackground,
                              h.equipWindow,     h.setPages[0],    h.setPages[1],  h.setPages[2],
                              h.stateRoot,       h.notesRoot,      h.quizRoot,     h.tradeRequest,
                              h.systemMenuRoot,  h.settingsRoot,   h.teamRoot};
    // Handle 0 means a window not made yet; call again once it exists.
    for (UiHandle root : roots)
        if (root != 0) Ui().SetContext(root, this);
}

InGameScreenContext* InGameContextOf(UiManager& ui, UiHandle widget) {
    return static_cast<InGameScreenContext*>(ui.ContextOf(widget));
}
