// A talk host for tests and the transcript tool: a TalkDocument that writes
// every shown sentence, offered choice, taken choice, system call and end as
// one transcript line, and a driver that runs a label with scripted choices.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "talk/talk_document.h"

// It is also a system sink: handed to itself (RecordSystemCalls), it writes
// each call and answers from `answers`.
class TalkRecorder : public TalkDocument, public TalkSys {
  public:
    TalkRecorder();
    ~TalkRecorder() override;

    TalkSysResult Run(int32_t mode, const char* command, int32_t argument) override;
    // Sends this document's system calls to its own recorder, or (false) nowhere: every
    // call answers 0.
    void RecordSystemCalls(bool on) { UseSys(on ? this : nullptr); }

    void ShowSentence() override;
    void ShowChoices(int highlighted) override;
    void End() override;

    // Answers for system calls by command text; others answer 0.
    std::map<std::string, int> answers;
    std::string transcript;
    int endCount = 0;

    void Line(const std::string& text);
};

// Runs `label` (or, when it starts with '#', talk number N): continues every
// shown sentence and takes `choices` in order (indices into the options
// shown). Stops at the end, when a choice is needed and none is left, or
// after `maxUpdates`. Returns the transcript.
std::string RunScripted(TalkRecorder* recorder, const std::string& label, const std::vector<int>& choices,
                        int maxUpdates = 1000);
