/*
 * Plays one sound of a data set through the sound engine, live through SDL or rendered offline
 * into a WAV file. The run picks the audio back end first, then loads the data, gives the engine
 * its descriptor table, opens the device, loads the sound's samples and finally plays or renders.
 * A render puts its own tick counter in place of the system's and advances it as it mixes, so its
 * timing does not hang on real time. The run returns 0 on success, 1 for trouble with setup, data
 * or the output file, and 2 when no sound output opens.
 */
#include "tools/soundplay/SoundPlayer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/errors/ResultCodes.h"
#include "files/Console.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "sound/device/SoundDevice.h"
#include "tools/sound/SoundWriter.h"

namespace {

// The render's own clock.
DWORD g_dwSoundPlayTick = 0;
// The tick source is a plain function without a context argument, so the counter it reads lives at
// file scope.
DWORD SoundPlayTick() { return g_dwSoundPlayTick; }

// At 44100 Hz a full step is exactly 2205 frames, so whole steps lose nothing to rounding.
constexpr DWORD kStepMs = 50;
constexpr DWORD kOutputRate = 44100;
// The longest play or render the tool takes.
constexpr double kMaxSeconds = 600.0;

// A whole unsigned decimal number within 32 bits.
bool ParseId(const char* text, DWORD* pValue) {
  // strtoull would accept leading spaces and a sign, and would wrap "-1" to a huge value, so the
  // first character must be a digit.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // The end check refuses trailing text such as "12x"; errno reports overflow of 64 bits, and the
  // last test that of 32 bits.
  if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return false;
  *pValue = static_cast<DWORD>(value);
  return true;
}

bool ParseSeconds(const char* text, DWORD* pMilliseconds) {
  if (text == nullptr) return false;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // Written as a negated comparison so that "nan", which strtod accepts, is refused too.
  if (end == text || *end != '\0' || !(seconds > 0.0) || seconds > kMaxSeconds) return false;
  *pMilliseconds = static_cast<DWORD>(seconds * 1000.0 + 0.5);
  // Rounding can still give 0: 0.0004 s becomes 0.9 and is cut to 0 ms.
  return *pMilliseconds > 0;
}

}  // namespace

const char* SoundPlayUsageText() {
  return "usage: soundplay [-data <folder>] [-seconds <s>] [-wav <file>] <sound id>\n"
         "  plays the sound descriptor of the id of the data set (default: the folder \"data\"\n"
         "  beside the program) on the sound card for the given seconds (default 3), or with\n"
         "  -wav renders it without a sound card into a 44,100 Hz 16-bit stereo WAV file.\n";
}

// Options are stored as they are read, so after a failure pOptions may be partly changed. A
// repeated option overrides the earlier value.
bool SoundPlayParseOptions(int argc, char** argv, SSoundPlayOptions* pOptions, std::string* pWhy) {
  bool haveId = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i] != nullptr ? argv[i] : "";
    const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
    if (word == "-data" || word == "-seconds" || word == "-wav") {
      if (!hasValue) {
        *pWhy = word + " needs a value";
        return false;
      }
      // Takes the next word whatever it looks like: "-wav -data" names a file "-data".
      const char* value = argv[++i];
      if (word == "-data") {
        pOptions->strDataFolder = value;
      } else if (word == "-wav") {
        pOptions->strWavPath = value;
      } else if (!ParseSeconds(value, &pOptions->dwMilliseconds)) {
        *pWhy = std::string("not a number of seconds from 0.001 to 600: ") + value;
        return false;
      }
    } else if (!haveId && ParseId(word.c_str(), &pOptions->dwSoundId)) {
      // From here on a second number counts as an unexpected word.
      haveId = true;
    } else {
      *pWhy = "unexpected word: " + word;
      return false;
    }
  }
  if (!haveId) {
    *pWhy = "no sound id";
    return false;
  }
  return true;
}

// Returns how many of the sound's variants have a sample; 0 also stands for a missing table or an
// unknown id.
int SoundPlayLoadVariants(se::CInterface& sound, DWORD dwSoundId) {
  CSoundDescTable* table = sound.GetDescTable();
  SoundDesc* desc = table != nullptr ? sound.GetDesc(table->FindIndexById(dwSoundId)) : nullptr;
  if (desc == nullptr) return 0;
  int loaded = 0;
  for (SSoundItem& item : desc->sounds) {
    // A sample that is already there is kept and counted, so a repeated call loads just what is
    // missing.
    if (item.pSample == nullptr) item.pSample = sound.LoadSample(item.iSoundIndex.GetText(), false, 0);
    if (item.pSample != nullptr) ++loaded;
  }
  return loaded;
}

// Needs the null back end, chosen before the device was opened, because the mixing is pulled from
// it step by step.
std::vector<SHORT> SoundPlayRender(se::CInterface& sound, DWORD dwSoundId, DWORD dwMilliseconds) {
  se::CSoundDevice* device = sound.GetDevice();
  if (device == nullptr) return {};
  g_dwSoundPlayTick = 1000000;
  // Installed before the sound starts, so that its start and the steps below are timed by the same
  // clock.
  XxxSetTickCountSource(&SoundPlayTick);
  sound.PlaySound(dwSoundId, nullptr, 0, 0, nullptr, 0);
  std::vector<SHORT> output;
  // Two samples a frame: 1000 ms reserve 88200. The cast comes first because the product can
  // exceed 32 bits.
  output.reserve(static_cast<size_t>(kOutputRate) * dwMilliseconds / 1000 * 2);
  for (DWORD done = 0; done < dwMilliseconds; done += kStepMs) {
    // The last step is shortened to fit: 120 ms run as 50, 50 and 20.
    const DWORD ms = dwMilliseconds - done < kStepMs ? dwMilliseconds - done : kStepMs;
    sound.Think(nullptr);
    const std::vector<SHORT> step = XxxDSoundNullRender(device->GetDirectSound(), kOutputRate * ms / 1000);
    output.insert(output.end(), step.begin(), step.end());
    device->UpdateVoices();
    // Advanced by as much time as was just mixed, which keeps the engine's clock in step with the
    // output.
    g_dwSoundPlayTick += ms;
  }
  XxxSetTickCountSource(nullptr);
  return output;
}

int SoundPlayRun(se::CInterface& sound, const SSoundPlayOptions& options) {
  std::string folder = options.strDataFolder.empty() ? XxxGameDataFolder(0, nullptr) : options.strDataFolder;
  // Either kind of slash counts as an ending, so "data" becomes "data/" while "data\" stays; an
  // empty name is left alone.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const bool render = !options.strWavPath.empty();
  if (render) {
    XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  } else if (!XxxChooseDSoundBackend("sdl", nullptr)) {
    std::fprintf(stderr, "soundplay: no sound card (SDL audio does not start)\n");
    return 2;
  }
  // A console that existed before the call belongs to the caller and is not shut down at the end.
  const bool ownConsole = g_pConsole == nullptr;
  if (ownConsole && CreateConsole(0, CONSOLE_VERSION) != 0) {
    std::fprintf(stderr, "soundplay: the console could not be made\n");
    return 1;
  }
  // From here on failures set the status instead of returning, so that the clean-up at the end
  // runs on these paths too.
  int status = 0;
  CGameData data;
  // Refers to a member of data, so it is declared after it and destroyed before it.
  CSoundDescTable table(&data.m_SoundEvents);
  if (const DWORD result = sound.PreInit(); XxxFailed(result)) {
    std::fprintf(stderr, "soundplay: the sound variables could not be registered [%#010x]\n", result);
    status = 1;
  } else if (const DWORD loaded = data.Init(folder.c_str()); loaded != 0) {
    std::fprintf(stderr, "soundplay: cannot load the data folder %s [%#010x]\n", folder.c_str(), loaded);
    status = 1;
  } else {
    sound.SetDescTable(&table);
    sound.Init(data.m_pRoot, nullptr);
    // Whether the engine started is read from its state after Init.
    if (!sound.m_bActive || sound.GetDevice() == nullptr) {
      std::fprintf(stderr, "soundplay: the sound device could not be opened\n");
      status = 2;
    } else if (SoundPlayLoadVariants(sound, options.dwSoundId) == 0) {
      std::fprintf(stderr, "soundplay: no sound with the id %u or none of its files loads\n", options.dwSoundId);
      status = 1;
    } else if (render) {
      const std::vector<SHORT> samples = SoundPlayRender(sound, options.dwSoundId, options.dwMilliseconds);
      // Channel count and bits must match what the render returns: interleaved stereo in 16 bits.
      const std::vector<BYTE> file = soundfiles::WriteWave(kOutputRate, 2, 16, samples);
      std::ofstream out(options.strWavPath, std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
      // A file that could not be opened fails this test too, as the write on it does nothing.
      if (!out) {
        std::fprintf(stderr, "soundplay: cannot write %s\n", options.strWavPath.c_str());
        status = 1;
      } else {
        std::printf("soundplay: %u: %u ms written to %s\n", options.dwSoundId, options.dwMilliseconds,
                    options.strWavPath.c_str());
      }
    } else {
      sound.PlaySound(options.dwSoundId, nullptr, 0, 0, nullptr, 0);
      const DWORD start = GetTickCount();
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
      // 32 ms.
      while (GetTickCount() - start < options.dwMilliseconds) {
        sound.Think(nullptr);
        Sleep(10);
      }
      std::printf("soundplay: %u: played %u ms\n", options.dwSoundId, options.dwMilliseconds);
    }
  }
  // The engine is released while the table and the data it was given still exist; shutting the
  // data down first would leave it with stale pointers.
  sound.Release();
  sound.SetDescTable(nullptr);
  data.Shutdown();
  if (ownConsole && g_pConsole != nullptr) g_pConsole->Shutdown();
  return status;
}
