// A talk host for tests and the transcript tool: a TalkDocument that writes
// every shown sentence, offered choice, taken choice, system call and end as
// one transcript line, and a driver that runs a label with scripted choices.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "talk/talk_document.h"

class TalkRecorder : public TalkDocument {
  public:
    TalkRecorder();
    ~TalkRecorder() override;

    void ShowSentence() override;
    void ShowChoices(int highlighted) override;
    void End() override;

    // Answers for system calls by command text; others answer 0.
    std::map<std::string, int> answers;
    std::string transcript;
    int endCount = 0;

    void Line(const std::string& text);
};

// Installs a system handler that records into `recorder` (null: default).
void RecordSystemCalls(TalkRecorder* recorder);

// Runs `label` (or, when it starts with '#', talk number N): continues every
// shown sentence and takes `choices` in order (indices into the options
// shown). Stops at the end, when a choice is needed and none is left, or
// after `maxUpdates`. Returns the transcript.
std::string RunScripted(TalkRecorder* recorder, const std::string& label, const std::vector<int>& choices,
                        int maxUpdates = 1000);
