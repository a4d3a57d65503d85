// The markup scanner: cuts a talk file and its include files into tokens.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files/pack_entry_source.h"
#include "talk/talk_parse.h"

namespace {

// The name array must hold the longest keyword and its terminator; "selectedcolor" takes 14 of the
// 20 bytes.
struct KeywordRow {
    char name[20];
    int token;
};

// Names must be in lower case, since KeywordLookup lowers the word before comparing. Two spellings
// may share a token, as "li" and "list" do. "define" has no row because MatchDefineTag recognises
// it together with its brackets.
constexpr KeywordRow kTalkKeywordTable[42] = {
    {"talk", KEY_talk},
    {"sl", KEY_sl},
    {"rl", KEY_rl},
    {"ol", KEY_ol},
    {"li", KEY_li},
    {"list", KEY_li},
    {"aname", KEY_aname},
    {"func", KEY_func},
    {"link", KEY_link},
    {"speaker", KEY_speaker},
    {"sp", KEY_speaker},
    {"event", KEY_event},
    {"pevent", KEY_pevent},
    {"audio", KEY_audio},
    {"pose", KEY_pose},
    {"position", KEY_position},
    {"size", KEY_size},
    {"font", KEY_font},
    {"fontsize", KEY_fontsize},
    {"fontcolor", KEY_fontcolor},
    {"speakercolor", KEY_speakercolor},
    {"int", KEY_int},
    {"color", KEY_color},
    {"bgcolor", KEY_bgcolor},
    {"selectedcolor", KEY_selectedcolor},
    {"opaque", KEY_opaque},
    {"vector3", KEY_vector3},
    {"vector2", KEY_vector2},
    {"fontxstep", KEY_fontxstep},
    {"fontystep", KEY_fontystep},
    {"linexstep", KEY_linexstep},
    {"lineystep", KEY_lineystep},
    {"header", KEY_header},
    {"headerspace", KEY_headerspace},
    {"string", KEY_string},
    {"str", KEY_string},
    {"script", KEY_script},
    {"switch", KEY_switch},
    {"if", KEY_if},
    {"speed", KEY_speed},
    {"highlight", KEY_highlight},
    {"border", KEY_border},
};

// An include larger than this is treated as missing rather than read whole.
constexpr size_t kMaxIncludeBytes = 64u << 20;

// The line feed is left out so that the scan modes can count it.
bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool IsWordStart(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsWordChar(int c) {
    return IsWordStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// Reads bytes of the current input; -1 past its end.
struct Cursor {
    // Refers to the input on top of the include stack, so a Cursor must not be used once that
    // stack has been pushed or popped.
    TalkInput& in;
    // Bytes come back as 0 to 255, so 0xFF stays distinct from the -1 for the end, and callers may
    // look ahead without checking the size first.
    int At(size_t k) const {
        const size_t p = in.position + k;
        return p < in.bytes.size() ? in.bytes[p] : -1;
    }
    void Skip(size_t k) { in.position += k; }
};

// Length of "<" or "</", blanks, "define" in any case, blanks, ">" starting at
// offset `start`, or 0.
size_t MatchDefineTag(const Cursor& c, size_t start) {
    // The caller has already seen what stands before `start`, but the result counts from the '<':
    // for "<define>" with start 1 the '>' is found at offset 7 and 8 is returned.
    size_t k = start;
    while (IsBlank(c.At(k))) ++k;
    static const char kWord[] = "define";
    for (size_t i = 0; i < 6; ++i, ++k) {
        const int ch = c.At(k);
        if (ch < 0 || std::tolower(ch) != kWord[i]) return 0;
    }
    while (IsBlank(c.At(k))) ++k;
    return c.At(k) == '>' ? k + 1 : 0;
}

// Length of a number (optional sign, digits with optional fraction, or a
// fraction alone), or 0.
size_t MatchNumber(const Cursor& c) {
    // "-.5" and "12." both give 3, a lone "+" or "." gives 0. Exponents are not part of a number:
    // "1e5" gives 1 and leaves "e5" to be scanned.
    size_t k = 0;
    if (c.At(k) == '+' || c.At(k) == '-') ++k;
    size_t digits = 0;
    while (IsDigit(c.At(k))) ++k, ++digits;
    if (digits > 0) {
        if (c.At(k) == '.') {
            ++k;
            while (IsDigit(c.At(k))) ++k;
        }
        return k;
    }
    if (c.At(k) != '.') return 0;
    ++k;
    size_t fraction = 0;
    while (IsDigit(c.At(k))) ++k, ++fraction;
    return fraction > 0 ? k : 0;
}

// Length of a quoted value including both quotes, or 0 when unterminated.
size_t MatchQuoted(const Cursor& c) {
    if (c.At(0) != '"') return 0;
    // There is no escape character; the next quote closes the value, so a value cannot contain
    // one.
    for (size_t k = 1;; ++k) {
        const int ch = c.At(k);
        if (ch < 0) return 0;
        if (ch == '"') return k + 1;
    }
}

// Digits may follow the first character but not start a word: "font2=" gives 5, "2font" gives 0.
size_t MatchWord(const Cursor& c) {
    if (!IsWordStart(c.At(0))) return 0;
    size_t k = 1;
    while (IsWordChar(c.At(k))) ++k;
    return k;
}

// Offsets count from the current position, so the slice must be taken before Skip moves it. The
// result is a copy and does not depend on the input staying open.
std::string Slice(const Cursor& c, size_t from, size_t to) {
    return std::string(reinterpret_cast<const char*>(c.in.bytes.data() + c.in.position + from), to - from);
}

// On failure the error is reported and nothing is pushed, so scanning goes on in the including
// file after the directive.
void Include(TalkParseState* s, const std::string& name) {
    // Only inputs still open are compared: a file may be included twice in a row, but not from
    // within itself, directly or through another file.
    for (const TalkInput& open : s->inputs) {
        if (open.name == name) {
            s->Error("recusive include file %s", name.c_str());
            return;
        }
    }
    PackEntrySource* source = s->doc->GetPackSource();
    if (source == nullptr || !source->OpenPackEntry(name.c_str(), kPackPtk)) {
        s->Error("Can't find include file %s", name.c_str());
        return;
    }
    // The entry is read whole and released at once, so a nested include may
    // make another entry of the same pack current.
    TalkInput input;
    input.name = name;
    uint8_t chunk[4096];
    bool tooBig = false;
    for (;;) {
        const size_t got = source->ReadPackEntry(kPackPtk, chunk, sizeof chunk);
        if (got == 0) break;
        // Tested before the append, so the buffer never grows past the limit. Leaving the loop
        // instead of returning makes sure the entry is closed below.
        if (input.bytes.size() + got > kMaxIncludeBytes) {
            tooBig = true;
            break;
        }
        input.bytes.insert(input.bytes.end(), chunk, chunk + got);
    }
    source->ClosePackEntry(kPackPtk);
    if (tooBig) {
        s->Error("Can't find include file %s", name.c_str());
        return;
    }
    s->inputs.push_back(std::move(input));
}

int Word(TalkParseState* s, Cursor& c, size_t length, TalkValue* value) {
    std::string word = Slice(c, 0, length);
    c.Skip(length);
    // A keyword wins even where a value is meant: font=size yields KEY_size with no text, while
    // font="size" yields DATA_string.
    const int token = KeywordLookup(word);
    if (token != 0) return token;
    value->text = s->Text(std::move(word));
    return DATA_string;
}

int Quoted(TalkParseState* s, Cursor& c, size_t length, TalkValue* value) {
    // The range leaves out both quotes, so "" gives an empty string. The pointer stays good while
    // more texts are added, because push_back on a deque does not move its elements.
    value->text = s->Text(Slice(c, 1, length - 1));
    c.Skip(length);
    return DATA_string;
}

int Number(Cursor& c, size_t length, TalkValue* value) {
    value->number = static_cast<float>(std::atof(Slice(c, 0, length).c_str()));
    c.Skip(length);
    return DATA_number;
}

}  // namespace

int KeywordLookup(const std::string& word) {
    // Table names are shorter than 20 characters, so a longer word could not match; this only
    // spares the copy and the search.
    if (word.size() > 31) return 0;
    std::string lower = word;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const KeywordRow& row : kTalkKeywordTable) {
        if (lower == row.name) return row.token;
    }
    return 0;
}

int CollapseSpace(std::string* text) {
    auto white = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    int lines = 0;
    std::string out;
    out.reserve(text->size());
    for (size_t i = 0; i < text->size(); ++i) {
        const char ch = (*text)[i];
        if (ch == '\n') ++lines;
        // A white character is kept only when a non-white one follows. "a \n b " becomes "a b" and
        // returns 1; a run at the start still leaves one character.
        if (white(ch) && (i + 1 == text->size() || white((*text)[i + 1]))) continue;
        out.push_back(ch);
    }
    *text = std::move(out);
    return lines;
}

void TalkParseState::Error(const char* format, ...) {
    // Message and full line are each cut at 127 characters, so a long input name leaves less room
    // for the message.
    char message[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // Once the last input is gone, errors are placed at the name and line TalkLex saved at its
    // end. Lines are counted from 0, hence the + 1.
    const std::string& inputName = inputs.empty() ? endName : inputs.back().name;
    const int line = (inputs.empty() ? endLine : inputs.back().line) + 1;
    char full[128];
    std::snprintf(full, sizeof full, "%s(%d): error :%s", inputName.c_str(), line, message);
    if (doc->ErrorEcho()) std::printf("%s\n", full);
    // Recorded whether or not echo is on, so a silent load can still list its errors.
    doc->RecordErrorLine(full);
}

void TalkParseState::Echo(char c) const {
    if (doc->ErrorEcho()) std::putchar(c);
}

// Loops until a token is complete or the input ends, which gives 0. The mode is kept in the state,
// so each call resumes where the last one stopped. '<', '>' and '=' are returned as their own
// character codes, which lie below the named tokens starting at 258.
int TalkLex(TalkValue* value, TalkParseState* s) {
    value->number = 0;
    value->text = nullptr;
    for (;;) {
        if (s->inputs.empty()) {
            s->reachedEnd = true;
            return 0;
        }
        TalkInput& in = s->inputs.back();
        Cursor c{in};
        const int ch = c.At(0);
        if (ch < 0) {
            // The main file's name and line must be saved before the pop, since Error needs them
            // when the parser complains after the end.
            if (s->inputs.size() == 1) {
                s->endName = in.name;
                s->endLine = in.line;
                s->reachedEnd = true;
            }
            s->inputs.pop_back();  // back to the including file, in the mode this one ended in
            continue;
        }
        switch (s->mode) {
            case TalkScanMode::kOutside:
                if (ch == '<') {
                    // Must come before the plain '<' case, which would hand "define" over as an
                    // ordinary word.
                    if (const size_t n = MatchDefineTag(c, 1)) {
                        c.Skip(n);
                        s->mode = TalkScanMode::kDefine;
                        return KEY_begindefine;
                    }
                    // A comment runs from "<!" to the first '>', so it cannot enclose a tag.
                    if (c.At(1) == '!') {
                        c.Skip(2);
                        s->mode = TalkScanMode::kComment;
                        continue;
                    }
                    if (c.At(1) == '/') {
                        c.Skip(2);
                        s->mode = TalkScanMode::kEndTag;
                        return KEY_endtag;
                    }
                    c.Skip(1);
                    s->mode = TalkScanMode::kTag;
                    return '<';
                }
                // A directive is recognised only where text could begin; once a text run has
                // started, "#include" is part of it up to the next '<'. The subtraction cannot
                // wrap, as a byte was just read at this position.
                if (ch == '#' && in.bytes.size() - in.position >= 8 &&
                    std::memcmp(in.bytes.data() + in.position, "#include", 8) == 0) {
                    c.Skip(8);
                    s->mode = TalkScanMode::kInclude;
                    continue;
                }
                if (IsBlank(ch)) {
                    c.Skip(1);
                    continue;
                }
                if (ch == '\n') {
                    c.Skip(1);
                    s->CountLine();
                    continue;
                }
                // Nothing is consumed here, so the text run includes this character and is never
                // zero bytes long.
                s->mode = TalkScanMode::kText;
                continue;

            case TalkScanMode::kText: {
                size_t k = 0;
                while (c.At(k) >= 0 && c.At(k) != '<') ++k;
                std::string text = Slice(c, 0, k);
                c.Skip(k);
                // The line ends are counted from the raw text, as collapsing may remove them.
                in.line += CollapseSpace(&text);
                s->mode = TalkScanMode::kOutside;
                value->text = s->Text(std::move(text));
                return DATA_string;
            }

            case TalkScanMode::kTag:
                // Names and unquoted values both arrive here. Numbers are not matched in this
                // mode: speed=(5) works, while a bare 5 is reported as an unknown token.
                if (const size_t n = MatchWord(c)) return Word(s, c, n, value);
                if (ch == '=') {
                    c.Skip(1);
                    return '=';
                }
                if (const size_t n = MatchQuoted(c)) return Quoted(s, c, n, value);
                c.Skip(1);
                // The parentheses produce no token; the parser sees only the numbers between them,
                // so (1, 2) arrives as two DATA_number tokens.
                if (ch == '(') {
                    s->mode = TalkScanMode::kValueList;
                } else if (ch == '>') {
                    s->mode = TalkScanMode::kOutside;
                    return '>';
                } else if (ch == '\n') {
                    s->CountLine();
                } else if (!IsBlank(ch)) {
                    s->Error("Unknown token %c\n", ch);
                }
                continue;

            case TalkScanMode::kValueList:
                // Must precede the Skip below, which would swallow a sign or the first digit.
                if (const size_t n = MatchNumber(c)) return Number(c, n, value);
                c.Skip(1);
                if (ch == '\n') {
                    s->CountLine();
                } else if (ch == ')') {
                    s->mode = TalkScanMode::kTag;
                } else if (ch != ',' && !IsBlank(ch)) {
                    s->Error("Unknown token %c", ch);
                    // Going back to tag mode lets a list with a missing ')' recover; the offending
                    // character itself is dropped.
                    s->mode = TalkScanMode::kTag;
                }
                continue;

            case TalkScanMode::kEndTag:
                if (const size_t n = MatchWord(c)) {
                    std::string word = Slice(c, 0, n);
                    c.Skip(n);
                    // Unlike in an opening tag, a word that is no keyword is reported and skipped,
                    // never returned as DATA_string.
                    if (const int token = KeywordLookup(word)) return token;
                    s->Error("Unknown token %s", word.c_str());
                    continue;
                }
                c.Skip(1);
                if (ch == '>') {
                    s->mode = TalkScanMode::kOutside;
                    return '>';
                }
                if (ch == '\n') {
                    s->CountLine();
                } else if (!IsBlank(ch)) {
                    s->Error("Unknown token %c\n", ch);
                }
                continue;

            case TalkScanMode::kComment:
                c.Skip(1);
                if (ch == '>') s->mode = TalkScanMode::kOutside;
                if (ch == '\n') s->CountLine();
                continue;

            case TalkScanMode::kInclude:
                if (const size_t n = MatchQuoted(c)) {
                    std::string name = Slice(c, 1, n - 1);
                    c.Skip(n);
                    // Set before Include so that the included file starts outside any tag, and so
                    // does the including file if the include fails.
                    s->mode = TalkScanMode::kOutside;
                    Include(s, name);  // may push a new input; `in` is stale after this
                    continue;
                }
                c.Skip(1);
                if (ch == '\n') {
                    s->CountLine();
                } else if (!IsBlank(ch)) {
                    s->Error("Unknown token %c", ch);
                    s->mode = TalkScanMode::kOutside;
                }
                continue;

            case TalkScanMode::kDefine:
                // The closing tag has to be tried first, since '<' has no other meaning here and
                // would be reported.
                if (ch == '<' && c.At(1) == '/') {
                    if (const size_t n = MatchDefineTag(c, 2)) {
                        c.Skip(n);
                        s->mode = TalkScanMode::kOutside;
                        return KEY_enddefine;
                    }
                }
                if (const size_t n = MatchWord(c)) return Word(s, c, n, value);
                if (const size_t n = MatchQuoted(c)) return Quoted(s, c, n, value);
                if (const size_t n = MatchNumber(c)) return Number(c, n, value);
                c.Skip(1);
                if (ch == '=') return '=';
                if (ch == '\n') {
                    // Commas, parentheses and semicolons are only separators in a define block, so
                    // a vector written (1, 2, 3) reaches the parser as three numbers in a row.
                    s->CountLine();
                } else if (ch != ',' && ch != '(' && ch != ')' && ch != ';' && !IsBlank(ch)) {
                    s->Error("Unknown token %c", ch);
                }
                continue;
        }
    }
}
