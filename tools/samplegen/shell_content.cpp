// The client's two configuration files beside the program: the settings file
// with its defaults and the network configuration.
#include "gamedata/settings_file.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteShellContent(SampleContext& ctx) {
    GameSettings settings{};
    SetDefaultSettings(&settings);
    // The display settings start at 800 x 600 without a file; the shipped
    // file says the same, so the first start and every later one agree.
    settings.resolution = ResolutionSettingForCode(DisplaySettings{}.resolutionCode);
    ctx.WriteText("bin/vhconfig.ini", FormatSettingsText(settings));
    ctx.WriteText("bin/netcfg.ini", "LOBBYSERVER 127.0.0.1\r\nGAMESERVERPORT 2222\r\n");
}

}  // namespace samplegen
