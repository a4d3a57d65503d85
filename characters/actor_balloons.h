// The text balloons characters speak in: their chat balloons and the talk
// text of the dialogue host, by index in the one balloon manager that lives
// above the characters (in the UI). The game world implements it over that
// manager; each character reaches it through its services. Main thread only.
#pragma once

class ActorBalloons {
  public:
    virtual ~ActorBalloons() = default;

    // Makes a chat balloon in manager slot `slot`; its index, -1 when none
    // can be made (no level's balloons are set up).
    virtual int Create(int slot) = 0;
    // Closes and deletes the balloon; nothing for -1.
    virtual void Destroy(int balloon) = 0;
    // A chat line: the balloon cleared, its markers hidden, `title` (may be
    // null) as its name bar and `text` as its body, the tail on, shown for
    // 15 seconds and placed at the world point `at3`.
    virtual void ShowChat(int balloon, const char* title, const char* text, const float* at3) = 0;
    // Advances the balloon by `steps` frames and places it at `at3`; 0 once
    // it has closed (or there is no such balloon), else 1.
    virtual int Step(int balloon, float steps, const float* at3) = 0;
    // A balloon pushed against the top edge of the screen is placed this
    // many rows lower, so the players' balloons do not cover each other.
    virtual void SetRow(int balloon, int row) = 0;
    // A character starts talking: the dialogue host's balloon takes `text`
    // as its name bar and points its tail.
    virtual void ShowTalkText(const char* text) = 0;
};

// Characters without a screen (headless tools, the tests of the character
// rules): there is nothing to draw a balloon on, so none is ever made.
class NoActorBalloons final : public ActorBalloons {
  public:
    int Create(int /*slot*/) override { return -1; }
    void Destroy(int /*balloon*/) override {}
    void ShowChat(int, const char*, const char*, const float*) override {}
    int Step(int, float, const float*) override { return 0; }
    void SetRow(int, int) override {}
    void ShowTalkText(const char* /*text*/) override {}
};
