#include "game/settings/GameSessionLink.h"

#include "game/players/PlayerSession.h"
#include "game/profile/PlayerProfile.h"
#include "game/startup/StartupState.h"

namespace {

IGameSessionLink g_DefaultSessionLink;
IGameSessionLink* g_pSessionLink = nullptr;

}  // namespace

DWORD IGameSessionLink::GetSessionFlags() const { return g_PlayerSession.dwFlags; }

int IGameSessionLink::GetGameMode() const { return g_PlayerSession.iGameMode; }

std::string IGameSessionLink::GetInstallFolder() const { return g_Startup.szInstallPath; }

std::string IGameSessionLink::GetDataFolder() const { return g_Startup.szDataPath; }

std::string IGameSessionLink::GetSaveFolder() const { return g_Startup.szSavePath; }

std::string IGameSessionLink::GetProfileFolder() const { return g_PlayerProfile.GetFolder(); }

const CXxxAppInfo& IGameSessionLink::GetAppInfo() const { return g_Startup.appInfo; }

const CXxxAppInfo& IGameSessionLink::GetEditorAppInfo() const { return g_Startup.editorAppInfo; }

IGameSessionLink& XxxGameSessionLink() { return g_pSessionLink != nullptr ? *g_pSessionLink : g_DefaultSessionLink; }

void XxxSetGameSessionLink(IGameSessionLink* pLink) { g_pSessionLink = pLink; }
