// Saved games and replays of the running session: the temporary and final
// names, the entries of each kind, the refusals, the save commands, the
// last replay, loading what was saved and the emergency save of a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ai/strategy/AIRaceSkirmish.h"
#include "chess/ChessComponent.h"
#include "core/errors/FatalError.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"
#include "files/Console.h"
#include "files/IConsole.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "files/XxxFileHeader.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/GameFilePackage.h"
#include "game/gamefiles/GamePaths.h"
#include "game/players/Player.h"
#include "game/players/PlayerObserver.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/session/GameMessageDispatch.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/settings/GameModeParams.h"
#include "game/settings/GameSessionLink.h"
#include "game/tests/SimulationTestSupport.h"
#include "files/MemoryStream.h"
#include "game/SimulationRunner.h"
#include "game/session/ReplayChecksums.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetNotices.h"
#include "net/NetSystem.h"
#include "net/NetTransport.h"
#include "net/tests/NetTurnsWorld.h"
#include "triggers/TriggerTypeSwitches.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"
#include "world/scenario/Scenario.h"

namespace {

namespace fs = std::filesystem;

// The session link of these tests: the folders of a temporary tree, the
// rest as the default link answers.
class CSaveFoldersLink : public IGameSessionLink {
 public:
  std::string GetSaveFolder() const override { return save; }
  std::string GetProfileFolder() const override { return profile; }
  bool IsMultiplayer() const override { return multiplayer; }
  bool HasStagingRoom() const override { return stagingRoom; }
  std::string save, profile;
  bool multiplayer = false;
  bool stagingRoom = false;
};

struct SSaveFolders {
  SSaveFolders() {
    root = fs::temp_directory_path() / ("vorna-save-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "save");
    fs::create_directories(root / "profile");
    link.save = (root / "save").string() + "/";
    link.profile = (root / "profile").string() + "/";
    XxxSetGameSessionLink(&link);
  }
  ~SSaveFolders() {
    XxxSetGameSessionLink(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path Single(const char* name) const { return root / "profile" / "SavedGame" / "Singleplayer" / name; }
  fs::path Replay(const char* name) const { return root / "save" / "Replay" / name; }
  fs::path root;
  CSaveFoldersLink link;
};

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The entry names of a game file in their written order, and its header.
struct SArchiveView {
  std::vector<std::string> names;
  std::string type;
  int major = -1, minor = -1, build = -1;
};

SArchiveView ViewArchive(const std::string& path) {
  SArchiveView view;
  CGameFileArchive reader;
  try {
    reader.ReadArchiveHeader(path.c_str());
  } catch (CXxxCException&) {
    return view;
  }
  for (const SFileInfo& info : reader.GetPackArchive()->GetDirectory())
    view.names.emplace_back(info.strFileName.GetText());
  view.type = reader.GetHeader().fileInfo.type.GetText();
  const XxxVersion& version = reader.GetHeader().fileInfo.version;
  view.major = version.m_byMajor;
  view.minor = version.m_byMinor;
  view.build = version.m_wBuild;
  return view;
}

struct CNoticeRecorder {
  CNoticeRecorder() { handle = NetSubscribeNotices(kNetNoticeSaveResult, &Record, this); }
  ~CNoticeRecorder() { NetUnsubscribeNotices(handle); }
  static void Record(const SNetNotice& notice, void* self) {
    static_cast<CNoticeRecorder*>(self)->codes.push_back(notice.adwValues[1]);
  }
  DWORD handle = 0;
  std::vector<DWORD> codes;
};

struct CConsoleLines : IConsoleOutputListener {
  void OnConsoleOutput(const char* text) override { lines.emplace_back(text); }
  bool Has(const char* text) const {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

const std::vector<std::string> kSavedGameEntries = {
    "FileHeader.xml", "GameControl.bin",        "Weather.bin",         "Players.bin",    "Network.bin",
    "StaticLightControl.bin", "W3EntityControl.bin", "GameServer.bin", "AI.bin"};
// A replay of a game that had no gathering of the frame checksums yet
// (frame 30 is the first) holds no "GSReplay.bin".
const std::vector<std::string> kReplayEntries = {"FileHeader.xml", "GameControl.bin", "Weather.bin",
                                                 "Players.bin",    "Network.bin",     "StaticLightControl.bin"};

}  // namespace

TEST(GameControlSave, TemporaryNamesFollowTheExtension) {
  struct SCase {
    const char* path;
    bool replay;
    const char* temp;
  };
  const SCase cases[] = {
      {"Battle", false, "Battle.sav.tmp"},         {"Battle.", false, "Battle.sav.tmp"},
      {"Battle.xyz", false, "Battle.xyz.tmp"},     {"Battle", true, "Battle.rep.tmp"},
      {"Battle.", true, "Battle.rep.tmp"},         {"Battle.sav", true, "Battle.sav.tmp"},
      {"a.b\\Battle", false, "a.b\\Battle.sav.tmp"}, {"a.b/Battle.", true, "a.b/Battle.rep.tmp"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CGameControl::GameArchiveTempName(c.path, c.replay), c.temp);
  }
}

TEST(GameControlSave, NothingIsSavedWhileNoGameRuns) {
  SSaveFolders folders;
  CGameControl session;
  session.InitGame(true, false);
  CNoticeRecorder notices;
  EXPECT_EQ(session.SaveGame("Battle", nullptr), 0x80048003u);
  EXPECT_EQ(session.SaveReplay("Battle", nullptr), 0x80048003u);
  EXPECT_EQ(session.WriteGameArchive(nullptr, nullptr, false, true, nullptr), 0x80048003u);
  EXPECT_EQ(session.SaveGame(nullptr, nullptr), 0x80048002u);
  EXPECT_EQ(session.SaveGame("", nullptr), 0x80048002u);
  EXPECT_EQ(session.SaveGame("/tmp/Battle", nullptr), 0x80048002u);
  EXPECT_EQ(session.SaveGame("C:Battle", nullptr), 0x80048002u);
  EXPECT_EQ(session.SaveGame("..\\Battle", nullptr), 0x80048002u);
  EXPECT_EQ(session.SaveReplay("sub/Battle", nullptr), 0x80048002u);
  EXPECT_EQ(notices.codes, (std::vector<DWORD>{0x80048003u, 0x80048003u, 0x80048002u, 0x80048002u, 0x80048002u,
                                               0x80048002u, 0x80048002u, 0x80048002u}));
  EXPECT_FALSE(fs::exists(folders.root / "profile" / "SavedGame"));
  EXPECT_EQ(session.GetFlags() & GAMECONTROL_FLAG_REPLAYSAVED, 0u);
  XxxGameSessionLink().SetSessionSettings(nullptr);
}

// A saved game of the running skirmish: its names, entries, header, the
// profile's start parameters and notice 16; a replay with its copy.
TEST(GameControlSave, SavedGamesAndReplaysHoldTheirEntries) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 5; ++i) g_pGameServer->Think();
    GameModeParams params;
    g_GameControl.SetStartParams(&params);
    CNoticeRecorder notices;
    struct SName {
      const char* given;
      const char* file;
    };
    for (const SName& n : {SName{"Battle", "Battle.sav"}, SName{"Dot.", "Dot.sav"}, SName{"Other.xyz", "Other.xyz"}}) {
      CHILD_CHECK(g_GameControl.SaveGame(n.given, nullptr) == GAMECONTROL_OK);
      const SArchiveView view = ViewArchive(folders.Single(n.file).string());
      if (view.names != kSavedGameEntries)
        for (const std::string& name : view.names) std::fprintf(stderr, "entry %s\n", name.c_str());
      CHILD_CHECK(view.names == kSavedGameEntries);
      CHILD_CHECK(view.type == "SavedGame" && view.major == 1 && view.minor == 1 && view.build == 0);
    }
    CHILD_CHECK(FilesIn(folders.Single("")) == (std::vector<std::string>{"Battle.sav", "Dot.sav", "Other.xyz"}));
    CHILD_CHECK(params.GameMode == GAMECONTROL_MODE_SAVEDGAME);
    CHILD_CHECK(std::string(params.GameFilePath.GetText()) == "$ProfilePath$SavedGame\\Singleplayer\\Other.xyz" ||
                std::string(params.GameFilePath.GetText()) == "$ProfilePath$SavedGame/Singleplayer/Other.xyz" ||
                std::string(params.GameFilePath.GetText()).find("Other.xyz") != std::string::npos);
    CHILD_CHECK(notices.codes == (std::vector<DWORD>{GAMECONTROL_OK, GAMECONTROL_OK, GAMECONTROL_OK}));

    // A replay: the first five entries, and a copy as the last replay.
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_REPLAYSAVED) == 0);
    CHILD_CHECK(g_GameControl.SaveReplay("Match", nullptr) == GAMECONTROL_OK);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_REPLAYSAVED) != 0);
    CHILD_CHECK(FilesIn(folders.Replay("")) == (std::vector<std::string>{"LastReplay.rep", "Match.rep"}));
    for (const char* file : {"Match.rep", "LastReplay.rep"}) {
      const SArchiveView view = ViewArchive(folders.Replay(file).string());
      CHILD_CHECK(view.names == kReplayEntries);
      CHILD_CHECK(view.type == "Replay");
    }
    // "LastReplay" itself is written once, with no second copy.
    fs::remove_all(folders.Replay(""));
    CHILD_CHECK(g_GameControl.SaveReplay("LastReplay", nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(FilesIn(folders.Replay("")) == (std::vector<std::string>{"LastReplay.rep"}));
    g_GameControl.SetStartParams(nullptr);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A failure at any step leaves no temporary file and an existing final
// file as it was.
TEST(GameControlSave, FailuresLeaveNoTemporaryFile) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    const fs::path single = folders.Single("");
    fs::create_directories(single);
    {
      std::ofstream old(single / "Kept.sav");
      old << "old";
    }
    // A folder standing where the temporary file goes.
    fs::create_directories(single / "Kept.sav.tmp" / "inside");
    CHILD_CHECK(g_GameControl.SaveGame("Kept", nullptr) == GAMECONTROL_E_DELETEFAILED);
    CHILD_CHECK(fs::file_size(single / "Kept.sav") == 3);
    fs::remove_all(single / "Kept.sav.tmp");
    // A final name that cannot be deleted (a folder with content): the
    // temporary file goes again.
    fs::create_directories(single / "Busy.sav" / "inside");
    CHILD_CHECK(g_GameControl.SaveGame("Busy", nullptr) == GAMECONTROL_E_DELETEFAILED);
    CHILD_CHECK(!fs::exists(single / "Busy.sav.tmp") && fs::is_directory(single / "Busy.sav" / "inside"));
    // A final name the rename cannot take (a link to nothing, which is no
    // file to delete): the rename fails, the temporary file goes, the link
    // stays.
    fs::create_symlink(folders.root / "nowhere", single / "Link.sav");
    CHILD_CHECK(g_GameControl.SaveGame("Link", nullptr) == GAMECONTROL_E_RENAMEFAILED);
    CHILD_CHECK(!fs::exists(single / "Link.sav.tmp") && fs::is_symlink(single / "Link.sav"));
    fs::remove(single / "Link.sav");
    // The copy to "LastReplay.rep" fails (a folder with content stands
    // there): the replay itself was written.
    fs::create_directories(folders.Replay("LastReplay.rep") / "inside");
    CHILD_CHECK(g_GameControl.SaveReplay("Copied", nullptr) == GAMECONTROL_E_COPYFAILED);
    CHILD_CHECK(FilesIn(folders.Replay("")) == (std::vector<std::string>{"Copied.rep", "LastReplay.rep"}));
    CHILD_CHECK(fs::is_directory(folders.Replay("LastReplay.rep") / "inside"));
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_REPLAYSAVED) == 0);
    // A file standing where the folder goes.
    fs::remove_all(folders.root / "save");
    {
      std::ofstream file(folders.root / "save");
      file << "x";
    }
    CHILD_CHECK(g_GameControl.SaveReplay("Match", nullptr) == GAMECONTROL_E_FOLDERFAILED);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_REPLAYSAVED) == 0);
    CHILD_CHECK(FilesIn(single) == (std::vector<std::string>{"Busy.sav", "Kept.sav"}));
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(GameControlSave, ConsoleCommandsSayWhyTheyDoNotSave) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CHILD_CHECK(g_GameControl.Init() == GAMECONTROL_OK);
    CConsoleLines out;
    g_pConsole->GetOutputListeners().Add(&out);
    // A command's result 0 is the console's success.
    CHILD_CHECK(g_pConsole->Execute("g_SaveGame Early") == GAMECONTROL_OK);
    CHILD_CHECK(g_pConsole->Execute("g_SaveReplay Early") == GAMECONTROL_OK);
    CHILD_CHECK(out.lines.size() == 2 && out.Has("Cannot save: game not started"));
    CHILD_CHECK(StartSessionSkirmish(1000000));
    struct SCase {
      const char* line;
      const char* text;
    };
    const SCase cases[] = {
        {"g_SaveGame", "Usage: g_SaveGame <filename>"},
        {"g_SaveReplay", "Usage: g_SaveReplay <filename>"},
        {"g_SaveGame /tmp/Abs", "Filename must be relative"},
        {"g_SaveReplay C:Abs", "Filename must be relative"},
    };
    for (const SCase& c : cases) {
      out.lines.clear();
      CHILD_CHECK(g_pConsole->Execute(c.line) == GAMECONTROL_OK);
      if (!out.Has(c.text)) std::fprintf(stderr, "%s: no \"%s\"\n", c.line, c.text);
      CHILD_CHECK(out.Has(c.text));
    }
    out.lines.clear();
    CHILD_CHECK(g_pConsole->Execute("g_SaveGame ByCommand") == GAMECONTROL_OK);
    CHILD_CHECK(g_pConsole->Execute("g_SaveReplay ByCommand") == GAMECONTROL_OK);
    CHILD_CHECK(out.lines.empty());
    CHILD_CHECK(fs::exists(folders.Single("ByCommand.sav")) && fs::exists(folders.Replay("ByCommand.rep")));
    // A name that climbs out of the folder prints the code's text.
    CHILD_CHECK(g_pConsole->Execute("g_SaveGame ..\\Up") == GAMECONTROL_OK);
    CHILD_CHECK(out.lines.size() == 1);
    g_pConsole->GetOutputListeners().RemoveValue(&out);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// What was saved starts again: a saved game continues at the saved frame
// and refuses a replay; a replay starts and refuses every save.
TEST(GameControlSave, SavedGameAndReplayStartAgain) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 30; ++i) g_pGameServer->Think();
    const LONG frame = g_pGameServer->m_iServerFrame;
    // The slots' names of the scenario (what a trigger text's "{Player n}"
    // says), which the "Players" entry does not hold.
    std::vector<std::string> names;
    for (int slot = 0; slot < kPlayerObserverVision; ++slot)
      names.emplace_back(g_aPlayerRecords[slot].strDisplayName.GetText());
    CHILD_CHECK(!names[1].empty());
    CHILD_CHECK(g_GameControl.SaveGame("Again", nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.SaveReplay("Again", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();
    for (SPlayerRecord& record : g_aPlayerRecords) record.strDisplayName = "";

    const std::string saved = folders.Single("Again.sav").string();
    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(saved.c_str(), nullptr, -1, -1, nullptr) == GAMECONTROL_OK);
    const DWORD started = g_GameControl.StartGame();
    if (started != 0) std::fprintf(stderr, "StartGame (saved): %#x\n", static_cast<unsigned>(started));
    CHILD_CHECK(started == 0);
    g_GameControl.SetStarted();
    CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_SAVEDGAME);
    CHILD_CHECK(g_GameControl.GetTotalNumGSFrames() == frame);
    for (int slot = 0; slot < kPlayerObserverVision; ++slot)
      CHILD_CHECK(names[slot] == g_aPlayerRecords[slot].strDisplayName.GetText());
    if (g_pGameServer->m_iServerFrame < frame)
      std::fprintf(stderr, "frames: %d saved %d\n", static_cast<int>(g_pGameServer->m_iServerFrame),
                   static_cast<int>(frame));
    CHILD_CHECK(g_pGameServer->m_iServerFrame >= frame);
    CHILD_CHECK(g_GameControl.SaveReplay("Loaded", nullptr) == GAMECONTROL_E_NOTAVAILABLE);
    CHILD_CHECK(g_GameControl.CheckSaveAllowed(true) == GAMECONTROL_E_NOTAVAILABLE);
    CHILD_CHECK(g_GameControl.SaveGame("Again2", nullptr) == GAMECONTROL_OK);
    // A loaded game leaves no last replay behind.
    fs::remove_all(folders.Replay(""));
    g_GameControl.EndGame();
    CHILD_CHECK(!fs::exists(folders.Replay("LastReplay.rep")));
    // Its restart begins from the scenario: a new game without the saved
    // game's paths, which starts.
    CHILD_CHECK(g_GameControl.RecreateGame() == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_NEWGAME);
    CHILD_CHECK(g_GameControl.GetSavePath().GetLength() == 0 && g_GameControl.GetSavePathRel().GetLength() == 0);
    CHILD_CHECK(g_GameControl.GetScenarioPathRel().GetLength() > 0);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    g_GameControl.EndGame();

    const std::string replay = folders.Replay("Again.rep").string();
    fs::create_directories(folders.Replay(""));
    CHILD_CHECK(fs::exists(folders.root / "save"));
    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(folders.Single("Again2.sav").string().c_str(), nullptr, -1, -1, nullptr) ==
                GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The crash output's attachment "SavedGame.sav", caught at the log's flush.
struct SCapturedOutputs {
  static BYTE Sink(void* context, const char* name, const CXxxMemBlock& data, bool) {
    auto* self = static_cast<SCapturedOutputs*>(context);
    if (std::strcmp(name, "SavedGame.sav") == 0)
      self->saved.assign(static_cast<const BYTE*>(data.data), static_cast<const BYTE*>(data.data) + data.size);
    return 0;
  }
  std::vector<BYTE> saved;
};

// Flushes the log (once a process) with the sink above as its only sink.
static SCapturedOutputs FlushLogCapturingTheSave() {
  SCapturedOutputs outputs;
  XxxSetLogSinkOverride(&SCapturedOutputs::Sink, &outputs);
  XxxFlushLog();
  XxxSetLogSinkOverride(nullptr, nullptr);
  return outputs;
}

TEST(GameControlSave, AReplayPlaysAndRefusesEverySave) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CHILD_CHECK(g_GameControl.Init() == GAMECONTROL_OK);
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 10; ++i) g_pGameServer->Think();
    CHILD_CHECK(g_GameControl.SaveReplay("Play", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();
    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(folders.Replay("Play.rep").string().c_str(), nullptr, -1, -1, nullptr) ==
                GAMECONTROL_OK);
    const DWORD started = g_GameControl.StartGame();
    if (started != 0) std::fprintf(stderr, "StartGame (replay): %#x\n", static_cast<unsigned>(started));
    CHILD_CHECK(started == 0);
    g_GameControl.SetStarted();
    CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY);
    CHILD_CHECK(g_GameControl.SaveGame("During", nullptr) == GAMECONTROL_E_NOTAVAILABLE);
    CHILD_CHECK(g_GameControl.SaveReplay("During", nullptr) == GAMECONTROL_E_NOTAVAILABLE);
    {
      CConsoleLines out;
      g_pConsole->GetOutputListeners().Add(&out);
      CHILD_CHECK(g_pConsole->Execute("g_SaveGame During") == GAMECONTROL_OK);
      CHILD_CHECK(out.lines.size() == 1 && out.Has("Cannot save: replaying in progress"));
      out.lines.clear();
      CHILD_CHECK(g_pConsole->Execute("g_SaveReplay During") == GAMECONTROL_OK);
      CHILD_CHECK(out.lines.size() == 1 && out.Has("Cannot save: replaying or loaded game in progress"));
      g_pConsole->GetOutputListeners().RemoveValue(&out);
    }
    // A crash while a replay plays logs the frame lines and attaches no save.
    {
      const std::size_t start = XxxMainLogText().size();
      CXxxCException fatal(0xC0000005u, nullptr);
      g_GameControl.OnFatalException(fatal);
      CHILD_CHECK(XxxMainLogText().find("GameServer FrameRate = ", start) != std::string::npos);
      const SCapturedOutputs outputs = FlushLogCapturingTheSave();
      CHILD_CHECK(outputs.saved.empty());
    }
    fs::remove_all(folders.Replay(""));
    g_GameControl.EndGame();
    CHILD_CHECK(!fs::exists(folders.Replay("LastReplay.rep")));
    // A restart of a replay keeps it a replay of the same file.
    const std::string playing = g_GameControl.GetSavePath().GetText();
    CHILD_CHECK(g_GameControl.RecreateGame() == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY);
    CHILD_CHECK(!playing.empty() && playing == g_GameControl.GetSavePath().GetText());
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// EndGame leaves "LastReplay.rep" after a game from its scenario that ran,
// but not once a replay was saved, nor after the chess scenario.
TEST(GameControlSave, EndGameLeavesTheLastReplay) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    g_GameControl.EndGame();
    CHILD_CHECK(FilesIn(folders.Replay("")) == (std::vector<std::string>{"LastReplay.rep"}));
    CHILD_CHECK(ViewArchive(folders.Replay("LastReplay.rep").string()).type == "Replay");
    fs::remove_all(folders.Replay(""));
    CHILD_CHECK(StartSessionSkirmish(1000000));
    CHILD_CHECK(g_GameControl.SaveReplay("Mine", nullptr) == GAMECONTROL_OK);
    fs::remove(folders.Replay("LastReplay.rep"));
    g_GameControl.EndGame();
    CHILD_CHECK(FilesIn(folders.Replay("")) == (std::vector<std::string>{"Mine.rep"}));
    // The chess scenario records no replay, neither asked for nor at its end;
    // it still saves.
    fs::remove_all(folders.Replay(""));
    CHILD_CHECK(StartSessionSkirmish(1000000));
    g_bChessScenario = 1;
    CHILD_CHECK(g_GameControl.SaveReplay("Chess", nullptr) == GAMECONTROL_E_NOTAVAILABLE);
    CHILD_CHECK(g_GameControl.SaveGame("Chess", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();
    g_bChessScenario = 0;
    CHILD_CHECK(!fs::exists(folders.Replay("")) || FilesIn(folders.Replay("")).empty());
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A game set up in a staging room saves only when it is a custom game
// (the console says why not); its emergency save is still written.
TEST(GameControlSave, ALobbiedStandardGameIsNotSaved) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CHILD_CHECK(g_GameControl.Init() == GAMECONTROL_OK);
    struct SCase {
      bool multiplayer, stagingRoom, custom;
      DWORD code;
      const char* text;
    };
    const SCase cases[] = {
        {true, true, false, GAMECONTROL_E_NOTAVAILABLE, "Cannot save a lobbied standard game"},
        {true, true, true, GAMECONTROL_OK, nullptr},
        {true, false, false, GAMECONTROL_OK, nullptr},
        {false, true, false, GAMECONTROL_OK, nullptr},
    };
    for (const SCase& c : cases) {
      CHILD_CHECK(StartSessionSkirmish(1000000, c.custom));
      folders.link.multiplayer = c.multiplayer;
      folders.link.stagingRoom = c.stagingRoom;
      const DWORD code = g_GameControl.SaveGame("Lobby", nullptr);
      if (code != c.code) std::fprintf(stderr, "case %d%d%d: %#x\n", c.multiplayer, c.stagingRoom, c.custom,
                                       static_cast<unsigned>(code));
      CHILD_CHECK(code == c.code);
      CHILD_CHECK(fs::exists(folders.Single("Lobby.sav")) == (c.code == GAMECONTROL_OK));
      fs::remove_all(folders.root / "profile" / "SavedGame");
      if (c.text != nullptr) {
        CConsoleLines out;
        g_pConsole->GetOutputListeners().Add(&out);
        CHILD_CHECK(g_pConsole->Execute("g_SaveGame Lobby") == GAMECONTROL_OK);
        CHILD_CHECK(out.lines.size() == 1 && out.Has(c.text));
        g_pConsole->GetOutputListeners().RemoveValue(&out);
        CHILD_CHECK(!fs::exists(folders.Single("Lobby.sav")));
        CXxxCException fatal(0xC0000005u, nullptr);
        g_GameControl.OnFatalException(fatal);
        const SCapturedOutputs outputs = FlushLogCapturingTheSave();
        CHILD_CHECK(!outputs.saved.empty());
      }
      folders.link.multiplayer = false;
      folders.link.stagingRoom = false;
      g_GameControl.EndGame();
    }
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The emergency save: the frame report into the log and the saved game,
// with XML entries, as the crash output's "SavedGame.sav".
TEST(GameControlSave, FatalExceptionAttachesTheEmergencySave) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 40; ++i) g_pGameServer->Think();
    const std::size_t start = XxxMainLogText().size();
    CXxxCException fatal(0xC0000005u, nullptr);
    g_GameControl.OnFatalException(fatal);
    const std::string log = XxxMainLogText().substr(start);
    char expected[160];
    std::snprintf(expected, sizeof(expected), "GameServer FrameRate = 30\r\nGameServer FrameNum = %d / FrameLimit = ",
                  static_cast<int>(g_pGameServer->m_iServerFrame));
    if (log.find(expected) == std::string::npos) std::fprintf(stderr, "log: %s\n", log.c_str());
    CHILD_CHECK(log.find(expected) != std::string::npos);
    CHILD_CHECK(log.find("\r\nGame Time = 0:") != std::string::npos && log.find("\r\nReal Time = ") != std::string::npos);
    const SCapturedOutputs outputs = FlushLogCapturingTheSave();
    CHILD_CHECK(!outputs.saved.empty());
    CGameFileArchive reader;
    reader.ReadArchiveHeaderFromMemory(outputs.saved.data(), static_cast<DWORD>(outputs.saved.size()), "SavedGame.sav");
    std::vector<std::string> names;
    for (const SFileInfo& info : reader.GetPackArchive()->GetDirectory()) names.emplace_back(info.strFileName.GetText());
    CHILD_CHECK(names == (std::vector<std::string>{"FileHeader.xml", "GameControl.xml", "Weather.xml", "Players.xml",
                                                   "Network.xml", "StaticLightControl.xml", "W3EntityControl.bin",
                                                   "GameServer.bin", "AI.bin"}));
    CHILD_CHECK(std::string(reader.GetHeader().fileInfo.type.GetText()) == "SavedGame");
    // No saved game leaves the crash's save behind on disk.
    CHILD_CHECK(!fs::exists(folders.root / "profile" / "SavedGame"));
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A copy of a game file beside it without one of its entries; empty when
// the file had no such entry.
fs::path CopyWithoutEntry(const fs::path& good, const char* entry, const char* copyName) {
  const fs::path copy = good.parent_path() / copyName;
  fs::copy_file(good, copy, fs::copy_options::overwrite_existing);
  CZlibPacker zlib;
  int removed = 0;
  {
    CPackArchive archive(XxxGameFileKey1(), XxxGameFileKey2(), copy.string().c_str());
    archive.AddPacker(&zlib);
    archive.SetDefaultPacker(&zlib);
    archive.ReadDirectory();
    removed = archive.RemoveFile(entry);
    archive.Flush();
  }
  return removed == 1 ? copy : fs::path();
}

// A saved game or replay without an entry its start reads is refused at
// the step that reads it (0x80048813), instead of starting something other
// than what was saved: without its server state a saved game would start
// the scenario anew, without its visuals it would show none of its
// entities, without its computer players every script would begin again,
// and a replay without its messages would play a game nobody played.
TEST(GameControlSave, AGameFileWithoutAnEntryItsStartReadsIsRefused) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 10; ++i) g_pGameServer->Think();
    CHILD_CHECK(g_GameControl.SaveGame("Whole", nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.SaveReplay("Whole", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();
    struct SCase {
      fs::path file;
      const char* entry;
      const char* step;
    };
    const SCase cases[] = {
        {folders.Single("Whole.sav"), "GameServer.bin", "Init GameServer"},
        {folders.Single("Whole.sav"), "W3EntityControl.bin", "Init W3EntityControl"},
        {folders.Single("Whole.sav"), "AI.bin", "Post-GameServer player init"},
        {folders.Replay("Whole.rep"), "Network.bin", "Init network"},
    };
    for (const SCase& c : cases) {
      const fs::path bad = CopyWithoutEntry(c.file, c.entry, ("Without" + c.file.extension().string()).c_str());
      if (bad.empty()) std::fprintf(stderr, "%s has no %s\n", c.file.string().c_str(), c.entry);
      CHILD_CHECK(!bad.empty());
      g_GameControl.InitGame(true, false);
      CHILD_CHECK(g_GameControl.CreateGame(bad.string().c_str(), nullptr, -1, -1, nullptr) == GAMECONTROL_OK);
      const size_t start = XxxMainLogText().size();
      const DWORD result = g_GameControl.StartGame();
      if (result != 0x80048813u) std::fprintf(stderr, "%s: StartGame %#x\n", c.entry, static_cast<unsigned>(result));
      CHILD_CHECK(result == 0x80048813u);
      char line[128];
      std::snprintf(line, sizeof(line), "GameControl exception: %s [0x80048813: ", c.step);
      CHILD_CHECK(XxxMainLogText().find(line, start) != std::string::npos);
      CHILD_CHECK(g_pGameServer == nullptr && g_GameControl.GetScenario() == nullptr);
      CHILD_CHECK((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_RUNNING)) == 0);
    }
    // The whole files still start.
    for (const fs::path& good : {folders.Single("Whole.sav"), folders.Replay("Whole.rep")}) {
      g_GameControl.InitGame(true, false);
      CHILD_CHECK(g_GameControl.CreateGame(good.string().c_str(), nullptr, -1, -1, nullptr) == GAMECONTROL_OK);
      CHILD_CHECK(g_GameControl.StartGame() == 0);
      g_GameControl.SetStarted();
      fs::remove_all(folders.Replay("LastReplay.rep"));
      g_GameControl.EndGame();
    }
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

int CountFadingInLights(const CScenario* scenario) {
  const CMap* map = scenario != nullptr ? scenario->GetFirstMap() : nullptr;
  if (map == nullptr || map->m_pStaticLights == nullptr) return 0;
  int count = 0;
  for (const StaticLight& light : map->m_pStaticLights->GetLights())
    if ((light.dwLightFlags & kStaticLightFading) != 0 && light.dwFadeType == kStaticLightFadingIn) ++count;
  return count;
}

// A saved game starts with the fading lights of its map as they were when
// it was saved; a new game of the same scenario with none.
TEST(GameControlSave, ASavedGameStartsWithTheStaticLightsItWasSavedWith) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    CHILD_CHECK(CountFadingInLights(g_GameControl.GetScenario()) == 0);
    StaticLight fading;
    fading.core.afPos[0] = 6.0f;
    fading.core.fMinRadius = 1.0f;
    fading.core.fMaxRadius = 2.0f;
    fading.core.dwDiffuse = 0x00FFFFFFu;
    fading.core.ComputeDerived();
    fading.dwLightFlags = kStaticLightFading;
    fading.dwFadeType = kStaticLightFadingIn;
    fading.dwFadeTime = 300;
    GetStaticLightControl(*g_GameControl.GetScenario()->GetFirstMap()).AddLight(fading);
    CHILD_CHECK(g_GameControl.SaveGame("Lights", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();

    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(folders.Single("Lights.sav").string().c_str(), nullptr, -1, -1, nullptr) ==
                GAMECONTROL_OK);
    const DWORD result = g_GameControl.StartGame();
    if (result != 0) std::fprintf(stderr, "StartGame: %#x\n", static_cast<unsigned>(result));
    CHILD_CHECK(result == 0);
    CHILD_CHECK(CountFadingInLights(g_GameControl.GetScenario()) == 1);
    g_GameControl.EndGame();

    CHILD_CHECK(StartSessionSkirmish(1000000));
    CHILD_CHECK(CountFadingInLights(g_GameControl.GetScenario()) == 0);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// Saved games and replays are shared between players: cut and damaged
// copies of both fail their start with a result code, end the session
// cleanly and leave a later start working.
TEST(GameControlSave, DamagedSavedGamesAndReplaysFailCleanly) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 10; ++i) g_pGameServer->Think();
    CHILD_CHECK(g_GameControl.SaveGame("Good", nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.SaveReplay("Good", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();
    for (const fs::path& good : {folders.Single("Good.sav"), folders.Replay("Good.rep")}) {
      std::vector<char> bytes(fs::file_size(good));
      std::ifstream(good, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      struct SDamage {
        std::size_t at;
        bool cut;
      };
      const std::size_t n = bytes.size();
      const SDamage damages[] = {{0, true}, {20, true}, {n / 3, true}, {n - 1, true},
                                 {10, false}, {n / 2, false}, {n - 10, false}};
      for (const SDamage& d : damages) {
        std::vector<char> copy = bytes;
        if (d.cut)
          copy.resize(d.at);
        else
          copy[d.at] = static_cast<char>(copy[d.at] ^ 0x5A);
        const fs::path bad = good.parent_path() / ("Bad" + good.extension().string());
        std::ofstream(bad, std::ios::binary).write(copy.data(), static_cast<std::streamsize>(copy.size()));
        g_GameControl.InitGame(true, false);
        DWORD code = g_GameControl.CreateGame(bad.string().c_str(), nullptr, -1, -1, nullptr);
        if (code == GAMECONTROL_OK) code = g_GameControl.StartGame();
        if (code == 0) {
          // A flip in a packed byte the packer does not check may still
          // load; the game then ends as any other.
          g_GameControl.SetStarted();
          fs::remove_all(folders.Replay("LastReplay.rep"));
          g_GameControl.EndGame();
        }
        CHILD_CHECK(g_pGameServer == nullptr && g_GameControl.GetScenario() == nullptr);
        CHILD_CHECK((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_RUNNING)) == 0);
        // No state is left being loaded, whether or not its reading failed.
        CHILD_CHECK(g_bGSLoadingSavedState == 0);
      }
    }
    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(folders.Single("Good.sav").string().c_str(), nullptr, -1, -1, nullptr) ==
                GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A replay of a played game keeps a checksum record per gathering, and the
// headless run starts it through the game control and compares its
// gatherings with them: the skirmish, whose slots keep their scenario's
// start locations, plays back to the same checksums (a replay that drew
// its start locations afresh would differ from its first gathering on).
TEST(GameControlSave, AReplayKeepsItsChecksumsAndItsPlaybackIsComparedWithThem) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    // One frame length per pass: a frame each, to frame 95.
    for (int pass = 0; pass < 200 && g_pGameServer->m_iServerFrame < 95; ++pass) {
      AdvanceSessionTestClockUs(static_cast<ULONGLONG>(g_pGameServer->m_i64FrameLength));
      g_GameControl.Think();
    }
    CHILD_CHECK(g_pGameServer->m_iServerFrame == 95);
    // Frames 30, 60 and 90.
    if (g_ReplayChecksums.GetRecorded().size() != 3)
      std::fprintf(stderr, "%zu records\n", g_ReplayChecksums.GetRecorded().size());
    CHILD_CHECK(g_ReplayChecksums.GetRecorded().size() == 3);
    CHILD_CHECK(g_GameControl.SaveReplay("Match", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();
    const std::string path = folders.Replay("Match.rep").string();
    CHILD_CHECK(IsReplayFile(path));
    CHILD_CHECK(!IsReplayFile(folders.Replay("None.rep").string()));
    {
      CGameFileArchive reader;
      reader.ReadArchiveHeader(path.c_str());
      CMemoryStream* entry = reader.OpenBinaryEntry("GSReplay", false);
      CHILD_CHECK(entry != nullptr);
      std::vector<SReplayChecksum> records;
      CHILD_CHECK(CReplayChecksums::Read(entry->GetBuffer(), static_cast<DWORD>(entry->GetSize()), records) == 0);
      CHILD_CHECK(records.size() == 3 && records[1].dwFrame == 60);
    }
    SSimulationOptions options;
    options.strLoadPath = path;
    char out[8192] = {}, err[2048] = {};
    std::FILE* o = fmemopen(out, sizeof out - 1, "w");
    std::FILE* e = fmemopen(err, sizeof err - 1, "w");
    const int status = RunReplay(options, o, e);
    std::fclose(o);
    std::fclose(e);
    // Every gathering equal to its record, to the frame it was saved at.
    if (status != kSimExitOk) std::fprintf(stderr, "%s%s", out, err);
    CHILD_CHECK(status == kSimExitOk);
    CHILD_CHECK(std::strncmp(out, "30 ", 3) == 0);
    CHILD_CHECK(std::strstr(out, "replay 95 frames, 3 checksums compared") != nullptr);
    CHILD_CHECK(err[0] == '\0');
    CHILD_CHECK(g_pGameServer == nullptr);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

namespace {

// The entries of a game file but its header, by their names without ".bin".
std::vector<SGameFilePackageEntry> ReadEntries(const std::string& path, CXxxFileHeader& header) {
  CGameFileArchive reader;
  reader.ReadArchiveHeader(path.c_str());
  header = reader.GetHeader();
  std::vector<std::string> names;
  for (const SFileInfo& info : reader.GetPackArchive()->GetDirectory()) names.emplace_back(info.strFileName.GetText());
  std::vector<SGameFilePackageEntry> entries;
  for (const std::string& name : names) {
    if (name == "FileHeader.xml") continue;
    CMemoryStream* entry = reader.OpenBinaryEntry(name.substr(0, name.size() - 4).c_str(), false);
    entries.push_back({name, std::vector<BYTE>(entry->GetBuffer(), entry->GetBuffer() + entry->GetSize())});
  }
  return entries;
}

std::vector<BYTE>& EntryBytes(std::vector<SGameFilePackageEntry>& entries, const char* name) {
  for (SGameFilePackageEntry& entry : entries)
    if (entry.strName == name) return entry.bytes;
  static std::vector<BYTE> none;
  return none;
}

DWORD LittleDword(const std::vector<BYTE>& bytes, std::size_t at) {
  return static_cast<DWORD>(bytes[at]) | static_cast<DWORD>(bytes[at + 1]) << 8 |
         static_cast<DWORD>(bytes[at + 2]) << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

void PutLittleDword(std::vector<BYTE>& bytes, std::size_t at, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}

// Starts the saved game at the path; its start's code (the game is ended
// again unless `keep`).
DWORD StartSavedGame(const std::string& path, bool keep) {
  g_GameControl.InitGame(true, false);
  DWORD code = g_GameControl.CreateGame(path.c_str(), nullptr, -1, -1, nullptr);
  if (code == GAMECONTROL_OK) code = g_GameControl.StartGame();
  if (code == 0) g_GameControl.SetStarted();
  if (code != 0 || !keep) g_GameControl.EndGame();
  return code;
}

}  // namespace

// A research finished in the game survives the saved game: the player's
// state word of the research, its finish list and what it did to his type
// (the swordsman's maximum hit points of Drill Training, made once, not
// twice), while the other player's type stays as it was. "GameServer.bin"
// begins with the length of the type tables, then the tables as they stood
// at the save.
TEST(GameControlSave, ASavedGameKeepsTheResearchesDone) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 5; ++i) g_pGameServer->Think();
    const WORD drill = GetEntityTypeIndexByUniqueId(1015);
    const WORD swordsman = GetEntityTypeIndexByUniqueId(12);
    CHILD_CHECK(drill != 0 && swordsman != 0);
    const float before = GetPlayerEntityType(swordsman, 0)->fP.MaxHp;
    CHILD_CHECK(before > 0.0f && g_aPlayerRecords[0].adwTypeState[drill] != kTypeStateResearched);
    TriggerSetResearch(0, drill, 2);
    const float after = GetPlayerEntityType(swordsman, 0)->fP.MaxHp;
    CHILD_CHECK(std::fabs(after - before * 1.25f) < 0.01f);
    const std::vector<BYTE> tables = WriteSavedTypeTables();
    CHILD_CHECK(g_GameControl.SaveGame("Drill", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();

    const std::string saved = folders.Single("Drill.sav").string();
    CXxxFileHeader header;
    std::vector<SGameFilePackageEntry> entries = ReadEntries(saved, header);
    const std::vector<BYTE>& server = EntryBytes(entries, "GameServer.bin");
    CHILD_CHECK(server.size() > 4 + tables.size() && LittleDword(server, 0) == tables.size());
    CHILD_CHECK(std::equal(tables.begin(), tables.end(), server.begin() + 4));

    CHILD_CHECK(StartSavedGame(saved, true) == 0);
    const SPlayerRecord& record = g_aPlayerRecords[0];
    CHILD_CHECK(record.adwTypeState[drill] == kTypeStateResearched);
    CHILD_CHECK(record.aResearchGrants.size() == 1 && record.aResearchGrants[0].dwTypeIndex == drill &&
                record.aResearchGrants[0].dwCount == 1);
    if (GetPlayerEntityType(swordsman, 0)->fP.MaxHp != after)
      std::fprintf(stderr, "MaxHp %f, saved %f\n", GetPlayerEntityType(swordsman, 0)->fP.MaxHp, after);
    CHILD_CHECK(GetPlayerEntityType(swordsman, 0)->fP.MaxHp == after);
    CHILD_CHECK(GetPlayerEntityType(swordsman, 1)->fP.MaxHp == before);
    g_GameControl.EndGame();

    // A saved game of version 1.0 has no tables: it loads, its types as
    // the scenario makes them (the research's state word comes back with
    // the entity section, what it did to the type does not).
    {
      std::vector<SGameFilePackageEntry> old = entries;
      std::vector<BYTE>& bytes = EntryBytes(old, "GameServer.bin");
      bytes.erase(bytes.begin(), bytes.begin() + 4 + static_cast<std::ptrdiff_t>(tables.size()));
      CXxxFileHeader oldHeader = header;
      oldHeader.fileInfo.version.m_byMinor = 0;
      const std::vector<BYTE> file = XxxBuildGameFilePackage(oldHeader, old);
      const fs::path path = folders.Single("Old.sav");
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
      CHILD_CHECK(StartSavedGame(path.string(), true) == 0);
      CHILD_CHECK(g_aPlayerRecords[0].adwTypeState[drill] == kTypeStateResearched);
      CHILD_CHECK(GetPlayerEntityType(swordsman, 0)->fP.MaxHp == before);
      g_GameControl.EndGame();
    }

    // Damaged tables: the start fails with the code, the session ends
    // cleanly. The length counts the bytes after it.
    const DWORD length = static_cast<DWORD>(tables.size());
    struct SCase {
      const char* name;
      std::function<void(std::vector<BYTE>&)> damage;
      DWORD code;
    };
    const SCase cases[] = {
        {"entry of 3 bytes", [](std::vector<BYTE>& b) { b.resize(3); }, 0x80048005u},
        {"length past the entry",
         [](std::vector<BYTE>& b) { PutLittleDword(b, 0, static_cast<DWORD>(b.size() - 4 + 1)); }, 0x80048005u},
        {"tables cut to 4 bytes",
         [&](std::vector<BYTE>& b) {
           b.erase(b.begin() + 8, b.begin() + 4 + length);
           PutLittleDword(b, 0, 4);
         },
         0x80048005u},
        {"tables a byte short",
         [&](std::vector<BYTE>& b) {
           b.erase(b.begin() + 4 + length - 1);
           PutLittleDword(b, 0, length - 1);
         },
         0x80048005u},
        {"tables a byte long",
         [&](std::vector<BYTE>& b) {
           b.insert(b.begin() + 4 + length, 0);
           PutLittleDword(b, 0, length + 1);
         },
         0x80048811u},
    };
    for (const SCase& c : cases) {
      std::vector<SGameFilePackageEntry> copy = entries;
      c.damage(EntryBytes(copy, "GameServer.bin"));
      const std::vector<BYTE> file = XxxBuildGameFilePackage(header, copy);
      const fs::path path = folders.Single("Bad.sav");
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
      const DWORD code = StartSavedGame(path.string(), false);
      if (code != c.code) std::fprintf(stderr, "%s: %#x\n", c.name, static_cast<unsigned>(code));
      CHILD_CHECK(code == c.code);
      CHILD_CHECK(g_pGameServer == nullptr && g_bGSLoadingSavedState == 0);
    }
    // The whole one still loads after them.
    CHILD_CHECK(StartSavedGame(saved, false) == 0);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A stage of the sample campaign: it saves (its saved game keeps the
// campaign and the stage) but leaves no replay, asked for or at its end; in
// a staging room it is not saved at all, not even by the emergency save.
TEST(GameControlSave, ACampaignGameSavesButLeavesNoReplay) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CHILD_CHECK(g_GameControl.Init() == GAMECONTROL_OK);
    XxxSetPerformanceCounterSource(&SessionTestClock);
    SetSessionTestClockUs(1000000);
    const auto startStage = [] {
      CHILD_CHECK(g_GameControl.CreateCampaignGame(0, 1) == GAMECONTROL_OK);
      CPlayer::TakeScenarioSlots();
      const DWORD started = g_GameControl.StartGame();
      if (started != 0) std::fprintf(stderr, "StartGame (campaign): %#x\n", static_cast<unsigned>(started));
      CHILD_CHECK(started == 0);
      g_GameControl.SetStarted();
      CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_CAMPAIGN) != 0);
      CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_NEWGAME);
      return 0;
    };
    if (startStage() != 0) return 1;
    for (int i = 0; i < 10; ++i) g_pGameServer->Think();
    CNoticeRecorder notices;
    CHILD_CHECK(g_GameControl.CheckSaveAllowed(true) == GAMECONTROL_E_NOTAVAILABLE);
    CHILD_CHECK(g_GameControl.SaveReplay("Stage", nullptr) == GAMECONTROL_E_NOTAVAILABLE);
    CConsoleLines out;
    g_pConsole->GetOutputListeners().Add(&out);
    CHILD_CHECK(g_pConsole->Execute("g_SaveReplay Stage") == GAMECONTROL_OK);
    CHILD_CHECK(out.lines.size() == 1 && out.Has("Cannot save replay of a campaign game"));
    CHILD_CHECK(g_GameControl.SaveGame("Stage", nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(notices.codes == (std::vector<DWORD>{GAMECONTROL_E_NOTAVAILABLE, GAMECONTROL_OK}));
    CHILD_CHECK(!fs::exists(folders.Replay("")) || FilesIn(folders.Replay("")).empty());
    g_GameControl.EndGame();
    CHILD_CHECK(!fs::exists(folders.Replay("")) || FilesIn(folders.Replay("")).empty());

    // The saved stage continues as the same campaign's stage.
    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(folders.Single("Stage.sav").string().c_str(), nullptr, -1, -1, nullptr) ==
                GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    g_GameControl.SetStarted();
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_CAMPAIGN) != 0);
    CHILD_CHECK(g_GameControl.GetCurrentStage() == 1);
    CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_SAVEDGAME);
    g_GameControl.EndGame();
    CHILD_CHECK(!fs::exists(folders.Replay("")) || FilesIn(folders.Replay("")).empty());

    // In a staging room: refused, the console says why, and a crash
    // attaches no saved game.
    if (startStage() != 0) return 1;
    folders.link.multiplayer = true;
    folders.link.stagingRoom = true;
    fs::remove_all(folders.root / "profile" / "SavedGame");
    CHILD_CHECK(g_GameControl.SaveGame("Lobby", nullptr) == GAMECONTROL_E_NOTAVAILABLE);
    out.lines.clear();
    CHILD_CHECK(g_pConsole->Execute("g_SaveGame Lobby") == GAMECONTROL_OK);
    CHILD_CHECK(out.lines.size() == 1 && out.Has("Cannot save a lobbied multiplayer campaign game"));
    CHILD_CHECK(!fs::exists(folders.root / "profile" / "SavedGame"));
    CXxxCException fatal(0xC0000005u, nullptr);
    g_GameControl.OnFatalException(fatal);
    const SCapturedOutputs outputs = FlushLogCapturingTheSave();
    CHILD_CHECK(outputs.saved.empty());
    g_pConsole->GetOutputListeners().RemoveValue(&out);
    folders.link.multiplayer = false;
    folders.link.stagingRoom = false;
    g_GameControl.EndGame();
    CHILD_CHECK(!fs::exists(folders.Replay("")) || FilesIn(folders.Replay("")).empty());
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

namespace {

// A memory-tag look-up that fails the next allocation of a memory
// stream's first block once armed, as an exhausted heap would.
bool g_bFailNextStreamBlock = false;
CMemoryTag* FailingStreamBlockTag(const char* name, CMemoryTag* parent, bool isTypeName) {
  if (g_bFailNextStreamBlock && name != nullptr && std::strcmp(name, "BYTE[iInitialSize]") == 0) {
    g_bFailNextStreamBlock = false;
    throw CVrnMemoryException();
  }
  return XxxGetParentMemoryTag(name, parent, isTypeName);
}

}  // namespace

// The emergency save's own buffer cannot be had: the frame report is in the
// log, then the line saying the handler failed; nothing is attached, and
// the game saves, and its next emergency save is attached.
TEST(GameControlSave, AFailingEmergencySaveIsLoggedAndLeavesTheSessionAsItWas) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 5; ++i) g_pGameServer->Think();
    const std::size_t start = XxxMainLogText().size();
    g_pfnGetMemoryTag = &FailingStreamBlockTag;
    g_bFailNextStreamBlock = true;
    CXxxCException fatal(0xC0000005u, nullptr);
    g_GameControl.OnFatalException(fatal);
    g_pfnGetMemoryTag = &XxxGetParentMemoryTag;
    CHILD_CHECK(!g_bFailNextStreamBlock);
    const std::string log = XxxMainLogText().substr(start);
    const std::size_t report = log.find("GameServer FrameRate = ");
    const std::size_t failed = log.find("ERROR: CGameControl::OnFatalException caused an exception");
    if (failed == std::string::npos) std::fprintf(stderr, "log: %s\n", log.c_str());
    CHILD_CHECK(report != std::string::npos && failed != std::string::npos && report < failed);
    // The log is flushed once: the attachments of both calls are counted
    // there, and only the second call attached one.
    CHILD_CHECK(g_GameControl.SaveGame("After", nullptr) == GAMECONTROL_OK);
    const std::size_t second = XxxMainLogText().size();
    g_GameControl.OnFatalException(fatal);
    CHILD_CHECK(XxxMainLogText().find("OnFatalException caused", second) == std::string::npos);
    struct SCount {
      static BYTE Sink(void* context, const char* name, const CXxxMemBlock& data, bool) {
        if (std::strcmp(name, "SavedGame.sav") == 0 && data.size > 0) ++*static_cast<int*>(context);
        return 0;
      }
    };
    int attached = 0;
    XxxSetLogSinkOverride(&SCount::Sink, &attached);
    XxxFlushLog();
    XxxSetLogSinkOverride(nullptr, nullptr);
    CHILD_CHECK(attached == 1);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

namespace {

// A gathering line's pair (0-17) as one number, high word first.
unsigned long long GatheringPair(const std::string& line, int index) {
  std::istringstream words(line);
  std::string word;
  for (int i = 0; i <= index + 1; ++i) words >> word;
  return std::stoull(word, nullptr, 16);
}

// The gathering and state lines of a headless run's output, by frame.
std::map<long, std::pair<std::string, std::string>> GatheringsByFrame(const std::string& text) {
  std::map<long, std::pair<std::string, std::string>> gatherings;
  std::istringstream lines(text);
  std::string line, state;
  // Each gathering line and the state line after it (the runner prints
  // the scenario triggers' line and what they showed after those).
  while (std::getline(lines, line))
    if (!line.empty() && line[0] >= '0' && line[0] <= '9' && std::getline(lines, state))
      gatherings[std::stol(line)] = {line, state};
  return gatherings;
}

}  // namespace

namespace {

// Player 0's swordsmen, archers and wyvern (slots 9-16 of the skirmish)
// sent through the game peer, as the interface sends them, to attack their
// way to player 1's scout (slot 43) east of their base: they shoot it from
// about frame 170 and it falls at about frame 260.
bool SendTheArmyAtTheScout() {
  const auto send = [](const std::vector<BYTE>& record) {
    return CNetGamePeer::SendGameMessage(0, record.data(), static_cast<DWORD>(record.size()), 0);
  };
  SNetMsgSelection selection;
  for (WORD slot = 9; slot <= 16; ++slot) selection.ids.push_back(g_pEntityTable[slot].Id);
  const SEntity& scout = g_pEntityTable[43];
  MapPos pos;
  pos.FromCell(scout.mpPos.eidMap, scout.mpPos.sp.x, scout.mpPos.sp.y);
  pos.FloatFromCell();
  SNetMsgMove attack;
  attack.target.AssignMapPos(pos);
  attack.dwFlags = kNetOrderFlagOption;
  return send(NetEncode(selection)) && send(NetEncode(attack));
}

// Passes of one frame each on the stepped clock up to frame `last`, with
// the checksum and state lines of every gathering on the way.
void RunSessionTo(LONG last, std::string& lines) {
  const GameServerCrc* crc = g_pGameServer->m_pGameServerCrc;
  DWORD gatherings = crc != nullptr ? crc->GetGatherings() : 0;
  while (g_pGameServer != nullptr && g_pGameServer->m_iServerFrame < last) {
    AdvanceSessionTestClockUs(static_cast<ULONGLONG>(g_pGameServer->m_i64FrameLength));
    g_GameControl.Think();
    crc = g_pGameServer != nullptr ? g_pGameServer->m_pGameServerCrc : nullptr;
    if (crc == nullptr || crc->GetGatherings() == gatherings) continue;
    gatherings = crc->GetGatherings();
    const LONG frame = g_pGameServer->m_iServerFrame;
    lines += FormatSimulationLine(frame, crc->GetPairs()) + "\n" + FormatSimulationState(frame) + "\n";
  }
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entities file of the game as it stands, written at the path.
std::string EntitiesNow(const fs::path& path) {
  std::string reason;
  return SimWriteEntities(path.string(), reason) ? ReadText(path) : "";
}

// The saved game of that name in the folder loaded headless in a fresh
// process and run to `last`: its output in loaded.txt, its errors in
// loaded.err and, when named, its entities beside them. The run's status.
int ContinueHeadless(const fs::path& kept, const char* save, LONG last, const char* entities) {
  return SimTestInChild([&] {
    SSimulationOptions options;
    options.strLoadPath = (kept / save).string();
    options.iLastFrame = last;
    if (entities != nullptr) options.strEntitiesPath = (kept / entities).string();
    std::FILE* out = std::fopen((kept / "loaded.txt").string().c_str(), "w");
    std::FILE* err = std::fopen((kept / "loaded.err").string().c_str(), "w");
    const int status = RunSimulation(options, out, err);
    std::fclose(out);
    std::fclose(err);
    return status;
  });
}

}  // namespace

// The skirmish saved through the real archive one frame past a gathering,
// loaded in a fresh process and continued headless (-load of a saved game)
// agrees with the uninterrupted game: every state line and the random
// pointer (pair 3: the saved game's start block holds where the stream
// stood), from the second gathering after the load the running sums by
// their growth (the three order sums by whether they grew), and at the end
// every entity's state. The attribute containers' check value (pair 0) is
// not compared: it takes in the target ids, whose counter a loaded game
// starts afresh (the headless runner's own saves keep it). The computer
// player's orders after the save (frames 280-320) come from its entry "AI"
// in the saved game; without it its script began again and its miners were
// sent to the mine a second time.
TEST(GameControlSave, ASavedSkirmishContinuedHeadlessAgreesWithTheWholeGame) {
  const fs::path kept = fs::temp_directory_path() / ("vorna-continued-" + std::to_string(getpid()));
  fs::remove_all(kept);
  fs::create_directories(kept);
  constexpr LONG kSaveFrame = 241;
  constexpr LONG kLastFrame = 450;
  const int whole = SimTestInChild([&] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    std::string lines;
    RunSessionTo(kSaveFrame, lines);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == kSaveFrame);
    CHILD_CHECK(g_GameControl.SaveGame("Continued", nullptr) == GAMECONTROL_OK);
    fs::copy_file(folders.Single("Continued.sav"), kept / "Continued.sav");
    RunSessionTo(kLastFrame, lines);
    std::string reason;
    CHILD_CHECK(SimWriteEntities((kept / "whole.entities").string(), reason));
    std::ofstream(kept / "whole.txt") << lines;
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  ASSERT_EQ(whole, 0);
  ASSERT_TRUE(fs::exists(kept / "Continued.sav"));
  const int continued = ContinueHeadless(kept, "Continued.sav", kLastFrame, "loaded.entities");
  const auto read = [&](const char* name) { return ReadText(kept / name); };
  ASSERT_EQ(continued, kSimExitOk) << read("loaded.err");
  const auto wholeLines = GatheringsByFrame(read("whole.txt"));
  const auto loadedLines = GatheringsByFrame(read("loaded.txt"));
  std::vector<long> frames;
  for (const auto& [frame, lines] : loadedLines) frames.push_back(frame);
  // Gatherings at 270 to 450 in both.
  ASSERT_EQ(frames, (std::vector<long>{270, 300, 330, 360, 390, 420, 450})) << read("loaded.txt");
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(wholeLines.count(frames[i]), 1u) << frames[i];
    const auto& [wholeLine, wholeState] = wholeLines.at(frames[i]);
    const auto& [loadedLine, loadedState] = loadedLines.at(frames[i]);
    EXPECT_EQ(loadedState, wholeState);
    EXPECT_EQ(GatheringPair(loadedLine, 3), GatheringPair(wholeLine, 3)) << "frame " << frames[i];
    if (i == 0) continue;
    const std::string& wholeBefore = wholeLines.at(frames[i - 1]).first;
    const std::string& loadedBefore = loadedLines.at(frames[i - 1]).first;
    for (int pair = 1; pair < 18; ++pair) {
      const unsigned long long wholeGrowth = GatheringPair(wholeLine, pair) - GatheringPair(wholeBefore, pair);
      const unsigned long long loadedGrowth = GatheringPair(loadedLine, pair) - GatheringPair(loadedBefore, pair);
      if (pair >= 4 && pair <= 6)
        EXPECT_EQ(loadedGrowth == 0, wholeGrowth == 0) << "frame " << frames[i] << " pair " << pair;
      else
        EXPECT_EQ(loadedGrowth, wholeGrowth) << "frame " << frames[i] << " pair " << pair;
    }
  }
  const std::string entities = read("whole.entities");
  EXPECT_GT(std::count(entities.begin(), entities.end(), '\n'), 35);
  EXPECT_EQ(SimEntityStates(read("loaded.entities")), SimEntityStates(entities));
  // The runner's orders go on from the loaded frame: an order of a frame
  // before the save is not given again (the swordsman of slot 9 would kill
  // itself), one after it is (it walks off, wherever the load put it), and
  // nothing is refused.
  const int scripted = SimTestInChild([&] {
    SSimulationOptions options;
    options.strLoadPath = (kept / "Continued.sav").string();
    options.strScriptText = "200 0 9 selfkill\n300 0 9 move 40,40\n";
    options.iLastFrame = kLastFrame;
    options.strEntitiesPath = (kept / "scripted.entities").string();
    std::FILE* out = std::fopen("/dev/null", "w");
    std::FILE* err = std::fopen((kept / "scripted.err").string().c_str(), "w");
    const int status = RunSimulation(options, out, err);
    std::fclose(out);
    std::fclose(err);
    return status;
  });
  EXPECT_EQ(scripted, kSimExitOk) << read("scripted.err");
  EXPECT_EQ(read("scripted.err").find("script line"), std::string::npos) << read("scripted.err");
  const std::vector<std::string> moved = SimEntityStates(read("scripted.entities"));
  ASSERT_EQ(moved.size(), SimEntityStates(entities).size());
  EXPECT_NE(moved, SimEntityStates(entities));
  if (!::testing::Test::HasFailure()) fs::remove_all(kept);
}

namespace {

// The calls of a game whose saved games carry the given bytes as a headless
// run's entry (the rest as the default calls do).
class CRunStateEntryCalls : public IGameControlCalls {
 public:
  bool SaveRunState(CMemoryStream& stream) override {
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    return true;
  }
  std::vector<BYTE> bytes;
};

// A run's entry from its words: version, target counter, the trigger
// presentation's length and bytes, then the entity part's words.
std::vector<BYTE> RunStateEntry(std::vector<DWORD> head, const std::vector<BYTE>& presentation,
                                const std::vector<DWORD>& tail) {
  std::vector<BYTE> bytes;
  const auto put = [&bytes](DWORD word) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(word >> (8 * i)));
  };
  for (DWORD word : head) put(word);
  bytes.insert(bytes.end(), presentation.begin(), presentation.end());
  for (DWORD word : tail) put(word);
  return bytes;
}

}  // namespace

// A damaged saved game given to a headless run (-load) stops it as a
// damaged save of the runner does: status 1 and the report
// 'simulate: the save "<file>" is damaged [<code>]', with the code of the
// fault: a file cut or spoiled before its archive can be read is no game
// file and fails as a save of the runner (too short, then not its magic),
// a spoiled packed entry fails its unpacking, and every fault of the run's
// entry (hand-made from its layout) its own code, the free records that do
// not fit the loaded table once the game is read. A good saved game then
// loads in the same process.
// The skirmish as the host of a game between machines (a stand-in guest
// with its own peer and transport on 127.0.0.1 plays slot 1), saved by the
// host one frame past a gathering: the saved game, whose start block holds
// the start table of the two machines, loads headless on this machine alone
// and goes on to frame 400 with the state lines and the random pointer of
// the networked run.
TEST(GameControlSave, AHostsSavedGameOfANetworkRunContinuesHeadlessAlone) {
  const fs::path kept = fs::temp_directory_path() / ("vorna-networked-" + std::to_string(getpid()));
  fs::remove_all(kept);
  fs::create_directories(kept);
  constexpr LONG kSaveFrame = 211;
  constexpr LONG kLastFrame = 400;
  const int networked = SimTestInChild([&] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    CNetGamePeer* host = CNet::GetPeer();
    SStandInGuest stand;
    QWORD ids[27] = {};
    ids[0] = 0x1000;
    ids[1] = 0x2000;
    host->SetStartTable(GUID{0x5A5A5A5Au, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, ids, {1u, 2u});
    CHILD_CHECK(stand.Start(*host, static_cast<DWORD>(g_pGameServer->m_iServerFrame)));
    CHILD_CHECK(SendTheArmyAtTheScout());
    // Each pass: both transports, the guest's frame, then the host's.
    std::string lines;
    const auto runTo = [&](LONG last) {
      const GameServerCrc* crc = g_pGameServer->m_pGameServerCrc;
      DWORD gatherings = crc != nullptr ? crc->GetGatherings() : 0;
      for (int pass = 0; pass < 20000 && g_pGameServer->m_iServerFrame < last; ++pass) {
        stand.Pass(true);
        AdvanceSessionTestClockUs(static_cast<ULONGLONG>(g_pGameServer->m_i64FrameLength));
        g_GameControl.Think();
        crc = g_pGameServer->m_pGameServerCrc;
        if (crc == nullptr || crc->GetGatherings() == gatherings) continue;
        gatherings = crc->GetGatherings();
        const LONG frame = g_pGameServer->m_iServerFrame;
        lines += FormatSimulationLine(frame, crc->GetPairs()) + "\n" + FormatSimulationState(frame) + "\n";
      }
    };
    runTo(kSaveFrame);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == kSaveFrame);
    CHILD_CHECK(host->IsNetworked() && host->CountLiveGuests() == 1);
    CHILD_CHECK(g_GameControl.SaveGame("Networked", nullptr) == GAMECONTROL_OK);
    fs::copy_file(folders.Single("Networked.sav"), kept / "Networked.sav");
    runTo(kLastFrame);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == kLastFrame);
    std::ofstream(kept / "networked.txt") << lines;
    host->Leave(0, kNetLeaveCode);
    stand.guest.EndGame();
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  ASSERT_EQ(networked, 0);
  const int continued = ContinueHeadless(kept, "Networked.sav", kLastFrame, nullptr);
  const auto read = [&](const char* name) { return ReadText(kept / name); };
  ASSERT_EQ(continued, kSimExitOk) << read("loaded.err");
  const auto networkedLines = GatheringsByFrame(read("networked.txt"));
  const auto loadedLines = GatheringsByFrame(read("loaded.txt"));
  std::vector<long> frames;
  for (const auto& [frame, unused] : loadedLines) frames.push_back(frame);
  ASSERT_EQ(frames, (std::vector<long>{240, 270, 300, 330, 360, 390})) << read("loaded.txt");
  for (long frame : frames) {
    ASSERT_EQ(networkedLines.count(frame), 1u) << frame;
    EXPECT_EQ(loadedLines.at(frame).second, networkedLines.at(frame).second) << "frame " << frame;
    EXPECT_EQ(GatheringPair(loadedLines.at(frame).first, 3), GatheringPair(networkedLines.at(frame).first, 3))
        << "frame " << frame;
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(kept);
}

// The skirmish as the host of a game between machines whose guest (slot 1)
// leaves at about frame 100: the host marks the player gone within a few
// frames, runs on without waiting, and every gathering of its game, before
// the drop and after it, is the one of the same skirmish on one machine
// whose player 1 left at the frame the drop came.
TEST(GameControlSave, AHostsFramesAfterADropAreThoseOfAGameTheDroppedPlayerLeft) {
  const fs::path kept = fs::temp_directory_path() / ("vorna-dropped-" + std::to_string(getpid()));
  fs::remove_all(kept);
  fs::create_directories(kept);
  constexpr LONG kLastFrame = 400;
  // Both games draw their random numbers' start from one seed.
  static const DWORD kSeed = 4711;
  const int networked = SimTestInChild([&] {
    CSyncRand::st_SetFixedStartSeed(&kSeed);
    CHILD_CHECK(StartSessionSkirmish(1000000));
    CSyncRand::st_SetFixedStartSeed(nullptr);
    CNetGamePeer* host = CNet::GetPeer();
    SStandInGuest stand;
    CHILD_CHECK(stand.Start(*host, static_cast<DWORD>(g_pGameServer->m_iServerFrame)));
    std::string lines;
    LONG droppedAfter = -1;
    bool guestRuns = true;
    const GameServerCrc* crc = g_pGameServer->m_pGameServerCrc;
    DWORD gatherings = crc != nullptr ? crc->GetGatherings() : 0;
    for (int pass = 0; pass < 20000 && g_pGameServer->m_iServerFrame < kLastFrame; ++pass) {
      if (guestRuns && g_pGameServer->m_iServerFrame >= 100) {
        // The guest leaves: its leave datagram reaches the host at once.
        stand.guest.Leave(0, kNetLeaveCode);
        guestRuns = false;
      }
      const LONG before = g_pGameServer->m_iServerFrame;
      stand.Pass(guestRuns);
      AdvanceSessionTestClockUs(static_cast<ULONGLONG>(g_pGameServer->m_i64FrameLength));
      g_GameControl.Think();
      if (droppedAfter < 0 && CPlayer::Get(1)->HasFlag(kPlayerFlagDisconnected)) droppedAfter = before;
      crc = g_pGameServer->m_pGameServerCrc;
      if (crc == nullptr || crc->GetGatherings() == gatherings) continue;
      gatherings = crc->GetGatherings();
      const LONG frame = g_pGameServer->m_iServerFrame;
      lines += FormatSimulationLine(frame, crc->GetPairs()) + "\n" + FormatSimulationState(frame) + "\n";
    }
    CHILD_CHECK(g_pGameServer->m_iServerFrame == kLastFrame);
    CHILD_CHECK(droppedAfter >= 100 && droppedAfter < 110);
    CHILD_CHECK(host->CountLiveGuests() == 0 && CPlayer::Get(1)->HasFlag(kPlayerFlagLeft));
    std::ofstream(kept / "networked.txt") << lines;
    std::ofstream(kept / "dropped.txt") << droppedAfter;
    host->Leave(0, kNetLeaveCode);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  ASSERT_EQ(networked, 0);
  const LONG droppedAfter = std::stol(ReadText(kept / "dropped.txt"));
  const int alone = SimTestInChild([&] {
    CSyncRand::st_SetFixedStartSeed(&kSeed);
    CHILD_CHECK(StartSessionSkirmish(1000000));
    CSyncRand::st_SetFixedStartSeed(nullptr);
    std::string lines;
    RunSessionTo(droppedAfter, lines);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == droppedAfter);
    g_GameMessageDispatcher.OnPlayerDropped(1);
    RunSessionTo(kLastFrame, lines);
    std::ofstream(kept / "alone.txt") << lines;
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  ASSERT_EQ(alone, 0);
  const auto networkedLines = GatheringsByFrame(ReadText(kept / "networked.txt"));
  const auto aloneLines = GatheringsByFrame(ReadText(kept / "alone.txt"));
  ASSERT_GE(aloneLines.size(), 10u);
  ASSERT_EQ(networkedLines.size(), aloneLines.size());
  for (const auto& [frame, line] : aloneLines) {
    ASSERT_EQ(networkedLines.count(frame), 1u) << frame;
    EXPECT_EQ(networkedLines.at(frame).second, line.second) << "frame " << frame;
    for (int pair = 0; pair < 18; ++pair)
      EXPECT_EQ(GatheringPair(networkedLines.at(frame).first, pair), GatheringPair(line.first, pair))
          << "frame " << frame << " pair " << pair;
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(kept);
}

TEST(GameControlSave, DamagedSavedGamesStopAHeadlessRunWithTheDamagedSavesCode) {
  const fs::path kept = fs::temp_directory_path() / ("vorna-damaged-" + std::to_string(getpid()));
  fs::remove_all(kept);
  fs::create_directories(kept);
  // Per case: the file's name, how it is made from the good saved game
  // (cut to a length, or a byte flipped, or none) or its run entry, the code.
  struct SCase {
    const char* name;
    long cut;
    long flip;
    std::vector<BYTE> entry;
    DWORD code;
  };
  // A presentation section whose animation flag is 2 (its fields in order:
  // the flag, length, trigger time, skip switch, no animation, no quest, an
  // empty key, the asked flag).
  std::vector<BYTE> badFlag(23, 0);
  badFlag[0] = 2;
  const std::vector<SCase> cases = {
      {"empty.sav", 0, -1, {}, 0x80048005u},
      {"cut20.sav", 20, -1, {}, 0x80048811u},
      {"cutlast.sav", -2, -1, {}, 0x80048811u},
      {"flip0.sav", -1, 0, {}, 0x80048811u},
      {"flipmiddle.sav", -1, -2, {}, 0x80048001u},
      {"short.sav", -1, -1, {1, 0, 0, 0, 0, 0, 0, 0}, 0x80048005u},
      {"version.sav", -1, -1, RunStateEntry({3, 0, 0}, {}, {0, 0}), 0x80048816u},
      {"toolong.sav", -1, -1, RunStateEntry({1, 0, 0x04000001u}, {}, {0, 0}), 0x80048811u},
      {"pastend.sav", -1, -1, RunStateEntry({1, 0, 100}, {}, {}), 0x80048005u},
      {"noentities.sav", -1, -1, RunStateEntry({1, 0, 0}, {}, {}), 0x80048811u},
      {"runcount.sav", -1, -1, RunStateEntry({1, 0, 0}, {}, {0, 2, 1}), 0x80048811u},
      {"freeruns.sav", -1, -1, RunStateEntry({1, 0, 0}, {}, {0, 0}), 0x80048811u},
      {"flag.sav", -1, -1, RunStateEntry({1, 0, 23}, badFlag, {0, 0}), 0x80048811u},
  };
  const int saved = SimTestInChild([&] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 40; ++i) g_pGameServer->Think();
    CHILD_CHECK(g_GameControl.SaveGame("Good", nullptr) == GAMECONTROL_OK);
    fs::copy_file(folders.Single("Good.sav"), kept / "good.sav");
    CRunStateEntryCalls calls;
    SetGameControlCalls(&calls);
    for (const SCase& c : cases) {
      if (c.entry.empty()) continue;
      calls.bytes = c.entry;
      CHILD_CHECK(g_GameControl.SaveGame(c.name, nullptr) == GAMECONTROL_OK);
      fs::copy_file(folders.Single(c.name), kept / c.name);
    }
    SetGameControlCalls(nullptr);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  ASSERT_EQ(saved, 0);
  const std::string good = ReadText(kept / "good.sav");
  ASSERT_GT(good.size(), 1000u);
  for (const SCase& c : cases) {
    if (!c.entry.empty()) continue;
    std::string bytes = good;
    if (c.cut >= 0) bytes.resize(static_cast<std::size_t>(c.cut));
    if (c.cut == -2) bytes.pop_back();
    if (c.flip >= 0) bytes[static_cast<std::size_t>(c.flip)] ^= 0x5A;
    if (c.flip == -2) bytes[bytes.size() / 2] ^= 0x5A;
    std::ofstream(kept / c.name, std::ios::binary) << bytes;
  }
  const int loaded = SimTestInChild([&] {
    std::ofstream results(kept / "results.txt");
    std::vector<std::string> names;
    for (const SCase& c : cases) names.push_back(c.name);
    names.push_back("good.sav");
    for (const std::string& name : names) {
      SSimulationOptions options;
      options.strLoadPath = (kept / name).string();
      options.iLastFrame = 60;
      char text[4096] = {};
      std::FILE* out = std::fopen("/dev/null", "w");
      std::FILE* err = fmemopen(text, sizeof text - 1, "w");
      const int status = RunSimulation(options, out, err);
      std::fclose(out);
      std::fclose(err);
      const char* damaged = std::strstr(text, "\" is damaged [");
      results << name << " " << status << " " << (damaged != nullptr ? std::string(damaged + 14, 10) : "-") << "\n";
    }
    return 0;
  });
  ASSERT_EQ(loaded, 0);
  std::ostringstream expected;
  char code[16];
  for (const SCase& c : cases) {
    std::snprintf(code, sizeof code, "%#010x", static_cast<unsigned>(c.code));
    expected << c.name << " 1 " << code << "\n";
  }
  expected << "good.sav 0 -\n";
  EXPECT_EQ(ReadText(kept / "results.txt"), expected.str());
  if (!::testing::Test::HasFailure()) fs::remove_all(kept);
}

// A game saved through the archive in the middle of a fight, on a
// gathering frame, and loaded by the game control of another process goes
// on as the whole game: every gathering after the load has the state line,
// the random pointer (pair 3) and the order sums' growth of the whole
// game's, and at the end every entity stands as in the whole game. The
// fight draws from the random stream (the pointer moves from frame 150 to
// 270): a saved game that kept the game start's pointer drew those numbers
// again. The attribute containers' check value (pair 0) is left out: it
// takes in the target ids, whose counter every loaded game starts afresh.
TEST(GameControlSave, AGameSavedInAFightAndLoadedAfreshDrawsOnAsTheWholeGame) {
  const fs::path kept = fs::temp_directory_path() / ("vorna-fight-" + std::to_string(getpid()));
  fs::remove_all(kept);
  fs::create_directories(kept);
  constexpr LONG kSaveFrame = 180;
  constexpr LONG kLastFrame = 330;
  const int whole = SimTestInChild([&] {
    // The opponent plays no race strategy here: the game's own orders are
    // what the runs compare.
    AISetRaceTacticsEnabled(false);
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    g_GameControl.Think();
    CHILD_CHECK(CPlayer::GetLocalPlayerId() == 0 && SendTheArmyAtTheScout());
    std::string lines;
    RunSessionTo(kSaveFrame, lines);
    CHILD_CHECK(g_pGameServer->m_iServerFrame == kSaveFrame);
    CHILD_CHECK(g_GameControl.SaveGame("Fight", nullptr) == GAMECONTROL_OK);
    // A saved game keeps the frame checksums of the gatherings so far too.
    std::vector<std::string> entries = kSavedGameEntries;
    entries.insert(entries.end() - 1, "GSReplay.bin");
    CHILD_CHECK(ViewArchive(folders.Single("Fight.sav").string()).names == entries);
    fs::copy_file(folders.Single("Fight.sav"), kept / "Fight.sav");
    RunSessionTo(kLastFrame, lines);
    std::string reason;
    CHILD_CHECK(SimWriteEntities((kept / "whole.entities").string(), reason));
    std::ofstream(kept / "whole.txt") << lines;
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  ASSERT_EQ(whole, 0);
  const int loaded = SimTestInChild([&] {
    // The opponent plays no race strategy here: the game's own orders are
    // what the runs compare.
    AISetRaceTacticsEnabled(false);
    SSaveFolders folders;
    XxxSetPerformanceCounterSource(&SessionTestClock);
    SetSessionTestClockUs(1000000);
    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame((kept / "Fight.sav").string().c_str(), nullptr, -1, -1, nullptr) ==
                GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    g_GameControl.SetStarted();
    // The start runs the two frames after the saved one.
    CHILD_CHECK(g_pGameServer->m_iServerFrame == kSaveFrame + 2);
    std::string lines;
    RunSessionTo(kLastFrame, lines);
    std::string reason;
    CHILD_CHECK(SimWriteEntities((kept / "loaded.entities").string(), reason));
    std::ofstream(kept / "loaded.txt") << lines;
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  ASSERT_EQ(loaded, 0);
  const auto wholeLines = GatheringsByFrame(ReadText(kept / "whole.txt"));
  const auto loadedLines = GatheringsByFrame(ReadText(kept / "loaded.txt"));
  std::vector<long> frames;
  for (const auto& [frame, lines] : loadedLines) frames.push_back(frame);
  ASSERT_EQ(frames, (std::vector<long>{210, 240, 270, 300, 330})) << ReadText(kept / "loaded.txt");
  // The fight drew after the save.
  EXPECT_NE(GatheringPair(wholeLines.at(270).first, 3), GatheringPair(wholeLines.at(180).first, 3));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& [wholeLine, wholeState] = wholeLines.at(frames[i]);
    const auto& [loadedLine, loadedState] = loadedLines.at(frames[i]);
    EXPECT_EQ(loadedState, wholeState) << frames[i];
    for (int pair = 1; pair < 18; ++pair) {
      if (pair >= 4 && pair <= 6) continue;
      EXPECT_EQ(GatheringPair(loadedLine, pair), GatheringPair(wholeLine, pair)) << "frame " << frames[i] << " pair " << pair;
    }
    if (i == 0) continue;
    const std::string& wholeBefore = wholeLines.at(frames[i - 1]).first;
    const std::string& loadedBefore = loadedLines.at(frames[i - 1]).first;
    for (int pair = 4; pair <= 6; ++pair)
      EXPECT_EQ(GatheringPair(loadedLine, pair) - GatheringPair(loadedBefore, pair),
                GatheringPair(wholeLine, pair) - GatheringPair(wholeBefore, pair))
          << "frame " << frames[i] << " pair " << pair;
  }
  EXPECT_EQ(SimEntityStates(ReadText(kept / "loaded.entities")), SimEntityStates(ReadText(kept / "whole.entities")));
  if (!::testing::Test::HasFailure()) fs::remove_all(kept);
}

// A replay of a game whose orders went through the game peer (the army
// sent at the scout, which it shoots down): played by the game control, its
// recorded orders come back at their frames, every gathering agrees with
// the replay's "GSReplay.bin" record, the replay is at its end on its last
// frame (not before), and every entity stands as in the game recorded.
TEST(GameControlSave, AReplayOfOrdersGivenInTheGamePlaysBackToEveryChecksum) {
  const int answer = SimTestInChild([] {
    // The opponent plays no race strategy here: the game's own orders are
    // what the runs compare.
    AISetRaceTacticsEnabled(false);
    SSaveFolders folders;
    constexpr LONG kLastFrame = 275;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    g_GameControl.Think();
    CHILD_CHECK(CPlayer::GetLocalPlayerId() == 0 && SendTheArmyAtTheScout());
    std::string live;
    RunSessionTo(kLastFrame, live);
    CHILD_CHECK(g_pEntityTable[43].DeadTime != 0);
    const std::size_t records = g_ReplayChecksums.GetRecorded().size();
    CHILD_CHECK(records == 9);
    const std::string liveEntities = EntitiesNow(folders.root / "live.entities");
    CHILD_CHECK(g_GameControl.SaveReplay("Orders", nullptr) == GAMECONTROL_OK);
    g_GameControl.EndGame();

    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(folders.Replay("Orders.rep").string().c_str(), nullptr, -1, -1, nullptr) ==
                GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    g_GameControl.SetStarted();
    CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY);
    const DWORD total = static_cast<DWORD>(g_GameControl.GetTotalNumGSFrames());
    CHILD_CHECK(total == static_cast<DWORD>(kLastFrame));
    std::string played;
    while (!IsReplayAtEnd(total, static_cast<DWORD>(g_pGameServer->m_iServerFrame))) {
      CHILD_CHECK(g_pGameServer->m_iServerFrame < kLastFrame && !g_ReplayChecksums.IsOutOfSync());
      RunSessionTo(g_pGameServer->m_iServerFrame + 1, played);
    }
    CHILD_CHECK(g_pGameServer->m_iServerFrame == kLastFrame);
    if (played != live) std::fprintf(stderr, "live:\n%s\nplayed:\n%s\n", live.c_str(), played.c_str());
    CHILD_CHECK(played == live);
    CHILD_CHECK(!g_ReplayChecksums.IsOutOfSync() && g_ReplayChecksums.GetCompared() == records);
    CHILD_CHECK(!liveEntities.empty() && EntitiesNow(folders.root / "played.entities") == liveEntities);
    fs::remove_all(folders.Replay(""));
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A fatal exception thrown in a running game's frame reaches the program's
// fatal report: the frame lines are in the log, and the crash output holds
// the emergency saved game ("SavedGame.sav", its five entries as XML), which
// starts again at the frame the game stood at.
TEST(GameControlSave, AFatalExceptionInAFrameLeavesTheEmergencySaveInTheCrashOutput) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CHILD_CHECK(g_GameControl.Init() == GAMECONTROL_OK);
    CHILD_CHECK(StartSessionSkirmish(1000000));
    std::string lines;
    RunSessionTo(40, lines);
    // The code that shows no message box: the report runs to its end.
    CGameControl::SetStepFailure("GameServer->Think", XXX_E_NOMESSAGEBOX);
    bool reported = false;
    std::string log, saved;
    {
      SSessionLogOutputs outputs;
      try {
        RunSessionTo(41, lines);
      } catch (CXxxCException& e) {
        XxxFatalExceptionReport(e);
        reported = true;
      }
      log = outputs.AllBut("SavedGame.sav");
      saved = outputs.outputs["SavedGame.sav"];
    }
    CGameControl::SetStepFailure(nullptr, 0);
    CHILD_CHECK(reported);
    char expected[96];
    std::snprintf(expected, sizeof(expected), "GameServer FrameRate = 30\r\nGameServer FrameNum = %d / FrameLimit = ",
                  static_cast<int>(g_pGameServer->m_iServerFrame));
    if (log.find(expected) == std::string::npos) std::fprintf(stderr, "log: %s\n", log.c_str());
    CHILD_CHECK(log.find(expected) != std::string::npos);
    CHILD_CHECK(!saved.empty());
    const fs::path crash = folders.Single("Crash.sav");
    fs::create_directories(crash.parent_path());
    std::ofstream(crash, std::ios::binary).write(saved.data(), static_cast<std::streamsize>(saved.size()));
    const SArchiveView view = ViewArchive(crash.string());
    CHILD_CHECK(view.type == "SavedGame");
    CHILD_CHECK(view.names == (std::vector<std::string>{"FileHeader.xml", "GameControl.xml", "Weather.xml",
                                                        "Players.xml", "Network.xml", "StaticLightControl.xml",
                                                        "W3EntityControl.bin", "GameServer.bin", "GSReplay.bin",
                                                        "AI.bin"}));
    const LONG frame = g_pGameServer->m_iServerFrame;
    g_GameControl.EndGame();
    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(crash.string().c_str(), nullptr, -1, -1, nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    CHILD_CHECK(g_GameControl.GetTotalNumGSFrames() == frame && g_pGameServer->m_iServerFrame == frame + 2);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The online services' connection time-out is 120,000 ms while a game is
// saved (seen from the interface's step of the save) and what it was after.
TEST(GameControlSave, TheOnlineTimeoutIsRaisedWhileTheGameIsSaved) {
  const int answer = SimTestInChild([] {
    SSaveFolders folders;
    CHILD_CHECK(StartSessionSkirmish(1000000));
    struct CWatchingCalls : IGameControlCalls {
      bool SaveGameUi(CMemoryStream&) override {
        during.push_back(CNet::GetOnlineTimeout());
        return false;
      }
      std::vector<DWORD> during;
    } calls;
    SetGameControlCalls(&calls);
    g_GameControl.Think();
    const DWORD before = CNet::GetOnlineTimeout();
    CHILD_CHECK(before != kGameControlSaveOnlineTimeout);
    CHILD_CHECK(g_GameControl.SaveGame("Held", nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(calls.during == std::vector<DWORD>{kGameControlSaveOnlineTimeout});
    CHILD_CHECK(CNet::GetOnlineTimeout() == before);
    SetGameControlCalls(nullptr);
    g_GameControl.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}
