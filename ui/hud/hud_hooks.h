// What the head-up panels (notices, connection indicator, news ticker, screen
// label) ask of the game world: the engine root, the string table, the device
// poll and keyboard state of the text input console, the mouse cursor, the
// camera of the scene on show and the world's UI layer. The world implements it
// and lives as long as its implementation; whoever makes a panel hands it the
// hooks of the world it shows over (null: none). There is no stand-in: without
// a world each panel call says what it does (no root: nothing is measured or
// drawn; no string table: empty texts; no console: no keys).
#pragma once

#include <cstdint>

class UiManager;

class HudHooks {
  public:
    virtual ~HudHooks() = default;
    virtual uint32_t Root() = 0;
    // String-table entry `id`; "Error..." for a negative id, "" for one the
    // table does not have.
    virtual const char* GameString(int id) = 0;
    // The console's per-frame device poll.
    virtual void PollInput() = 0;
    // The console's 256-byte keyboard state, or null when there is none.
    virtual const uint8_t* KeyboardState() = 0;
    // The world's input devices (engine handle), whose mouse movement the
    // connection indicator reads after the poll.
    virtual uint32_t InputDevices() = 0;
    // Adds the mouse movement to the world's cursor position and moves the
    // cursor image there.
    virtual void MoveCursor(int dx, int dy) = 0;
    // The camera whose picture stands behind the panels while the world's
    // frame does not run: the front end's menu-scene camera in the menu, the
    // level's camera in play; 0 when there is neither.
    virtual uint32_t SceneCamera() = 0;
    // The world's own UI layer, drawn after the main layer.
    virtual uint32_t UiLayer() = 0;
    // The UI manager of the world's screens; null for none.
    virtual UiManager* Ui() { return nullptr; }
};
