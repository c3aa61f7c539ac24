/*
 * Turns input bytes into archives, files, a device or a running game, and turns what the writers
 * produce back into bytes. Work that needs the process-wide game data is forked off, so this
 * process stays without it; the exception is a program running one target alone, which loads the
 * data itself. A child hands back only an exit code and, for saves, files in a scratch folder made
 * before the fork. Seed makers report failure as an empty result, while a missing device or a
 * broken play child aborts.
 */
#include "fuzz/FuzzSupport.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "ai/strategy/AIRaceSkirmish.h"
#include "engine/device/W3Device.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "gamedata/tables/GameData.h"
#include "engine/device/W3Display.h"
#include "files/PropertyArchive.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32Windows.h"
#include "VornaTestPaths.h"

FuzzBytes FuzzStreamBytes(CMemoryStream& stream) {
  const BYTE* p = stream.GetBuffer();
  return p == nullptr ? FuzzBytes() : FuzzBytes(p, p + stream.GetSize());
}

bool FuzzReadBinArchive(const std::uint8_t* data, std::size_t size,
                        const std::function<void(CBinPropertyArchive&)>& read) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CBinPropertyArchive ar(&stream);
  // Declared after the archive, so it is destroyed first, on a refused header or an exception from
  // read as well: the archive has let go of the stream before either of them is destroyed.
  struct Detach {
    CBinPropertyArchive& ar;
    ~Detach() { ar.GetArchive().SetStream(nullptr); }
  } detach{ar};
  // BeginRead answers true for a header it refuses.
  if (ar.BeginRead()) return false;
  read(ar);
  return true;
}

FuzzBytes FuzzWriteBinArchive(const std::function<void(CBinPropertyArchive&)>& write) {
  CMemoryStream stream;
  stream.OpenWrite(0, 1024);
  CBinPropertyArchive ar(&stream);
  ar.BeginWrite();
  write(ar);
  // The end chunk has to follow everything write has put out, and the archive is detached before
  // the bytes are copied.
  stream.WriteByte(CHUNK_TYPE_END);
  ar.GetArchive().SetStream(nullptr);
  return FuzzStreamBytes(stream);
}

FuzzBytes FuzzWithSelector(std::uint8_t selector, const std::vector<std::uint8_t>& body) {
  FuzzBytes bytes{selector};
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

FuzzBytes FuzzBytesOf(const std::string& text) { return FuzzBytes(text.begin(), text.end()); }

FuzzBytes FuzzReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) return {};
  return FuzzBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CFuzzScratchFolder::CFuzzScratchFolder() {
  static int s_iSerial = 0;
  // The process id keeps parallel runs and forked children apart, the serial keeps folders within
  // one process apart: process 812 gets 812-1, then 812-2.
  m_strPath = (std::filesystem::temp_directory_path() /
               ("vorna-fuzz-" + std::to_string(getpid()) + "-" + std::to_string(++s_iSerial)))
                  .string();
  // A process that ended without its destructors may have left a folder under a reused id; its
  // files must not pass for new ones.
  std::filesystem::remove_all(m_strPath);
  std::filesystem::create_directories(m_strPath);
}

CFuzzScratchFolder::~CFuzzScratchFolder() {
  // The overload with an error code does not throw on a file system error, which in a destructor
  // would end the program.
  std::error_code error;
  std::filesystem::remove_all(m_strPath, error);
}

std::vector<FuzzBytes> FuzzSkirmishSaves(const std::vector<int>& frames) { return FuzzScenarioSaves("Skirmish", frames); }

namespace {

// The saves of a run of the scenario, with its script or with computer
// players on every side.
std::vector<FuzzBytes> FuzzRunSaves(const std::string& scenario, const std::vector<int>& frames, bool computers);

}  // namespace

std::vector<FuzzBytes> FuzzScenarioSaves(const std::string& scenario, const std::vector<int>& frames) {
  return FuzzRunSaves(scenario, frames, false);
}

std::vector<FuzzBytes> FuzzSkirmishDuelSaves(const std::vector<int>& frames) {
  return FuzzRunSaves("Skirmish", frames, true);
}

namespace {

std::vector<FuzzBytes> FuzzRunSaves(const std::string& scenario, const std::vector<int>& frames, bool computers) {
  if (frames.empty()) return {};
  // Made before the fork so that both processes know the same path: the child writes there, and
  // the parent reads the files before its destructor removes them.
  CFuzzScratchFolder folder;
  auto name = [&](int frame) { return scenario + "-" + std::to_string(frame) + ".sav"; };
  // Text still buffered at the fork would be copied into the child and could come out twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Stays 1, a failure for the parent, when the game data does not start or the sink does not
    // open.
    int status = 1;
    if (XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) == 0) {
      SSimulationOptions options;
      options.strScenario = scenario + ".scn";
      if (computers) {
        // Slot 0 a computer player too, both with their race tactics.
        options.dwComputerSlots = 1u << 0;
        options.bFailStoppedComputers = false;
        AISetRaceTacticsEnabled(true);
      } else {
        // A scenario without an order script of its own runs without orders.
        const std::string script = VornaSourcePath(("/data/scenarios/" + scenario + ".script").c_str());
        if (std::filesystem::exists(script)) options.strScriptPath = script;
      }
      options.iLastFrame = 3;
      options.strSaveFolder = folder.Path("");
      for (int frame : frames) {
        options.extraSaves.emplace_back(frame, name(frame));
        // The run has to go past the last frame to be saved, whatever the order of the list: for
        // 10 and 5 the limit goes from 3 to 11 and stays there.
        if (frame >= options.iLastFrame) options.iLastFrame = frame + 1;
      }
      std::FILE* sink = std::fopen("/dev/null", "wb");
      if (sink != nullptr) {
        status = RunSimulation(options, sink, sink);
        std::fclose(sink);
      }
    }
    // Leaves without running destructors or exit handlers. Returning instead would let the child's
    // copy of the folder object delete the saves before the parent reads them.
    _exit(status);
  }
  int raw = 0;
  // A failed fork gives -1 and is caught before waitpid, which would take -1 to mean any child.
  if (child <= 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return {};
  std::vector<FuzzBytes> saves;
  for (int frame : frames) {
    saves.push_back(FuzzReadFile(folder.Path(name(frame).c_str())));
    // One missing or empty save discards them all, so a result that is not empty matches frames
    // index by index.
    if (saves.back().empty()) return {};
  }
  return saves;
}

}  // namespace

FuzzBytes FuzzMakeGameOrcImage(bool bXml) {
  const FuzzBytes source = FuzzReadFile(VornaGameXmlPath());
  if (source.empty()) return {};
  CGameDataTables tables;
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  tables.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
  {
    CMemoryStream input;
    input.OpenRead(source.data(), static_cast<int>(source.size()));
    CXmlPropertyArchive reader(&input);
    bool bNotArchive = false;
    // Two separate refusals: an error result, or input flagged as not being an archive.
    if (tables.LoadFromArchive(&reader, static_cast<int>(source.size()), &bNotArchive) != 0 || bNotArchive) return {};
  }
  CMemoryStream output;
  output.OpenWrite(0, 65536);
  output.Open(STREAM_WRITE);
  CBinPropertyArchive bin(&output);
  CXmlPropertyArchive xml(&output);
  // Both archives sit on the same output, but only the chosen one writes to it.
  IPropertyArchive& writer = bXml ? static_cast<IPropertyArchive&>(xml) : bin;
  writer.BeginWrite();
  tables.WriteKeyed(&writer);
  writer.Close();
  return FuzzStreamBytes(output);
}

namespace {
LRESULT FuzzDeviceWindowIgnoresMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }
}  // namespace

CW3Device* FuzzCreateRecordingDevice() {
  // The backend is chosen before the display is initialised and the device created.
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, FuzzDeviceWindowIgnoresMessages);
  // The display outlives every device made through it.
  static CW3Display* display = new CW3Display;
  SW3DisplaySettings settings{};
  CW3Device* created = nullptr;
  // The order matters: FillPresentParams receives the settings that CreateDevice then uses, and a
  // failing step skips the rest.
  if (window == nullptr || display->Init(TRUE) != XXX_OK ||
      display->FillPresentParams(64, 64, 32, TRUE, window, &settings) != XXX_OK ||
      display->CreateDevice(&settings, &created) != XXX_OK) {
    std::abort();
  }
  return created;
}

namespace {

// Exit codes by which the child answers. 1 is not among them, so a child that exits with the usual
// failure code counts as a fault, not as a refused input.
constexpr int kGameDataChildAccepted = 0;
constexpr int kGameDataChildRefused = 2;
constexpr int kGameDataChildNoData = 3;

bool StartFuzzGameData() { return XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) == 0; }

}  // namespace

bool FuzzPlayWithGameData(const std::function<bool(CFuzzScratchFolder&)>& play) {
  if (FuzzRunsAlone()) {
    // Tried once only: if the data does not start, this and every later input return false without
    // play being called.
    static const bool data = StartFuzzGameData();
    static CFuzzScratchFolder folder;
    return data && play(folder);
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    int answer = kGameDataChildNoData;
    if (StartFuzzGameData()) {
      // The inner scope ends before _exit, which would skip the destructor and leave the folder on
      // disk.
      CFuzzScratchFolder folder;
      answer = play(folder) ? kGameDataChildAccepted : kGameDataChildRefused;
    }
    _exit(answer);
  }
  if (child < 0) {
    std::fprintf(stderr, "fuzz: the game's child process could not be started (errno %d)\n", errno);
    std::abort();
  }
  int raw = 0;
  pid_t waited = 0;
  do {
    // A signal can interrupt the wait while the child is still running, so EINTR means waiting
    // again.
    waited = waitpid(child, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) {
    std::fprintf(stderr, "fuzz: waiting for the game's child process failed (errno %d)\n", errno);
    std::abort();
  }
  // Checked before the exit code is taken, since WEXITSTATUS means something only for a child that
  // exited by itself.
  if (!WIFEXITED(raw)) {
    std::fprintf(stderr, "fuzz: the game's child process ended by signal %d\n", WIFSIGNALED(raw) ? WTERMSIG(raw) : -1);
    std::abort();
  }
  const int answer = WEXITSTATUS(raw);
  if (answer != kGameDataChildAccepted && answer != kGameDataChildRefused && answer != kGameDataChildNoData) {
    std::fprintf(stderr, "fuzz: the game's child process exited with %d\n", answer);
    std::abort();
  }
  // Refused input and absent data both come out as false here.
  return answer == kGameDataChildAccepted;
}
