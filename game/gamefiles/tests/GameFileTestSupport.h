// A session link of the tests' own making, a temporary folder tree and
// small writers of packages and archives for the game-file tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "files/Console.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "files/tests/PropertyArchiveBytes.h"
#include "game/settings/GameSessionLink.h"
#include "game/settings/GameSettings.h"

inline GUID TestGuid(const char* text);
inline const GUID kTestAppUuid = TestGuid("{6A1B0C2D-0000-4000-8000-000000000001}");

class CTestSessionLink : public IGameSessionLink {
 public:
  DWORD GetSessionFlags() const override { return dwFlags; }
  int GetGameMode() const override { return iGameMode; }
  bool IsMultiplayer() const override { return bMultiplayer; }
  bool HasStagingRoom() const override { return bStagingRoom; }
  bool IsStagingRoomHost() const override { return bHost; }
  std::string GetInstallFolder() const override { return install; }
  std::string GetDataFolder() const override { return data; }
  std::string GetSaveFolder() const override { return save; }
  std::string GetProfileFolder() const override { return profile; }
  const CXxxAppInfo& GetAppInfo() const override { return app; }
  const CXxxAppInfo& GetEditorAppInfo() const override { return editor; }

  DWORD dwFlags = 0;
  int iGameMode = 0;
  bool bMultiplayer = false;
  bool bStagingRoom = false;
  bool bHost = false;
  std::string install, data, save, profile;
  CXxxAppInfo app;
  CXxxAppInfo editor;
};

// Installs the link for one test and takes it out again.
class CScopedSessionLink {
 public:
  explicit CScopedSessionLink(CTestSessionLink& link) { XxxSetGameSessionLink(&link); }
  ~CScopedSessionLink() { XxxSetGameSessionLink(nullptr); }
};

// The console with the settings' variables for one test: made when there
// is none, and shut down again at the end when it was made here.
class CScopedSettingsConsole {
 public:
  CScopedSettingsConsole() {
    if (g_pConsole == nullptr) {
      CreateConsole(0, CONSOLE_VERSION);
      m_bCreated = true;
    }
    CGameSettings::RegisterConsoleVariables();
  }
  ~CScopedSettingsConsole() {
    if (m_bCreated && g_pConsole != nullptr) g_pConsole->Shutdown();
  }

 private:
  bool m_bCreated = false;
};

inline std::string ConsoleText(const char* name) {
  const int index = g_pConsole->FindVariable(name);
  return index > 0 ? g_pConsole->GetVariableString(index) : std::string("<none>");
}

inline void SetConsoleText(const char* name, const char* value) {
  g_pConsole->SetVariable(g_pConsole->FindVariable(name), "%s", value);
}

// A folder of its own below the system's temporary folder, removed at the
// end; paths handed out with a '/' at the end.
class CTempTree {
 public:
  CTempTree() {
    static int counter = 0;
    root = std::filesystem::temp_directory_path() /
           ("vorna_gamefile_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  ~CTempTree() {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  std::string Folder(const std::string& sub) const {
    std::filesystem::create_directories(root / sub);
    return (root / sub).string() + "/";
  }
  std::filesystem::path root;
};

inline void WriteFileBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The GUID of a text in braces.
inline GUID TestGuid(const char* text) {
  GUID guid{};
  const std::string inner = std::string(text).substr(1, 36);
  XxxParseGuid(&guid, inner.c_str());
  return guid;
}

// Bytes of a property archive written by the function, bin or XML form.
template <class F>
std::vector<BYTE> WriteArchiveBytes(bool xml, F write) {
  return WritePropertyArchiveBytes(xml, write);
}

// Runs read over an archive of the bytes.
template <class F>
void ReadArchiveBytes(const std::vector<BYTE>& bytes, bool xml, F read) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  if (xml) {
    CXmlPropertyArchive archive(&stream);
    archive.BeginRead();
    read(static_cast<IPropertyArchive&>(archive));
  } else {
    CBinPropertyArchive archive(&stream);
    archive.BeginRead();
    read(static_cast<IPropertyArchive&>(archive));
  }
}
