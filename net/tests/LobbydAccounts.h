// A running lobby service for the tests of two or more players: its data
// folder with a throwaway certificate, accounts "<nick>" with the e-mail
// "<nick>@example.org" and the password "riverstone", and the console
// variables that point the game's lobby (and its web pages) at it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "net/tests/LobbyTlsTestSupport.h"

class CLobbydAccounts {
 public:
  // Makes the certificate and the accounts and starts the service: an
  // empty text, or what failed.
  std::string Start(const std::vector<std::string>& nicks) {
    if (!LobbydMakeCertificate(m_Folder.Path())) return "no certificate";
    m_pService = std::make_unique<CLobbydProcess>(m_Folder.Path());
    for (const std::string& nick : nicks)
      if (m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", nick, nick + "@example.org"},
                          "riverstone\n") != 0)
        return "add-account " + nick + " failed";
    if (!m_pService->Start(0)) return "the service did not start";
    return std::string();
  }
  // inet_LobbyServer and inet_CaFile (the lobby's console variables
  // registered).
  void PointConsole() const {
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(Port()));
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
  }
  // inet_WebServer too: the statistics pages the service answers.
  void PointWebPages() const { Set("inet_WebServer", "https://127.0.0.1:" + std::to_string(Port())); }
  void Stop() { m_pService.reset(); }
  int Port() const { return m_pService != nullptr ? m_pService->Port() : 0; }
  const std::string& Folder() const { return m_Folder.Path(); }
  CLobbydProcess* Service() const { return m_pService.get(); }

 private:
  static void Set(const char* name, const std::string& value) {
    if (g_pConsole != nullptr && g_pConsole->FindVariable(name) > 0)
      g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
};
