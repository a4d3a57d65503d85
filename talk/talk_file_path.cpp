/*
 * Turns the talk file name given by a level into a path under the data folder, leaving the
 * confinement check itself to plat::ResolveConfinedPath.
 */
#include "talk/talk_file_path.h"

#include <platform/sys.h>

#include <cctype>

namespace {

bool StartsWithDataFolder(std::string_view name) {
    static constexpr std::string_view kPrefix = "../data/";
    if (name.size() < kPrefix.size()) return false;
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        if (c == '\\') c = '/';
        if (c != kPrefix[i]) return false;
    }
    return true;
}

}  // namespace

bool ResolveTalkFilePath(std::string_view dataFolder, std::string_view scriptName, std::string* out) {
    // The 8 is the length of "../data/"; a name made of that prefix alone becomes empty and is
    // refused below.
    if (StartsWithDataFolder(scriptName)) scriptName.remove_prefix(8);
    if (scriptName.empty()) return false;
    return plat::ResolveConfinedPath(dataFolder, scriptName, out);
}
