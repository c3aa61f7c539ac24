/*
 * Owns the weather emitters, steps them together and publishes the newest control through
 * g_pWeatherControl.
 */
#include "particles/WeatherControl.h"

#include <initializer_list>

CWeatherControl* g_pWeatherControl = nullptr;

CWeatherControl::CWeatherControl() {
  m_pSnow = new CWeatherEmitter("Snow");
  m_pRain = new CWeatherEmitter("Rain");
  m_pRainFlow = new CWeatherEmitter();
  m_pGroundRain = new CWeatherEmitter("GroundRain");
  g_pWeatherControl = this;
}

CWeatherControl::~CWeatherControl() {
  for (CWeatherEmitter** emitter : {&m_pSnow, &m_pRain, &m_pRainFlow, &m_pGroundRain, &m_pFifth}) {
    delete *emitter;
    *emitter = nullptr;
  }
  // A later control may have taken over the pointer, which must then stay.
  if (g_pWeatherControl == this) g_pWeatherControl = nullptr;
}

void CWeatherControl::Step() {
  ++m_dwSteps;
  for (CWeatherEmitter* emitter : {m_pSnow, m_pRain, m_pRainFlow, m_pGroundRain, m_pFifth}) {
    // The constructor does not create m_pFifth, so a slot can be empty.
    if (emitter != nullptr) emitter->Step();
  }
}
