/*
 * Turns the head of a script command into a keyword id, a sign and the text behind the first
 * underscore, by walking the one constant table in its search order.
 */
#include "game/script/script_keywords.h"

#include "game/script/script_command.h"
#include "game/script/script_executor.h"

constinit const ScriptKeywordTable g_scriptKeywords;

int32_t ScriptKeywordTable::ParseToken(std::string_view upperText, std::string_view* rest,
                                       int32_t* op) const {
    int32_t sign = kScriptSet;
    std::string_view command = upperText;
    if (!command.empty() && command[0] == '+') {
        sign = kScriptAdd;
        command.remove_prefix(1);
    } else if (!command.empty() && command[0] == '-') {
        sign = kScriptSubtract;
        command.remove_prefix(1);
    }
    if (op != nullptr) *op = sign;
    if (rest != nullptr) {
        // Always a view into the text, empty at its end when there is no
        // underscore, so callers can map it back onto their copy.
        const size_t underscore = ScriptFind(upperText, '_');
        *rest = underscore == std::string_view::npos ? upperText.substr(upperText.size())
                                                     : upperText.substr(underscore + 1);
    }
    // The match need not reach the underscore, so table order decides: "+ITEMGROUP_7" gives op 1,
    // rest "7" and kKwItemGroup, because ITEMGROUP is tried before ITEM. An empty command matches
    // nothing and yields 0.
    for (const ScriptKeyword& k : entries_) {
        if (command.starts_with(k.text)) return k.id;
    }
    return kKwNone;
}

const char* ScriptKeywordTable::KeywordOf(int32_t id) const {
    for (const ScriptKeyword& k : entries_) {
        if (k.id == id) return k.text;
    }
    return nullptr;
}
