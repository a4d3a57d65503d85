// A front end around the screens for the tests: the slides as the screen set
// runs them, the product's focus sets and pointer moves, ten saved characters over a map of "files", the
// preview choices and a world that records notices, quits and chapters.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "screens/frontend/front_end_focus.h"
#include "screens/frontend/front_end_screen_context.h"
#include "ui/drag_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace screens_test {

// One saved character. The key in FakeSaveSlots::files is the file name, while name is the
// character's own: "Hero" is stored under "save00".
struct FakeFile {
    std::string name;
    int job = 1, bodyType = 1, face = 0, body = 0;
};

// Keeps two stores: slots is what the screens list, and files stands for the disk and survives
// Clear. fileNames[i] ties slot i to its key in files. A slot counts as used exactly when its
// iconWidth is not 0.
class FakeSaveSlots : public FrontEndSaveSlots {
  public:
    void Clear() override {
        for (auto& s : slots) s = FrontEndSaveSlotView{};
        for (auto& f : fileNames) f.clear();
    }
    // Goes through the map in key order, so slots fill by file name, and a lone "save03" lands in
    // slot 0. Slots already in use are kept, so a fresh list needs Clear first.
    void ScanFolder() override {
        for (const auto& [file, c] : files)
            Add(c.job, c.bodyType, c.face, c.body, c.name.c_str(), file.c_str());
    }
    // Takes the lowest free slot and returns its index, or -1 when all are in use or refuseAdd is
    // set. It writes no file.
    int Add(int job, int bodyType, int face, int body, const char* name, const char* fileName) override {
        if (refuseAdd) return -1;
        for (int i = 0; i < kSlotCount; ++i) {
            if (slots[i].iconWidth) continue;
            FrontEndSaveSlotView& s = slots[i];
            // Job 2, body type 1 and face 0 give "m21i00".
            std::snprintf(s.icon, sizeof s.icon, "m%d%di%02d", job, bodyType, face);
            s.iconWidth = s.iconHeight = 52;
            std::snprintf(s.name, sizeof s.name, "%s", name);
            s.job = job;
            s.bodyType = bodyType;
            s.face = face;
            s.body = body;
            // A std::string must not be assigned a null pointer, so null becomes empty text.
            fileNames[i] = fileName ? fileName : "";
            return i;
        }
        return -1;
    }
    int Count() override {
        int n = 0;
        for (auto& s : slots) n += s.iconWidth != 0;
        return n;
    }
    // A free slot within range also returns true, so callers have to look at iconWidth. On false,
    // out is left as it was.
    bool Entry(int slot, FrontEndSaveSlotView* out) override {
        if (slot < 0 || slot >= kSlotCount || !out) return false;
        *out = slots[slot];
        return true;
    }
    void SetFileName(int slot, const char* fileName) override {
        if (slot >= 0 && slot < kSlotCount) fileNames[slot] = fileName;
    }
    // Finds the lowest of save00 to save09 that files lacks: with save00 and save01 taken it gives
    // save02. When all ten exist out stays empty, which is the only sign of failure.
    void FindFreeName(char* out, size_t size) override {
        out[0] = '\0';
        for (int n = 0; n < 10; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "save%02d", n);
            if (!files.count(name)) {
                std::snprintf(out, size, "%s", name);
                return;
            }
        }
    }
    // Copies the slot into files and replaces an entry of the same name. The slot does not learn
    // the name here; that takes SetFileName.
    bool CreateLocal(int slot, const char* saveName) override {
        if (slot < 0 || slot >= kSlotCount) return false;
        const FrontEndSaveSlotView& s = slots[slot];
        files[saveName] = FakeFile{s.name, s.job, s.bodyType, s.face, s.body};
        return true;
    }
    void Delete(int slot) override {
        if (slot < 0 || slot >= kSlotCount) return;
        slots[slot] = FrontEndSaveSlotView{};
        // The erase still needs the name, so it is cleared afterwards.
        files.erase(fileNames[slot]);
        fileNames[slot].clear();
    }
    void Show(int slot) override {
        shown = slot;
        FrontEndSaveSlotView v;
        // Entry fails for a slot out of range, so Show(-1) hides the preview.
        SetPreviewVisible(Entry(slot, &v) && v.iconWidth != 0);
    }
    void ShowJobDescription() override { ++descriptions; }
    // With openChapters at 2, chapters 0 and 1 are open and chapter 2 is closed.
    bool IsChapterOpen(int chapter) override { return chapter < openChapters; }
    void SetPreviewVisible(int on) override;

    FrontEndSaveSlotView slots[kSlotCount];
    std::string fileNames[kSlotCount];
    std::map<std::string, FakeFile> files;
    bool refuseAdd = false;
    int shown = -1, descriptions = 0, openChapters = 2;
    FrontEndScreenContext* owner = nullptr;  // whose words record the preview
};

class FakeFrontEnd : public FrontEndScreenContext {
  public:
    // The screens keep their handles in the words of the context their roots
    // are made with, where the product's focus sets find them; each fake
    // starts afresh.
    explicit FakeFrontEnd(UiManager& ui) : FrontEndScreenContext(ui) { slots.owner = this; }

    FrontEndSaveSlots& SaveSlots() override { return slots; }

    void Slide(UiHandle widget, FrontEndSlide kind) override;
    void SetMenuPreviewState(FrontEndPreviewScreen screen, int on) override;
    // The pointer, the focus grid and the builders are the product's own.

    int PreviewJob() override { return job; }
    int PreviewBodyType() override { return bodyType; }
    int PreviewFace() override { return face; }
    int PreviewBody() override { return body; }
    void SetPreviewJobAndType(int j, int t) override {
        job = j;
        bodyType = t;
    }
    void ReloadPreview() override { face = body = 0; }
    void SetPreviewCharacter(int j, int t, int f, int b) override {
        job = j;
        bodyType = t;
        face = f;
        body = b;
    }
    int StepPreviewFace(int d) override {
        // Wraps within 0 to 6: a step of -1 from 0 gives 6, and a step of 1 from 6 gives 0. The +
        // 7 keeps the left side of % from going negative.
        face = (face + d + 7) % 7;
        return 1;
    }
    int StepPreviewBody(int d) override {
        body = (body + d + 7) % 7;
        return 1;
    }
    void SetPlayerName(const char* name) override { playerName = name; }

    void ShowNotice(int id) override { notices.push_back(id); }
    void ShowNoticeText(const char* text) override { noticeTexts.push_back(text); }
    void ShowPopup(int id) override { popup = id; }
    void DeletePopup() override { popup = 0; }
    bool HasPopup() override { return popup != 0; }
    void RequestQuit() override { quit = 1; }
    int SaveLimit(int kind) override { return kind == 3 ? 3 : 10; }
    const char* LevelName(int n) override {
        static const char* names[] = {"Demo", "Chapter 1", "Chapter 2", "Chapter 3", "Chapter 4"};
        return n >= 0 && n < 5 ? names[n] : nullptr;
    }
    bool HasLevel(int n) override { return n != missingLevel; }
    const char* GameText(int n) override {
        // The map keeps the string alive after the return, and its nodes do not move, so earlier
        // pointers stay valid when other numbers are asked for.
        texts[n] = "S" + std::to_string(n);
        return texts[n].c_str();
    }
    std::map<int, std::string> texts;
    void HostChapterGame(int chapter) override { hosted.push_back(chapter); }

    // Builds the screens in the menu's order.
    void OpenMenu(int mode);
    void CloseMenu();

    FakeSaveSlots slots;
    int job = 1, bodyType = 1, face = 0, body = 0;
    std::string playerName;
    std::vector<int> notices, hosted;
    int missingLevel = -1;  // the one level whose file the data lacks
    std::vector<std::string> noticeTexts;
    // popup holds the id of the pop-up on show, 0 for none.
    int popup = 0, quit = 0;
};

}  // namespace screens_test
