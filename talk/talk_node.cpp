/*
 * Builds, links, orders and enters the nodes of a talk tree. AddChild numbers the children,
 * ResolveSymbols turns link and switch names into node pointers through the document, and
 * SortChildrenByCondition reorders siblings by what their conditions give at that moment. Entering
 * a node saves the document's current node with PushNode before replacing it; sequence and random
 * lists move on to a child, while optional lists and sentences become current themselves.
 */
#include "talk/talk_node.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstdio>

#include "talk/talk_document.h"

const char kTalkPlayerSpeaker[] = "\xAA\xB1\xAE\x61";

void TalkNode::DumpChildren() {
    if (childCount != 0) std::printf("%d members\n", childCount);
    for (auto& child : children) child->Dump();
}

void TalkNode::Dump() {
    DumpChildren();
}

// A file may nest lists thousands deep (up to the parser's own limit): the
// tree is freed from a work list, so its depth never becomes stack depth.
TalkNode::~TalkNode() {
    std::vector<std::unique_ptr<TalkNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<TalkNode> node = std::move(pending.back());
        pending.pop_back();
        // Children are moved out before their node dies, so its own destructor finds nothing left
        // to free.
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

int TalkNode::AddChild(std::unique_ptr<TalkNode> child) {
    // Taken before the count grows, so the first child gets 0; SortChildrenByCondition needs this
    // number to restore markup order.
    child->indexInParent = childCount;
    children.push_back(std::move(child));
    return ++childCount;
}

void TalkNode::ResolveSymbols(TalkDocument* doc) {
    if (!link.empty()) {
        // A name that is not found leaves the target null and is reported, and the rest of the
        // tree is still resolved.
        linkTarget = doc->FindNamedNode(link);
        if (linkTarget == nullptr) doc->ReportError("Symbol Name:\"%s\" is undefined\n", link.c_str());
    }
    if (!switchName.empty()) {
        switchTarget = doc->FindNamedNode(switchName);
        if (switchTarget == nullptr)
            doc->ReportError("Symbol Name:\"%s\" is undefined\n", switchName.c_str());
    }
    for (auto& child : children) child->ResolveSymbols(doc);
}

TalkNode* TalkNode::GetChild(int index) {
    // The index counts in the present, possibly sorted order; -1, the value of currentChild after
    // Reset, gives null.
    if (index < 0 || index >= childCount || static_cast<size_t>(index) >= children.size()) return nullptr;
    return children[static_cast<size_t>(index)].get();
}

// The order of the children and their enabled marks stay as the last sort left them.
int TalkNode::Reset() {
    currentChild = -1;
    visitCount = 0;
    for (auto& child : children) child->Reset();
    return childCount;
}

void TalkNode::SetParent(TalkNode* p) {
    parent = p;
    // The copy happens once, here: attributes set on this node earlier are overwritten, and later
    // changes to the parent do not reach it.
    if (p != nullptr) CopyAttributes(*p);
}

// Presentation only; name, speaker, links, condition and script stay the node's own. A new
// attribute that should be inherited must be added here.
void TalkNode::CopyAttributes(const TalkNode& s) {
    bgColor = s.bgColor;
    border = s.border;
    font = s.font;
    fontColor = s.fontColor;
    fontSize = s.fontSize;
    fontXStep = s.fontXStep;
    fontYStep = s.fontYStep;
    headerSpace = s.headerSpace;
    header = s.header;
    highlight = s.highlight;
    lineXStep = s.lineXStep;
    lineYStep = s.lineYStep;
    opaque = s.opaque;
    position = s.position;
    size = s.size;
    selectedColor = s.selectedColor;
    speakerColor = s.speakerColor;
    speed = s.speed;
}

void TalkNode::SortChildrenByCondition() {
    enabledCount = 0;
    for (auto& child : children) {
        child->enabled = (child->condition == nullptr || child->condition->Eval() != 0) ? 1 : 0;
        enabledCount += child->enabled;
    }
    // Enabled children end up at indexes 0 to enabledCount - 1. With the second of three disabled
    // the order is 0, 2, 1 and enabledCount is 2. The tie-break on indexInParent is needed because
    // std::sort does not keep equal elements in order.
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
        if (a->enabled != b->enabled) return a->enabled > b->enabled;
        return a->indexInParent < b->indexInParent;
    });
}

// Sequence lists and talks step into the child they have reached.
int TalkSequenceList::Enter(TalkDocument* doc) {
    doc->PushNode(doc->currentNode);
    // currentChild must have been set by the caller; this only follows it.
    doc->currentNode = GetChild(currentChild);
    return 1;
}

void TalkSequenceList::Dump() {
    std::printf("Sequence list\n");
    DumpChildren();
}

int TalkRandomList::Enter(TalkDocument* doc) {
    // An empty list pushes nothing and leaves the current node alone; it also must not reach the
    // division by childCount.
    if (childCount == 0) return 1;
    currentChild = plat::Rand() % childCount;
    doc->PushNode(doc->currentNode);
    doc->currentNode = GetChild(currentChild);
    return 1;
}

void TalkRandomList::Dump() {
    std::printf("Random list\n");
    DumpChildren();
}

int TalkOptionalList::Enter(TalkDocument* doc) {
    doc->PushNode(doc->currentNode);
    doc->currentNode = this;
    return 1;
}

void TalkOptionalList::Dump() {
    std::printf("Optional list\n");
    DumpChildren();
}

TalkSentence::TalkSentence() {
    // Replaces the kind set by the TalkSequenceList constructor, which runs first; listType stays
    // 1.
    kind = kTalkSentenceKind;
    speaker = kTalkPlayerSpeaker;
}

int TalkSentence::Enter(TalkDocument* doc) {
    doc->PushNode(doc->currentNode);
    doc->currentNode = this;
    return 1;
}

void TalkSentence::Dump() {
    std::printf("%s:%s\n", speaker.c_str(), text.c_str());
    DumpChildren();
}

void TalkBlock::Dump() {
    std::printf("Talk\n");
    DumpChildren();
}
