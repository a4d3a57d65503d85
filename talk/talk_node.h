// Talk trees: the nodes of a parsed talk file with their presentation
// attributes, condition, script and the state the interpreter keeps while it
// walks them. Layout values are in pixels of the 800 x 600 reference layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "talk/expr.h"

class TalkDocument;

struct TalkColor {
    int32_t count = 3;
    float red = 0, green = 0, blue = 0;
};

struct TalkPair {
    int32_t count = 2;
    float x = 0, y = 0;  // or width and height
};

enum TalkNodeKind : int32_t {
    kTalkDocumentKind = 0,
    kTalkSentenceKind = 1,
    kTalkSequenceKind = 2,
    kTalkRandomKind = 3,
    kTalkOptionalKind = 4,
    kTalkBlockKind = 5,
};

// "玩家" (the player) in Big5.
extern const char kTalkPlayerSpeaker[];

class TalkNode {
  public:
    TalkNode() = default;
    virtual ~TalkNode();
    TalkNode(const TalkNode&) = delete;
    TalkNode& operator=(const TalkNode&) = delete;

    // Writes the node and its children to standard output.
    virtual void Dump();
    // Appends a child (owned); returns the new child count. Does not set the
    // child's parent.
    virtual int AddChild(std::unique_ptr<TalkNode> child);
    // Finds the link and switch targets by name, then recurses.
    virtual void ResolveSymbols(TalkDocument* doc);
    virtual int Enter(TalkDocument* doc) = 0;
    virtual TalkNode* GetChild(int index);
    // Clears the walk state of this node and every node below it.
    virtual int Reset();

    void SetParent(TalkNode* p);
    void CopyAttributes(const TalkNode& source);
    void InheritDocumentDefaults(const TalkNode& document) { CopyAttributes(document); }
    // Evaluates the children's conditions, marks them enabled or not and
    // orders them: enabled first, each group in markup order.
    void SortChildrenByCondition();

    // Node kinds use the arena of the node that carries the tree.
    ExprArena& Exprs() { return exprs_; }

    int32_t listType = 0;
    int32_t kind = kTalkDocumentKind;
    std::string name;
    std::string audio;
    TalkColor bgColor;
    int32_t border = 0;
    std::string event;
    std::string font;
    TalkColor fontColor;
    TalkPair fontSize;
    float fontXStep = 0;
    float fontYStep = 0;
    std::string func;
    float headerSpace = 0;
    std::string header;
    TalkColor highlight;
    float lineXStep = 0;
    float lineYStep = 0;
    std::string link;
    float opaque = 0;
    std::string preEvent;
    TalkPair position;
    std::string pose;
    TalkColor selectedColor;
    TalkPair size;
    std::string speaker;
    TalkColor speakerColor;
    float speed = 0;
    std::string switchName;
    int32_t speakerIsPlayer = 1;
    ExprNode* condition = nullptr;  // in exprs_
    ExprList* script = nullptr;     // in exprs_
    int32_t visitCount = 0;
    int32_t indexInParent = 0;
    int32_t childCount = 0;
    int32_t enabledCount = 0;
    int32_t enabled = 0;
    TalkNode* parent = nullptr;
    TalkNode* linkTarget = nullptr;
    TalkNode* switchTarget = nullptr;
    int32_t currentChild = -1;
    std::vector<std::unique_ptr<TalkNode>> children;

  protected:
    void DumpChildren();

  private:
    ExprArena exprs_;
};

class TalkSequenceList : public TalkNode {
  public:
    TalkSequenceList() {
        kind = kTalkSequenceKind;
        listType = 1;
    }
    void Dump() override;
    int Enter(TalkDocument* doc) override;
};

class TalkRandomList : public TalkNode {
  public:
    TalkRandomList() {
        kind = kTalkRandomKind;
        listType = 2;
    }
    void Dump() override;
    int Enter(TalkDocument* doc) override;
};

class TalkOptionalList : public TalkNode {
  public:
    TalkOptionalList() {
        kind = kTalkOptionalKind;
        listType = 3;
    }
    void Dump() override;
    int Enter(TalkDocument* doc) override;
};

class TalkSentence : public TalkSequenceList {
  public:
    TalkSentence();
    void Dump() override;
    int Enter(TalkDocument* doc) override;

    std::string text;
    int32_t passCount = 0;
};

class TalkBlock : public TalkSequenceList {
  public:
    TalkBlock() { kind = kTalkBlockKind; }
    void Dump() override;
};
