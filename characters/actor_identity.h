// Who one character is and where it came from: its number on the link, its
// name and kind (0 the local player, 1 a remote player, 2 a trigger prop,
// 3 a server character), the character file and the folder the stage names
// it in, the prototype a server character copied its model from, its
// character number and the definition that number acquired. Owned by its
// Actor; the definition is acquired and released through the actor's
// services.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "characters/template_ref.h"

class CharDefinition;

class ActorIdentity {
  public:
    // The kinds, one set for every caller.
    static constexpr int32_t kLocalPlayer = 0, kRemotePlayer = 1, kTriggerProp = 2, kServerCharacter = 3;

    int32_t NetId() const { return netId_; }
    void SetNetId(int32_t v) { netId_ = v; }
    const std::string& Name() const { return name_; }
    void SetName(std::string v) { name_ = std::move(v); }
    int32_t Kind() const { return kind_; }
    void SetKind(int32_t v) { kind_ = v; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string v) { fileName_ = std::move(v); }
    const std::string& Dir() const { return dir_; }
    void SetDir(std::string v) { dir_ = std::move(v); }
    const TemplateRef& Template() const { return templateRef_; }
    int32_t CharNumber() const { return charNumber_; }
    void SetCharNumber(int32_t v) { charNumber_ = v; }
    CharDefinition* CharDef() const { return charDef_; }
    void SetCharDef(CharDefinition* v) { charDef_ = v; }
    // A server character as the server names it: its shown name, its entity
    // id and its character number.
    void TakeServerIdentity(std::string name, int32_t netId, int32_t charNumber) {
        name_ = std::move(name);
        netId_ = netId;
        charNumber_ = charNumber;
    }

    // A player's shown name: a remote player's as the server relays it, the
    // local player's its model's name when it is made, then as its record or
    // the player it stands in for holds it.
    void TakePlayerName(std::string name) { name_ = std::move(name); }
    // Its number on the link: a player's id, or the entity id of an object
    // of the level the server moves.
    void TakeLinkId(int32_t id) { netId_ = id; }
    // No number on the link until the server gives one.
    void AwaitLinkId() { netId_ = -1; }
    // A copy of a loaded prototype: the file it comes from, the folder the
    // stage names it in (null keeps the one it has) and the prototype it
    // holds until DropTemplate.
    void TakeTemplate(const char* dir, std::string file, TemplateRef ref) {
        if (dir != nullptr) dir_ = dir;
        fileName_ = std::move(file);
        templateRef_ = ref;
    }
    // The prototype went back to its cache.
    void DropTemplate() { templateRef_ = TemplateRef(); }

  private:
    int32_t netId_ = -1;
    std::string name_;
    int32_t kind_ = 0;
    std::string fileName_;
    std::string dir_;          // the folder the stage names the file in
    TemplateRef templateRef_;  // the prototype a server character copied its model from
    int32_t charNumber_ = -1;
    CharDefinition* charDef_ = nullptr;
};
