/* The talk markup grammar: talks of nested sequence, random and optional
   lists and sentences, "define" blocks and "string" definitions. Error
   alternatives report a message and let the parse go on. */

%define api.pure full
%define api.prefix {talkyy}
%define api.token.prefix {TT_}
%define api.value.type {TalkValue}
%parse-param {TalkParseState* state}
%lex-param {TalkParseState* state}

%code requires {
#include "talk/talk_parse.h"
#define TALKYYSTYPE_IS_TRIVIAL 1
}

%code {
#include <cstdio>
#include <cstdlib>

namespace {

int talkyylex(TALKYYSTYPE* value, TalkParseState* s) { return TalkLex(value, s); }
// The parser's own messages are not shown; the error alternatives report.
void talkyyerror(TalkParseState*, const char*) {}

TalkNode* Cur(TalkParseState* s) { return s->currentNode; }
const std::string& T(const TalkValue& v) {
    static const std::string kEmpty;
    return v.text != nullptr ? *v.text : kEmpty;
}

void OpenTalk(TalkParseState* s) {
    if (s->currentTalk) s->doc->KeepAbandoned(std::move(s->currentTalk));
    s->currentTalk = std::make_unique<TalkBlock>();
    s->currentTalk->InheritDocumentDefaults(*s->doc);
    s->currentNode = s->currentTalk.get();
    s->nodeStack.push_back(s->currentNode);
}

template <typename T>
void OpenNode(TalkParseState* s) {
    auto node = std::make_unique<T>();
    T* raw = node.get();
    s->currentNode = raw;
    if (!s->nodeStack.empty()) {
        TalkNode* parent = s->nodeStack.back();
        raw->SetParent(parent);
        parent->AddChild(std::move(node));
    } else {
        s->doc->KeepAbandoned(std::move(node));
    }
    s->nodeStack.push_back(raw);
}

void CloseTalk(TalkParseState* s) {
    if (s->currentTalk) s->doc->AddTalk(std::move(s->currentTalk));
    if (!s->nodeStack.empty()) s->nodeStack.pop_back();
    s->currentNode = nullptr;
}

void CloseNode(TalkParseState* s) {
    if (!s->nodeStack.empty()) s->nodeStack.pop_back();
    s->currentNode = s->nodeStack.empty() ? nullptr : s->nodeStack.back();
}

void SetText(TalkParseState* s, const std::string& text) {
    TalkNode* node = Cur(s);
    if (node == nullptr || node->kind != kTalkSentenceKind) return;
    auto* sentence = static_cast<TalkSentence*>(node);
    if (text.size() >= 2 && text[0] == '#' && text[1] == '#') {
        const std::string name = text.substr(2);
        auto it = s->strings.find(name);
        if (it != s->strings.end()) {
            sentence->text = it->second;
        } else {
            s->Error("string %s is not defined", name.c_str());
        }
        return;
    }
    sentence->text = text;
}

void AddString(TalkParseState* s, const std::string& name, const std::string& text) {
    if (!s->strings.emplace(name, text).second) s->Error("string %s already defined", name.c_str());
}

void DefineInt(TalkParseState* s, const std::string& name, float number) {
    s->doc->AddDefine(name, std::make_unique<ExprVariable>(name, WrapToInt32(number)));
}

void Color3(TalkColor* c, float r, float g, float b) {
    c->red = r;
    c->green = g;
    c->blue = b;
}
void ColorText(TalkColor* c, const std::string& text) {
    std::sscanf(text.c_str(), "%f,%f,%f", &c->red, &c->green, &c->blue);
}
void PairText(TalkPair* p, const std::string& text) { std::sscanf(text.c_str(), "%f,%f", &p->x, &p->y); }
float NumberText(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

std::string Lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Runs `apply` on the current node when there is one.
#define ON_NODE(statement)                \
    do {                                  \
        if (TalkNode* n = Cur(state)) {   \
            statement;                    \
        }                                 \
    } while (0)

}  // namespace
}

%token KEY_talk 258 KEY_begindefine 259 KEY_enddefine 260 KEY_string 261
%token KEY_sl 262 KEY_rl 263 KEY_ol 264 KEY_li 265 KEY_aname 266 KEY_func 267
%token KEY_link 268 KEY_speaker 269 KEY_event 270 KEY_pevent 271 KEY_audio 272
%token KEY_pose 273 KEY_position 274 KEY_size 275 KEY_font 276 KEY_fontsize 277
%token KEY_fontcolor 278 KEY_int 279 KEY_color 280 KEY_bgcolor 281 KEY_opaque 282
%token KEY_linexstep 283 KEY_lineystep 284 KEY_fontxstep 285 KEY_fontystep 286
%token KEY_selectedcolor 287 KEY_speakercolor 288 KEY_headerspace 289 KEY_header 290
%token KEY_if 291 KEY_script 292 KEY_switch 293 KEY_speed 294 KEY_vector2 295
%token KEY_vector3 296 KEY_highlight 297 KEY_endtag 298 KEY_border 299
%token DATA_string 300 DATA_number 301

%%

document: units | %empty ;

units: units unit | unit ;

unit: talk
    | define
    | string
    | error { state->Error("Structure error."); yyerrok; yyclearin; }
    ;

string: begin_str_tag DATA_string end_str_tag { AddString(state, T($1), T($2)); }
      | begin_str_tag DATA_string error { state->Error("</string> expected"); yyerrok; yyclearin; }
      | begin_str_tag error { state->Error("define string error"); yyerrok; yyclearin; }
      ;

begin_str_tag: '<' KEY_string DATA_string '>' { $$ = $3; }
             | '<' KEY_string DATA_string error { $$ = $3; state->Error("\">\" expected"); }
             | '<' KEY_string error { $$.text = nullptr; state->Error("define string error"); }
             ;

end_str_tag: KEY_endtag KEY_string '>'
           | KEY_endtag KEY_string error { state->Error("\">\" expected"); }
           | KEY_endtag error { state->Error("</string> expected"); }
           ;

define: begin_define definevars KEY_enddefine
      | begin_define KEY_enddefine
      | begin_define error { state->Error("</define> expected"); }
      ;

begin_define: KEY_begindefine { state->currentNode = state->doc; } ;

definevars: definevars definevar | definevar ;

definevar: intvar | vector2var | vector3var | assign ;

intvar: KEY_int DATA_string { DefineInt(state, T($2), 0); }
      | KEY_int DATA_string '=' DATA_number { DefineInt(state, T($2), $4.number); }
      ;

vector3var: vector3key DATA_string
          | vector3key DATA_string '=' DATA_number DATA_number DATA_number
          ;
vector3key: KEY_color | KEY_vector3 ;

vector2var: vector2key DATA_string
          | vector2key DATA_string '=' DATA_number DATA_number
          ;
vector2key: KEY_size | KEY_vector2 ;

assign: bgcolor | font | fontsize | fontcolor | fontxstep | fontystep | header | headerspace
      | highlight | linexstep | lineystep | opaque | position | size | speed | speaker
      | speakercolor | selectedcolor | border
      ;

talk: begin_talktag list_contain end_talktag
    | begin_talktag end_talktag
    ;

begin_talktag: '<' KEY_talk { OpenTalk(state); } talktag_trail ;

talktag_trail: tag_configures '>'
             | tag_configures error { state->Error("\">\" expected"); yyerrok; yyclearin; }
             | '>'
             | error { state->Error("\">\" expected"); yyerrok; yyclearin; }
             ;

tag_configures: tag_configures tag_configure | tag_configure ;

tag_configure: aname | audio | bgcolor | border | event | font | fontcolor | fontsize
             | fontxstep | fontystep | func | header | headerspace | highlight | if
             | linexstep | lineystep | link | opaque | pevent | pose | position | script
             | size | speed | speaker | speakercolor | selectedcolor | switch
             ;

end_talktag: KEY_endtag KEY_talk '>' { CloseTalk(state); }
           | KEY_endtag KEY_talk error { state->Error("\">\" expected"); }
           | KEY_endtag error { state->Error("\"</TALK>\" expected"); }
           ;

list_contain: list_contain list_item | list_item ;

list_item: sequence_list | random_list | optional_list | sentence ;

sequence_list: begin_sltag list_contain end_sltag | begin_sltag end_sltag ;
begin_sltag: '<' KEY_sl { OpenNode<TalkSequenceList>(state); } sltag_tail ;
sltag_tail: tag_configures '>'
          | tag_configures error { state->Error("\">\" expected"); }
          | '>'
          | error { state->Error("\">\" expected"); }
          ;
end_sltag: KEY_endtag KEY_sl '>' { CloseNode(state); }
         | KEY_endtag KEY_sl error { state->Error("\">\" expected"); }
         | KEY_endtag error { state->Error("\"</SL>\" expected"); }
         ;

random_list: begin_rltag list_contain end_rltag | begin_rltag end_rltag ;
begin_rltag: '<' KEY_rl { OpenNode<TalkRandomList>(state); } rltag_trail ;
rltag_trail: tag_configures '>'
           | tag_configures error { state->Error("\">\" expected"); }
           | '>'
           | error { state->Error("\">\" expected"); }
           ;
end_rltag: KEY_endtag KEY_rl '>' { CloseNode(state); }
         | KEY_endtag KEY_rl error { state->Error("\">\" expected"); }
         | KEY_endtag error { state->Error("\"</RL>\" expected"); }
         ;

optional_list: begin_oltag list_contain end_oltag | begin_oltag end_oltag ;
begin_oltag: '<' KEY_ol { OpenNode<TalkOptionalList>(state); } oltag_trail ;
oltag_trail: tag_configures '>'
           | tag_configures error { state->Error("\">\" expected"); }
           | '>'
           | error { state->Error("\">\" expected"); }
           ;
end_oltag: KEY_endtag KEY_ol '>' { CloseNode(state); }
         | KEY_endtag KEY_ol error { state->Error("\">\" expected"); }
         | KEY_endtag error { state->Error("\"</OL>\" expected"); }
         ;

sentence: begin_litag tail | begin_litag end_litag ;
tail: sentence_text end_litag | sentence_text list_contain end_litag ;
sentence_text: DATA_string { SetText(state, T($1)); } ;
begin_litag: '<' KEY_li { OpenNode<TalkSentence>(state); } litag_trail ;
litag_trail: tag_configures '>'
           | tag_configures error { state->Error("\">\" expected"); }
           | '>'
           | error { state->Error("\">\" expected"); }
           ;
end_litag: KEY_endtag KEY_li '>' { CloseNode(state); }
         | KEY_endtag KEY_li error { state->Error("\">\" expected"); }
         | KEY_endtag error { state->Error("\"</LI>\" expected"); }
         | error { state->Error("\"</LI>\" expected"); }
         ;

/* Attributes. */

aname: KEY_aname '=' DATA_string { ON_NODE(state->doc->AddNamedNode(T($3), n); n->name = T($3)); }
     | KEY_aname '=' error { state->Error("aname=\"????\" , no name assigned."); }
     | KEY_aname error { state->Error("aname=\"????\" , no name assigned."); }
     ;

audio: KEY_audio '=' DATA_string { ON_NODE(n->audio = T($3)); }
     | KEY_audio '=' error { state->Error("audio=\"????\", no filename assigned."); }
     | KEY_audio error { state->Error("audio=\"????\", no filename assigned."); }
     ;

bgcolor: KEY_bgcolor '=' DATA_number DATA_number DATA_number { ON_NODE(Color3(&n->bgColor, $3.number, $4.number, $5.number)); }
       | KEY_bgcolor '=' DATA_string { ON_NODE(ColorText(&n->bgColor, T($3))); }
       | KEY_bgcolor '=' error { state->Error("bgColor=\"??,??,??\""); }
       | KEY_bgcolor error { state->Error("bgColor=\"??,??,??\""); }
       ;

border: KEY_border '=' DATA_number { ON_NODE(n->border = WrapToInt32($3.number)); } ;

event: KEY_event '=' DATA_string { ON_NODE(n->event = T($3)); }
     | KEY_event '=' error { state->Error("event=\"????\" , no event assigned."); }
     | KEY_event error { state->Error("event=\"????\" , no event assigned."); }
     ;

font: KEY_font '=' DATA_string { ON_NODE(n->font = T($3)); }
    | KEY_font '=' error { state->Error("font=\"??\", no font assigned."); }
    | KEY_font error { state->Error("font=\"??\", no font assigned."); }
    ;

fontcolor: KEY_fontcolor '=' DATA_number DATA_number DATA_number { ON_NODE(Color3(&n->fontColor, $3.number, $4.number, $5.number)); }
         | KEY_fontcolor '=' DATA_string { ON_NODE(ColorText(&n->fontColor, T($3))); }
         | KEY_fontcolor '=' error { state->Error("missing color information"); }
         | KEY_fontcolor error { state->Error("missing color information"); }
         ;

fontsize: KEY_fontsize '=' DATA_number DATA_number { ON_NODE(n->fontSize.x = $3.number; n->fontSize.y = $4.number); }
        | KEY_fontsize '=' DATA_string { ON_NODE(PairText(&n->fontSize, T($3))); }
        | KEY_fontsize '=' DATA_number error { state->Error("missing font height"); }
        | KEY_fontsize '=' error { state->Error("missing font width & height"); }
        | KEY_fontsize error { state->Error("missing font width & height"); }
        ;

fontxstep: KEY_fontxstep '=' DATA_number { ON_NODE(n->fontXStep = $3.number); }
         | KEY_fontxstep '=' DATA_string { ON_NODE(n->fontXStep = NumberText(T($3))); }
         | KEY_fontxstep '=' error { state->Error("FontXStep=??"); }
         | KEY_fontxstep error { state->Error("FontXStep=??"); }
         ;

fontystep: KEY_fontystep '=' DATA_number { ON_NODE(n->fontYStep = $3.number); }
         | KEY_fontystep '=' DATA_string { ON_NODE(n->fontYStep = NumberText(T($3))); }
         | KEY_fontystep '=' error { state->Error("FontYStep=??"); }
         | KEY_fontystep error { state->Error("FontYStep=??"); }
         ;

func: KEY_func '=' DATA_string { ON_NODE(n->func = Lower(T($3))); }
    | KEY_func '=' error { state->Error("func=?? , no function assigned."); }
    | KEY_func error { state->Error("\"=xxx\" expected"); }
    ;

header: KEY_header '=' DATA_string { ON_NODE(n->header = T($3)); }
      | KEY_header '=' error { state->Error("header=\"???\""); }
      | KEY_header error { state->Error("header=\"???\""); }
      ;

headerspace: KEY_headerspace '=' DATA_number { ON_NODE(n->headerSpace = $3.number); }
           | KEY_headerspace '=' DATA_string { ON_NODE(n->headerSpace = NumberText(T($3))); }
           | KEY_headerspace '=' error { state->Error("headerspace=??"); }
           | KEY_headerspace error { state->Error("headerspace=??"); }
           ;

highlight: KEY_highlight '=' DATA_number DATA_number DATA_number { ON_NODE(Color3(&n->highlight, $3.number, $4.number, $5.number)); }
         | KEY_highlight '=' DATA_string { ON_NODE(ColorText(&n->highlight, T($3))); }
         | KEY_highlight '=' error { state->Error("HighLight=\"??,??,??\""); }
         | KEY_highlight error { state->Error("HighLight=\"??,??,??\""); }
         ;

if: KEY_if '=' DATA_string { ON_NODE(ParseTalkCondition(state, n, T($3))); }
  | KEY_if '=' error { state->Error("if=\"xxxx\""); }
  | KEY_if error { state->Error("if=\"xxxx\""); }
  ;

linexstep: KEY_linexstep '=' DATA_number { ON_NODE(n->lineXStep = $3.number); }
         | KEY_linexstep '=' DATA_string { ON_NODE(n->lineXStep = NumberText(T($3))); }
         | KEY_linexstep '=' error { state->Error("LineXStep=\"??\""); }
         | KEY_linexstep error { state->Error("LineXStep=\"??\""); }
         ;

lineystep: KEY_lineystep '=' DATA_number { ON_NODE(n->lineYStep = $3.number); }
         | KEY_lineystep '=' DATA_string { ON_NODE(n->lineYStep = NumberText(T($3))); }
         | KEY_lineystep '=' error { state->Error("LineYStep=\"??\""); }
         | KEY_lineystep error { state->Error("LineYStep=\"??\""); }
         ;

link: KEY_link '=' DATA_string { ON_NODE(n->link = T($3)); }
    | KEY_link '=' error { state->Error("link=?? , no link assigned."); }
    | KEY_link error { state->Error("\"=xxx\" expected"); }
    ;

opaque: KEY_opaque '=' DATA_number { ON_NODE(n->opaque = $3.number); }
      | KEY_opaque '=' DATA_string { ON_NODE(n->opaque = NumberText(T($3))); }
      | KEY_opaque '=' error { state->Error("opaque=\"??\""); }
      | KEY_opaque error { state->Error("opaque=\"??\""); }
      ;

pevent: KEY_pevent '=' DATA_string { ON_NODE(n->preEvent = T($3)); }
      | KEY_pevent '=' error { state->Error("pevent=?? , no prefix action event assigned."); }
      | KEY_pevent error { state->Error("\"=xxx\" expected"); }
      ;

pose: KEY_pose '=' DATA_string { ON_NODE(n->pose = T($3)); } ;

position: KEY_position '=' DATA_number DATA_number { ON_NODE(n->position.x = $3.number; n->position.y = $4.number); }
        | KEY_position '=' DATA_string { ON_NODE(PairText(&n->position, T($3))); }
        | KEY_position '=' error { state->Error("Position=\"??,??\""); }
        | KEY_position error { state->Error("Position=\"??,??\""); }
        ;

script: KEY_script '=' DATA_string { ON_NODE(ParseTalkScript(state, n, T($3))); }
      | KEY_script '=' error { state->Error("script=\"????\""); }
      | KEY_script error { state->Error("script=\"????\""); }
      ;

size: KEY_size '=' DATA_number DATA_number { ON_NODE(n->size.x = $3.number; n->size.y = $4.number); }
    | KEY_size '=' DATA_string { ON_NODE(PairText(&n->size, T($3))); }
    | KEY_size '=' error { state->Error("size=\"??,??\""); }
    | KEY_size error { state->Error("size=\"??,??\""); }
    ;

selectedcolor: KEY_selectedcolor '=' DATA_number DATA_number DATA_number { ON_NODE(Color3(&n->selectedColor, $3.number, $4.number, $5.number)); }
             | KEY_selectedcolor '=' DATA_string { ON_NODE(ColorText(&n->selectedColor, T($3))); }
             | KEY_selectedcolor '=' error { state->Error("SelectedColor=\"??,??,??\""); }
             | KEY_selectedcolor error { state->Error("SelectedColor=\"??,??,??\""); }
             ;

speaker: KEY_speaker '=' DATA_string { ON_NODE(n->speaker = T($3); n->speakerIsPlayer = T($3) == kTalkPlayerSpeaker ? 1 : 0); }
       | KEY_speaker '=' error { state->Error("Speaker=\"????\", no speaker assigned"); }
       | KEY_speaker error { state->Error("Speaker=\"????\", no speaker assigned"); }
       ;

speakercolor: KEY_speakercolor '=' DATA_number DATA_number DATA_number { ON_NODE(Color3(&n->speakerColor, $3.number, $4.number, $5.number)); }
            | KEY_speakercolor '=' DATA_string { ON_NODE(ColorText(&n->speakerColor, T($3))); }
            | KEY_speakercolor '=' error { state->Error("SpeakerColor=\"??,??,??\""); }
            | KEY_speakercolor error { state->Error("SpeakerColor=\"??,??,??\""); }
            ;

speed: KEY_speed '=' DATA_number { ON_NODE(n->speed = $3.number); }
     | KEY_speed '=' DATA_string { ON_NODE(n->speed = NumberText(T($3))); }
     | KEY_speed '=' error { state->Error("Speed=\"??\""); }
     | KEY_speed error { state->Error("Speed=\"??\""); }
     ;

switch: KEY_switch '=' DATA_string { ON_NODE(n->switchName = T($3)); }
      | KEY_switch '=' error { state->Error("switch=\"????\""); }
      | KEY_switch error { state->Error("switch=\"????\""); }
      ;

%%

int TalkParse(TalkParseState* state) { return talkyyparse(state); }
