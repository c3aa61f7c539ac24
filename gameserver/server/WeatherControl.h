// The weather of a running game: snow and rain emitters owned by the game
// server and stepped once per server frame, and the tester commands that
// ramp their particle counts. Not part of the synchronised simulation:
// nothing of it feeds back into the game.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "gamedata/tables/WeatherEmitter.h"
#include "platform/win32/Win32Types.h"

class CW3Texture;
class CWeatherControl;

// A drop of the drop list; nothing in the game makes one.
struct SWeatherDrop : CXxxLinkItem {};

struct SWeatherDropList {
  CXxxLinkChain chain;
  CW3Texture* pTexture = nullptr;  // set by world rendering
  CWeatherControl* pOwner = nullptr;
};

class CWeatherControl {
 public:
  // The largest count a command asks for: what one particle system holds.
  static constexpr DWORD kMaxCount = IWeatherParticleSystem::kMaxParticles;
  // Particles per second when a command gives no rate.
  static constexpr float kDefaultRate = 300.0f;
  // Server frames per second, as the step per frame takes it.
  static constexpr float kFrameTime = 0.033333335f;

  // Create().
  CWeatherControl();
  CWeatherControl(const CWeatherControl&) = delete;
  CWeatherControl& operator=(const CWeatherControl&) = delete;
  // Release().
  ~CWeatherControl();

  // Becomes the current control, makes the four emitters (each with a
  // particle system), configures snow, rain and ground rain, makes the
  // drop list and registers "SnowParticleNumber", "RainParticleNumber" and
  // "SmokeParticleNumber". A failed allocation releases what was made and
  // passes the exception on.
  void Create();
  // One weather frame: every particle system steps once, then the snow,
  // rain and ground-rain ramps move.
  void Step();
  // Deletes the emitters (their particle systems leave the library) and the
  // drop list and removes the three commands. Nothing when released.
  void Release();
  void SetDropTexture(CW3Texture* pTexture);

  // The three commands: (argument count, arguments with the name first).
  // count is read as a decimal integer (0 when unreadable) and held to
  // 0..10000; the rate in particles per second as a float (300 when absent,
  // 0 when unreadable, negative or not a number).
  static DWORD SnowCommand(int argc, const char** argv, void* userData);
  static DWORD RainCommand(int argc, const char** argv, void* userData);
  static DWORD SmokeCommand(int argc, const char** argv, void* userData);
  // The count and rate of a command's arguments as the commands read them;
  // false without arguments.
  static bool ReadArguments(int argc, const char** argv, DWORD* count, float* rate);
  // Starts the ramp of emitter to count at rate particles per second.
  static void Ramp(CWeatherEmitter* emitter, DWORD count, float rate);

  CWeatherEmitter* m_pSnow = nullptr;
  CWeatherEmitter* m_pRain = nullptr;
  CWeatherEmitter* m_pRainFlow = nullptr;
  CWeatherEmitter* m_pGroundRain = nullptr;
  CWeatherEmitter* m_pFifth = nullptr;  // never created
  SWeatherDropList* m_pDropList = nullptr;
  DWORD m_dwSteps = 0;

 private:
  void ConfigureSnow();
  void ConfigureRain();
  bool m_bCommands = false;
};
// The current weather control while one exists.
extern CWeatherControl* g_pWeatherControl;
