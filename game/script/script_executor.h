// The game's script command runner as the talk system sees it: one command
// text in one of three modes, answered with an integer. The script subsystem
// defines ScriptExecutor; talk sessions install it as the talk system handler.
#pragma once

#include <cstdint>

enum ScriptMode : int32_t {
    kScriptCondition = 0,   // asks about the game
    kScriptAssignment = 1,  // changes a value of the game
    kScriptAction = 2,      // runs a game action
};

// Operator of a record change.
enum ScriptOp : int32_t {
    kScriptSet = 0,
    kScriptAdd = 1,
    kScriptSubtract = 2,
};

// What a command reports back. The game's runner always answers kind 0 with
// the command's integer result in value and 0 in extra.
struct ScriptResult {
    int32_t kind = 0;
    int32_t value = 0;
    int32_t extra = 0;
};

// Runs one command; defined by the script command language.
void ScriptExecutor(ScriptResult* result, int32_t mode, const char* command, int32_t argument);
