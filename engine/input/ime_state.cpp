/*
 * Copies the state of the platform's input method into fixed buffers that the panel can read at
 * any time. Composition and notify messages update single texts, while RefreshStatus reads the
 * name and flags again and empties the texts. GetTexts hands out pointers into the buffers, so
 * they stay valid as long as the object does, though their contents change with later messages.
 */
#include "engine/input/ime_state.h"

#include <platform/ime.h>

#include <cstdio>
#include <cstring>
#include <string>

ImeState::ImeState(plat::WindowHandle window) : window_(window) {
    // Starts with the input method switched off, and the destructor leaves it off in the same way.
    SetEnabled(0);
}

ImeState::~ImeState() {
    SetEnabled(0);
}

void ImeState::ClearTexts() {
    candidateText_[0] = composition_[0] = reading_[0] = result_[0] = '\0';
    cursor_ = 0;
}

// Turning on only records the flag; no input method is activated here. Turning off switches the
// layout, then drops the name and texts so that the panel shows nothing old.
void ImeState::SetEnabled(int flag) {
    if (flag != 0) {
        enabled_ = 1;
        return;
    }
    // Leave the input method for a plain layout; give up once every layout has been tried.
    for (int tried = 0; tried < 16 && plat::ImeIsActive(window_); ++tried) {
        if (!plat::ImeSwitchOff(window_)) break;
    }
    enabled_ = 0;
    name_[0] = '\0';
    ClearTexts();
}

// Each output may be null when the caller does not want it.
void ImeState::GetTexts(const char** candidates, const char** composition, const char** reading,
                        const char** result, int* cursor) const {
    if (candidates) *candidates = candidateText_;
    if (composition) *composition = composition_;
    if (reading) *reading = reading_;
    if (result) *result = result_;
    if (cursor) *cursor = cursor_;
}

void ImeState::ReadConversion() {
    uint32_t conversion = 0, sentence = 0;
    // When the query fails, the flags keep their last values.
    if (!plat::ImeGetConversion(window_, &conversion, &sentence)) return;
    fullShape_ = (conversion & plat::kImeFullShape) != 0 ? 1 : 0;
    sentence_ = (sentence & plat::kImeSentenceBit10) != 0 ? 1 : 0;
}

void ImeState::RefreshStatus() {
    if (plat::ImeIsActive(window_)) {
        // The name is read before the test below, which looks at its first bytes. A name longer
        // than 63 bytes is cut.
        std::snprintf(name_, sizeof name_, "%s", plat::ImeName(window_).c_str());
        ReadConversion();
        // One input method numbers its candidates from 1 but says otherwise; it is known by its name.
        const bool misreports =
            static_cast<unsigned char>(name_[0]) == 0xE5 && static_cast<unsigned char>(name_[1]) == 0x46;
        numberingFromOne_ = plat::ImeCandidatesFromOne(window_) && !misreports ? 1 : 0;
    } else {
        name_[0] = '\0';
    }
    ClearTexts();
}

// Only the texts whose flag is set are read again; the others keep what an earlier message left.
int ImeState::OnComposition(uintptr_t, intptr_t lParam) {
    const auto flags = static_cast<uint32_t>(lParam);
    char buffer[kTextSize];
    // A window without an input-method context leaves the texts as they are.
    if (plat::ImeGetString(window_, plat::ImeString::kComposition, buffer, sizeof buffer) < 0) return 1;
    if (flags & kImeCompositionString) {
        plat::ImeGetString(window_, plat::ImeString::kComposition, composition_, kTextSize);
    }
    if (flags & kImeReadingString) {
        const int n = plat::ImeGetString(window_, plat::ImeString::kReading, buffer, sizeof buffer);
        // Keeps the last kReadingTail bytes: of 12 bytes, from is 4, bytes 4 to 11 are copied and
        // the terminator goes to index 8. Six bytes are copied whole.
        const int from = n > kReadingTail ? n - kReadingTail : 0;
        std::memcpy(reading_, buffer + from, static_cast<size_t>(n - from));
        reading_[n - from] = '\0';
    }
    // The cursor is in the low 16 bits.
    if (flags & kImeCursorPos) cursor_ = plat::ImeGetCursor(window_) & 0xFFFF;
    if (flags & kImeResultString) plat::ImeGetString(window_, plat::ImeString::kResult, result_, kTextSize);
    return 1;
}

int ImeState::OnNotify(uint32_t command, intptr_t) {
    switch (command) {
        case kImeChangeCandidate:
        case kImeOpenCandidate: {
            // The old list is dropped before the query, so a failed one leaves no outdated
            // candidates in it.
            candidateList_.reset();
            plat::ImeCandidates list;
            if (plat::ImeGetCandidates(window_, &list)) {
                candidateList_ = std::move(list);
                FormatCandidates(*candidateList_, numberingFromOne_, candidateText_);
            }
            break;
        }
        case kImeCloseCandidate:
            candidateList_.reset();
            candidateText_[0] = '\0';
            break;
        case kImeSetConversionMode:
            // Only the flags change here; unlike RefreshStatus, the texts of a running composition
            // are kept.
            ReadConversion();
            break;
        default:
            break;
    }
    return 1;
}

void ImeState::FormatCandidates(const plat::ImeCandidates& list, int numberingFromOne, char out[kTextSize]) {
    const int count = static_cast<int>(list.items.size());
    if (count < list.selection) out[0] = '\0';
    std::string text;
    for (int i = 0; i < list.pageSize && i < count - list.selection; ++i) {
        const int entry = list.pageStart + i;
        // Stops before the index leaves the list, as on a last page with fewer entries than
        // pageSize.
        if (entry < 0 || entry >= count) break;
        const int number = i + (numberingFromOne ? 1 : 0);
        // The tenth candidate is chosen with the 0 key, so it is labelled "0".
        const std::string label = number == 10 ? "0" : std::to_string(number);
        // Each piece ends in a tab, and the limit leaves out one byte for it because the final tab
        // is removed. With 250 bytes so far, a 5-byte piece makes 254 and fits in 255.
        std::string piece = label + "." + list.items[static_cast<size_t>(entry)] + "\t";
        // A candidate that does not fit whole is left out.
        if (text.size() + piece.size() - 1 > static_cast<size_t>(kTextSize - 1)) break;
        text += piece;
    }
    // The guard is needed because pop_back on an empty string is undefined. What remains is at
    // most 255 bytes, so the terminator fits in out.
    if (!text.empty()) text.pop_back();
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}
