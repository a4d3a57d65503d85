// Push, check and radio buttons: a column of four cells of the button's size,
// one shown per look.
#pragma once

#include "ui/widget_factory.h"

enum ButtonState {
    kLookNormal = 1,
    kLookHover = 2,
    kLookPressed = 3,
    kLookDisabled = 4,
    kLookChecked = 5,
    kLookSelected = 6
};

class ButtonBase : public SkinnedWidget {
  public:
    void OnEnable(bool on) override { SetLook(on ? kLookNormal : kLookDisabled); }
    void ShowMouseEnter() override { SetLook(kLookHover); }
    void ShowMouseLeave() override { SetLook(kLookNormal); }
    void ShowLButtonDown(int, int) override { SetLook(kLookPressed); }
    void ShowLButtonUp(int, int) override { SetLook(kLookNormal); }
    virtual void SetLook(int) {}
    int lastRow = 0;  // the row shown, for tests and the gallery
  protected:
    void ShowRow(int row);
};

class PushButton : public ButtonBase {
  public:
    void SetLook(int look) override;
};

class CheckButton : public ButtonBase {
  public:
    void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(int px, int py) override;
    // The checked row shows exactly while the state is set, like the radio twin.
    void ShowLButtonDown(int, int) override { SetLook(check ? kLookChecked : kLookNormal); }
    void ShowLButtonUp(int, int) override { SetLook(check ? kLookChecked : kLookNormal); }
    void SetLook(int look) override;
    int32_t check = 0;
};

class RadioButton : public ButtonBase {
  public:
    void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(int px, int py) override;
    void OnLButtonUp(int px, int py) override;
    void ShowLButtonDown(int, int) override { SetLook(kLookSelected); }
    void ShowLButtonUp(int, int) override {}
    void SetLook(int look) override;
    int32_t check = 0;
};
