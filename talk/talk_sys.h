// The talk languages' way out: a command they cannot answer themselves goes
// to the document's system sink, which the game fills with its script command
// runner. The talk side owns the record and the sink's shape; the game's
// runner answers in them.
#pragma once

#include <cstdint>

// The three ways a command is asked: the talk languages' "q", "s" and "e"
// calls, and the modes of the game's script runner.
enum ScriptMode : int32_t {
    kScriptCondition = 0,   // asks about the game
    kScriptAssignment = 1,  // changes a value of the game
    kScriptAction = 2,      // runs a game action
};

// What a command reports back: the game's runner always answers kind 0 with
// the command's integer result in value and 0 in extra.
struct TalkSysResult {
    int32_t kind = 0;
    int32_t value = 0;
    int32_t extra = 0;
};

// Where a document's "sys" calls and node events go. The world hands one to
// each dialogue host through TalkWorld; the tests hand a recorder. A document
// without one answers every command with kind 0, value 0, extra 0.
class TalkSys {
  public:
    virtual ~TalkSys() = default;
    virtual TalkSysResult Run(int32_t mode, const char* command, int32_t argument) = 0;
};
