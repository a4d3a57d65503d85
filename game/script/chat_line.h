// The chat line: what the player typed in the in-game text input, run when
// typing ends. A plain line is chat (shown in the player's balloon and sent
// to the others), a slash line is an emote with optional chat behind it, and
// in developer mode a slash line may be one of the developer commands that
// reach into the running game. The line is emptied afterwards, whatever it
// held. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class ChatCommands;
class GameWorld;

// What unlocks developer mode and the build-number display. Developer mode
// exists only in developer builds (VH_DEVELOPER_COMMANDS); a release build
// has neither the switch nor the developer code's default compiled in.
struct ChatLineSettings {
    bool developerSwitch = false;
    std::string developerCode;
    std::string buildNumberCode;
};

// The build's defaults, with the keys "DeveloperCode" and "BuildNumberCode"
// of `path` ("devcodes.ini" when null) over them when the file exists.
ChatLineSettings LoadChatLineSettings(const char* path = nullptr);

// The chat copy: the first 60 characters of a line are shown and sent.
constexpr size_t kChatCopyLength = 60;
// Words of a line: at most 14, each at most 29 characters.
constexpr int kChatMaxWords = 14;
constexpr size_t kChatWordLength = 29;

// Runs `line` (the world's typed line, or any text of at most 99 bytes) as
// above, then empties the world's typed line. The developer commands that
// reach into the running game do so through `commands`.
void RunChatLine(GameWorld& world, ChatCommands& commands, const ChatLineSettings& settings,
                 const char* line);
