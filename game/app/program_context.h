// What the client holds program-wide: the display settings read before the
// window exists, the network settings, the program's managers, the UI
// manager of its screens and the network glue. GameApp owns the one context and hands its parts down
// when it makes the world (the managers, the UI manager and both sides of
// the glue); nothing below finds them through a global. Main thread only.
#pragma once

#include <memory>

#include "gamedata/settings_file.h"
#include "link/net_config.h"

class ProgramManagers;
class UiManager;
namespace netglue {
class NetGlue;
}

class ProgramContext {
  public:
    ProgramContext();
    ~ProgramContext();
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    // The four display keys; the world takes its resolution code from them.
    const DisplaySettings& Display() const { return display_; }
    // Reads them from a settings file, as ReadDisplaySettings does.
    int ReadDisplay(const char* path) { return ReadDisplaySettings(path, &display_); }
    // The network settings ("netcfg.ini"); the glue is handed their port
    // when Open makes it. A missing file keeps the defaults.
    const gamelink::NetConfig& Net() const { return net_; }
    void ReadNetConfig(const char* path) { net_.Load(path); }

    // Makes the managers and the glue, before the world they are handed to.
    void Open();
    // Stops the glue's local server: the first step of a shutdown, while
    // the world still stands.
    void StopServer();
    // Deletes the managers, telling `onDeleted` of each as it goes.
    void DestroyManagers(void (*onDeleted)(const char* name));
    // Deletes the glue, once the world it pumps is gone.
    void CloseGlue();

    // Null before Open and after the matching release.
    ProgramManagers* Managers() const { return managers_.get(); }
    netglue::NetGlue* Glue() const { return glue_.get(); }
    // The UI manager of the program's screens, for the program's whole life.
    UiManager& Ui() const { return *ui_; }

  private:
    DisplaySettings display_;
    gamelink::NetConfig net_;
    std::unique_ptr<UiManager> ui_;
    std::unique_ptr<ProgramManagers> managers_;
    std::unique_ptr<netglue::NetGlue> glue_;
};
