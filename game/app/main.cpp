// The client's entry. No command line is read: the display comes from
// "vhconfig.ini", backends from the environment.
#include "game/app/client_main.h"

int main() {
    GameApp app;
    return RunClient(app);
}
