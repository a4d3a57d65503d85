// The script command runner: one command text in one of three modes,
// answered with an integer. Talk sessions install ScriptExecutor as the talk
// system handler; the chat line's "/SYS" and the game modes call it directly.
// This header stays free of the game's own types: the talk library includes it.
#pragma once

#include <cstdint>

enum ScriptMode : int32_t {
    kScriptCondition = 0,   // asks about the game
    kScriptAssignment = 1,  // changes a value of the game
    kScriptAction = 2,      // runs a game action
};

// Operator of a record change, from the command's leading sign.
enum ScriptOp : int32_t {
    kScriptSet = 0,       // no sign
    kScriptAdd = 1,       // "+"
    kScriptSubtract = 2,  // "-"
};

// What a command reports back. The game's runner always answers kind 0 with
// the command's integer result in value and 0 in extra.
struct ScriptResult {
    int32_t kind = 0;
    int32_t value = 0;
    int32_t extra = 0;
};

// Runs one command. `argument` is the value to assign in mode 1, the operand
// of the test in mode 0 and a parameter of some actions in mode 2. The result
// value is a condition's answer; 0 in modes 1 and 2 and whenever nothing
// handled the command. A command that cannot run (overlong, unknown keyword,
// missing or bad arguments) does nothing, yields 0 and leaves a line in the
// debug output. Main thread only.
void ScriptExecutor(ScriptResult* result, int32_t mode, const char* command, int32_t argument);

// The same, returning the result value.
inline int32_t RunScriptCommand(int32_t mode, const char* command, int32_t argument) {
    ScriptResult result;
    ScriptExecutor(&result, mode, command, argument);
    return result.value;
}
