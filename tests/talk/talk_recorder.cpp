/*
 * Turns a talk run into text. The overrides append lines as the document shows a sentence, offers
 * choices, makes a system call or ends, while RunScripted starts a talk and polls Update,
 * answering each state it gets back. Both sides write to the same transcript string, so its lines
 * stand in the order in which things happened.
 */
#include "tests/talk/talk_recorder.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string OptionText(TalkNode* node) {
    if (node->kind == kTalkSentenceKind) return static_cast<TalkSentence*>(node)->text;
    return "(list)";
}

}  // namespace

TalkRecorder::TalkRecorder() {
    SetErrorEcho(false);
}

TalkRecorder::~TalkRecorder() = default;

TalkSysResult TalkRecorder::Run(int32_t mode, const char* command, int32_t argument) {
    TalkSysResult result;
    // Looked up with find, so asking for an unknown command does not add it to the answers.
    auto it = answers.find(command);
    result.value = it != answers.end() ? it->second : 0;
    static const char kModes[] = {'q', 's', 'e'};
    char line[256];
    // A mode outside 0 to 2 prints as '?', and a line longer than 255 characters is cut to fit.
    std::snprintf(line, sizeof line, "sys %c %s %d -> %d", mode >= 0 && mode <= 2 ? kModes[mode] : '?',
                  command, argument, result.value);
    Line(line);
    return result;
}

void TalkRecorder::Line(const std::string& text) {
    transcript += text;
    transcript += '\n';
}

void TalkRecorder::ShowSentence() {
    TalkDocument::ShowSentence();
    auto* sentence = static_cast<TalkSentence*>(currentNode);
    Line("say " + sentence->speaker + ": " + sentence->text);
}

void TalkRecorder::ShowChoices(int) {
    std::string line = "choices";
    for (int i = 0; i < currentNode->enabledCount; ++i) {
        line += " [" + std::to_string(i) + "] " + OptionText(currentNode->GetChild(i));
    }
    Line(line);
}

void TalkRecorder::End() {
    ++endCount;
    Line("end");
    TalkDocument::End();
}

std::string RunScripted(TalkRecorder* recorder, const std::string& label, const std::vector<int>& choices,
                        int maxUpdates) {
    // Only the transcript starts afresh; endCount and the answers carry over from an earlier run.
    recorder->transcript.clear();
    TalkNode* started = nullptr;
    if (!label.empty() && label[0] == '#') {
        // "#12" gives talk 12; a '#' with no digits after it gives 0.
        started = recorder->BeginTalk(std::atoi(label.c_str() + 1));
    } else {
        started = recorder->RunTalk(label.c_str());
    }
    recorder->Line("run " + label + (started != nullptr ? "" : " (no such talk)"));
    size_t nextChoice = 0;
    for (int i = 0; i < maxUpdates; ++i) {
        const int state = recorder->Update();
        if (state == kTalkShowing) {
            recorder->Continue();
        } else if (state == kTalkChoosing) {
            if (nextChoice >= choices.size()) {
                recorder->Line("waiting for a choice");
                break;
            }
            const int pick = choices[nextChoice++];
            TalkNode* list = recorder->currentNode;
            // The option is fetched before Choose, which may move currentNode away from this list.
            TalkNode* option = list != nullptr ? list->GetChild(pick) : nullptr;
            const int taken = recorder->Choose(pick);
            recorder->Line("choose " + std::to_string(pick) +
                           (taken && option ? ": " + OptionText(option) : " refused"));
        } else if (state == kTalkFinished) {
            break;
        } else if (state != kTalkStepping) {
            // An unexpected state is written down and ends the run instead of using up the
            // remaining updates.
            recorder->Line("state " + std::to_string(state));
            break;
        }
    }
    return recorder->transcript;
}
