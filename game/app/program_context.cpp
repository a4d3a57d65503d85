#include "game/app/program_context.h"

#include "game/net/net_glue.h"
#include "game/world/program_managers.h"
#include "ui/ui_manager.h"

ProgramContext::ProgramContext() : ui_(std::make_unique<UiManager>()) {}

ProgramContext::~ProgramContext() {
    // The glue still points at the managers' definitions: it goes first.
    CloseGlue();
    managers_.reset();
}

void ProgramContext::Open() {
    managers_ = std::make_unique<ProgramManagers>();
    glue_ = std::make_unique<netglue::NetGlue>();
    glue_->SetGameServerPort(net_.GameServerPort());
    glue_->SetLinkTimeout(net_.LinkTimeoutMs());
}

void ProgramContext::StopServer() {
    if (glue_) glue_->ShutdownLocalServer();
}

void ProgramContext::DestroyManagers(void (*onDeleted)(const char* name)) {
    if (managers_) managers_->Destroy(onDeleted);
}

void ProgramContext::CloseGlue() {
    if (!glue_) return;
    // The world is gone: the glue's last shutdown must not reach it.
    glue_->SetNetClientDefaults(nullptr, 0);
    glue_.reset();
}
