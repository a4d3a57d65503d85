// Parse state of one talk-file load: the markup scanner with its input stack,
// the node stack, the string table and the document being filled. A fresh
// state is made for every load, so nothing one load leaves behind (a scanner
// mode, open inputs, half-read text) reaches the next.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/talk_document.h"

class PackEntrySource;

// Token numbers the markup scanner hands the parser.
enum TalkToken : int {
    KEY_talk = 258,
    KEY_begindefine = 259,
    KEY_enddefine = 260,
    KEY_string = 261,
    KEY_sl = 262,
    KEY_rl = 263,
    KEY_ol = 264,
    KEY_li = 265,
    KEY_aname = 266,
    KEY_func = 267,
    KEY_link = 268,
    KEY_speaker = 269,
    KEY_event = 270,
    KEY_pevent = 271,
    KEY_audio = 272,
    KEY_pose = 273,
    KEY_position = 274,
    KEY_size = 275,
    KEY_font = 276,
    KEY_fontsize = 277,
    KEY_fontcolor = 278,
    KEY_int = 279,
    KEY_color = 280,
    KEY_bgcolor = 281,
    KEY_opaque = 282,
    KEY_linexstep = 283,
    KEY_lineystep = 284,
    KEY_fontxstep = 285,
    KEY_fontystep = 286,
    KEY_selectedcolor = 287,
    KEY_speakercolor = 288,
    KEY_headerspace = 289,
    KEY_header = 290,
    KEY_if = 291,
    KEY_script = 292,
    KEY_switch = 293,
    KEY_speed = 294,
    KEY_vector2 = 295,
    KEY_vector3 = 296,
    KEY_highlight = 297,
    KEY_endtag = 298,
    KEY_border = 299,
    DATA_string = 300,
    DATA_number = 301,
};

// Value of a token. Plain data so the parser stack may move it freely; the
// text lives in the parse state's text store.
struct TalkValue {
    float number;
    const std::string* text;
};

// Keyword token of a word (any case), 0 when it is none.
int KeywordLookup(const std::string& word);
// Collapses each run of white space to its last character and drops trailing
// white space; returns the number of line ends seen.
int CollapseSpace(std::string* text);

struct TalkInput {
    int32_t line = 0;
    std::string name;
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

enum class TalkScanMode { kOutside, kTag, kValueList, kEndTag, kComment, kInclude, kText, kDefine };

struct TalkParseState {
    TalkDocument* doc = nullptr;
    // scanner
    std::vector<TalkInput> inputs;  // include stack, current last
    TalkScanMode mode = TalkScanMode::kOutside;
    bool reachedEnd = false;
    std::string endName;  // the main file, once its end was read
    int32_t endLine = 0;
    std::deque<std::string> texts;
    // parser
    TalkNode* currentNode = nullptr;
    std::unique_ptr<TalkBlock> currentTalk;
    std::vector<TalkNode*> nodeStack;
    std::map<std::string, std::string> strings;

    // Reports "name(line): error :message" through the document.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes scanner leftovers the way an unmatched character is echoed.
    void Echo(char c) const;
    void CountLine() {
        if (!inputs.empty()) ++inputs.back().line;
    }
    const std::string* Text(std::string s) {
        texts.push_back(std::move(s));
        return &texts.back();
    }
};

int TalkLex(TalkValue* value, TalkParseState* state);
int TalkParse(TalkParseState* state);

// The two expression languages; each parse builds into `node`'s arena and
// sets its condition or script. Return 0 accepted, 1 syntax error, 2 stack
// exhausted.
int ParseTalkCondition(TalkParseState* state, TalkNode* node, const std::string& text);
int ParseTalkScript(TalkParseState* state, TalkNode* node, const std::string& text);
