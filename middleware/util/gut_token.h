// Text forms of the middleware's fields: the token stream the console client
// reads and writes messages through, and the tokenizer that splits a command
// line. Two-byte (Big5) characters are kept whole.
#pragma once

#include <cstdint>
#include <deque>

#include "middleware/util/gut_stream.h"
#include "middleware/util/gut_string.h"

class GUtTokenStream : public GUtStream {
  public:
    GUtTokenStream() : GUtStream(GUT_STREAM_TOKEN) {}

    int Reset() override;
    int WriteString(const GUtString& s, int width) override;
    int WriteInt(int32_t value, int width) override;
    int WriteFloat(float value, int width) override;
    int ReadString(GUtString& out, int width) override;
    int ReadInt(int32_t& out, int width) override;
    int ReadFloat(float& out, int width) override;

    virtual bool AtEnd() const { return readIndex_ >= tokens_.size(); }
    virtual void JoinTokens(GUtString& out) const;

    void PushToken(const GUtString& token) { tokens_.push_back(token); }
    size_t Count() const { return tokens_.size(); }

  private:
    std::deque<GUtString> tokens_;
    uint32_t readIndex_ = 0;
};

class GUtStringCharSource {
  public:
    explicit GUtStringCharSource(const char* text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.Length(); }
    char GetChar() { return AtEnd() ? 0 : static_cast<char>(text_.GetAt(pos_++)); }

  private:
    GUtString text_;
    int pos_ = 0;
};

class GUtTokenizer {
  public:
    GUtTokenizer(const char* text, const char* delimiters);
    // 1 with a token in out, 0 at the end of the text.
    int NextToken(GUtString& out);
    int Line() const { return line_; }

  private:
    bool IsDelimiter(char c) const;
    char Get();
    void PushBack(char c);

    char pushed_ = 0;
    bool hasPushed_ = false;
    std::deque<GUtString> pending_;
    int line_ = 0;
    GUtStringCharSource source_;
    GUtString delimiters_;
};
