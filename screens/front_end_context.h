// The front end's side of the screens' context: the screen set's words,
// slides, focus sets and pop-up, the front end's preview character and
// saved characters, and the world. The front end owns it and sets it on its
// screens' roots.
#pragma once

#include "screens/front_end_net_services.h"
#include "screens/frontend/front_end_screen_context.h"
#include "screens/save_slots.h"

class FrontEnd;
class FrontEndContext;
class FrontEndLinkHooks;
struct ScreenWorld;

// The saved characters of the save folder, as the load screen asks for them.
class FrontEndSaveSlotAdapter : public FrontEndSaveSlots {
  public:
    // The list and the preview character are `owner`'s front end's; the
    // preview flag goes into `owner`'s words.
    explicit FrontEndSaveSlotAdapter(FrontEndContext* owner) : owner_(owner) {}
    void Clear() override;
    void ScanFolder() override;
    int Add(int job, int bodyType, int face, int body, const char* name, const char* fileName) override;
    int Count() override;
    bool Entry(int slot, FrontEndSaveSlotView* out) override;
    void SetFileName(int slot, const char* fileName) override;
    void FindFreeName(char* out, size_t size) override;
    bool CreateLocal(int slot, const char* saveName) override;
    bool CreateOnline(int slot) override;
    void Delete(int slot) override;
    void DeleteOnline(int slot) override;
    void Show(int slot) override;
    void ShowJobDescription() override;
    bool IsChapterOpen(int chapter) override;
    // Also records in the words whether the preview character is shown.
    void SetPreviewVisible(int on) override;

  private:
    SaveSlotList& List() const;

    FrontEndContext* owner_;
};

// Where the saved characters show: the load screen's details and rows, the
// creation screen's job description, the preview character, the profile in
// use and notices, and the online saves on the lobby.
class FrontEndSaveSlotServices : public SaveSlotServices {
  public:
    // The load and creation screens shown are `context`'s.
    FrontEndSaveSlotServices(FrontEnd* front, FrontEndScreenContext* context)
        : front_(front), context_(context) {}
    void ClearInfo() override;
    void SetInfoLine(int line, const char* text) override;
    void ClearRowHighlights() override;
    void ClearJobDescription() override;
    void SetJobDescriptionLine(int line, const char* text) override;
    void SetPreviewCharacter(int job, int bodyType, int face, int body) override;
    void SetProfileName(const char* name) override;
    void ShowNotice(const char* text) override;
    // The logged-in account's saves on the lobby, through the game link.
    void SetSaveGameSlot(int slot) override;
    bool GetOnlineSave(int slot, ActorStats* record) override;
    bool StoreOnlineSave(int slot, const ActorStats& record) override;
    void DeleteOnlineSave(int slot) override;
    std::vector<OnlineSaveEntry> OnlineSaves() override;

  private:
    // The game link of the front end's world; null without one.
    FrontEndLinkHooks* Link() const;

    FrontEnd* front_;
    FrontEndScreenContext* context_;
};

class FrontEndContext : public FrontEndScreenContext {
  public:
    FrontEndContext(FrontEnd* front, UiManager& ui)
        : FrontEndScreenContext(ui), front_(front), slots_(this), net_(this) {}
    // Deletes the message pop-up if it still shows.
    ~FrontEndContext() override;

    // The front end that owns this context, and the views of its world.
    FrontEnd& Front() const { return *front_; }
    const ScreenWorld& World() const;

    FrontEndSaveSlots& SaveSlots() override { return slots_; }

    void Slide(UiHandle widget, FrontEndSlide kind) override;
    void SetMenuPreviewState(FrontEndPreviewScreen screen, int on) override;

    void ShowMenuSettings() override;
    FrontEndNetServices& Net() override { return net_; }
    void ShowLobby() override;
    void ShowGameOptions() override;

    void StartLanLobby() override;
    void ShowPopup(int stringId) override;
    void DeletePopup() override;
    bool HasPopup() override;

    int PreviewJob() override;
    int PreviewBodyType() override;
    int PreviewFace() override;
    int PreviewBody() override;
    void SetPreviewJobAndType(int job, int bodyType) override;
    void ReloadPreview() override;
    void SetPreviewCharacter(int job, int bodyType, int face, int body) override;
    int StepPreviewFace(int direction) override;
    int StepPreviewBody(int direction) override;
    void SetPlayerName(const char* name) override;

    void ShowNotice(int stringId) override;
    void ShowNoticeText(const char* text) override;
    void RequestQuit() override;
    int SaveLimit(int gameKind) override;
    const char* GameText(int n) override;
    const char* LevelName(int n) override;
    bool HasLevel(int n) override;
    void HostChapterGame(int chapter) override;
    bool HostGame(const GameCreateOptions& options, int level, std::string* failure) override;
    void SetRaceVariable(int n, int value) override;
    void SetGammaAndVolumes(int gamma, int music, int sound) override;
    float SoundVolume() override;
    void SetChatLineEnabled(int on) override;

  private:
    FrontEnd* front_;
    FrontEndSaveSlotAdapter slots_;
    FrontEndNet net_;
};
