/*
 * Loads talk text into trees and walks them one step at a time. Load and LoadText hand the text to
 * the parser, which registers talks, names and variables in the document, and then resolve the
 * names. RunTalk or BeginTalk picks the starting node, and Update calls Step, which runs until a
 * sentence or choice has to wait for the player or the talk ends. Continue and Choose set the
 * state back so that the next Update walks on. The stack holds the nodes entered but not yet left,
 * and currentNode is the one the walk visits next.
 */
#include "talk/talk_document.h"

#include <platform/sys.h>

#include <cstdarg>
#include <cstdio>

#include "talk/talk_parse.h"

namespace {

// "玩家名稱" (the player's name) in Big5.
constexpr char kDefaultPlayerName[] = "\xAA\xB1\xAE\x61\xA9\x6D\xA6\x57";

void SetColor(TalkColor* c, float r, float g, float b) {
    c->red = r;
    c->green = g;
    c->blue = b;
}

}  // namespace

float RandomRange(float a, float b) {
    const float r = static_cast<float>(plat::Rand());
    const float scale = 1.0f / 32767.0f;
    return r * scale * (b - a) + a;
}

TalkDocument::TalkDocument() : playerName(kDefaultPlayerName) {
    ResetDefaults();
}

TalkDocument::~TalkDocument() {
    Clear();
}

void TalkDocument::ResetDefaults() {
    SetColor(&bgColor, 0, 0, 0);
    border = 1;
    font = defaultFont_;
    SetColor(&fontColor, 4, 4, 4);
    fontSize.x = 20;
    fontSize.y = 20;
    fontXStep = 22;
    fontYStep = 0;
    headerSpace = -1;
    header.clear();
    SetColor(&highlight, 255, 255, 0);
    lineXStep = 0;
    // Needs fontSize from above: 20 + 5 gives 25. In the same way speakerColor below copies a
    // fontColor that must already be set.
    lineYStep = fontSize.y + 5;
    opaque = 0;
    position.x = 5;
    position.y = 400;
    SetColor(&selectedColor, 255, 50, 50);
    size.x = 700;
    size.y = 150;
    speakerColor = fontColor;
    speed = 0;
    // The screen size is not a default and survives a reload; only the scale is worked out again,
    // such as 640 / 800 = 0.8.
    scaleX = static_cast<float>(screenWidth) / baseWidth;
    scaleY = static_cast<float>(screenHeight) * (1.0f / baseHeight);
}

void TalkDocument::Clear() {
    // Talks first, so no tree points at a variable that is already gone.
    children.clear();
    childCount = 0;
    // These trees can point at variables too, so they also go before ClearDefines.
    abandoned_.clear();
    errorCount = 0;
    errors.clear();
    ClearDefines();
    namedNodes.clear();
    nodeStack.clear();
    stackDepth = 0;
    // The state keeps its old value, but without a current node Update answers kTalkFinished.
    currentNode = nullptr;
}

void TalkDocument::Dump() {
    for (auto& talk : children) talk->Dump();
}

int TalkDocument::Enter(TalkDocument*) {
    return 1;
}

// ------------------------------------------------------------------ loading

int TalkDocument::Load(const char* path) {
    std::vector<uint8_t> bytes;
    if (path == nullptr || !plat::ReadWholeFile(path, &bytes)) {
        ResetDefaults();
        // Must come before ReportError, since Clear empties the error list.
        Clear();
        currentNode = nullptr;
        ReportError("Open file %s fail.", path != nullptr ? path : "");
        return 0;
    }
    // Read as text: a carriage return before a line end is dropped.
    std::vector<uint8_t> text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(bytes[i]);
    }
    return LoadText(path, text.data(), text.size());
}

int TalkDocument::LoadText(const std::string& inputName, const void* data, size_t length) {
    ResetDefaults();
    Clear();

    TalkParseState parse;
    parse.doc = this;
    TalkInput input;
    input.name = inputName;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Empty text may come with a null pointer, which must not reach the pointer arithmetic.
    if (length > 0) input.bytes.assign(bytes, bytes + length);
    parse.inputs.push_back(std::move(input));

    const int parsed = TalkParse(&parse);
    // A talk still open when the parser stops would die with the parse state at the end of this
    // function, while namedNodes may already point into it.
    if (parse.currentTalk) KeepAbandoned(std::move(parse.currentTalk));
    // Runs once all the text is parsed, so a name can be used before the place that defines it. It
    // stays ahead of the error check so that errors reported here fail the load.
    ResolveTalks();
    currentNode = nullptr;

    // A parse that gave up (its stack would have grown past its limit) must
    // not pass for a good load, even when nothing else was reported.
    if ((parsed != 0 && errorCount == 0) || (errorCount != 0 && !parse.reachedEnd))
        ReportError("internal error");
    if (errorCount != 0) return 0;
    state = kTalkLoaded;
    return 1;
}

// ------------------------------------------------------------------ symbols

int TalkDocument::AddTalk(std::unique_ptr<TalkBlock> talk) {
    children.push_back(std::move(talk));
    return ++childCount;
}

void TalkDocument::KeepAbandoned(std::unique_ptr<TalkNode> node) {
    abandoned_.push_back(std::move(node));
}

int TalkDocument::AddNamedNode(const std::string& nodeName, TalkNode* node) {
    // On a duplicate, emplace leaves the first node under the name.
    if (!namedNodes.emplace(nodeName, node).second) {
        ReportError("Symble Name:\"%s\" was used again\n", nodeName.c_str());
        return 0;
    }
    return 1;
}

TalkNode* TalkDocument::FindNamedNode(const std::string& nodeName) const {
    auto it = namedNodes.find(nodeName);
    return it != namedNodes.end() ? it->second : nullptr;
}

int TalkDocument::AddDefine(const std::string& variableName, std::unique_ptr<ExprVariable> variable) {
    // A duplicate is turned away before the map is touched: the new variable is freed and the
    // first one stays, so trees that already point at it remain valid.
    if (variables.count(variableName) != 0) {
        ReportError("Symble Name:\"%s\" was used again\n", variableName.c_str());
        return 0;
    }
    variables.emplace(variableName, std::move(variable));
    return 1;
}

ExprVariable* TalkDocument::LookupVariable(const std::string& variableName) const {
    auto it = variables.find(variableName);
    return it != variables.end() ? it->second.get() : nullptr;
}

void TalkDocument::ClearDefines() {
    variables.clear();
}

void TalkDocument::ResolveTalks() {
    for (auto& talk : children) talk->ResolveSymbols(this);
}

void TalkDocument::ReportError(const char* format, ...) {
    ++errorCount;
    if (format == nullptr) return;
    char message[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    errors.emplace_back(message);
}

void TalkDocument::RecordErrorLine(const std::string& line) {
    ++errorCount;
    errors.push_back(line);
}

// ------------------------------------------------------------------ interpreter

void TalkDocument::SetScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    scaleX = static_cast<float>(width) / baseWidth;
    scaleY = static_cast<float>(height) * (1.0f / baseHeight);
}

TalkNode* TalkDocument::RunTalk(const char* talkName) {
    const std::string wanted = talkName != nullptr ? talkName : "";
    // Only the stored name is cut; the lookup below uses the full label.
    currentTalkName = wanted.substr(0, kMaxTalkNameLength);
    // Has to be read before currentNode is replaced. The state is tested as well because End
    // leaves currentNode set.
    const bool running = currentNode != nullptr && state != kTalkFinished;
    nodeStack.clear();
    stackDepth = 0;
    currentNode = FindNamedNode(wanted);
    if (currentNode == nullptr) {
        // A label the file lacks ends the running talk, as an end would:
        // a talk dropped half-way would hold the game in its talking state
        // and keep queued labels waiting for good.
        if (running) End();
        return nullptr;
    }
    state = kTalkStepping;
    currentNode->Reset();
    return currentNode;
}

TalkNode* TalkDocument::BeginTalk(int index) {
    nodeStack.clear();
    stackDepth = 0;
    TalkNode* talk = GetChild(index);
    currentNode = talk;
    // Without such a talk the state stays as it was, and the null currentNode makes Update report
    // kTalkFinished.
    if (talk != nullptr) {
        state = kTalkStepping;
        talk->Reset();
        currentTalkName = talk->name.substr(0, kMaxTalkNameLength);
    }
    return talk;
}

int TalkDocument::Update() {
    if (currentNode == nullptr) return kTalkFinished;
    if (state == kTalkStepping) Step();
    return state;
}

void TalkDocument::PushNode(TalkNode* node) {
    nodeStack.push_back(node);
    ++stackDepth;
}

void TalkDocument::PopNode() {
    if (!nodeStack.empty()) {
        nodeStack.pop_back();
        --stackDepth;
    }
    // The walk returns to the enclosing entered node; null means that the outermost one was left.
    currentNode = nodeStack.empty() ? nullptr : nodeStack.back();
}

int TalkDocument::Choose(int index) {
    // A row past the enabled options takes a disabled one, whose own
    // condition then skips it: the choice closes with nothing taken.
    if (currentNode == nullptr || currentNode->kind != kTalkOptionalKind) return 0;
    if (index < 0 || index >= currentNode->childCount) return 0;
    // The index counts in the order SortChildrenByCondition left behind. The choice node stays on
    // the stack, so the walk comes back to it after the option and then leaves it.
    currentNode = currentNode->GetChild(index);
    state = kTalkStepping;
    return 1;
}

void TalkDocument::Continue() {
    // One call makes one move: a full page goes back to kTalkShowing first, and it takes another
    // call to leave the sentence.
    if (state == kTalkShowing) {
        state = kTalkStepping;
    } else if (state == kTalkPageFull) {
        state = kTalkShowing;
    }
}

void TalkDocument::End() {
    nodeStack.clear();
    stackDepth = 0;
    state = kTalkFinished;
}

void TalkDocument::ShowChoices(int) {}

void TalkDocument::ShowSentence() {
    // Filled in at each showing, so a playerName changed after loading is picked up.
    if (currentNode != nullptr && currentNode->speakerIsPlayer) currentNode->speaker = playerName;
}

void TalkDocument::SentenceFinished() {}
void TalkDocument::Advance(int, int) {}
void TalkDocument::Pause() {
    paused = 1;
}
void TalkDocument::Resume() {
    paused = 0;
}

// Passes over a node whose condition failed, without running its event, script or redirects, and
// goes on at its tree parent.
bool TalkDocument::Skip(TalkNode* node) {
    // The node is on the stack only if its condition held on the first visit and failed on a later
    // one. Popping without this check would remove an ancestor.
    if (!nodeStack.empty() && nodeStack.back() == node) {
        nodeStack.pop_back();
        --stackDepth;
    }
    currentNode = node->parent;
    if (currentNode == nullptr) {
        End();
        return false;
    }
    return true;
}

// Finishes a node: pops it, runs its event, then its script, and only then follows a redirect. So
// an "end" node still runs its script, and the conditions met next see the variables it assigned.
bool TalkDocument::Leave(TalkNode* node) {
    PopNode();
    if (!node->event.empty()) {
        if (sys_ != nullptr) sys_->Run(kScriptAction, node->event.c_str(), 0);
    }
    if (node->script != nullptr) node->script->Eval();
    // Any func, even one that is neither "end" nor "back", keeps link and switch from being looked
    // at; a link in turn wins over a switch.
    if (!node->func.empty()) {
        if (node->func == "end") {
            End();
            return false;
        }
        if (node->func == "back") {
            ++jumps_;
            // Unwinds to the nearest enclosing sentence still on the stack and resets it to be
            // walked again; if there is none, the talk ends.
            while (currentNode != nullptr) {
                if (currentNode->kind == kTalkSentenceKind) {
                    currentNode->Reset();
                    break;
                }
                PopNode();
            }
            if (currentNode == nullptr) {
                End();
                return false;
            }
        }
    } else if (!node->link.empty()) {
        ++jumps_;
        state = kTalkStepping;
        // The stack is kept, so when the target is done the walk returns to the node that enclosed
        // the link. A switch clears the stack, and nothing is left to return to.
        currentNode = node->linkTarget;
        if (currentNode != nullptr) currentNode->Reset();
        node->visitCount = 1;
    } else if (!node->switchName.empty()) {
        ++jumps_;
        state = kTalkStepping;
        nodeStack.clear();
        stackDepth = 0;
        currentNode = node->switchTarget;
        if (currentNode != nullptr) currentNode->Reset();
    }
    // Reached when the outermost node was left or when a link or switch has no target.
    if (currentNode == nullptr) {
        End();
        return false;
    }
    return true;
}

// Visits currentNode over and over until something must wait or the talk ends; returns the waiting
// node, or null at the end. A visitCount of 1 means the node is being entered, a higher one that
// the walk has come back to it.
TalkNode* TalkDocument::Step() {
    jumps_ = 0;
    while (currentNode != nullptr) {
        if (jumps_ > kMaxJumpsPerUpdate) {
            plat::DebugPrintf(
                "Error: talk \"%s\" loops without showing anything (a cycle of links?); ended\n",
                plat::EscapeLogText(currentTalkName).c_str());
            End();
            return nullptr;
        }
        TalkNode* n = currentNode;
        ++n->visitCount;
        // Random and choice nodes are tested on every visit, the others only until their first
        // child is taken. A sequence whose own children change its condition therefore still runs
        // to its end.
        const bool conditionFails =
            n->condition != nullptr &&
            ((n->kind == kTalkRandomKind || n->kind == kTalkOptionalKind) || n->currentChild == -1) &&
            n->condition->Eval() == 0;
        switch (n->kind) {
            case kTalkSequenceKind:
            case kTalkBlockKind:
                if (conditionFails) {
                    if (!Skip(n)) return nullptr;
                    continue;
                }
                state = kTalkStepping;
                if (n->visitCount == 1) {
                    PushNode(n);
                    continue;
                }
                // With two children, visit 1 pushes the node, visits 2 and 3 take children 0 and
                // 1, and on visit 4 the test 1 < 1 fails and the node is left.
                if (n->currentChild < n->childCount - 1) {
                    ++n->currentChild;
                    currentNode = n->GetChild(n->currentChild);
                    continue;
                }
                if (!Leave(n)) return nullptr;
                continue;

            case kTalkRandomKind:
                if (conditionFails) {
                    if (!Skip(n)) return nullptr;
                    continue;
                }
                state = kTalkStepping;
                if (n->visitCount == 1 && n->childCount > 0) {
                    PushNode(n);
                    n->SortChildrenByCondition();
                    // Adding 0.5 before the cut rounds to the nearest index: with three enabled
                    // children, 0.4 picks 0 and 1.6 picks 2. With none enabled the range is 0 to
                    // -1, which always gives 0, and that child then meets its own condition.
                    n->currentChild = static_cast<int32_t>(
                        RandomRange(0.0f, static_cast<float>(n->enabledCount - 1)) + 0.5f);
                    currentNode = n->GetChild(n->currentChild);
                    continue;
                }
                // Back from the picked child, or a list with nothing to pick.
                if (n->visitCount == 1) PushNode(n);
                // Leave pops the top of the stack, so a list that was never pushed would take its
                // parent off instead.
                if (!Leave(n)) return nullptr;
                continue;

            case kTalkOptionalKind:
                if (conditionFails) {
                    if (!Skip(n)) return nullptr;
                    continue;
                }
                state = kTalkStepping;
                if (n->visitCount == 1) {
                    PushNode(n);
                    n->SortChildrenByCondition();
                    if (n->enabledCount > 0) {
                        // Set before ShowChoices, so an override already sees the choosing state
                        // and no highlighted option.
                        state = kTalkChoosing;
                        highlightedChoice = -1;
                        ShowChoices(-1);
                        return n;
                    }
                    // No option to offer: waiting for a choice would never end.
                }
                if (!Leave(n)) return nullptr;
                continue;

            case kTalkSentenceKind: {
                if (conditionFails) {
                    if (!Skip(n)) return nullptr;
                    continue;
                }
                auto* sentence = static_cast<TalkSentence*>(n);
                if (n->visitCount == 1) {
                    PushNode(n);
                    // Only the first child decides whether this is a question. Questions and
                    // options do not stop at ShowSentence; the walk goes straight on to their
                    // children.
                    const bool question = n->childCount > 0 && n->children[0]->kind == kTalkOptionalKind;
                    const bool option = n->parent != nullptr && n->parent->kind == kTalkOptionalKind;
                    if (question || option) {
                        ++sentence->passCount;
                        state = kTalkStepping;
                        continue;
                    }
                    if (!sentence->text.empty()) {
                        // The state comes first so that an override of ShowSentence can change it.
                        // After Continue the sentence is visited a second time and its children
                        // follow.
                        state = kTalkShowing;
                        ShowSentence();
                        return n;
                    }
                    state = kTalkStepping;
                    continue;
                }
                state = kTalkStepping;
                if (n->currentChild < n->childCount - 1) {
                    ++n->currentChild;
                    currentNode = n->GetChild(n->currentChild);
                    continue;
                }
                ++sentence->passCount;
                // Called before Leave, while currentNode is still this sentence.
                SentenceFinished();
                if (!Leave(n)) return nullptr;
                continue;
            }

            default:
                // An unknown kind ends the talk; otherwise the loop would visit the same node
                // forever.
                End();
                return nullptr;
        }
    }
    return nullptr;
}
