// Expression trees and the condition and assignment languages that build them.
#include <gtest/gtest.h>

#include <climits>

#include "tests/talk/talk_recorder.h"
#include "tests/talk/talk_test_util.h"

namespace {

const char kDefines[] = "<define> int r int a int b int c int x int y </define>\n";

// Loads one talk T whose start tag carries `attribute` (if=... or script=...).
TalkNode* LoadNode(TalkRecorder* doc, const std::string& attribute) {
    LoadString(doc, std::string(kDefines) + "<TALK aname=T " + attribute + "></TALK>");
    return doc->FindNamedNode("T");
}

void SetVar(TalkDocument* doc, const char* name, int value) {
    doc->LookupVariable(name)->value = value;
}
int Var(TalkDocument* doc, const char* name) {
    return doc->LookupVariable(name)->value;
}

struct ArithmeticCase {
    const char* script;
    int r;
};

TEST(TalkExpr, ScriptArithmeticTable) {
    const ArithmeticCase cases[] = {
        {"r = 7 / 2", 3},
        {"r = (0 - 7) / 2", -3},  // truncates toward zero
        {"r = 5 - 7", -2},
        {"r = 2 + 3 * 4", 14},
        {"r = (2 + 3) * 4", 20},
        {"r = 10 - 4 - 3", 3},  // left to right
        {"r = 20 / 2 / 5", 2},
        {"r = 7 / 0", 0},                 // no trap: yields 0
        {"r = 2147483647 + 1", INT_MIN},  // wraps
        {"r = 4294967297", 1},            // literal wraps to 32 bits
        {"r = a = b = 3", 3},
        {"a = 1 r = a + 2", 3},
        {"a = 1, r = 2;", 2},
    };
    for (const ArithmeticCase& c : cases) {
        TalkRecorder doc;
        TalkNode* node = LoadNode(&doc, std::string("script=\"") + c.script + "\"");
        ASSERT_NE(node, nullptr) << c.script;
        ASSERT_EQ(doc.errorCount, 0) << c.script;
        node->script->Eval();
        EXPECT_EQ(Var(&doc, "r"), c.r) << c.script;
    }
}

TEST(TalkExpr, AssignmentsChainAndShareVariables) {
    TalkRecorder doc;
    TalkNode* node = LoadNode(&doc, "script=\"a = b = 3\"");
    ASSERT_EQ(node->script->count, 1);  // the inner assignment runs through the outer one
    node->script->Eval();
    EXPECT_EQ(Var(&doc, "a"), 3);
    EXPECT_EQ(Var(&doc, "b"), 3);

    // a + (b = c): the assignment binds loosest, so it takes the right operand.
    node = LoadNode(&doc, "script=\"c = 4 r = a + b = c\"");
    node->script->Eval();
    EXPECT_EQ(Var(&doc, "b"), 4);
    EXPECT_EQ(Var(&doc, "r"), 4);

    // A bare expression is read and dropped: nothing of it runs.
    node = LoadNode(&doc, "script=\"a + sys(q X) * 0 + 1\"");
    EXPECT_EQ(doc.errorCount, 0);
    EXPECT_EQ(node->script->count, 1) << "only the call is a statement";
    node = LoadNode(&doc, "script=\"a + 1\"");
    EXPECT_EQ(node->script->count, 0);
}

TEST(TalkExpr, DivisionEdgesOnTrees) {
    ExprArena arena;
    auto div = [&](int l, int r) {
        return arena
            .Make<ExprOperator>(kExprDivide, arena.Make<ExprConstant>(l), arena.Make<ExprConstant>(r))
            ->Eval();
    };
    EXPECT_EQ(div(7, 0), 0);
    EXPECT_EQ(div(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(div(-7, 2), -3);
    // An operand left empty by an undefined name counts as 0.
    EXPECT_EQ(arena.Make<ExprOperator>(kExprAdd, nullptr, arena.Make<ExprConstant>(4))->Eval(), 4);
    EXPECT_EQ(arena.Make<ExprAssign>(arena.Make<ExprConstant>(1), arena.Make<ExprConstant>(9))->Eval(), 0);
}

struct ConditionCase {
    const char* condition;
    int a, b, c;
    int value;
};

TEST(TalkExpr, ConditionTable) {
    const ConditionCase cases[] = {
        {"a", 3, 0, 0, 3},           {"a == 1", 1, 0, 0, 1},
        {"a != b", 1, 1, 0, 0},      {"a < b == c", 1, 2, 1, 1},   // (a < b) == c
        {"a < b == c", 2, 1, 1, 0},  {"a && b || c", 0, 1, 1, 1},  // (a && b) || c
        {"a || b && c", 1, 0, 0, 0},                               // (a || b) && c
        {"a && b", 2, 1, 0, 0},                                    // logic wants exactly 1
        {"!a", 5, 0, 0, 1},          {"!a", 1, 0, 0, 0},
        {"!a", 0, 0, 0, 1},          {"! a == b", 0, 1, 0, 1},  // (!a) == b
        {"-5 < a", -4, 0, 0, 1},     {"(a >= 2) && (b <= 2) && (c > 0)", 2, 2, 1, 1},
    };
    for (const ConditionCase& c : cases) {
        TalkRecorder doc;
        TalkNode* node = LoadNode(&doc, std::string("if=\"") + c.condition + "\"");
        ASSERT_EQ(doc.errorCount, 0) << c.condition;
        SetVar(&doc, "a", c.a);
        SetVar(&doc, "b", c.b);
        SetVar(&doc, "c", c.c);
        EXPECT_EQ(node->condition->Eval(), c.value) << c.condition;
    }
}

TEST(TalkExpr, ConditionTreeShapes) {
    TalkRecorder doc;
    TalkNode* node = LoadNode(&doc, "if=\"a && b || c\"");
    auto* top = static_cast<ExprBinary*>(node->condition);
    EXPECT_EQ(top->kind, kExprOr);
    EXPECT_EQ(top->left->kind, kExprAnd);
    EXPECT_EQ(top->right, doc.LookupVariable("c"));

    node = LoadNode(&doc, "if=\"a || b && c\"");
    top = static_cast<ExprBinary*>(node->condition);
    EXPECT_EQ(top->kind, kExprAnd);
    EXPECT_EQ(top->left->kind, kExprOr);

    node = LoadNode(&doc, "if=\"sys(s MONEY 50)\"");
    auto* call = static_cast<ExprSysCall*>(node->condition);
    ASSERT_EQ(call->kind, kExprSysCall);
    EXPECT_EQ(call->mode, kScriptAssignment);
    EXPECT_EQ(call->command, "MONEY");
    ASSERT_NE(call->argument, nullptr);
    EXPECT_EQ(call->argument->kind, kExprConstant);
    EXPECT_EQ(call->argument->value, 50);

    node = LoadNode(&doc, "if=\"sys(2 DOOR x)\"");
    call = static_cast<ExprSysCall*>(node->condition);
    EXPECT_EQ(call->mode, kScriptAction);
    EXPECT_EQ(call->argument, doc.LookupVariable("x"));
}

struct SysCase {
    const char* attribute;
    const char* calls;  // transcript of one evaluation
};

TEST(TalkExpr, SystemCallsRunAsWritten) {
    const SysCase cases[] = {
        // No short-circuit: the right side runs although a is 0.
        {"if=\"a && sys(q X)\"", "sys q X 0 -> 7\n"},
        {"if=\"sys(Q QUEST_3)\"", "sys q QUEST_3 0 -> 0\n"},
        {"script=\"sys(e GIVE_ITEM_7)\"", "sys e GIVE_ITEM_7 0 -> 0\n"},
        {"script=\"sys(s ATTR_105_+10)\"", "sys s ATTR_105_+10 0 -> 0\n"},
        {"script=\"sys(e 3RD_-1 2 * 3)\"", "sys e 3RD_-1 6 -> 0\n"},
        {"script=\"x = sys(q X)\"", "sys q X 0 -> 7\n"},
        {"script=\"x = y = sys(q X)\"", "sys q X 0 -> 7\n"},
        // A call inside a larger right-hand side is a statement of its own too.
        {"script=\"x = sys(q X) + 1\"", "sys q X 0 -> 7\nsys q X 0 -> 7\n"},
        {"script=\"sys(e OUTER a = sys(q X))\"", "sys q X 0 -> 7\nsys q X 0 -> 7\nsys e OUTER 7 -> 0\n"},
    };
    for (const SysCase& c : cases) {
        TalkRecorder doc;
        doc.RecordSystemCalls(true);
        doc.answers["X"] = 7;
        TalkNode* node = LoadNode(&doc, c.attribute);
        ASSERT_EQ(doc.errorCount, 0) << c.attribute;
        doc.transcript.clear();
        if (node->condition != nullptr) node->condition->Eval();
        if (node->script != nullptr) node->script->Eval();
        EXPECT_EQ(doc.transcript, c.calls) << c.attribute;
    }
}

TEST(TalkExpr, AssignedCallValueAndDefaultHandler) {
    TalkRecorder doc;
    doc.RecordSystemCalls(true);
    doc.answers["GOLD"] = 42;
    TalkNode* node = LoadNode(&doc, "script=\"x = sys(q GOLD)\"");
    node->script->Eval();
    EXPECT_EQ(Var(&doc, "x"), 42);

    doc.RecordSystemCalls(false);  // nowhere to go: every call answers 0
    node->script->Eval();
    EXPECT_EQ(Var(&doc, "x"), 0);
    node = LoadNode(&doc, "if=\"sys(s X 3)\"");
    EXPECT_EQ(node->condition->Eval(), 0);
}

struct BadCase {
    const char* attribute;
    std::vector<std::string> messages;
    int loadErrors;  // unknown characters and undefined names fail the load
};

// Every fault is reported with its file and line. A condition or script
// that cannot be parsed spoils only its own node; an unknown character or an
// undefined name also fails the load.
TEST(TalkExpr, FaultsAreReportedAndUnknownNamesFailTheLoad) {
    const BadCase cases[] = {
        {"if=\"a,b\"", {"if error"}, 0},
        {"if=\"not a\"", {"variable not is not defined", "if error"}, 1},
        {"if=\"x-5\"", {"if error"}, 0},
        {"if=\"a = 1\"", {"Unknown token =", "if error"}, 1},
        {"if=\"sys(x CMD)\"", {"if error"}, 0},  // no such mode letter
        {"if=\"sys(3 CMD)\"", {"if error"}, 0},  // a numbered call needs its argument
        {"if=\"a == zz\"", {"variable zz is not defined"}, 1},
        {"if=\"zz\"", {"variable zz is not defined"}, 1},
        {"if=\"a $ 1\"", {"Unknown token $", "if error"}, 1},
        {"script=\"x = -1\"", {"script error"}, 0},
        {"script=\"\"", {"script error"}, 0},
        {"script=\"a = zz\"", {"variable zz is not defined"}, 1},
        {"script=\"sys(w CMD)\"", {"script error"}, 0},
        {"script=\"a # 1\"", {"Unknown token #"}, 1},
    };
    for (const BadCase& c : cases) {
        TalkRecorder doc;
        TalkNode* node = LoadNode(&doc, c.attribute);
        EXPECT_EQ(doc.state == kTalkLoaded, c.loadErrors == 0) << c.attribute;
        EXPECT_EQ(doc.errorCount, c.loadErrors) << c.attribute;
        EXPECT_EQ(Messages(doc), c.messages) << c.attribute;
        ASSERT_NE(node, nullptr);
        // A condition that could not be read keeps its node from running.
        if (c.messages.back() == "if error") {
            ASSERT_NE(node->condition, nullptr) << c.attribute;
            EXPECT_EQ(node->condition->Eval(), 0) << c.attribute;
        }
    }
    // A condition that is only an undefined name builds nothing: the node has
    // no condition.
    TalkRecorder doc;
    EXPECT_EQ(LoadNode(&doc, "if=\"zz\"")->condition, nullptr);
}

TEST(TalkExpr, BrokenScriptDoesNothing) {
    TalkRecorder doc;
    TalkNode* node = LoadNode(&doc, "script=\"a = 1 b = 2 x = -1\"");
    EXPECT_EQ(Messages(doc), std::vector<std::string>{"script error"});
    ASSERT_NE(node->script, nullptr);
    EXPECT_EQ(node->script->count, 0);
    node->script->Eval();
    EXPECT_EQ(Var(&doc, "a"), 0);
    EXPECT_EQ(Var(&doc, "b"), 0);
}

// One broken condition in a file: its node never runs, the rest of the
// talk does, and the error names the file and the line.
TEST(TalkExpr, BrokenConditionKeepsTheRestOfTheFileRunning) {
    TalkRecorder doc;
    EXPECT_EQ(LoadString(&doc,
                         "<define> int a </define>\n<TALK aname=T>\n<LI speaker=A if=\"a ==\">never</LI>\n"
                         "<LI speaker=A script=\"a = \">shown</LI></TALK>",
                         "ch.tlk"),
              1);
    ASSERT_EQ(doc.errors.size(), 2u);
    EXPECT_EQ(doc.errors[0], "ch.tlk(3): error :if error");
    EXPECT_EQ(doc.errors[1], "ch.tlk(4): error :script error");
    EXPECT_EQ(RunScripted(&doc, "T", {}), "run T\nsay A: shown\nend\n");
}

TEST(TalkExpr, ErrorLinesCountLinesInsideValues) {
    TalkRecorder doc;
    LoadString(&doc, "<define> int a </define>\n<TALK aname=T if=\"a &&\n\nzz\"></TALK>", "f.tlk");
    ASSERT_EQ(doc.errors.size(), 1u);
    EXPECT_EQ(doc.errors[0], "f.tlk(4): error :variable zz is not defined");
    // A broken script does not leave command mode behind for the next one.
    LoadString(&doc, "<define> int a </define>\n<TALK script=\"sys(e\"><LI script=\"a = 1\"></LI></TALK>");
    EXPECT_EQ(Messages(doc), std::vector<std::string>{"script error"});
    // Nor does a broken condition leave unread text for the next one.
    LoadString(&doc, "<define> int a </define>\n<TALK if=\"a b\"><LI aname=L if=\"a == 0\"></LI></TALK>");
    EXPECT_EQ(Messages(doc), std::vector<std::string>{"if error"});
    EXPECT_EQ(doc.FindNamedNode("L")->condition->Eval(), 1);
}

// Each document's calls go to its own sink, even one handed after the load:
// two talks loaded side by side never answer for each other.
TEST(TalkExpr, EachDocumentCallsItsOwnSink) {
    TalkRecorder first, second;
    TalkNode* a = LoadNode(&first, "script=\"x = sys(q GOLD)\"");
    TalkNode* b = LoadNode(&second, "script=\"x = sys(q GOLD)\"");
    first.answers["GOLD"] = 1;
    second.answers["GOLD"] = 2;
    first.RecordSystemCalls(true);
    second.RecordSystemCalls(true);
    a->script->Eval();
    b->script->Eval();
    EXPECT_EQ(Var(&first, "x"), 1);
    EXPECT_EQ(Var(&second, "x"), 2);
    EXPECT_EQ(first.transcript, "sys q GOLD 0 -> 1\n");
    EXPECT_EQ(second.transcript, "sys q GOLD 0 -> 2\n");
}

TEST(TalkExpr, SilentNodesRunTheirEventAndScript) {
    TalkRecorder doc;
    doc.RecordSystemCalls(true);
    LoadString(&doc, "<TALK aname=T><LI event=OPEN script=\"sys(e STEP)\"></LI><LI speaker=A>x</LI></TALK>");
    EXPECT_EQ(RunScripted(&doc, "T", {}), "run T\nsys e OPEN 0 -> 0\nsys e STEP 0 -> 0\nsay A: x\nend\n");
}

}  // namespace
