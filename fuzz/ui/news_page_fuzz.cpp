// The news page as a hostile server could send it: the sections are taken
// out, every line is handed out within its buffer and never splits a pair,
// and the ticker is built and scrolled (without an engine root).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_quiet_debug.h"
#include "ui/hud/status_text_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietDebugOutput();
    StatusTextPanel panel(nullptr);
    panel.ParseNews(reinterpret_cast<const char*>(data), size);
    const int sizes[] = {1, 2, 3, 8, 100};
    char buffer[100];
    for (int bufferSize : sizes) {
        int lines = 0;
        for (char* line = panel.SetLines(1, buffer, bufferSize); line != nullptr;
             line = panel.SetLines(0, buffer, bufferSize)) {
            const size_t n = std::strlen(line);
            if (n > static_cast<size_t>(bufferSize - 1)) std::abort();
            if (std::strpbrk(line, "\r\n") != nullptr) std::abort();
            if (++lines > static_cast<int>(size) + 1) std::abort();
        }
    }
    panel.SetVisible(1);
    panel.Update(3.0f);
    panel.SetVisible(0);
    return 0;
}
