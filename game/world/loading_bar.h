// The loading bar as the world uses it before the loading screen is drawn:
// it keeps its position only.
#pragma once

class LoadingBar {
public:
    void Release() {}
    int x = 0, y = 0;
};
