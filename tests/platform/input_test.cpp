// Key numbering between SDL scancodes and stored key numbers, and the null
// input feed the engine's tests drive.
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>
#include <platform/input.h>

// Runs each pair through both functions, so the table has to be one to one: if two of these
// scancodes gave the same key number, the way back could return only one of them and the other row
// would fail.
TEST(KeyNumbers, EveryKeyOfTheDefaultBindingsMapsBothWays) {
    // The keys the settings file's key codes name (letters, digits, arrows,
    // Enter, Space, Tab, Escape, Shift, Ctrl, the keypad) and the fixed ones.
    struct Case {
        SDL_Scancode scancode;
        int key;
    } const cases[] = {
        {SDL_SCANCODE_UP, 200},     {SDL_SCANCODE_DOWN, 208},     {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},  {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_B, 48},
        {SDL_SCANCODE_C, 46},       {SDL_SCANCODE_D, 32},         {SDL_SCANCODE_E, 18},
        {SDL_SCANCODE_F, 33},       {SDL_SCANCODE_G, 34},         {SDL_SCANCODE_H, 35},
        {SDL_SCANCODE_I, 23},       {SDL_SCANCODE_J, 36},         {SDL_SCANCODE_K, 37},
        {SDL_SCANCODE_L, 38},       {SDL_SCANCODE_M, 50},         {SDL_SCANCODE_N, 49},
        {SDL_SCANCODE_O, 24},       {SDL_SCANCODE_P, 25},         {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_R, 19},       {SDL_SCANCODE_S, 31},         {SDL_SCANCODE_T, 20},
        {SDL_SCANCODE_U, 22},       {SDL_SCANCODE_V, 47},         {SDL_SCANCODE_W, 17},
        {SDL_SCANCODE_X, 45},       {SDL_SCANCODE_Y, 21},         {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_1, 2},        {SDL_SCANCODE_2, 3},          {SDL_SCANCODE_3, 4},
        {SDL_SCANCODE_4, 5},        {SDL_SCANCODE_5, 6},          {SDL_SCANCODE_6, 7},
        {SDL_SCANCODE_7, 8},        {SDL_SCANCODE_8, 9},          {SDL_SCANCODE_9, 10},
        {SDL_SCANCODE_0, 11},       {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_TAB, 15},     {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_RSHIFT, 54},  {SDL_SCANCODE_LCTRL, 29},     {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_KP_1, 79},    {SDL_SCANCODE_KP_3, 81},      {SDL_SCANCODE_KP_5, 76},
        {SDL_SCANCODE_KP_7, 71},    {SDL_SCANCODE_KP_9, 73},      {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_KP_2, 80},    {SDL_SCANCODE_KP_4, 75},      {SDL_SCANCODE_KP_6, 77},
        {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},     {SDL_SCANCODE_F11, 87},       {SDL_SCANCODE_F12, 88},
    };
    // Expectations rather than assertions, so one wrong pair does not hide the others. The first
    // names the SDL key on failure, the second the stored number.
    for (const Case& c : cases) {
        EXPECT_EQ(plat::KeyNumberFromScancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(plat::ScancodeFromKeyNumber(c.key), c.scancode) << c.key;
    }
}

// Both directions answer 0 for no key. 0 is also SDL_SCANCODE_UNKNOWN, so it cannot be mistaken
// for a real key on either side.
TEST(KeyNumbers, UnknownAndOutOfRangeCodesMapToNothing) {
    // AUDIOMUTE is a real scancode without a key number. The others test the bounds:
    // SDL_NUM_SCANCODES is one past the last index a scancode table can have.
    for (int code :
         {-1, 0, static_cast<int>(SDL_SCANCODE_AUDIOMUTE), static_cast<int>(SDL_NUM_SCANCODES), 100000})
        EXPECT_EQ(plat::KeyNumberFromScancode(code), 0);
    // 255 is the last index of a 256-byte key state yet names no key; 256 is the first number
    // beyond it.
    for (int key : {-5, 0, 255, 256}) EXPECT_EQ(plat::ScancodeFromKeyNumber(key), 0);
}

TEST(NullInput, KeysMouseAndForegroundComeFromTheFeed) {
    // The feed keeps its state between calls, so it is cleared here and again at the end; a key
    // left down would otherwise reach the next reader.
    plat::NullInput().Reset();
    auto input = plat::CreateInputSystem(nullptr);
    ASSERT_STREQ(input->Name(), "null");
    ASSERT_TRUE(input->OpenKeyboard());
    ASSERT_TRUE(input->OpenMouse());
    plat::NullInput().SetKey(plat::kKeyW, true);
    plat::NullInput().MoveMouse(5, -3, 120);
    uint8_t keys[256];
    ASSERT_EQ(input->ReadKeyboard(keys), plat::ReadResult::kOk);
    // A held key reads as 0x80, the high bit, so a comparison with 1 would miss it.
    EXPECT_EQ(keys[plat::kKeyW], 0x80);
    plat::MouseState m;
    ASSERT_EQ(input->ReadMouse(&m), plat::ReadResult::kOk);
    EXPECT_EQ(m.x, 5);
    EXPECT_EQ(m.y, -3);
    EXPECT_EQ(m.wheel, 120);
    ASSERT_EQ(input->ReadMouse(&m), plat::ReadResult::kOk);
    EXPECT_EQ(m.x, 0) << "movement is a delta since the last read";
    plat::KeyEvent events[4];
    // The press is still queued although ReadKeyboard has already reported it: key state and key
    // events are read independently. The result is the number of events stored, at most the 4
    // there is room for.
    ASSERT_EQ(input->ReadKeyEvents(events, 4), 1);
    EXPECT_EQ(events[0].key, plat::kKeyW);
    EXPECT_TRUE(events[0].down);

    plat::NullInput().SetForeground(false);
    EXPECT_EQ(input->ReadKeyboard(keys), plat::ReadResult::kLost);
    // Being in front again is not enough on its own: a reader that gets kLost calls Acquire and
    // then reads again, as the following lines do.
    plat::NullInput().SetForeground(true);
    EXPECT_EQ(input->ReadKeyboard(keys), plat::ReadResult::kLost) << "lost until acquired again";
    EXPECT_EQ(input->Acquire(), plat::ReadResult::kOk);
    EXPECT_EQ(input->ReadKeyboard(keys), plat::ReadResult::kOk);
    plat::NullInput().Reset();
}
