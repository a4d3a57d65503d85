#include "settings_tool/client_launcher.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace q7config {

namespace {

std::string CurrentFolder() {
    std::vector<char> buf(256);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

}  // namespace

int StartProgram(const std::string& program, const std::string& folder, std::string* error) {
    // The child changes folder before it starts the program, so a relative
    // path must not count from the new folder.
    const std::string path =
        !program.empty() && program[0] == '/' ? program : CurrentFolder() + "/" + program;
    std::vector<char> arg0(path.begin(), path.end());
    arg0.push_back('\0');
    char* argv[] = {arg0.data(), nullptr};

    pid_t pid = -1;
    int rc = 0;
    // Changing folder in the child leaves the tool's own folder alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (rc == 0) rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = path + ": " + std::strerror(rc);
        return -1;
    }
    return static_cast<int>(pid);
}

}  // namespace q7config
