#include "gameserver/server/WeatherControl.h"

#include <initializer_list>

CWeatherControl* g_pWeatherControl = nullptr;

CWeatherControl::CWeatherControl() {
  // Snow, rain, the rain's flow and the rain on the ground.
  m_pSnow = new CWeatherEmitter();
  m_pRain = new CWeatherEmitter();
  m_pRainFlow = new CWeatherEmitter();
  m_pGroundRain = new CWeatherEmitter();
  g_pWeatherControl = this;
}

CWeatherControl::~CWeatherControl() {
  for (CWeatherEmitter** emitter : {&m_pSnow, &m_pRain, &m_pRainFlow, &m_pGroundRain, &m_pFifth}) {
    delete *emitter;
    *emitter = nullptr;
  }
  if (g_pWeatherControl == this) g_pWeatherControl = nullptr;
}
