// The input method's context of a window: what the text input console and
// the chat line read (composition, reading, result, candidates) and what the
// window backend feeds from its text-editing events. Implemented with the
// window, so the keyboard and pointer devices need none of it.
#pragma once

#include <platform/window.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Which string of the composition a query reads.
enum class ImeString { kComposition, kReading, kResult };

// A page of candidates as the input method offers them, in Big5.
struct ImeCandidates {
    int selection = 0;
    int pageStart = 0;
    int pageSize = 0;
    std::vector<std::string> items;
};

// Conversion-mode bits the game reads.
enum : uint32_t { kImeFullShape = 0x8 };
enum : uint32_t { kImeSentenceBit10 = 0x400 };

// The input-method context of a window. Texts are Big5; every query copies
// at most `capacity - 1` bytes and terminates.
bool ImeIsActive(WindowHandle window);
// The input method's name (Big5) or an empty string.
std::string ImeName(WindowHandle window);
bool ImeGetConversion(WindowHandle window, uint32_t* conversion, uint32_t* sentence);
// Bytes copied (without the terminator); -1 when the window has no context.
int ImeGetString(WindowHandle window, ImeString which, char* out, int capacity);
// The cursor position in the composition string, in Big5 bytes.
int ImeGetCursor(WindowHandle window);
bool ImeGetCandidates(WindowHandle window, ImeCandidates* out);
// Moves away from the input method: the keyboard layout becomes plain keys.
// False when there was no input method to leave.
bool ImeSwitchOff(WindowHandle window);
// Candidates-from-1 property of the current input method.
bool ImeCandidatesFromOne(WindowHandle window);

// Feeding the context: the window backend (from its text-editing events) and
// tests. Texts come in UTF-8 and are kept in Big5; characters Big5 cannot
// show are dropped.
void ImeSetActive(WindowHandle window, bool active, const char* utf8Name = "");
void ImeSetConversion(WindowHandle window, uint32_t conversion, uint32_t sentence);
// The composition and its reading; the cursor is given in UTF-8 characters.
void ImeSetComposition(WindowHandle window, const char* utf8Composition, const char* utf8Reading,
                       int cursorChars);
void ImeSetResult(WindowHandle window, const char* utf8Result);
void ImeSetCandidates(WindowHandle window, int selection, int pageStart, int pageSize,
                      const std::vector<std::string>& utf8Items);
void ImeSetCandidatesFromOne(WindowHandle window, bool fromOne);
// Sets the candidates from a list already in Big5; no items clears them.
void ImeSetCandidateList(WindowHandle window, const ImeCandidates& big5);

// An input method's lookup table as the desktop's input bus sends it: every
// candidate (UTF-8), the page size and the cursor's place in the whole list.
struct ImeLookupTable {
    int pageSize = 0;
    int cursor = 0;
    std::vector<std::string> candidates;
};
// The page the cursor is on, in Big5, as the game's candidate rows list it:
// the page's entries from the first, numbered by the game. A page size below
// 1 makes the whole table one page; a cursor outside the table is held at its
// ends. Candidates Big5 cannot show keep their place as empty entries.
ImeCandidates ImeCandidatesFromLookupTable(const ImeLookupTable& table);
// Drops the context of a window that goes away.
void ImeForget(WindowHandle window);

// UTF-8 to Big5, the one conversion the layer uses for typed and composed
// text; characters Big5 cannot show are dropped.
std::string Utf8ToBig5(const std::string& utf8);

}  // namespace plat
