// Transmissions: a spoken message of a scenario (a sound, a text line and
// the talking portrait of a unit type) with optional effects around it that
// the scenario collects first: vision of a place, minimap signals from
// units, highlighted units and an extra delay. "PERFORMTRANSMISSION" fires
// them and clears what was collected.
//
// What reaches the simulation happens alike on every machine: the vision
// markers, the transmission's length (taken from the sound descriptor's
// sample in the data, never from whether this machine can play it) and so
// the frame at which the actions behind it run. The sound mix, the text and
// the portrait are this machine's own and go to the installed presenter.
//
// The collected settings live in the trigger component, start empty in
// every game and travel in its saved section (an optional part behind the
// trap list and weapon switches):
//   tag byte kTriggerTransmissionTag, u32 flags (bits 0x01, 0x02, 0x08 and
//   0x10 only), the vision location (44 bytes as the trigger records write
//   one) and i32 seconds; the signal and the highlight each as i32 kind,
//   i32 slot, u32 unique number of the unit, i32 owner, i32 type index, the
//   location and an i32 value; i32 delay ms; i32 total ms; u32 cursor count
//   (at most kTriggerTransmissionCursorLimit), per cursor u32 sound id and
//   u32 cursor, ids rising.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"
#include "triggers/TriggerTransmissionState.h"
#include "triggers/TriggerUnitActions.h"
#include "triggers/elements/TriggerElement.h"
#include "world/math/WorldIds.h"

class CXxxMemStream;
struct SoundDesc;
class CSoundDescTable;
struct SSoundItem;

// The component's settings (a state of its own outside a game).
TriggerTransmissionState& GetTriggerTransmissionState();

// The part with its tag.
void WriteTriggerTransmission(CXxxMemStream& stream, const TriggerTransmissionState& state);
bool TriggerTransmissionFollows(const CXxxMemStream& stream);
// Reads the part from its tag into `state` (reset first); unit ids go
// through the load's remap. A part that ends early fails with 0x80048005; a
// wrong tag, another flag bit, a cursor count over the limit or ids that do
// not rise fail with 0x80048811.
DWORD ReadTriggerTransmission(CXxxMemStream& stream, TriggerTransmissionState& state);

// The variant of n entries (n >= 2) a cursor picks next: for 2 to 4 the
// cursor steps through 64 places of a fixed sequence; above 4 it becomes
// cursor x 880951 + 1585799 (32 bits, wrapping) and the pick is
// (cursor mod 32767) mod n. n = 0 gives 0 and n = 1 gives 1.
DWORD PickRandomVariant(DWORD& cursor, DWORD n);

// The length in ms of a sound entry's sample in the data; the game installs
// it (null: every sample counts 0 ms).
using PFN_TRIGGERSAMPLELENGTH = DWORD (*)(const SSoundItem& item);
extern PFN_TRIGGERSAMPLELENGTH g_pfnTriggerSampleLength;
// The scenario's sound list that a trigger's sound number counts in, from
// 1 (null: the scenario's own table, else the game data's descriptors);
// answers the table set before.
CSoundDescTable* SetTriggerSoundTable(CSoundDescTable* table);
// The descriptor of a trigger's sound number: entry n of the scenario's
// sound list; null for a number below 1 or past the list.
SoundDesc* FindTriggerSound(LONG number);

// What the local presenter is handed: the sound mix, the text, the sound
// and the portrait of a transmission that runs.
struct STriggerTransmissionShow {
  bool bInGame = false;
  LONG iSound = 0;
  // The entry of the descriptor picked (-1: none).
  LONG iVariant = -1;
  LONG iPortraitType = 0;
  std::string text;
  LONG iTotalMs = 0;
  bool bLast = false;
  bool bNarrator = false;
};
using PFN_TRIGGERSHOWTRANSMISSION = void (*)(const STriggerTransmissionShow& show);
extern PFN_TRIGGERSHOWTRANSMISSION g_pfnTriggerShowTransmission;

// The perform routine: nothing (and -1, the settings kept) unless inGame
// equals the component's in-game-animation flag; else the length in ms,
// with the settings applied and cleared.
LONG PerformTriggerTransmission(bool inGame, LONG sound, LONG portraitType, const std::string& text, LONG durationMs,
                                bool last, bool narrator);

// ---- The marker actions.
template <LONG Id, DWORD OwnSize>
class TriggerTransmissionAction : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + OwnSize; }
};

// 228: "at" 'place' "Duration:" n "sec".
class TrigActionTransmissionVision : public TriggerTransmissionAction<228, 44 + 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "TransmissionVision"; }
  void SerializeFields(CXxxMemStream& stream) override;
  TriggerLocation m_Location;
  LONG m_iDuration = 0;
};

// 229: <unit> "and" "Owner:" o "Type:" id "in" 'place' value; 230 the same
// with "Num:" before the number.
template <LONG Id>
class TrigActionTransmissionMarker : public TriggerTransmissionAction<Id, kTriggerUnitRefSize + 12 + 44 + 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 229 ? "TransmissionSignalFrom" : "TransmissionHighlight"; }
  void SerializeFields(CXxxMemStream& stream) override;
  TriggerUnitRef m_Unit;
  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;
  LONG m_iValue = 0;
};
using TrigActionTransmissionSignalFrom = TrigActionTransmissionMarker<229>;
using TrigActionTransmissionHighlight = TrigActionTransmissionMarker<230>;

// 231: "After:" n "ms".
class TrigActionTransmissionDelay : public TriggerTransmissionAction<231, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "TransmissionDelay"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iDelay = 0;
};
