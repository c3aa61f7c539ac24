/*
 * Owns the snow and rain emitters and lets console commands change how many particles they show.
 * Create builds and configures the emitters with a count of 0 and registers the commands; a
 * command then starts a ramp, and each Step moves the ramps on. The commands are static functions,
 * so they reach the emitters through g_pWeatherControl, which Create points at the newest control.
 * Release undoes Create and can be called repeatedly.
 */
#include "gameserver/server/WeatherControl.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "files/ConsoleEntries.h"
#include "files/IConsole.h"

CWeatherControl* g_pWeatherControl = nullptr;

namespace {

// The order matters: Create picks the handler by position, and Release removes the commands by
// these same names.
constexpr const char* kCommandNames[3] = {"SnowParticleNumber", "RainParticleNumber", "SmokeParticleNumber"};

// A decimal integer as "%d" reads it (white space, a sign, digits), held to
// 0..max; 0 when there is none.
DWORD ReadCount(const char* text, DWORD max) {
  // Trailing text is ignored, so "12abc" gives 12.
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  // Tested before the range error, so a huge negative number gives 0 and only a huge positive one
  // gives max.
  if (value <= 0) return 0;
  if (errno == ERANGE || value > static_cast<long long>(max)) return max;
  return static_cast<DWORD>(value);
}

// A float as "%f" reads it; 0 when there is none, when it is negative or
// not a number (a ramp that cannot move).
float ReadRate(const char* text) {
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text) return 0.0f;
  // Written as a negated test because comparisons with NaN are false; "value <= 0" would let NaN
  // through.
  if (!(value > 0.0f)) return 0.0f;
  return value;
}

}  // namespace

CWeatherControl::CWeatherControl() { Create(); }

CWeatherControl::~CWeatherControl() { Release(); }

// The constructor calls this on a fresh object and it begins with Release, so the members Release
// reads need null or false as initial values in the class.
void CWeatherControl::Create() {
  // A control made again starts from nothing.
  Release();
  g_pWeatherControl = this;
  InstallWeatherParticleHooks();
  try {
    m_pSnow = new CWeatherEmitter();
    m_pRain = new CWeatherEmitter();
    m_pRainFlow = new CWeatherEmitter();
    m_pGroundRain = new CWeatherEmitter();
    ConfigureSnow();
    ConfigureRain();
    m_pDropList = new SWeatherDropList();
    m_pDropList->pOwner = this;
  } catch (...) {
    // When the constructor's call throws, the destructor does not run, so the emitters made so far
    // must be freed here. This also clears the global pointer.
    Release();
    throw;
  }
  if (IConsole* console = GetGameConsole()) {
    for (const char* name : kCommandNames) {
      // Compares pointers, not text, which works because name is taken from this same array.
      PFNCONSOLECOMMAND handler = name == kCommandNames[0]   ? &SnowCommand
                                  : name == kCommandNames[1] ? &RainCommand
                                                             : &SmokeCommand;
      console->RegisterCommand(name, handler, nullptr, CONSOLE_FLAG_TESTER, nullptr);
    }
    m_bCommands = true;
  }
}

void CWeatherControl::ConfigureSnow() {
  CWeatherEmitter& e = *m_pSnow;
  e.m_pszName = "Snow";
  e.m_ucKind = 2;
  e.SetStepKind(1);
  e.m_iPlacement = CWeatherEmitter::kPlacementCamera;
  e.SetAreaAndCount(-0.017f, -0.042f, -0.1f, 0.05f);
  e.SetArea(0.0f, 0.0f, 0.0f);
  e.SetBounds(0.0f, 0.0f, 0.0f, 15.0f, 10.0f, 15.0f);
  e.SetOffset(-20.0f, -20.0f, 0.0f);
  e.SetTriple(4, 1, 4);
  e.AddPair(0.04f, 0.04f);
  e.AddPair(0.05f, 0.05f);
  e.AddPair(0.06f, 0.06f);
  e.m_dwColor = 0xFFFFFFFFu;
  // No snow is asked for until SnowCommand starts a ramp.
  e.SetParticleCount(0);
}

// Sets up two emitters that RainCommand later drives together: the falling rain, placed by the
// camera, and the ground rain, placed by the grid.
void CWeatherControl::ConfigureRain() {
  CWeatherEmitter& r = *m_pRain;
  r.m_pszName = "Rain";
  r.m_ucKind = 1;
  r.SetStepKind(1);
  r.SetVelocityMode(1);
  r.m_iPlacement = CWeatherEmitter::kPlacementCamera;
  r.SetAreaAndCount(-0.1f, 0.02f, -0.8f, 0.5f);
  r.SetArea(0.0f, 0.0f, 0.0f);
  r.SetBounds(0.0f, 0.0f, 0.0f, 15.0f, 15.0f, 15.0f);
  r.SetOffset(-20.0f, -20.0f, 0.0f);
  r.SetTriple(4, 1, 4);
  r.m_aucAxisLock[1] = 1;
  r.m_aucAxisLock[2] = 1;
  r.AddPair(0.06f, 2.7f);
  r.AddPair(0.06f, 3.6f);
  r.AddPair(0.06f, 4.5f);
  r.m_dwColor = 0xFFFFFFFFu;
  r.SetParticleCount(0);

  CWeatherEmitter& g = *m_pGroundRain;
  g.m_pszName = "GroundRain";
  g.m_ucKind = 1;
  g.SetStepKind(2);
  g.m_iPlacement = CWeatherEmitter::kPlacementGrid;
  g.SetAreaAndCount(0.0f, 0.0f, 0.15f, 0.07f);
  g.SetArea(0.0f, 0.0f, -0.03f);
  g.SetBounds(-5.0f, -1.0f, -5.0f, 5.0f, 0.0f, 15.0f);
  g.SetOffset(0.0f, 0.0f, 0.0f);
  g.AddPair(0.05f, 0.05f);
  g.AddPair(0.07f, 0.07f);
  g.AddPair(0.1f, 0.1f);
  g.m_dwColor = 0xFFFFFFFFu;
  g.SetParticleCount(0);
}

void CWeatherControl::Step() {
  ++m_dwSteps;
  if (g_pfnStepWeatherParticleSystems != nullptr) g_pfnStepWeatherParticleSystems();
  // A ramp moves once per call, so its speed follows how often Step runs.
  for (CWeatherEmitter* emitter : {m_pSnow, m_pRain, m_pGroundRain}) {
    if (emitter != nullptr) (void)emitter->UpdateRamp();
  }
  // The drop list holds no drops; its walk changes nothing.
  if (m_pDropList != nullptr) {
    CXxxLinkChain& chain = m_pDropList->chain;
    chain.StartIteration();
    while (chain.Next() != nullptr) {
    }
  }
}

void CWeatherControl::Release() {
  for (CWeatherEmitter** emitter : {&m_pSnow, &m_pRain, &m_pGroundRain, &m_pRainFlow, &m_pFifth}) {
    delete *emitter;
    *emitter = nullptr;
  }
  delete m_pDropList;
  m_pDropList = nullptr;
  // Set only after registration, so a control made without a console, or one that failed halfway,
  // removes no commands.
  if (m_bCommands) {
    if (IConsole* console = GetGameConsole()) {
      for (const char* name : kCommandNames) console->RemoveCommand(name);
    }
    m_bCommands = false;
  }
  // An older control released after a newer one was made must not clear the newer one's pointer.
  if (g_pWeatherControl == this) g_pWeatherControl = nullptr;
}

void CWeatherControl::SetDropTexture(CW3Texture* pTexture) {
  if (m_pDropList != nullptr) m_pDropList->pTexture = pTexture;
}

bool CWeatherControl::ReadArguments(int argc, const char** argv, DWORD* count, float* rate) {
  // The count is required; without it the outputs stay untouched and the command changes nothing.
  // A missing rate falls back to kDefaultRate, while an unreadable one gives 0.
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) return false;
  *count = ReadCount(argv[1], kMaxCount);
  *rate = argc >= 3 && argv[2] != nullptr ? ReadRate(argv[2]) : kDefaultRate;
  return true;
}

void CWeatherControl::Ramp(CWeatherEmitter* emitter, DWORD count, float rate) {
  if (emitter == nullptr) return;
  // Turns the rate into the step of a single ramp update.
  emitter->SetRampStep(rate * kFrameTime);
  emitter->StartRamp(count);
}

DWORD CWeatherControl::SnowCommand(int argc, const char** argv, void*) {
  DWORD count = 0;
  float rate = 0.0f;
  if (!ReadArguments(argc, argv, &count, &rate) || g_pWeatherControl == nullptr) return 0;
  Ramp(g_pWeatherControl->m_pSnow, count, rate);
  return 0;
}

DWORD CWeatherControl::RainCommand(int argc, const char** argv, void*) {
  DWORD count = 0;
  float rate = 0.0f;
  if (!ReadArguments(argc, argv, &count, &rate) || g_pWeatherControl == nullptr) return 0;
  Ramp(g_pWeatherControl->m_pRain, count, rate);
  // Ground rain gets twice the count at twice the rate, so both ramps from 0 take about equally
  // long. A count of 300 asks for 600, or for kMaxCount if that is lower.
  const DWORD ground = 2 * count > kMaxCount ? kMaxCount : 2 * count;
  Ramp(g_pWeatherControl->m_pGroundRain, ground, 2.0f * rate);
  return 0;
}

// Keeps the command name accepted while ignoring its arguments.
DWORD CWeatherControl::SmokeCommand(int, const char**, void*) { return 0; }
