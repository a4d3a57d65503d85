// A program run by a test or a benchmark as a child process of its own:
// started in a given folder with variables added to the environment, its
// output written to a log file, optionally watched for a given line (the
// time it appeared kept, a hook run while the program goes on) and then asked
// to end (SIGTERM), waited for within a time limit and killed when it overruns.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

struct ProcessLaunch {
    std::filesystem::path program;
    std::vector<std::string> args;  // after the program's name
    std::filesystem::path folder;   // where it starts
    std::vector<std::string> env;   // "NAME=value", each replacing the variable the test has
    std::filesystem::path log;      // stdout and stderr; left in place
    int limitMs = 60000;
    // When set: once the log shows this text the child is sent SIGTERM, as a
    // user or a service stops it, and then waited for as before.
    std::string terminateOnLog;
    // When set, called with the child's process id once the log shows
    // `terminateOnLog`, before the child is asked to end: a benchmark
    // measures the running program here.
    std::function<void(pid_t)> whileRunning;
};

struct ProcessRun {
    // The exit status, 128 + the signal for a child that a signal ended, 126
    // when it could not start in its folder or open its log, 127 when the
    // program could not be run, -1 when it ran out of time (and was killed)
    // or never started.
    int exitCode = -1;
    std::string log;
    // Seconds from starting the child to its log showing `terminateOnLog`
    // (to within a millisecond); negative when it never did.
    double logLineAfter = -1;
};

inline ProcessRun RunProcess(const ProcessLaunch& launch) {
    // Everything the child needs is made before the fork: the child only
    // changes folder, redirects and runs the program.
    const std::string program = launch.program.string();
    const std::string name = launch.program.filename().string();
    std::vector<char*> argv{const_cast<char*>(name.c_str())};
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        const size_t nameLength = eq != nullptr ? static_cast<size_t>(eq - *e) + 1 : std::strlen(*e);
        bool replaced = false;
        for (const std::string& v : launch.env)
            replaced = replaced || v.compare(0, nameLength, *e, nameLength) == 0;
        if (!replaced) envp.push_back(*e);
    }
    for (const std::string& v : launch.env) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    const std::string folder = launch.folder.string();
    const std::string logPath = launch.log.string();

    // A log left by an earlier run must not look like this one's.
    std::error_code ignored;
    std::filesystem::remove(launch.log, ignored);
    ProcessRun run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Never wait for or kill pid -1: that is every process we may signal.
        run.log = std::string("cannot start ") + program + ": " + std::strerror(errno) + "\n";
        return run;
    }
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) ::_exit(126);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    const auto deadline = started + std::chrono::milliseconds(launch.limitMs);
    bool terminated = launch.terminateOnLog.empty();
    // The log is read as it grows; the tail kept covers a line cut between reads.
    std::ifstream soFar;
    std::string tail;
    const auto lineShown = [&] {
        if (!soFar.is_open()) soFar.open(launch.log, std::ios::binary);
        if (soFar.is_open()) {
            soFar.clear();
            tail.append(std::istreambuf_iterator<char>(soFar), std::istreambuf_iterator<char>());
        }
        if (tail.find(launch.terminateOnLog) != std::string::npos) {
            run.logLineAfter =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            return true;
        }
        if (tail.size() > launch.terminateOnLog.size())
            tail.erase(0, tail.size() - launch.terminateOnLog.size());
        return false;
    };
    for (;;) {
        if (!terminated && lineShown()) {
            if (launch.whileRunning) launch.whileRunning(pid);
            ::kill(pid, SIGTERM);
            terminated = true;
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // A child that wrote the line and ended at once still showed it.
            if (!terminated) lineShown();
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        // Waiting for the line, look often: when it came is a measure.
        std::this_thread::sleep_for(std::chrono::milliseconds(terminated ? 20 : 1));
    }
    std::ifstream in(launch.log);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    return run;
}

}  // namespace test_support
