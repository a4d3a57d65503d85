// The chat line as the game application hands it over when typing ends: the
// typed text (an empty line included) is run as chat or a slash command.
// Until chat and slash commands exist, the line is only kept as the last one
// run.
#pragma once

#include <string>

class GameWorld;

inline std::string& LastChatLine() {
    static std::string line;
    return line;
}

inline void RunChatLine(GameWorld& /*world*/, const char* line) {
    LastChatLine() = line != nullptr ? line : "";
}
