/* The assignment language of "script" attributes: statements that assign
   integer expressions to the talk file's variables and run system calls. */

%define api.pure full
%define api.prefix {scriptyy}
%define api.token.prefix {SC_}
%define api.value.type {ScriptValue}
%parse-param {ScriptParser* p}
%lex-param {ScriptParser* p}

%code requires {
#include <cstdint>
#include <string>
#include "talk/talk_parse.h"
struct ScriptParser;
struct ScriptValue {
    int32_t number;
    const std::string* text;
    ExprNode* node;
};
#define SCRIPTYYSTYPE_IS_TRIVIAL 1
}

%code {
#include <cstdio>
#include <cstdlib>

struct ScriptParser {
    TalkParseState* state;
    TalkNode* node;
    const std::string* text;
    size_t position;
    bool commandMode;
    bool afterSys;
    ExprList* list;
    std::deque<std::string> words;
};

namespace {

void scriptyyerror(ScriptParser*, const char*) {}
int scriptyylex(SCRIPTYYSTYPE* value, ScriptParser* p);

template <typename T, typename... Args>
ExprNode* Make(ScriptParser* p, Args... args) {
    return p->node->Exprs().Make<T>(args...);
}
ExprNode* Op(ScriptParser* p, int32_t kind, ExprNode* l, ExprNode* r) { return Make<ExprOperator>(p, kind, l, r); }

ExprNode* Variable(ScriptParser* p, const std::string& name) {
    ExprVariable* v = p->state->doc->LookupVariable(name);
    if (v == nullptr) p->state->Error("variable %s is not defined", name.c_str());
    return v;
}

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

%token DATA_string 258 DATA_inumber 259 KEY_sys 260 KEY_negative 261

%precedence '='
%left '+' '-'
%left '*' '/'

%%

script: marker exprs ;

marker: %empty {
          p->list = p->node->Exprs().Make<ExprList>();
          p->node->script = p->list;
      }
      ;

exprs: exprs expr | expr ;

expr: '(' expr ')' { $$ = $2; }
    | expr '+' expr { $$.node = Op(p, kExprAdd, $1.node, $3.node); }
    | expr '-' expr { $$.node = Op(p, kExprSubtract, $1.node, $3.node); }
    | expr '*' expr { $$.node = Op(p, kExprMultiply, $1.node, $3.node); }
    | expr '/' expr { $$.node = Op(p, kExprDivide, $1.node, $3.node); }
    | lvar '=' expr {
          ExprNode* assign = Make<ExprAssign>(p, $1.node, $3.node);
          // A statement that became the right-hand side runs through the
          // assignment, not on its own.
          p->list->Remove($3.node);
          p->list->Append(assign);
          $$.node = assign;
      }
    | sys { p->list->Append($1.node); $$ = $1; }
    | var { $$ = $1; }
    ;

lvar: DATA_string { $$.node = Variable(p, *$1.text); } ;

var: DATA_string { $$.node = Variable(p, *$1.text); }
   | DATA_inumber { $$.node = Make<ExprConstant>(p, $1.number); }
   ;

sys: KEY_sys '(' DATA_inumber DATA_string expr ')' {
         $$.node = Make<ExprSysCall>(p, p->state->doc->SysSlot(), $3.number, *$4.text, $5.node);
     }
   | KEY_sys '(' DATA_string DATA_string expr ')' {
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
   ;

%%

namespace {

bool IsWordStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(int c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsCommandChar(int c) { return IsWordChar(c) || c == '+' || c == '-' || c == '*' || c == '/'; }
bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

int scriptyylex(SCRIPTYYSTYPE* value, ScriptParser* p) {
    const std::string& t = *p->text;
    auto at = [&](size_t k) -> int {
        const size_t i = p->position + k;
        return i < t.size() ? static_cast<unsigned char>(t[i]) : -1;
    };
    auto word = [&](size_t n) {
        p->words.push_back(t.substr(p->position, n));
        p->position += n;
        value->text = &p->words.back();
    };
    value->number = 0;
    value->text = nullptr;
    value->node = nullptr;
    for (;;) {
        const int c = at(0);
        if (c < 0) return 0;
        if (p->commandMode) {
            if (IsSeparator(c)) {
                ++p->position;
                continue;
            }
            if (IsCommandChar(c)) {
                size_t n = 1;
                while (IsCommandChar(at(n))) ++n;
                word(n);
                p->afterSys = false;
                p->commandMode = false;
                return SC_DATA_string;
            }
            p->state->Echo(static_cast<char>(c));
            ++p->position;
            continue;
        }
        if (IsWordStart(c)) {
            size_t n = 1;
            while (IsWordChar(at(n))) ++n;
            if (n == 3 && (t[p->position] | 0x20) == 's' && (t[p->position + 1] | 0x20) == 'y' &&
                (t[p->position + 2] | 0x20) == 's') {
                p->position += 3;
                p->afterSys = true;
                return SC_KEY_sys;
            }
            word(n);
            if (p->afterSys) p->commandMode = true;
            return SC_DATA_string;
        }
        if (IsDigit(c)) {
            size_t n = 1;
            while (IsDigit(at(n))) ++n;
            value->number = WrapToInt32(std::atof(t.substr(p->position, n).c_str()));
            p->position += n;
            if (p->afterSys) p->commandMode = true;
            return SC_DATA_inumber;
        }
        ++p->position;
        switch (c) {
            case '=': case '+': case '-': case '*': case '/': case '(': case ')': return c;
            case '\n': p->state->CountLine(); continue;
            case ' ': case '\t': case '\r': case ',': case ';': continue;
            default: p->state->Error("Unknown token %c", c); continue;
        }
    }
}

}  // namespace

int ParseTalkScript(TalkParseState* state, TalkNode* node, const std::string& text) {
    // A fresh scanner for every script: normal mode, no pending system call.
    ScriptParser parser{state, node, &text, 0, false, false, nullptr, {}};
    node->script = nullptr;
    const int result = scriptyyparse(&parser);
    if (node->script == nullptr || parser.list == nullptr || result != 0) {
        parser.list = node->Exprs().Make<ExprList>();
        node->script = parser.list;
    }
    if (result != 0) {
        // Reported with its file and line, a script that cannot be read does
        // nothing (half of it could leave the game's state half changed) and,
        // unlike an unknown character or an undefined name, does not fail
        // the load.
        const int errorsBefore = state->doc->errorCount;
        state->Error("script error");
        state->doc->errorCount = errorsBefore;
    }
    return result;
}
