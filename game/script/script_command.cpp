/*
 * Cuts a command string into views over fixed buffers, treating a Big5 pair as one unit wherever
 * it splits or upper-cases. Parse copies the text, checks the part lengths and collects the tokens
 * from that copy, then upper-cases a second copy and lets the keyword table match its start. Both
 * copies have the same layout, so an offset found in one is valid in the other.
 */
#include "game/script/script_command.h"

#include <cstring>

#include "game/script/script_keywords.h"
#include "platform/sys.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// True when text[i] begins a Big5 pair that ends inside the text.
bool PairAt(std::string_view text, size_t i) {
    return i + 1 < text.size() && plat::IsBig5Pair(text[i], text[i + 1]);
}

}  // namespace

const char* ScriptParseStatusText(ScriptParseStatus status) {
    switch (status) {
        case ScriptParseStatus::kOk:
            return "ok";
        case ScriptParseStatus::kEmpty:
            return "empty command";
        case ScriptParseStatus::kTooLong:
            return "command longer than 255 characters";
        case ScriptParseStatus::kPartTooLong:
            return "a part longer than 39 characters";
        case ScriptParseStatus::kRestTooLong:
            return "arguments longer than 199 characters";
        case ScriptParseStatus::kUnknownKeyword:
            return "unknown keyword";
    }
    return "?";
}

void ScriptUpperCase(char* text, size_t size) {
    const std::string_view view(text, size);
    for (size_t i = 0; i < size; ++i) {
        if (PairAt(view, i)) {
            ++i;
            continue;
        }
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
}

size_t ScriptFind(std::string_view text, char c) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (PairAt(text, i)) {
            ++i;
            continue;
        }
        if (text[i] == c) return i;
    }
    return std::string_view::npos;
}

int SplitScriptArgs(std::string_view text, std::string_view* parts, int maxParts) {
    int count = 0;
    size_t start = 0;
    // The loop has no end condition because the pass at i == size closes the last part. Empty text
    // therefore gives one empty part, and "a__b" gives three.
    for (size_t i = 0;; ++i) {
        if (i < text.size() && PairAt(text, i)) {
            ++i;
            continue;
        }
        if (i >= text.size() || text[i] == '_') {
            // Counting goes on after the array is full, so a caller must compare the result with
            // maxParts before using it as an index.
            if (count < maxParts)
                parts[count] = text.substr(start, (i < text.size() ? i : text.size()) - start);
            ++count;
            if (i >= text.size()) break;
            start = i + 1;
        }
    }
    return count;
}

bool ReadScriptNumber(std::string_view text, int32_t* value) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsBlank(text[i])) {
            text = text.substr(0, i);
            break;
        }
    }
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Refuses empty text, a leading blank and a lone sign; *value is left untouched on every
    // refusal.
    if (i >= text.size()) return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
        // Checking after each digit keeps n far from 64-bit overflow, however long the text. One
        // above INT32_MAX passes here so that -2147483648 can be read; the check after the sign
        // refuses it when positive.
        if (n > int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) n = -n;
    if (n > INT32_MAX || n < INT32_MIN) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

ScriptParseStatus ScriptCommand::Parse(const char* text) {
    id = 0;
    op = 0;
    given = rest = restAsGiven = {};
    for (std::string_view& t : tokens) t = {};
    tokenCount = 0;

    if (text == nullptr || text[0] == '\0') return ScriptParseStatus::kEmpty;
    // Look one character past the limit so an overlong command is seen
    // without walking all of it.
    const size_t length = strnlen(text, kMaxText + 1);
    const size_t kept = length > kMaxText ? kMaxText : length;
    std::memcpy(given_, text, kept);
    given_[kept] = '\0';
    given = std::string_view(given_, kept);
    if (length > kMaxText) return ScriptParseStatus::kTooLong;

    // Every part between blanks and underscores within its limit; the first
    // five non-empty ones are the tokens.
    int count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= kept; ++i) {
        if (i < kept && PairAt(given, i)) {
            ++i;
            continue;
        }
        // The pass at i == kept closes the last part, which has no separator behind it. Parts
        // after the fifth token still have their length checked.
        if (i == kept || IsBlank(given_[i]) || given_[i] == '_') {
            const size_t size = i - start;
            if (size > kMaxPart) return ScriptParseStatus::kPartTooLong;
            if (size > 0 && count < kMaxTokens) tokens[count++] = given.substr(start, size);
            start = i + 1;
        }
    }

    std::memcpy(upper_, given_, kept + 1);
    ScriptUpperCase(upper_, kept);
    std::string_view upperRest;
    int32_t parsedOp = 0;
    const int32_t parsedId =
        g_scriptKeywords.ParseToken(std::string_view(upper_, kept), &upperRest, &parsedOp);
    if (upperRest.size() > kMaxRest) {
        for (std::string_view& t : tokens) t = {};
        return ScriptParseStatus::kRestTooLong;
    }
    if (parsedId == kKwNone) {
        for (std::string_view& t : tokens) t = {};
        return ScriptParseStatus::kUnknownKeyword;
    }
    // The id is set only after the last check, so it is still 0 on every failure.
    id = parsedId;
    op = parsedOp;
    tokenCount = count;
    rest = upperRest;
    // This needs upperRest to point into upper_, since the distance from its start is reused to
    // cut the caller's spelling out of given_.
    const size_t offset = static_cast<size_t>(upperRest.data() - upper_);
    restAsGiven = given.substr(offset, upperRest.size());
    return ScriptParseStatus::kOk;
}
