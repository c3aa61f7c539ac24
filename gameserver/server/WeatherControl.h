// The weather of a running game: snow and rain emitters owned by the game
// server and stepped once per server frame. Not part of the synchronised
// simulation: nothing of it feeds back into the game.
#pragma once

#include "gamedata/tables/WeatherEmitter.h"
#include "platform/win32/Win32Types.h"

class CWeatherControl {
 public:
  // Creates the four emitters and becomes the current control.
  CWeatherControl();
  CWeatherControl(const CWeatherControl&) = delete;
  CWeatherControl& operator=(const CWeatherControl&) = delete;
  ~CWeatherControl();

  // The frame step (the emitters' particle systems step themselves).
  void Step() { ++m_dwSteps; }

  CWeatherEmitter* m_pSnow = nullptr;
  CWeatherEmitter* m_pRain = nullptr;
  CWeatherEmitter* m_pRainFlow = nullptr;
  CWeatherEmitter* m_pGroundRain = nullptr;
  CWeatherEmitter* m_pFifth = nullptr;  // never created
  DWORD m_dwSteps = 0;
};
// The current weather control while one exists.
extern CWeatherControl* g_pWeatherControl;
