/*
 * Defined here because destroying a talk needs the complete TalkSession type.
 */
#include "game/world/talk_focus.h"

#include "talk/talk_session.h"

TalkFocus::TalkFocus() = default;
TalkFocus::~TalkFocus() = default;

void TalkFocus::SetTalk(std::unique_ptr<TalkSession> talk) {
    talk_ = std::move(talk);
}
