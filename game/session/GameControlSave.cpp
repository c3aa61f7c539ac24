// Saved games and replays: the packed archive with its entries, the
// temporary and final names, the save commands, the last replay and the
// emergency save of a crash.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "core/containers/TextUtilities.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/Paths.h"
#include "files/Console.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "files/PropertyArchive.h"
#include "files/VrnFileException.h"
#include "files/XxxFileHeader.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/GameFilePackage.h"
#include "game/gamefiles/GamePaths.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/session/ReplayChecksums.h"
#include "game/settings/GameModeParams.h"
#include "game/settings/GameSessionLink.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/server/GSReplay.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"
#include "net/NetSystem.h"
#include "platform/win32/Win32FileSearch.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Time.h"
#include "world/lights/StaticLightControl.h"
#include "world/scenario/Scenario.h"
#include "world/visual/W3EntityControl.h"

namespace {

// Builds one pack archive in memory from named entries and either brings it to disk by way of a
// temporary file or hands its bytes to a stream. SaveGame and SaveReplay check the name, choose
// the folder and call WriteGameArchive, which turns the exceptions of WriteGameArchiveSteps into a
// result code and removes a leftover temporary file. The console commands test the session's state
// first, only to print a clearer reason. OnFatalException calls WriteGameArchive without a path,
// with m_bFatalSave set to loosen one of the checks. StartGameSteps reads the entries back, so
// their names and inner order must match what it expects.
constexpr const char kLastReplayFile[] = "LastReplay.rep";

// The text after the last '.' that follows the last separator; npos when
// the name part has no '.'.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder: in "dir.v2\save" the dot is at 3 and the
  // separator at 6, so the name has no extension.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

// Index of the first character after the last separator: 2 for "a\b.sav", 0 for a bare name.
std::size_t NamePart(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? 0 : sep + 1;
}

// Deletes the file when it is there; false when it stays.
bool DeleteIfThere(const std::string& path) {
  if (!XxxFileExists(path.c_str())) return true;
  // Windows may only mark a file for deletion while another handle is open, so success of the call
  // is not enough: the name must be gone before it can be used again.
  return DeleteFileA(path.c_str()) != 0 && !XxxFileExists(path.c_str());
}

// Replaces an existing file, since CREATE_ALWAYS empties it. WriteGameArchiveSteps relies on that
// when it writes the same temporary file a second time.
void WriteWholeFile(const std::string& path, const BYTE* data, DWORD size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw CVrnFileException(XXX_E_OPENFAILED, path.c_str());
  DWORD written = 0;
  // With size 0 nothing is written and written stays 0, so an empty file counts as a success. A
  // short write counts as a failure below, and the handle is closed before either outcome.
  const BOOL ok = size == 0 || WriteFile(file, data, size, &written, nullptr);
  CloseHandle(file);
  if (!ok || written != size) throw CVrnFileException(XXX_E_OPENFAILED, path.c_str());
}

// One entry queued into the archive and written out at once.
void AddEntry(CPackArchive& archive, const char* name, const BYTE* data, int size) {
  CMemoryStream input;
  input.OpenRead(data, size);
  archive.AddFileFromMemory(name, &input, -1, nullptr);
  // The queued entry reads from the local input stream, so it has to be written out before this
  // function returns.
  archive.Flush();
}

// Gives the network a turn between the steps of a save, which otherwise runs to its end on the
// calling thread.
void ThinkNetwork() { CNet::Think(true); }

// The campaign's Uuid: from the entry up to the first of Type 0 (or the
// last with a parent).
GUID CampaignUuidOf(const CCampaignEntry* entry) {
  // Without a campaign entry the result is a zeroed GUID. The loop below ends at the root at the
  // latest, because an entry without a parent stops it.
  if (entry == nullptr) return GUID{};
  while (entry->Type != 0 && entry->GetParent() != nullptr) entry = entry->GetParent();
  return entry->Uuid;
}

bool LobbiedMultiplayer() { return XxxGameSessionLink().IsMultiplayer() && XxxGameSessionLink().HasStagingRoom(); }

// A binary entry: the owner's bytes, added when there are any.
template <class Write>
void AddBinaryEntry(CPackArchive& archive, const char* name, Write&& write) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    write(stream);
  }
  // An owner that writes nothing leaves no entry at all, rather than an empty one.
  if (array.count > 0) AddEntry(archive, name, array.items, static_cast<int>(array.count));
}

}  // namespace

// The result always ends in ".tmp", which the caller cuts off again for the final name. "Foo" and
// "Foo." both give "Foo.sav.tmp" for a saved game, and "Foo.sav" gives "Foo.sav.tmp"; an extension
// already there is kept, whatever it is.
std::string CGameControl::GameArchiveTempName(const char* pszPath, bool bReplay) {
  const std::string path = pszPath != nullptr ? pszPath : "";
  const std::size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return path + (bReplay ? ".rep.tmp" : ".sav.tmp");
  if (dot + 1 == path.size()) return path + (bReplay ? "rep.tmp" : "sav.tmp");
  return path + ".tmp";
}

// Returns 0 when the save may go ahead. It needs a running game that is not itself a replay; the
// remaining conditions differ between the two kinds of file.
DWORD CGameControl::CheckSaveAllowed(bool bReplay) const {
  if ((m_dwFlags & GAMECONTROL_FLAG_RUNNING) == 0) return GAMECONTROL_E_NOTAVAILABLE;
  if (m_iGameMode == GAMECONTROL_MODE_REPLAY) return GAMECONTROL_E_NOTAVAILABLE;
  const bool campaign = (m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) != 0;
  if (bReplay) {
    // A replay needs the recording from the game's first frame, and the frame checksums are
    // recorded only for a new game, so a loaded game cannot give one.
    if (campaign || m_iGameMode != GAMECONTROL_MODE_NEWGAME || IsChessScenario()) return GAMECONTROL_E_NOTAVAILABLE;
  } else if (LobbiedMultiplayer()) {
    if (campaign) return GAMECONTROL_E_NOTAVAILABLE;
    // The emergency save passes here for a lobbied standard game, which a normal save refuses. The
    // campaign test above holds for both.
    if (!m_bFatalSave && (m_dwFlags & GAMECONTROL_FLAG_CUSTOM) == 0) return GAMECONTROL_E_NOTAVAILABLE;
  }
  return 0;
}

void CGameControl::GameStartData(IPropertyArchive& archive, bool bReplay) {
  SGameControlEntry entry;
  entry.bCustomGame = (m_dwFlags & GAMECONTROL_FLAG_CUSTOM) != 0;
  entry.bTutorial = (m_dwFlags & GAMECONTROL_FLAG_TUTORIAL) != 0;
  entry.strScenarioName = m_strScenarioPathRel;
  // Before a scenario object exists, the preview still knows which scenario was chosen.
  entry.scenarioUuid = m_pScenario != nullptr ? m_pScenario->m_ScenarioId : m_GamePreview.GetScenarioUuid();
  entry.pSettings = &m_GameSettings;
  entry.startParams = m_StartParamsBlock;
  // A replay plays from the game's start; a saved game goes on with the
  // random stream where it stands.
  if (!bReplay) NGameServerGlobals::ContinueStartParameters(entry.startParams);
  if ((m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) != 0) {
    entry.bCampaign = true;
    // The index means something only for a campaign from the catalogue; 255 is written for others,
    // and the path and Uuid below identify the campaign in both cases.
    entry.ucCampaignIndex =
        m_pCampaign != nullptr && m_bCatalogueCampaign != 0 ? static_cast<BYTE>(m_pCampaign->Index) : 255;
    entry.strCampaignPathRel = m_strCampaignPathRel;
    entry.campaignUuid = CampaignUuidOf(m_pCampaign);
    entry.ucStageIndex = static_cast<BYTE>(m_iStageIndex);
  }
  // The running server has the current frame count. Without one, the total already held by the
  // session is passed on.
  entry.iTotalNumGSFrames = g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : m_iTotalNumGSFrames;
  XxxWriteGameControlEntry(archive, entry);
}

// Reports failure by throwing. tempName tells the caller what to clean up: it stays empty until
// the temporary name is free and its folder exists, and is emptied again once the file has its
// final name. A null path skips the disk and sends the finished bytes to pStream.
void CGameControl::WriteGameArchiveSteps(const char* pszPath, const GUID* pUuid, bool bReplay, bool bXml,
                                         CStream* pStream, std::string& tempName) {
  const DWORD refused = CheckSaveAllowed(bReplay);
  if (refused != 0) throw CXxxException(refused);
  std::string path;
  if (pszPath != nullptr) {
    path = XxxIsAbsoluteGamePath(pszPath) ? std::string(pszPath) : ExpandPathMacros(pszPath);
    const std::string temp = GameArchiveTempName(path.c_str(), bReplay);
    if (!DeleteIfThere(temp)) throw CVrnFileException(GAMECONTROL_E_DELETEFAILED, temp.c_str());
    const std::size_t name = NamePart(temp);
    if (name > 0) {
      // The separator itself is dropped: for "a\b.sav.tmp" the name starts at 2 and the folder is
      // "a". A path whose only separator comes first gives an empty folder and needs none made.
      const std::string folder = temp.substr(0, name - 1);
      if (!folder.empty() && XxxFailed(XxxCreatePath(folder.c_str())))
        throw CVrnFileException(GAMECONTROL_E_FOLDERFAILED, folder.c_str());
    }
    tempName = temp;
  }

  // The archive is built in memory and written to the temporary file once.
  CMemoryStream image;
  image.OpenWrite(0x8000, 0x10000);
  CPackArchive archive(XxxGameFileKey1(), XxxGameFileKey2(), "");
  CZlibPacker zlib;
  archive.AddPacker(&zlib);
  archive.SetDefaultPacker(&zlib);
  archive.SetStream(&image);
  // The archive goes to disk while it still has no entries, so a place that cannot be written
  // fails here, before the game's state is gathered. The complete image overwrites it at the end.
  if (!tempName.empty()) {
    archive.Flush();
    WriteWholeFile(tempName, image.GetBuffer(), static_cast<DWORD>(image.GetSize()));
  }

  const GUID uuid = pUuid != nullptr ? *pUuid : XxxNewGuid();
  {
    CMemoryStream header;
    header.OpenWrite(0x8000, 0x10000);
    CXmlPropertyArchive xml(&header);
    xml.BeginWrite();
    CXxxFileHeader fileHeader =
        XxxMakeGameFileHeader(XxxGameSessionLink().GetAppInfo(), bReplay ? "Replay" : "SavedGame", uuid);
    // The start uses this minor version to know that the type tables lead the server entry. A
    // replay has no server entry and keeps the program's own version.
    if (!bReplay) fileHeader.fileInfo.version.m_byMinor = kSavedGameTypeTablesMinor;
    fileHeader.Save(xml);
    xml.Close();
    AddEntry(archive, "FileHeader.xml", header.GetBuffer(), header.GetSize());
  }

  const DWORD oldTimeout = CNet::GetOnlineTimeout();
  CNet::HoldSaveTimeout(kGameControlSaveOnlineTimeout);
  // The destructor puts the old timeout back on every way out, including an exception from one of
  // the writers below. The old value therefore has to be read before the hold begins.
  struct SRestore {
    DWORD timeout;
    ~SRestore() {
      CNet::HoldSaveTimeout(0);
      CNet::SetOnlineTimeout(timeout);
    }
  } restore{oldTimeout};
  ThinkNetwork();

  const char* const form = bXml ? "xml" : "bin";
  using PropertyWriter = void (*)(CGameControl&, IPropertyArchive&, bool);
  struct SPropertyEntry {
    const char* name;
    PropertyWriter write;
  };
  // The lambdas capture nothing, so they convert to plain function pointers and get the session
  // through their first parameter. Without a scenario, Weather and StaticLightControl write no
  // values but their entries are still added, since the start asks for both in any open archive.
  static const SPropertyEntry kEntries[] = {
      {"GameControl", [](CGameControl& s, IPropertyArchive& ar, bool replay) { s.GameStartData(ar, replay); }},
      {"Weather",
       [](CGameControl& s, IPropertyArchive& ar, bool replay) {
         if (s.m_pScenario != nullptr) s.m_pScenario->m_Environment.WriteKeyed(ar, replay);
       }},
      {"Players", [](CGameControl&, IPropertyArchive& ar, bool) { CPlayer::Serialize(ar, false); }},
      {"Network", [](CGameControl&, IPropertyArchive& ar, bool) { CNet::GetPeer()->WriteNetworkEntry(ar); }},
      {"StaticLightControl",
       [](CGameControl& s, IPropertyArchive& ar, bool replay) {
         if (s.m_pScenario != nullptr) WriteStaticLightState(s.m_pScenario->GetFirstMap(), ar, replay);
       }},
  };
  // Each entry has its own stream, and the archive object is closed before the buffer is taken, so
  // that the entry is complete. The form is also the extension: "Weather" becomes "Weather.bin" or
  // "Weather.xml".
  for (const SPropertyEntry& e : kEntries) {
    CMemoryStream stream;
    stream.OpenWrite(0x8000, 0x10000);
    if (bXml) {
      CXmlPropertyArchive ar(&stream);
      ar.BeginWrite();
      e.write(*this, ar, bReplay);
      ar.Close();
    } else {
      CBinPropertyArchive ar(&stream);
      ar.BeginWrite();
      e.write(*this, ar, bReplay);
      ar.Close();
    }
    char name[kGameFileEntryNameSize];
    std::snprintf(name, sizeof(name), "%s.%s", e.name, form);
    AddEntry(archive, name, stream.GetBuffer(), stream.GetSize());
    ThinkNetwork();
  }

  // Only a saved game carries the state of the running world. A replay must not have a server
  // entry, because the start rejects such a file as badly formed.
  if (!bReplay) {
    AddBinaryEntry(archive, "W3EntityControl.bin", [](CXxxMemStream& s) { g_W3EntityControl.Serialize(s); });
    ThinkNetwork();
    // The players' type tables (their length first), then the server.
    AddBinaryEntry(archive, "GameServer.bin", [](CXxxMemStream& s) {
      if (g_pGameServer == nullptr) return;
      const std::vector<BYTE> tables = WriteSavedTypeTables();
      // The length is written even when it is 0, because the loader reads it first and uses it to
      // find where the server's own state begins.
      XxxWriteDword(s, static_cast<DWORD>(tables.size()));
      if (!tables.empty()) s.Write(tables.data(), static_cast<DWORD>(tables.size()));
      g_pGameServer->Serialize(s);
    });
    ThinkNetwork();
  }
  {
    // Both kinds: the frame checksums of the game's gatherings, which a
    // replay is checked against when it plays.
    const std::vector<BYTE> replay = CReplayChecksums::Write(g_ReplayChecksums.GetRecorded());
    // The entry is left out when there are no bytes; playback then starts with an empty list of
    // records.
    if (!replay.empty()) AddEntry(archive, CGSReplay::kEntryName, replay.data(), static_cast<int>(replay.size()));
    ThinkNetwork();
  }
  // The start of a saved game fails without the AI entry. The interface entry may be missing, so
  // it is added only when the call succeeds and has written something.
  if (!bReplay) {
    // The computer players' own state, whether or not an interface runs
    // (it always holds at least its version and holder count).
    AddBinaryEntry(archive, "AI.bin", [](CXxxMemStream& s) { WriteAIPlayers(s); });
    CMemoryStream ui;
    ui.OpenWrite(0x8000, 0x10000);
    if (GameControlCalls().SaveGameUi(ui) && ui.GetSize() > 0)
      AddEntry(archive, "UserInterface.bin", ui.GetBuffer(), ui.GetSize());
    CMemoryStream run;
    run.OpenWrite(0x8000, 0x10000);
    if (GameControlCalls().SaveRunState(run) && run.GetSize() > 0)
      AddEntry(archive, kRunStateEntry, run.GetBuffer(), run.GetSize());
  }
  ThinkNetwork();
  ThinkNetwork();

  // An empty name here means that no path was given, so the stream is the only destination.
  if (tempName.empty()) {
    if (pStream != nullptr) pStream->Write(image.GetBuffer(), image.GetSize());
    ThinkNetwork();
    return;
  }
  WriteWholeFile(tempName, image.GetBuffer(), static_cast<DWORD>(image.GetSize()));
  // Cuts the four characters of ".tmp": "Foo.sav.tmp" becomes "Foo.sav".
  const std::string finalName = tempName.substr(0, tempName.size() - 4);
  // The previous save is removed only now that the new one is complete on disk; a failure in an
  // earlier step leaves it untouched. It has to go first because MoveFileA does not replace an
  // existing file.
  if (!DeleteIfThere(finalName)) throw CVrnFileException(GAMECONTROL_E_DELETEFAILED, finalName.c_str());
  if (MoveFileA(tempName.c_str(), finalName.c_str()) == 0)
    throw CVrnFileException(GAMECONTROL_E_RENAMEFAILED, tempName.c_str());
  // The temporary name no longer exists, so the caller has nothing to remove, even if a step below
  // throws.
  tempName.clear();
  if (!m_bFatalSave) {
    // The kept start parameters now describe this save as the game to open, with its path in macro
    // form.
    if (!bReplay && m_pStartParams != nullptr) {
      m_pStartParams->GameMode = GAMECONTROL_MODE_SAVEDGAME;
      m_pStartParams->GameFilePath = MakePathMacro(finalName.c_str()).c_str();
    }
    const std::size_t name = NamePart(finalName);
    // Saving "Foo.rep" also refreshes "LastReplay.rep" in the same folder, replacing the older
    // copy. A replay saved under that name needs no copy of itself. If the copy fails, the save
    // reports an error although the replay is in place.
    if (bReplay && finalName.compare(name, std::string::npos, kLastReplayFile) != 0) {
      const std::string last = finalName.substr(0, name) + kLastReplayFile;
      if (CopyFileA(finalName.c_str(), last.c_str(), FALSE) == 0)
        throw CVrnFileException(GAMECONTROL_E_COPYFAILED, finalName.c_str());
    }
  }
  ThinkNetwork();
}

DWORD CGameControl::WriteGameArchive(const char* pszPath, const GUID* pUuid, bool bReplay, bool bXml,
                                     CStream* pStream) {
  // Declared outside the try block so that the name survives the exception and the cleanup below
  // can use it.
  std::string tempName;
  DWORD code = GAMECONTROL_OK;
  try {
    WriteGameArchiveSteps(pszPath, pUuid, bReplay, bXml, pStream, tempName);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  } catch (std::bad_alloc&) {
    code = XXX_E_OUTOFMEMORY;
  } catch (...) {
    code = XXX_E_FAIL;
  }
  // A name is left only when a step failed before the rename. A folder of the same name is not
  // touched.
  if (!tempName.empty() && XxxFileExists(tempName.c_str()) && !XxxIsDirectory(tempName.c_str()))
    DeleteFileA(tempName.c_str());
  if (code != GAMECONTROL_OK)
    XxxLog("ERROR: CGameControl::WriteGameArchive failed (error: %#010x ; file: \"%s\")", static_cast<unsigned>(code),
           pszPath != nullptr ? pszPath : "");
  return code;
}

// A null, empty or absolute name keeps the initial error code. Every outcome, success or not, is
// posted as a notice as well as returned.
DWORD CGameControl::SaveGame(const char* pszName, const GUID* pUuid) {
  DWORD code = GAMECONTROL_E_BADSAVENAME;
  if (pszName != nullptr && pszName[0] != '\0' && !XxxIsAbsoluteGamePath(pszName)) {
    const std::string profile = XxxGameSessionLink().GetProfileFolder();
    if (!IsSafeSaveName(pszName)) {
      code = GAMECONTROL_E_BADSAVENAME;
    } else if (profile.empty()) {
      // Without a profile folder there is no place for saved games.
      code = GAMECONTROL_E_NOTAVAILABLE;
    } else {
      // Nothing is put between the parts, so the profile folder has to end in a separator. The
      // name may come without an extension, since ".sav" is added when the archive is written.
      const std::string path = profile +
                               (IsMultiplayer() ? "SavedGame\\Multiplayer\\" : "SavedGame\\Singleplayer\\") + pszName;
      code = WriteGameArchive(path.c_str(), pUuid, false, false, nullptr);
    }
  }
  NetPostNotice(kNetNoticeSaveResult, 0, code, 0, "");
  return code;
}

DWORD CGameControl::SaveReplay(const char* pszName, const GUID* pUuid) {
  DWORD code = GAMECONTROL_OK;
  if (m_iGameMode != GAMECONTROL_MODE_NEWGAME) {
    code = GAMECONTROL_E_NOTAVAILABLE;
  } else if (pszName == nullptr || pszName[0] == '\0' || XxxIsAbsoluteGamePath(pszName) || !IsSafeSaveName(pszName)) {
    code = GAMECONTROL_E_BADSAVENAME;
  } else if (XxxGameSessionLink().GetSaveFolder().empty()) {
    // Without a save folder there is no place for replays.
    code = GAMECONTROL_E_NOTAVAILABLE;
  } else {
    const std::string path = XxxGameSessionLink().GetSaveFolder() + "Replay\\" + pszName;
    code = WriteGameArchive(path.c_str(), pUuid, true, false, nullptr);
    // Marks the session only after a complete success; SyncSession below then passes the changed
    // flags on.
    if (code == GAMECONTROL_OK) m_dwFlags |= GAMECONTROL_FLAG_REPLAYSAVED;
  }
  NetPostNotice(kNetNoticeSaveResult, 0, code, 0, "");
  SyncSession();
  return code;
}

// The context is the session given at registration. The result is 0 in every case; problems are
// only printed. The tests repeat those of CheckSaveAllowed in order to name the reason, which one
// shared error code could not.
DWORD CGameControl::SaveGameCommand(int argc, const char** argv, void* context) {
  CGameControl& self = *static_cast<CGameControl*>(context);
  CConsole& console = *g_pConsole;
  const DWORD flags = self.m_dwFlags;
  if ((flags & GAMECONTROL_FLAG_RUNNING) == 0) {
    console.Print("Cannot save: game not started");
  } else if (self.m_iGameMode == GAMECONTROL_MODE_REPLAY) {
    console.Print("Cannot save: replaying in progress");
  } else if (LobbiedMultiplayer() && (flags & GAMECONTROL_FLAG_CAMPAIGN) != 0) {
    console.Print("Cannot save a lobbied multiplayer campaign game");
  } else if (LobbiedMultiplayer() && (flags & GAMECONTROL_FLAG_CUSTOM) == 0) {
    console.Print("Cannot save a lobbied standard game");
  } else if (argc < 2) {
    console.Print("Usage: g_SaveGame <filename>");
  } else if (XxxIsAbsoluteGamePath(argv[1])) {
    console.Print("Filename must be relative");
  } else if (CPlayer::Counters().remote > 0) {
    // With remote players nothing is written here: the save is requested through the network call,
    // and no result is printed at this point.
    GameControlCalls().RequestNetworkSave(argv[1]);
  } else {
    const DWORD code = self.SaveGame(argv[1], nullptr);
    if (XxxFailed(code)) console.Print("%s", XxxGetErrorText(code));
  }
  return 0;
}

// Chess scenarios are not tested here; SaveReplay refuses them and the text of its error code is
// printed.
DWORD CGameControl::SaveReplayCommand(int argc, const char** argv, void* context) {
  CGameControl& self = *static_cast<CGameControl*>(context);
  CConsole& console = *g_pConsole;
  if ((self.m_dwFlags & GAMECONTROL_FLAG_RUNNING) == 0) {
    console.Print("Cannot save: game not started");
  } else if (self.m_iGameMode != GAMECONTROL_MODE_NEWGAME) {
    console.Print("Cannot save: replaying or loaded game in progress");
  } else if (argc < 2) {
    console.Print("Usage: g_SaveReplay <filename>");
  } else if (XxxIsAbsoluteGamePath(argv[1])) {
    console.Print("Filename must be relative");
  } else if ((self.m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) != 0) {
    console.Print("Cannot save replay of a campaign game");
  } else {
    const DWORD code = self.SaveReplay(argv[1], nullptr);
    if (XxxFailed(code)) console.Print("%s", XxxGetErrorText(code));
  }
  return 0;
}

void CGameControl::OnFatalException(CXxxCException& exception) {
  (void)exception;
  if ((m_dwFlags & GAMECONTROL_FLAG_RUNNING) == 0) {
    XxxLog("INFO: CGameControl::OnFatalException: no game running (session flags %#010x)",
           static_cast<unsigned>(m_dwFlags));
    return;
  }
  // This runs while a fatal error is already being handled, so no further exception may leave it.
  try {
    if (g_pGameServer != nullptr) {
      const GameServer& server = *g_pGameServer;
      // Adding 0.5 before floor rounds to the nearest whole frame: 29.7 becomes 30.
      const LONG limit = static_cast<LONG>(std::floor(static_cast<double>(server.m_fFrameLimit) + 0.5));
      // The server counts in milliseconds: 125000 gives 125 seconds, logged as 2 minutes and 5
      // seconds.
      const LONG gameSeconds = server.m_iTotalGameTime / 1000;
      const LONG realSeconds = static_cast<LONG>((GetTickCount() - server.m_dwStartTick) / 1000);
      XxxLog("GameServer FrameRate = %d\r\nGameServer FrameNum = %d / FrameLimit = %d\r\nGame Time = %d:%2d\r\n"
             "Real Time = %d:%2d\r\n",
             static_cast<int>(server.m_iFramesPerSecond), static_cast<int>(server.m_iServerFrame),
             static_cast<int>(limit), static_cast<int>(gameSeconds / 60), static_cast<int>(gameSeconds % 60),
             static_cast<int>(realSeconds / 60), static_cast<int>(realSeconds % 60));
    }
    // CheckSaveAllowed would refuse a replay anyway. The save goes to memory with XML entries and
    // a new Uuid, and is attached to the log only when it is complete.
    if (m_iGameMode != GAMECONTROL_MODE_REPLAY) {
      CMemoryStream memory;
      memory.OpenWrite(0x8000, 0x10000);
      m_bFatalSave = true;
      const DWORD code = WriteGameArchive(nullptr, nullptr, false, true, &memory);
      m_bFatalSave = false;
      if (code == GAMECONTROL_OK) {
        CXxxMemStream* attachment = XxxAddLogFile("SavedGame.sav");
        if (attachment != nullptr) attachment->Write(memory.GetBuffer(), static_cast<DWORD>(memory.GetSize()));
      }
    }
  } catch (...) {
    // An exception may have skipped the reset above, and a flag left set would loosen the checks
    // of later saves.
    m_bFatalSave = false;
    XxxLog("ERROR: CGameControl::OnFatalException caused an exception");
  }
}
