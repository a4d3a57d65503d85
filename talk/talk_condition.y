/* The condition language of "if" attributes: comparisons, logic and system
   calls over the talk file's variables. */

%define api.pure full
%define api.prefix {ifyy}
%define api.token.prefix {IF_}
%define api.value.type {IfValue}
%parse-param {IfParser* p}
%lex-param {IfParser* p}

%code requires {
#include <cstdint>
#include <string>
#include "talk/talk_parse.h"
struct IfParser;
struct IfValue {
    int32_t number;
    const std::string* text;
    ExprNode* node;
};
#define IFYYSTYPE_IS_TRIVIAL 1
}

%code {
#include <cstdlib>
#include <cstring>

struct IfParser {
    TalkParseState* state;
    TalkNode* node;
    const std::string* text;
    size_t position;
    std::deque<std::string> words;
};

namespace {

void ifyyerror(IfParser*, const char*) {}

bool IsWordStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(int c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int ifyylex(IFYYSTYPE* value, IfParser* p);

template <typename T, typename... Args>
ExprNode* Make(IfParser* p, Args... args) {
    return p->node->Exprs().Make<T>(args...);
}
ExprNode* Op(IfParser* p, int32_t kind, ExprNode* l, ExprNode* r) { return Make<ExprOperator>(p, kind, l, r); }

ExprNode* Variable(IfParser* p, const std::string& name) {
    ExprVariable* v = p->state->doc->LookupVariable(name);
    if (v == nullptr) p->state->Error("variable %s is not defined", name.c_str());
    return v;
}

// q, s and e (any case) name the condition, assignment and action modes.
bool ModeLetter(const std::string& word, int32_t* mode) {
    if (word.size() != 1) return false;
    switch (word[0]) {
        case 'q': case 'Q': *mode = kScriptCondition; return true;
        case 's': case 'S': *mode = kScriptAssignment; return true;
        case 'e': case 'E': *mode = kScriptAction; return true;
        default: return false;
    }
}

}  // namespace
}

%token DATA_string 258 DATA_inumber 259 KEY_compare 260 KEY_ge 261 KEY_gt 262
%token KEY_ne 263 KEY_le 264 KEY_lt 265 KEY_and 266 KEY_or 267 KEY_sys 268 KEY_not 269

%left KEY_and KEY_or
%left KEY_compare KEY_ne
%left KEY_lt KEY_le KEY_gt KEY_ge
%precedence KEY_not

%%

body: detexpr {
        // A name that was undefined left no node: the node then has no
        // condition (the error it reported fails the load).
        p->node->condition = $1.node;
    }
    ;

detexpr: '(' detexpr ')' { $$ = $2; }
       | detexpr KEY_compare detexpr { $$.node = Op(p, kExprEqual, $1.node, $3.node); }
       | detexpr KEY_ne detexpr { $$.node = Op(p, kExprNotEqual, $1.node, $3.node); }
       | detexpr KEY_le detexpr { $$.node = Op(p, kExprLessEqual, $1.node, $3.node); }
       | detexpr KEY_lt detexpr { $$.node = Op(p, kExprLess, $1.node, $3.node); }
       | detexpr KEY_ge detexpr { $$.node = Op(p, kExprGreaterEqual, $1.node, $3.node); }
       | detexpr KEY_gt detexpr { $$.node = Op(p, kExprGreater, $1.node, $3.node); }
       | detexpr KEY_and detexpr { $$.node = Op(p, kExprAnd, $1.node, $3.node); }
       | detexpr KEY_or detexpr { $$.node = Op(p, kExprOr, $1.node, $3.node); }
       | KEY_not detexpr { $$.node = Op(p, kExprNot, $2.node, nullptr); }
       | KEY_sys '(' DATA_inumber DATA_string leaf ')' {
             $$.node = Make<ExprSysCall>(p, p->state->doc->SysSlot(), $3.number, *$4.text, $5.node);
         }
       | KEY_sys '(' DATA_string DATA_string leaf ')' {
             int32_t mode = 0;
             if (!ModeLetter(*$3.text, &mode)) YYERROR;
             $$.node = Make<ExprSysCall>(p, p->state->doc->SysSlot(), mode, *$4.text, $5.node);
         }
       | KEY_sys '(' DATA_string DATA_string ')' {
             int32_t mode = 0;
             if (!ModeLetter(*$3.text, &mode)) YYERROR;
             $$.node = Make<ExprSysCall>(p, p->state->doc->SysSlot(), mode, *$4.text,
                                            static_cast<ExprNode*>(nullptr));
         }
       | leaf { $$ = $1; }
       ;

leaf: DATA_string { $$.node = Variable(p, *$1.text); }
    | DATA_inumber { $$.node = Make<ExprConstant>(p, $1.number); }
    ;

%%

namespace {

int ifyylex(IFYYSTYPE* value, IfParser* p) {
    const std::string& t = *p->text;
    auto at = [&](size_t k) -> int {
        const size_t i = p->position + k;
        return i < t.size() ? static_cast<unsigned char>(t[i]) : -1;
    };
    value->number = 0;
    value->text = nullptr;
    value->node = nullptr;
    for (;;) {
        const int c = at(0);
        if (c < 0) return 0;
        if (IsWordStart(c)) {
            size_t n = 1;
            while (IsWordChar(at(n))) ++n;
            std::string word = t.substr(p->position, n);
            p->position += n;
            if (n == 3 && (word[0] | 0x20) == 's' && (word[1] | 0x20) == 'y' && (word[2] | 0x20) == 's') {
                return IF_KEY_sys;
            }
            p->words.push_back(std::move(word));
            value->text = &p->words.back();
            return IF_DATA_string;
        }
        {
            size_t n = (c == '+' || c == '-') ? 1 : 0;
            size_t digits = 0;
            while (IsDigit(at(n))) ++n, ++digits;
            if (digits > 0) {
                value->number = WrapToInt32(std::atof(t.substr(p->position, n).c_str()));
                p->position += n;
                return IF_DATA_inumber;
            }
        }
        const int d = at(1);
        struct Pair {
            char a, b;
            int token;
        };
        static const Pair kPairs[] = {{'=', '=', IF_KEY_compare}, {'>', '=', IF_KEY_ge}, {'<', '=', IF_KEY_le},
                                      {'!', '=', IF_KEY_ne},      {'&', '&', IF_KEY_and}, {'|', '|', IF_KEY_or}};
        for (const Pair& pair : kPairs) {
            if (c == pair.a && d == pair.b) {
                p->position += 2;
                return pair.token;
            }
        }
        p->position += 1;
        switch (c) {
            case '<': return IF_KEY_lt;
            case '>': return IF_KEY_gt;
            case '!': return IF_KEY_not;
            case '(': return '(';
            case ')': return ')';
            case '\n': p->state->CountLine(); continue;
            case ' ': case '\t': case '\r': case ',': case ';': continue;
            default: p->state->Error("Unknown token %c", c); continue;
        }
    }
}

}  // namespace

int ParseTalkCondition(TalkParseState* state, TalkNode* node, const std::string& text) {
    // A fresh scanner for every condition: nothing of an earlier, broken
    // condition is read into this one.
    IfParser parser{state, node, &text, 0, {}};
    const int result = ifyyparse(&parser);
    if (result != 0) {
        // A condition that cannot be read must not let its node run freely.
        // It is reported with its file and line but spoils only its own node:
        // unlike an unknown character or an undefined name, it does not fail
        // the load.
        const int errorsBefore = state->doc->errorCount;
        state->Error("if error");
        state->doc->errorCount = errorsBefore;
        node->condition = node->Exprs().Make<ExprConstant>(0);
    }
    return result;
}
