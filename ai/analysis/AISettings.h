// The computer player's difficulty settings, taken from its player's
// handicap: the factor that stretches its waiting times and four behaviour
// switches.
#pragma once

#include "ai/objects/AIP.h"

class CAIP_Settings : public CAIP {
 public:
  // A part of the player (it takes no id), then Init.
  explicit CAIP_Settings(CAIPlayer* player);
  CAIP_Settings(const CAIP_Settings&) = delete;
  CAIP_Settings& operator=(const CAIP_Settings&) = delete;

  static const char* AIClassName() { return "CAIP_Settings"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Settings)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // Factor 1.5 for handicap 0, 1.2 for 1, else 1.0; only the spell
  // rotation is on, and for an ordinary running player of handicap 2 or
  // more the first three switches too.
  using CAIP::Init;
  void Init();
  // The time multiplied by the factor in single precision, rounded down
  // with the system's rounding.
  LONG ScaleTime(DWORD milliseconds) const;

  BYTE m_bAggressiveOthers = 0;
  BYTE m_bAggressiveFighters = 0;
  BYTE m_bRetreatWounded = 0;
  BYTE m_bRotateSpells = 1;
  float m_fTimeFactor = 1.0f;
};

// The player's settings part; null until it has one.
CAIP_Settings* AIGetSettings(const CAIPlayer* player);
