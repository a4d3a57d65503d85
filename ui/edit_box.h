// The one-line edit box: 8-bit text with Big5 pairs, a caret moved by whole
// characters, a scrolled view of what fits, a length limit and password stars.
#pragma once

#include <functional>
#include <string>

#include "ui/ui_manager.h"
#include "ui/widget_factory.h"

// Byte size of the character that starts at `i` (0 at the end). A byte with
// its top bit set leads a two-byte pair; a lead byte cut off at the end counts one.
int Big5NextCharSize(const std::string& text, size_t i);
// Byte size of the character that ends at `i`, found by walking from the start:
// a trail byte may look like a one-byte character (0x40..0x7E), so one byte
// back is not enough to tell.
int Big5PrevCharSize(const std::string& text, size_t i);

class EditText {
  public:
    // Pixel width of a text; the edit box measures with the UI font.
    std::function<int(const std::string&)> measure;

    // A password box steps over the real characters behind its stars.
    int NextCharSize(size_t i) const { return Big5NextCharSize(Real(), i); }
    int PrevCharSize(size_t i) const { return Big5PrevCharSize(Real(), i); }
    bool Insert(const std::string& t);
    void DeleteBack();
    void Delete();
    bool MoveLeft();
    bool MoveRight();
    bool Home();
    bool End();
    bool FitRight();
    bool FitLeft();
    void SetText(const std::string& t);
    std::string VisibleText() const;
    int CaretX() const;
    const std::string& Real() const { return password ? hidden : displayed; }

    std::string displayed;
    std::string hidden;
    size_t firstVisible = 0;
    size_t caret = 0;
    int widthLimit = 0;
    int password = 0;
    int maxLength = -1;

  private:
    int ViewWidth() const;
};

class EditBox : public SkinnedWidget {
  public:
    UiHandle Create(const char* name, int px, int py, int w, int h, int style, int id, Widget* parentWidget,
                    ScreenHandler handlerFn, const void* styleRecord) override;
    void Destroy() override;
    void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) override;
    void OnLButtonDown(int px, int py) override;
    void OnChar(int c) override;
    void OnKeyDown(int key) override;

    void Redraw();
    void PlaceCaret();

    std::string pending;
    UiFont font;
    EditText text;
};
