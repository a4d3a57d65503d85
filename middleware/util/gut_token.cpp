/*
 * Turns field values into text tokens and back, and splits text into words and delimiters. In the
 * token stream, writes append to the back of one deque while reads move an index along it, so
 * values come back in the order written and reading removes nothing. The tokenizer takes
 * characters one at a time through Get, which serves a pushed-back character before going on in
 * the source text.
 */
#include "middleware/util/gut_token.h"

#include <cstdio>

int GUtTokenStream::Reset() {
    // Only the read position goes back; the tokens stay, so the stream can be read again.
    readIndex_ = 0;
    return 0;
}

int GUtTokenStream::WriteString(const GUtString& s, int) {
    GUtString token("\"");
    token.Append(s);
    token.AppendChar('"');
    tokens_.push_back(token);
    return 1;
}

int GUtTokenStream::WriteInt(int32_t value, int) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    tokens_.emplace_back(text);
    return 1;
}

int GUtTokenStream::WriteFloat(float value, int) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    tokens_.emplace_back(text);
    return 1;
}

int GUtTokenStream::ReadString(GUtString& out, int) {
    if (AtEnd()) return 0;
    out = tokens_[readIndex_++];
    return 1;
}

int GUtTokenStream::ReadInt(int32_t& out, int) {
    if (AtEnd()) return 0;
    out = tokens_[readIndex_++].ToInt();
    return 1;
}

int GUtTokenStream::ReadFloat(float& out, int) {
    if (AtEnd()) return 0;
    out = tokens_[readIndex_++].ToFloat();
    return 1;
}

void GUtTokenStream::JoinTokens(GUtString& out) const {
    for (size_t i = 0; i < tokens_.size(); ++i) {
        if (i) out.AppendChar(',');
        out.Append(tokens_[i]);
    }
}

GUtTokenizer::GUtTokenizer(const char* text, const char* delimiters)
    : source_(text ? text : ""), delimiters_(delimiters) {}

bool GUtTokenizer::IsDelimiter(char c) const {
    for (int i = 0; i < delimiters_.Length(); ++i) {
        if (delimiters_.GetAt(i) == c) return true;
    }
    return false;
}

char GUtTokenizer::Get() {
    char c;
    if (hasPushed_) {
        hasPushed_ = false;
        c = pushed_;
    } else {
        c = source_.GetChar();
    }
    if (c == '\n') ++line_;
    return c;
}

void GUtTokenizer::PushBack(char c) {
    pushed_ = c;
    hasPushed_ = true;
    // Get counts this newline again when it hands it back, so the count is undone here.
    if (c == '\n') --line_;
}

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r';
}
bool IsLead(char c) {
    return (static_cast<unsigned char>(c) & 0x80) != 0;
}
}  // namespace

int GUtTokenizer::NextToken(GUtString& out) {
    if (!pending_.empty()) {
        out = pending_.front();
        pending_.pop_front();
        return 1;
    }
    out.Clear();
    auto atEnd = [this] { return !hasPushed_ && source_.AtEnd(); };
    char c = 0;
    for (;;) {
        if (atEnd()) return 0;
        c = Get();
        if (!IsBlank(c)) break;
    }
    if (!IsLead(c) && IsDelimiter(c)) {
        out.AppendChar(c);
        return 1;
    }
    for (;;) {
        out.AppendChar(c);
        // The second byte is taken untested, because a Big5 trail byte can equal an ASCII
        // delimiter such as a backslash.
        if (IsLead(c) && !atEnd()) out.AppendChar(Get());
        if (atEnd()) break;
        c = Get();
        if (IsLead(c)) continue;
        if (IsBlank(c)) break;
        if (IsDelimiter(c)) {
            // Kept for the next call, which returns it as its own token: with a comma as
            // delimiter, "ab,c" gives "ab", "," and "c".
            PushBack(c);
            break;
        }
    }
    return out.IsEmpty() ? 0 : 1;
}
