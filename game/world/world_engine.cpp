#include "game/world/world_engine.h"

// Until the engine root and its facade are part of the build, every call
// behaves as a call on a stale handle: nothing happens and the stale value
// comes back.
namespace world_engine {

uint32_t GetMainView(uint32_t) { return 0; }
uint32_t GetMainLayer(uint32_t) { return 0; }
uint32_t CreateLayer(uint32_t) { return 0; }
void SetUpRoot(uint32_t, uint32_t) {}
void SetTextureFolder(uint32_t, const char*) {}
int OpenPack(uint32_t, const char*, int) { return 0; }
uint32_t CreateInput(uint32_t, void*) { return 0; }
void SetFogEnable(uint32_t, int) {}
int SetGammaRamp(uint32_t, const uint16_t*) { return 0; }
void Present(uint32_t) {}
void DrawLayer(uint32_t, uint32_t) {}
void DrawTextLine(uint32_t, int, int, const char*, int, int, int) {}
uint32_t CreateImage(uint32_t, const char*, int, int, int, bool, int, int, int, int, int) { return 0; }
void DestroyImage(uint32_t, uint32_t) {}
void SetImagePosition(uint32_t, int, int) {}
void SetImageSourceRect(uint32_t, int, int, int, int) {}
void SetImageVisible(uint32_t, int) {}
void SetImageOpacity(uint32_t, float) {}
uint32_t HitTest(uint32_t, int, int) { return 0; }

}  // namespace world_engine
