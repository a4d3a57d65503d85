// A loaded talk file and the interpreter that walks it. The document is the
// root node of its talk trees: its children are the talks, its attributes the
// defaults every talk starts from. It shows nothing itself: the display
// operations are virtual and the game's dialogue host overrides them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/talk_node.h"

class PackEntrySource;

enum TalkState : int32_t {
    kTalkStepping = 1,  // the next Update runs the walk
    kTalkChoosing = 2,  // waiting for Choose
    kTalkShowing = 3,   // a sentence is shown; waiting for Continue
    kTalkFinished = 4,
    kTalkPageFull = 6,     // dialogue host only
    kTalkConstructed = 7,  // no load without errors yet
    kTalkLoaded = 8,       // loaded without errors, no talk started
    kTalkTextPaused = 9,   // dialogue host only
};

// A random float between a and b (both included; b may be below a), from the
// runtime generator.
float RandomRange(float a, float b);

class TalkDocument : public TalkNode {
  public:
    // Labels kept as the current talk name are cut to this many characters.
    static constexpr size_t kMaxTalkNameLength = 63;
    // Links, switches and "back"s one Update may follow without showing
    // anything; a talk that needs more is caught in a cycle and is ended.
    // Between two such jumps the walk only moves forward, so this bounds it.
    static constexpr int kMaxJumpsPerUpdate = 1000;

    TalkDocument();
    ~TalkDocument() override;

    // Interpreter operations, overridden by the dialogue host.
    void Dump() override;
    int Enter(TalkDocument* doc) override;
    virtual TalkNode* BeginTalk(int index);
    virtual void ShowChoices(int highlighted);
    virtual void ShowSentence();
    virtual void SentenceFinished();
    virtual void End();
    virtual TalkNode* RunTalk(const char* name);
    virtual int Update();
    virtual void Advance(int x, int y);
    virtual void SetScreenSize(int width, int height);
    virtual void Pause();
    virtual void Resume();

    // Loading: 1 when no error was reported, else 0 (the trees built so far
    // stay). Load reads the main file from disk; LoadText takes its bytes.
    int Load(const char* path);
    int LoadText(const std::string& name, const void* data, size_t size);
    void ResetDefaults();
    void Clear();

    int Choose(int index);
    void Continue();
    void PushNode(TalkNode* node);
    void PopNode();
    TalkNode* Step();

    // Symbols and errors.
    int AddTalk(std::unique_ptr<TalkBlock> talk);
    // A talk the parser gave up on: not among the talks, but names inside it
    // stay registered, so it lives until the next Clear.
    void KeepAbandoned(std::unique_ptr<TalkNode> node);
    int AddNamedNode(const std::string& nodeName, TalkNode* node);
    TalkNode* FindNamedNode(const std::string& nodeName) const;
    int AddDefine(const std::string& variableName, std::unique_ptr<ExprVariable> variable);
    ExprVariable* LookupVariable(const std::string& variableName) const;
    void ClearDefines();
    void ResolveTalks();
    // Counts an error; a non-null format is recorded, cut to 127 characters.
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Counts an error and records a finished line as it stands.
    void RecordErrorLine(const std::string& line);

    // Where include files come from (pack index 4); null finds none.
    void SetPackSource(PackEntrySource* source) { packSource_ = source; }
    PackEntrySource* GetPackSource() const { return packSource_; }
    // The font of the defaults (the game's UI font).
    void SetDefaultFont(const std::string& fontName) { defaultFont_ = fontName; }
    // Where the "sys" calls and node events of this document go, loaded or
    // not; null answers every command with 0. `sys` outlives the document's
    // use of it.
    void UseSys(TalkSys* sys) { sys_ = sys; }
    TalkSys* Sys() const { return sys_; }
    // What a parsed call holds on to, so a later UseSys reaches it.
    TalkSys* const* SysSlot() const { return &sys_; }
    // Whether load messages are also written to standard output.
    void SetErrorEcho(bool echo) { errorEcho_ = echo; }
    bool ErrorEcho() const { return errorEcho_; }

    int32_t state = kTalkConstructed;
    int32_t paused = 0;
    std::string currentTalkName;
    std::string playerName;
    float baseWidth = 800;
    float baseHeight = 600;
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    float scaleX = 0;
    float scaleY = 0;
    std::map<std::string, TalkNode*> namedNodes;
    std::map<std::string, std::unique_ptr<ExprVariable>> variables;
    int32_t stackDepth = 0;
    std::vector<TalkNode*> nodeStack;
    int32_t errorCount = 0;
    std::vector<std::string> errors;
    TalkNode* currentNode = nullptr;
    int32_t highlightedChoice = -1;

  private:
    bool Leave(TalkNode* node);  // false when the walk ended
    int jumps_ = 0;              // redirects in the current Step
    bool Skip(TalkNode* node);   // false when the walk ended

    std::vector<std::unique_ptr<TalkNode>> abandoned_;
    PackEntrySource* packSource_ = nullptr;
    TalkSys* sys_ = nullptr;
    std::string defaultFont_ = "AR PL UMing TW";
    bool errorEcho_ = true;
};
