// Key numbers everywhere above this layer are the scan-code numbers the
// settings file stores (1 Escape, 30 A, 200 up arrow, ...); the backends map
// their own key codes onto them in one table. The window numbers the keys of
// its key messages and the input devices the keys they read, so both use this
// header and neither needs the other's.
#pragma once

#include <cstdint>

namespace plat {

// Stored key numbers of the keys the game and its default bindings name.
enum KeyNumber : uint8_t {
    kKeyEscape = 1,
    kKey1 = 2,  // digits 1..9 are 2..10, 0 is 11
    kKey0 = 11,
    kKeyMinus = 12,
    kKeyEquals = 13,
    kKeyBackspace = 14,
    kKeyTab = 15,
    kKeyQ = 16,
    kKeyW = 17,
    kKeyE = 18,
    kKeyR = 19,
    kKeyT = 20,
    kKeyY = 21,
    kKeyU = 22,
    kKeyI = 23,
    kKeyO = 24,
    kKeyP = 25,
    kKeyEnter = 28,
    kKeyLeftCtrl = 29,
    kKeyA = 30,
    kKeyS = 31,
    kKeyD = 32,
    kKeyF = 33,
    kKeyG = 34,
    kKeyH = 35,
    kKeyJ = 36,
    kKeyK = 37,
    kKeyL = 38,
    kKeyLeftShift = 42,
    kKeyZ = 44,
    kKeyX = 45,
    kKeyC = 46,
    kKeyV = 47,
    kKeyB = 48,
    kKeyN = 49,
    kKeyM = 50,
    kKeyRightShift = 54,
    kKeyLeftAlt = 56,
    kKeySpace = 57,
    kKeyF1 = 59,  // F1..F10 are 59..68
    kKeyPad7 = 71,
    kKeyPad8 = 72,
    kKeyPad9 = 73,
    kKeyPad4 = 75,
    kKeyPad5 = 76,
    kKeyPad6 = 77,
    kKeyPad1 = 79,
    kKeyPad2 = 80,
    kKeyPad3 = 81,
    kKeyPad0 = 82,
    kKeyF11 = 87,
    kKeyF12 = 88,
    kKeyPadEnter = 156,
    kKeyRightCtrl = 157,
    kKeyRightAlt = 184,
    kKeyHome = 199,
    kKeyUp = 200,
    kKeyPageUp = 201,
    kKeyLeft = 203,
    kKeyRight = 205,
    kKeyEnd = 207,
    kKeyDown = 208,
    kKeyPageDown = 209,
    kKeyInsert = 210,
    kKeyDelete = 211,
};

// The SDL scancode number for a stored key number and back; 0 when the key
// has no counterpart. Exposed so the table can be checked in both directions.
int KeyNumberFromScancode(int sdlScancode);
int ScancodeFromKeyNumber(int keyNumber);

}  // namespace plat
