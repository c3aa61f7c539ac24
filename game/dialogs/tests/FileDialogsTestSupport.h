// What the in-game menu and file dialog tests share: a temporary profile
// and save folder, saved games made as small text files that a stand-in
// preview reader understands ("PREVIEW <group> <sp|mp> <name>"), the
// network save requests and pause messages sent, and the game facts the
// menu reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "game/dialogs/GameFileListInsert.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/profile/PlayerProfile.h"
#include "game/startup/StartupState.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"

namespace filedialog_test {

inline SIngameGameFacts& Facts() {
  static SIngameGameFacts facts;
  return facts;
}
inline SIngameGameFacts ReadFacts() { return Facts(); }

// "PREVIEW <group> <sp|mp> <name...>"; anything else cannot be read.
inline bool ReadStandInPreview(const char* path, SGameFilePreview& preview) {
  std::string linux(path);
  for (char& c : linux) {
    if (c == '\\') c = '/';
  }
  std::ifstream in(linux, std::ios::binary);
  std::string word;
  if (!(in >> word) || word != "PREVIEW") return false;
  std::string kind;
  if (!(in >> preview.iGroup >> kind) || (kind != "sp" && kind != "mp")) return false;
  preview.iMultiplayer = kind == "mp" ? 1 : 0;
  std::getline(in, preview.strName);
  if (!preview.strName.empty() && preview.strName.front() == ' ') preview.strName.erase(0, 1);
  return true;
}

class FileDialogFixture : public gamedialog_test::GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    static int s_counter = 0;
    m_Root = std::filesystem::temp_directory_path() /
             ("vorna_dlg_" + std::to_string(::getpid()) + "_" + std::to_string(++s_counter));
    std::filesystem::remove_all(m_Root);
    std::filesystem::create_directories(m_Root / "Profile1" / "SavedGame" / "Singleplayer");
    std::filesystem::create_directories(m_Root / "Profile1" / "SavedGame" / "Multiplayer");
    std::filesystem::create_directories(m_Root / "Replay");
    m_strOldProfile = g_PlayerProfile.GetFolder();
    g_PlayerProfile.SetFolder((m_Root.string() + "/Profile1/").c_str());
    m_strOldSave = g_Startup.szSavePath;
    std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s/", m_Root.string().c_str());
    Facts() = SIngameGameFacts{};
    Facts().bHost = true;
    SetIngameGameFactsSource(&ReadFacts);
    SetGameFilePreviewReader(&ReadStandInPreview);
    Saves().clear();
    CNetGamePeer::SetMessageSink(&Record);
    // Texts come from the dialogs' own defaults unless a test gives a table.
    m_pfnOldLookup = g_pfnXxxErrorTableLookup;
    g_pfnXxxErrorTableLookup = nullptr;
  }
  void TearDown() override {
    g_pfnXxxErrorTableLookup = m_pfnOldLookup;
    FlushRetiredGameObjects();
    SetGameFilePreviewReader(nullptr);
    SetIngameGameFactsSource(nullptr);
    g_PlayerProfile.SetFolder(m_strOldProfile.c_str());
    std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s", m_strOldSave.c_str());
    std::filesystem::remove_all(m_Root);
    GameDialogFixture::TearDown();
  }

  // The names of the network save requests sent.
  static std::vector<std::string>& Saves() {
    static std::vector<std::string> saves;
    return saves;
  }
  static void Record(BYTE player, const BYTE* record, DWORD size, DWORD flag) {
    if (size > 0 && record[0] == kNetMsgSave) {
      SNetMsgSave save;
      if (NetDecode(record, size, save) == 0) Saves().push_back(save.strName);
      return;
    }
    RecordMessage(player, record, size, flag);
  }

  std::filesystem::path SingleFolder() const { return m_Root / "Profile1" / "SavedGame" / "Singleplayer"; }
  std::filesystem::path MultiFolder() const { return m_Root / "Profile1" / "SavedGame" / "Multiplayer"; }
  std::filesystem::path ReplayFolderPath() const { return m_Root / "Replay"; }
  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static void PutSave(const std::filesystem::path& folder, const std::string& file, const std::string& name,
                      int group = 1, bool multiplayer = false) {
    Write(folder / file, "PREVIEW " + std::to_string(group) + (multiplayer ? " mp " : " sp ") + name + "\n");
  }
  // The texts of the list's rows, top to bottom.
  static std::vector<std::string> Rows(CGuiFileList* list) {
    std::vector<std::string> rows;
    for (INT r = 0; r < list->GetRowCount(); ++r) rows.emplace_back(list->GetEntry(r)->GetText().GetText());
    return rows;
  }
  static INT RowOf(CGuiFileList* list, const char* text) {
    for (INT r = 0; r < list->GetRowCount(); ++r) {
      if (std::string(list->GetEntry(r)->GetText().GetText()) == text) return r;
    }
    return -1;
  }
  // The end of a save arrives from the network game.
  static void PostSaveResult(DWORD code) { NetPostNotice(kNetNoticeSaveResult, 0, code, 0, ""); }

  std::filesystem::path m_Root;
  std::string m_strOldProfile;
  std::string m_strOldSave;
  PFN_XXXERRORTABLELOOKUP m_pfnOldLookup = nullptr;
};

}  // namespace filedialog_test
