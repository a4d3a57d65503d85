// The script command runner: one command text in one of three modes,
// answered with an integer, acted out by the ScriptHandlers it is handed.
// The talk's system calls reach it through ScriptTalkSys; the chat line's
// "/SYS" and the game modes call it directly with the world's handlers.
#pragma once

#include <cstdint>

#include "talk/talk_sys.h"

class ScriptHandlers;

// Operator of a record change, from the command's leading sign.
enum ScriptOp : int32_t {
    kScriptSet = 0,       // no sign
    kScriptAdd = 1,       // "+"
    kScriptSubtract = 2,  // "-"
};

// What a command reports back, in the talk languages' record: the runner is
// their system handler. It always answers kind 0 with the command's integer
// result in value and 0 in extra.
using ScriptResult = TalkSysResult;

// Runs one command. `argument` is the value to assign in mode 1, the operand
// of the test in mode 0 and a parameter of some actions in mode 2. The result
// value is a condition's answer; 0 in modes 1 and 2 and whenever nothing
// handled the command. A command that cannot run (overlong, unknown keyword,
// missing or bad arguments) does nothing, yields 0 and leaves a line in the
// debug output. Main thread only.
void ScriptExecutor(ScriptHandlers& handlers, ScriptResult* result, int32_t mode, const char* command,
                    int32_t argument);

// The same, returning the result value.
inline int32_t RunScriptCommand(ScriptHandlers& handlers, int32_t mode, const char* command,
                                int32_t argument) {
    ScriptResult result;
    ScriptExecutor(handlers, &result, mode, command, argument);
    return result.value;
}

// The talk's system sink over the script runner: a talk's "sys" calls and
// node events run as commands on `handlers`, which outlive it.
class ScriptTalkSys final : public TalkSys {
  public:
    explicit ScriptTalkSys(ScriptHandlers& handlers) : handlers_(handlers) {}
    TalkSysResult Run(int32_t mode, const char* command, int32_t argument) override {
        ScriptResult result;
        ScriptExecutor(handlers_, &result, mode, command, argument);
        return result;
    }

  private:
    ScriptHandlers& handlers_;
};
