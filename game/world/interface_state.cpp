/*
 * Keeps pointer, button and typing state as plain fields that input handlers set and readers poll.
 * A left press sets both a held flag, cleared on release, and a pending click, which lasts until
 * TakeClick or ResetPointer clears it.
 */
#include "game/world/interface_state.h"

#include <cstring>

namespace {

// Capacity must be at least 1, or capacity - 1 wraps around. Null text gives an empty string.
void CopyCut(char* out, size_t capacity, const char* text) {
    const size_t n = text != nullptr ? strnlen(text, capacity - 1) : 0;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

void InterfaceState::ResetPointer() {
    mouseLook_ = 0;
    pointedImage_ = 0;
    leftHeld_ = rightHeld_ = leftClickPending_ = 0;
    mouseX_ = mouseY_ = 0;
}

void InterfaceState::ResetTyping() {
    chatTyping_ = menuTyping_ = 0;
    typedLine_[0] = '\0';
    debugText_[0] = '\0';
    frameRateOverlay_ = debugOverlay_ = 0;
}

void InterfaceState::PressLeft(uint32_t image) {
    pointedImage_ = image;
    leftHeld_ = 1;
    leftClickPending_ = 1;
}

// The pending click survives, so a press and release between two polls still counts.
void InterfaceState::ReleaseLeft() {
    leftHeld_ = 0;
    pointedImage_ = 0;
}

void InterfaceState::PressRight(uint32_t image) {
    pointedImage_ = image;
    rightHeld_ = 1;
}

void InterfaceState::ReleaseRight() {
    pointedImage_ = 0;
    rightHeld_ = 0;
}

// Two presses before one call yield a single click.
bool InterfaceState::TakeClick() {
    const bool pending = leftClickPending_ != 0;
    leftClickPending_ = 0;
    return pending;
}

void InterfaceState::SetTypedLine(const char* text) {
    CopyCut(typedLine_, sizeof typedLine_, text);
}

void InterfaceState::FinishChatLine(const char* text) {
    chatTyping_ = 0;
    SetTypedLine(text);
}

void InterfaceState::TypeCharacter(char c) {
    const size_t len = std::strlen(typedLine_);
    // With 100 bytes, length 98 still fits: the character goes to index 98, the terminator to 99.
    if (len + 1 >= sizeof typedLine_) return;
    typedLine_[len] = c;
    typedLine_[len + 1] = '\0';
}

void InterfaceState::EraseCharacter() {
    const size_t len = std::strlen(typedLine_);
    if (len > 0) typedLine_[len - 1] = '\0';
}

void InterfaceState::SetDebugText(const char* text) {
    CopyCut(debugText_, sizeof debugText_, text);
}
