#include "screens/ingame/game_screen_handles.h"

#include "ui/ui_resources.h"

StyleRecord GameScreenStyle{1, 0xFF0000};
GameScreenHandles g_gameScreenHandles;

int GsScale(int value) {
    return UiScale(value, g_gameScreenHandles.displayMode);
}
