// A UI on a null engine with the options front end open, and the pointer and
// key helpers the options screens' tests drive it with.
#pragma once

#include <memory>
#include <string>

#include "screens/frontend/chapter_screen.h"
#include "tests/screens/frontend/options_front_end.h"
#include "tests/ui/ui_fixture.h"
#include "ui/list_box.h"
#include "ui/ui_input.h"

namespace screens_test {

class OptionsScreensTest : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        UiManager::Instance().SetListKeyLayout(0);
        UiManager::Instance().ResetListKeyTime();
        fe_ = std::make_unique<OptionsFrontEnd>();
        fe_->slots.openChapters = 100;
        fe_->OpenAll(1);
        Settle();
    }
    void TearDown() override {
        fe_->CloseAll();
        fe_.reset();
        UiTest::TearDown();
    }
    FrontEndWords& Words() { return fe_->Words(); }
    UiHandle Panel() { return Words().gameOptions[GameOptionsScreen::kPanel]; }
    UiHandle Option(int id) { return UiFindChild(Panel(), id); }

    static void Settle() {
        for (int i = 0; i < 25; ++i) UiTick(1);
    }
    static bool Shown(UiHandle h) { return h && W(h) && W(h)->Visible(); }
    static bool Enabled(UiHandle h) { return h && W(h) && W(h)->Enabled(); }
    static int Checked(UiHandle h) {
        int32_t c = -1;
        UiSendMessage(h, UiMsgGetCheck, reinterpret_cast<UiParam>(&c), 0);
        return c;
    }
    static void Click(UiHandle h) {
        ASSERT_NE(h, 0u);
        const UiPoint p = W(h)->ScreenPosition();
        const int x = p.x + W(h)->width / 2, y = p.y + W(h)->height / 2;
        UiInjectMouseMove(x, y);
        UiInjectLButtonDown(x, y);
        UiInjectLButtonUp(x, y);
    }
    static void Key(int k) {
        ui_test::g_now += 200;
        UiInjectKeyDown(k);
        UiInjectKeyUp(k);
    }
    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) UiInjectChar(static_cast<unsigned char>(*p));
    }
    static std::string Text(UiHandle box) {
        char buf[40] = {};
        UiSendMessage(box, UiMsgGetText, sizeof buf, reinterpret_cast<UiParam>(buf));
        return buf;
    }
    // Clicks into a box and types.
    void Enter(UiHandle box, const char* text) {
        Click(box);
        Type(text);
    }

    // Opens the game options screen as the lobby's host button does.
    void ShowGameOptions() {
        GameOptionsScreen::Show(fe_.get());
        Settle();
    }
    // Opens the level list and clicks the row of `key` (among the visible rows).
    void ChooseLevel(int key) {
        Click(Option(GameOptionsScreen::kLevelButton));
        const UiHandle list = Words().gameOptions[GameOptionsScreen::kList];
        ASSERT_TRUE(Shown(list));
        int32_t row = -1;
        UiSendMessage(list, UiMsgListFindData, static_cast<UiParam>(key), reinterpret_cast<UiParam>(&row));
        std::vector<UiHandle> labels;
        UiSendMessage(list, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
        ASSERT_GE(row, 0);
        ASSERT_LT(row, static_cast<int>(labels.size())) << "level " << key << " lies in the visible rows";
        Click(labels[static_cast<size_t>(row)]);
    }

    std::unique_ptr<OptionsFrontEnd> fe_;
};

}  // namespace screens_test
