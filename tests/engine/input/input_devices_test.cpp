// The device set over the null input feed: groups, controller limits,
// polling, loss of the foreground and bounded re-acquiring.
#include "engine/input/input_devices.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// NullInput is one feed shared by all tests in the process, so it is reset before and after each
// of them. A test changes the feed, calls Poll and then reads the state that the device set
// copied.
class InputDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::NullInput().Reset();
        ASSERT_EQ(input_.OpenWith(nullptr, plat::CreateInputSystem(nullptr)), 1);
        // A plain pointer to the set that input_ holds, for use while the fixture lives.
        set_ = input_.Devices();
    }
    void TearDown() override { plat::NullInput().Reset(); }
    // A pad without force feedback unless a number of axes is given, which is how the tests choose
    // the group it can be opened in.
    static plat::ControllerInfo Pad(int ffAxes = 0) {
        plat::ControllerInfo info;
        info.name = "pad";
        info.axes = 4;
        info.buttons = 12;
        info.hats = 1;
        info.forceFeedbackAxes = ffAxes;
        return info;
    }

    InputDevices input_;
    DirectInputSet* set_ = nullptr;
};

}  // namespace

TEST_F(InputDevicesTest, AKeyPressedArrivesAsItsStoredNumber) {
    ASSERT_EQ(set_->OpenDevices(kInputKeyboard), 1);
    plat::NullInput().SetKey(plat::kKeyL, true);
    plat::NullInput().SetKey(plat::kKeyUp, true);
    // GetKeyboardState returns what the last Poll stored, so the keys are set first and polled
    // next.
    ASSERT_EQ(set_->Poll(kInputKeyboard), 1);
    uint8_t keys[256];
    set_->GetKeyboardState(keys);
    // The array is indexed by key number, 38 for L and 200 for the up arrow, and a key that is
    // down reads 0x80.
    EXPECT_EQ(keys[38], 0x80);
    EXPECT_EQ(keys[200], 0x80);
    EXPECT_EQ(keys[30], 0);
}

TEST_F(InputDevicesTest, NoControllerOpensAnEmptyGroupAndANinthIsIgnored) {
    EXPECT_EQ(set_->OpenDevices(kInputControllers), 1);
    // A group without devices still opens successfully, so callers have to look at the count.
    EXPECT_EQ(set_->GetControllerCount(), 0);
    set_->CloseDevices(kInputControllers);
    for (int i = 0; i < 9; ++i) plat::NullInput().AttachController(Pad());
    EXPECT_EQ(set_->OpenDevices(kInputControllers), 1);
    EXPECT_EQ(set_->GetControllerCount(), 8);
    // Opening the group again finds eight already: nothing more is made.
    EXPECT_EQ(set_->OpenDevices(kInputControllers), 1);
    EXPECT_EQ(set_->GetControllerCount(), 8);
    // 0 and 5 name no group: opening or closing them returns 0.
    EXPECT_EQ(set_->OpenDevices(0), 0);
    EXPECT_EQ(set_->OpenDevices(5), 0);
    EXPECT_EQ(set_->CloseDevices(5), 0);
}

TEST_F(InputDevicesTest, ASecondOpenAddsControllersOnlyUpToEight) {
    for (int i = 0; i < 5; ++i) plat::NullInput().AttachController(Pad(i == 4 ? 1 : 0));
    ASSERT_EQ(set_->OpenDevices(kInputControllers), 1);
    // Opening the group again adds the same five pads once more, and 5 + 5 is cut at 8. Slots 5 to
    // 7 come from this second call.
    ASSERT_EQ(set_->OpenDevices(kInputControllers), 1);
    EXPECT_EQ(set_->GetControllerCount(), 8);
    ASSERT_NE(set_->ControllerCaps(7), nullptr);
    // The eighth slot is the last one, so its capabilities would be the first to go wrong if the
    // second open wrote to the wrong index.
    EXPECT_EQ(set_->ControllerCaps(7)->buttons, 12) << "the eighth device holds its own capabilities";
    EXPECT_EQ(set_->GetForceFeedbackCount(), 0) << "the other group's table is untouched";
    ASSERT_EQ(set_->OpenDevices(kInputForceFeedback), 1);
    ASSERT_EQ(set_->OpenDevices(kInputForceFeedback), 1);
    // One of the five pads has a force feedback axis, so each open adds one device.
    EXPECT_EQ(set_->GetForceFeedbackCount(), 2);
    EXPECT_EQ(set_->ForceFeedbackAxes(1), 1) << "the second open's device is in the next slot";
}

TEST_F(InputDevicesTest, ControllerAxesRunFromMinus1000To1000AndHatsAndButtonsCopy) {
    plat::NullInput().AttachController(Pad());
    ASSERT_EQ(set_->OpenDevices(kInputControllers), 1);
    plat::ControllerState raw;
    // The raw range of -32768 to 32767 is scaled to -1000 to 1000. Its middle lies between -1 and
    // 0, so the centre is checked with a tolerance of 1.
    raw.x = -32768;
    raw.y = 32767;
    raw.z = 0;
    raw.pov[0] = 9000;
    raw.buttons[3] = 0x80;
    plat::NullInput().SetControllerRaw(0, raw);
    ASSERT_EQ(set_->Poll(kInputControllers), 1);
    int32_t axes[3], rot[3], sliders[2];
    uint32_t pov[4];
    uint8_t buttons[128];
    ASSERT_EQ(set_->GetControllerState(0, axes, rot, sliders, pov, buttons), 1);
    EXPECT_EQ(axes[0], -1000);
    EXPECT_EQ(axes[1], 1000);
    EXPECT_NEAR(axes[2], 0, 1);
    // Hat angles are passed on unscaled. The pad has one hat, and the unused second entry reads
    // 0xFFFFFFFF, since 0 would be a direction.
    EXPECT_EQ(pov[0], 9000u);
    EXPECT_EQ(pov[1], 0xFFFFFFFFu);
    EXPECT_EQ(buttons[3], 0x80);
    // An index equal to the count copies nothing.
    axes[0] = 12345;
    // One controller is open, so index 1 is just past the end. The call still returns 1, and the
    // unchanged 12345 is the sign that nothing was copied.
    EXPECT_EQ(set_->GetControllerState(1, axes, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(axes[0], 12345);
    EXPECT_EQ(set_->GetControllerState(0, nullptr, nullptr, nullptr, nullptr, nullptr), 1)
        << "outputs may be null";
}

TEST_F(InputDevicesTest, ForceFeedbackNeedsAnEffectOnEveryController) {
    plat::NullInput().AttachController(Pad(3));
    plat::NullInput().AttachController(Pad(0));
    ASSERT_EQ(set_->OpenDevices(kInputForceFeedback), 1);
    // The pad without force feedback axes is left out of the group instead of making the open
    // fail, so the other one takes slot 0.
    EXPECT_EQ(set_->GetForceFeedbackCount(), 1);
    EXPECT_EQ(set_->ForceFeedbackAxes(0), 2) << "at most two actuators are used";
    EXPECT_EQ(set_->CloseDevices(kInputForceFeedback), 1);
    EXPECT_EQ(set_->GetForceFeedbackCount(), 0);
    EXPECT_EQ(set_->ForceFeedbackAxes(0), 0);
}

TEST_F(InputDevicesTest, LosingTheForegroundClearsTheKeysAndReacquiringIsBounded) {
    ASSERT_EQ(set_->OpenDevices(kInputKeyboard), 1);
    ASSERT_EQ(set_->OpenDevices(kInputMouse), 1);
    plat::NullInput().SetKey(plat::kKeyW, true);
    plat::NullInput().MoveMouse(7, 0);
    ASSERT_EQ(set_->Poll(kInputKeyboard), 1);
    ASSERT_EQ(set_->Poll(kInputMouse), 1);

    plat::NullInput().SetForeground(false);
    // Cleared here so that the count covers the next Poll alone and not the acquiring done while
    // opening.
    plat::NullInput().acquireCalls = 0;
    EXPECT_EQ(set_->Poll(kInputKeyboard), 0);
    uint8_t keys[256];
    set_->GetKeyboardState(keys);
    // W was down at the last good Poll. If the stored keys were kept, it would seem held for as
    // long as the window is in the background.
    for (uint8_t k : keys) ASSERT_EQ(k, 0);
    EXPECT_EQ(plat::NullInput().acquireCalls, DirectInputSet::kAcquireRetries)
        << "a lost device is not retried forever";
    plat::NullInput().SetMouseButton(0, true);
    // x and the first button start with values that are not 0, so the zeros checked below must
    // have been written by GetMouseState.
    int32_t x = 7;
    uint8_t buttons[8] = {0x80};
    EXPECT_EQ(set_->Poll(kInputMouse), 0);
    set_->GetMouseState(&x, nullptr, nullptr, buttons);
    EXPECT_EQ(x, 0) << "a lost mouse neither moves on its last step";
    EXPECT_EQ(buttons[0], 0) << "nor holds its buttons";
    plat::NullInput().SetMouseButton(0, false);

    // Back in the foreground: one failing attempt, then the devices are back.
    plat::NullInput().SetForeground(true);
    plat::NullInput().SetAcquireFailures(1);
    // The one failure set above makes this Poll return 0, and the next one succeeds without
    // reopening the group.
    EXPECT_EQ(set_->Poll(kInputKeyboard), 0);
    EXPECT_EQ(set_->Poll(kInputKeyboard), 1);
    set_->GetKeyboardState(keys);
    // The feed still has W down, so the key is back with the first good Poll and needs no new key
    // press.
    EXPECT_EQ(keys[plat::kKeyW], 0x80);
}

TEST_F(InputDevicesTest, ALostControllerFailsThePollUntilAcquired) {
    plat::NullInput().AttachController(Pad());
    ASSERT_EQ(set_->OpenDevices(kInputControllers), 1);
    plat::NullInput().SetForeground(false);
    EXPECT_EQ(set_->Poll(kInputControllers), 0);
    plat::NullInput().SetForeground(true);
    // Getting the device back and reading it take two polls, so one failed Poll after the return
    // is normal.
    EXPECT_EQ(set_->Poll(kInputControllers), 0) << "this poll takes the device back";
    EXPECT_EQ(set_->Poll(kInputControllers), 1);
}

TEST(InputDevicesOpen, NeedsTheModuleInstanceAndOpensOnce) {
    InputDevices a;
    // Without a module instance the first open fails. Once a set exists, as in b below, the
    // arguments of a further Open no longer matter.
    EXPECT_EQ(a.Open(nullptr, nullptr), 0);
    InputDevices b;
    EXPECT_EQ(b.Open(nullptr, plat::ModuleInstance()), 1);
    EXPECT_EQ(b.Open(nullptr, nullptr), 1) << "a second open keeps the set";
    // The input-method state is there after a successful Open, even with a null window.
    EXPECT_NE(b.Ime(), nullptr);
}
