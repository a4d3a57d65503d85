// Shared helpers of the middleware tests: a private working folder (the log
// writes "default.log" there) and a capture of the debug trace.
#pragma once

#include <string>

namespace mwtest {
// The temporary folder the test binary runs in.
const std::string& WorkDir();
// Starts capturing debug-trace text; Captured() returns what arrived since.
void StartCapture();
std::string Captured();
void StopCapture();
std::string ReadFile(const std::string& path);
}  // namespace mwtest
