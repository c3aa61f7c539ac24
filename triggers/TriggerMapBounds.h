// What the triggers change of a map during a scenario: its playable
// rectangle (narrowed, opened again, moved side by side), the sight
// modifier of its world, the one physics box of the game and the light
// cycle of the scenario's environment; with the trigger elements that do
// it. A map is named by its number in the scenario's chain of maps; a
// number that names no map changes nothing (and reads 0).
#pragma once

#include "triggers/elements/PlayerElements.h"

class CMap;
class CWorldAttribute;

// The map with that number in the trigger scenario's chain; null for none.
CMap* TriggerMapByNumber(LONG number);
// The world of the map's own entity; null for none.
CWorldAttribute* TriggerWorldOfMap(const CMap* map);

// The map view re-reads the map's playable rectangle (camera limits and
// minimap) when it shows that map; installed by the map view, none
// headless.
using PFN_TRIGGERMAPCHANGED = void (*)(CMap* map);
extern PFN_TRIGGERMAPCHANGED g_pfnTriggerMapChanged;

// Playable rectangle sides by direction: 0 y0, 1 y1, 2 x0, 3 x1.
inline constexpr LONG kMapSideTop = 0;
inline constexpr LONG kMapSideBottom = 1;
inline constexpr LONG kMapSideLeft = 2;
inline constexpr LONG kMapSideRight = 3;

// The rectangle (half cells) clipped to the map's full rectangle becomes
// its playable one; the view follows. False for no map.
bool TriggerSetMapBoundaries(LONG map, LONG x0, LONG y0, LONG x1, LONG y1);
bool TriggerExtendMapBoundaries(LONG map);
// The side as stored; 0 for no map or another direction.
LONG TriggerGetMapBoundary(LONG map, LONG direction);
// The side becomes 2·value − its present value (truncated toward zero),
// the rectangle is clipped and the view follows.
void TriggerModifyMapBoundary(LONG map, LONG direction, float value);
void TriggerSetSightRangeModifier(LONG map, float value);
// Replaces the game's physics box when the map exists.
void TriggerSetPhysicsMapBoundaries(LONG map, float x0, float y0, float x1, float y1);
// Starts the light cycle of the map's environment at set a (a negative set
// does nothing); with the switch on it blends towards set b.
void TriggerStartLightSet(LONG map, LONG first, LONG second, bool blend);

template <LONG Id, DWORD OwnSize>
using TriggerMapAction = TriggerPlayerAction<Id, OwnSize>;

// 199: "on" map "Light1" a "Light2" b switch.
class TrigActionStartLightSet : public TriggerMapAction<199, 16> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "StartLightSet"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iMap = 0;
  LONG m_iFirst = 0;
  LONG m_iSecond = 0;
  LONG m_iBlend = 0;
};

// 222: "Map:" map "Direction:" d: one side of the playable rectangle.
class TrigValueModifyMapBoundaries : public TriggerOwnValue<222, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "ModifyMapBoundaries"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override;
  LONG m_iMap = 0;
  LONG m_iDirection = 0;
};

// 223: "Map:" map "From" "X:" x0 "Y:" y0 "To" "X:" x1 "Y:" y1, in cells.
class TrigActionSetMapBoundaries : public TriggerMapAction<223, 20> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetMapBoundaries"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iMap = 0;
  LONG m_iX0 = 0;
  LONG m_iY0 = 0;
  LONG m_iX1 = 0;
  LONG m_iY1 = 0;
};

// 224: "Map:" map.
class TrigActionExtendMapBoundariesToMax : public TriggerMapAction<224, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ExtendMapBoundariesToMax"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iMap = 0;
};

// 225: "Map:" map "Value:" float.
class TrigActionSightRangeModifier : public TriggerMapAction<225, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SightRangeModifier"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iMap = 0;
  float m_fValue = 0.0f;
};

// 226: "Map:" map "From" "X:" x0 "Y:" y0 "To" "X:" x1 "Y:" y1 (floats).
class TrigActionSetPhysicsMapBoundaries : public TriggerMapAction<226, 20> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetPhysicsMapBoundaries"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iMap = 0;
  float m_fX0 = 0.0f;
  float m_fY0 = 0.0f;
  float m_fX1 = 0.0f;
  float m_fY1 = 0.0f;
};
