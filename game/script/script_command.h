// One script command cut into what the executor needs: the keyword id, the
// operator of its sign, the arguments behind the first underscore (upper-cased
// and as the caller gave them) and the first five blank- or underscore-
// separated parts. The command is copied into the object's own fixed buffers
// and every view points into them, so nothing outside them is touched
// whatever the caller passes.
//
// Text is 8-bit Big5: a lead byte and its trail byte are one character, so the
// trail byte (which may be '_' or a lower-case letter) is neither a separator
// nor upper-cased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ScriptParseStatus : int32_t {
    kOk = 0,
    kEmpty,           // no text at all
    kTooLong,         // more than kMaxText characters
    kPartTooLong,     // a part between blanks or underscores is longer than kMaxPart
    kRestTooLong,     // the arguments are longer than kMaxRest
    kUnknownKeyword,  // begins with no keyword of the table
};

// A short text for log lines.
const char* ScriptParseStatusText(ScriptParseStatus status);

class ScriptCommand {
  public:
    static constexpr size_t kMaxText = 255;
    static constexpr size_t kMaxPart = 39;
    static constexpr size_t kMaxRest = 199;
    static constexpr int kMaxTokens = 5;

    ScriptCommand() = default;
    ScriptCommand(const ScriptCommand&) = delete;
    ScriptCommand& operator=(const ScriptCommand&) = delete;

    // Parses `text` (null counts as empty). On any status but kOk the id is 0
    // and the views are empty, except `given`, which holds as much of the text
    // as fits for a log line.
    ScriptParseStatus Parse(const char* text);

    int32_t id = 0;
    int32_t op = 0;                // ScriptOp of the leading sign
    std::string_view given;        // the whole command as the caller gave it
    std::string_view rest;         // behind the first underscore, upper-cased
    std::string_view restAsGiven;  // the same, in the caller's case
    std::string_view tokens[kMaxTokens];
    int tokenCount = 0;

  private:
    char given_[kMaxText + 1] = {};
    char upper_[kMaxText + 1] = {};
};

// ---- text helpers shared by the executor and the handlers

// Upper-cases ASCII letters in place, stepping over Big5 pairs whole.
void ScriptUpperCase(char* text, size_t size);
// The index of the first `c` (an ASCII separator) outside Big5 pairs, or npos.
size_t ScriptFind(std::string_view text, char c);
// Cuts `text` at every underscore outside Big5 pairs. Empty parts are kept
// (two underscores in a row give an empty part). Writes at most `maxParts`
// views and returns how many parts the text has in all.
int SplitScriptArgs(std::string_view text, std::string_view* parts, int maxParts);
// A decimal number with an optional sign that fits in 32 bits. A blank ends
// it ("7 1" reads 7, as a command with blanks in its arguments is meant);
// any other character that is not a digit refuses it.
bool ReadScriptNumber(std::string_view text, int32_t* value);
