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
        ui_.SetListKeyLayout(0);
        ui_.ResetListKeyTime();
        fe_ = std::make_unique<OptionsFrontEnd>(ui_);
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
    UiHandle Option(int id) { return ui_.FindChild(Panel(), id); }

    void Settle() {
        for (int i = 0; i < 25; ++i) ui_.Tick(1);
    }
    bool Shown(UiHandle h) { return h && W(h) && W(h)->Visible(); }
    bool Enabled(UiHandle h) { return h && W(h) && W(h)->Enabled(); }
    int Checked(UiHandle h) {
        int32_t c = -1;
        ui_.SendMessage(h, UiMsgGetCheck, reinterpret_cast<UiParam>(&c), 0);
        return c;
    }
    void Click(UiHandle h) {
        ASSERT_NE(h, 0u);
        const UiPoint p = W(h)->ScreenPosition();
        const int x = p.x + W(h)->width / 2, y = p.y + W(h)->height / 2;
        ui_.Input().MouseMove(x, y);
        ui_.Input().LButtonDown(x, y);
        ui_.Input().LButtonUp(x, y);
    }
    void Key(int k) {
        ui_test::g_now += 200;
        ui_.Input().KeyDown(k);
        ui_.Input().KeyUp(k);
    }
    void Type(const char* text) {
        for (const char* p = text; *p; ++p) ui_.Input().Char(static_cast<unsigned char>(*p));
    }
    std::string Text(UiHandle box) {
        char buf[40] = {};
        ui_.SendMessage(box, UiMsgGetText, sizeof buf, reinterpret_cast<UiParam>(buf));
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
        ui_.SendMessage(list, UiMsgListFindData, static_cast<UiParam>(key), reinterpret_cast<UiParam>(&row));
        std::vector<UiHandle> labels;
        ui_.SendMessage(list, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
        ASSERT_GE(row, 0);
        ASSERT_LT(row, static_cast<int>(labels.size())) << "level " << key << " lies in the visible rows";
        Click(labels[static_cast<size_t>(row)]);
    }

    std::unique_ptr<OptionsFrontEnd> fe_;
};

}  // namespace screens_test
