// The trigger actions that play, stop, move and attach scenario sounds and
// set sound and channel volumes (mostly for in-game animations). A sound is
// named by its number in the scenario's sound list, a channel by its sound
// group. The animation-only value read after "InGameAnim:" holds the
// playing, volume, attaching and moving actions back while no in-game
// animation plays; stopping, resuming and resetting act whatever it says.
// Locations become a new random point at each run on every machine.
#pragma once

#include "triggers/TriggerLocation.h"
#include "triggers/TriggerUnitActions.h"
#include "triggers/elements/TriggerElement.h"

// One class for the ids 200 to 213; the fields each id reads:
//   200 sound "InGameAnim:" a
//   201 sound 'place' "InGameAnim:" a
//   202 "Sound:" sound "at:" 'place' "InGameAnim:" a
//   203 "Sound:" sound "From:" <unit> "InGameAnim:" a
//   204 "Sound:" sound "From" offset "ms" "InGameAnim:" a
//   205 "Sound:" sound "Immediately:" i "InGameAnim:" a
//   206 "Sound:" sound "Volume:" v "%" "InGameAnim:" a
//   207 "Sound:" sound "To" <unit> "InGameAnim:" a
//   208 "Sound:" sound "to" 'place' "InGameAnim:" a
//   209, 210 "Sound:" sound "InGameAnim:" a
//   211 "Channel:" c "Volume:" v "%" "InGameAnim:" a
//   212 "Channel:" c "InGameAnim:" a
//   213 value
template <LONG Id>
class TrigActionSound : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  LONG GetTypeId() const override { return Id; }
  // The sound (or channel), a second number, the animation-only value, a
  // unit reference and a location.
  DWORD GetSize() const override { return ActionLine::GetSize() + 12 + kTriggerUnitRefSize + 44; }
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iSound = 0;
  LONG m_iValue = 0;
  LONG m_iAnimationOnly = 0;
  TriggerUnitRef m_Unit;
  TriggerLocation m_Location;
};

using TrigActionPlaySound = TrigActionSound<200>;
using TrigActionPlaySound3D = TrigActionSound<201>;
using TrigActionPlaySoundFromLocation = TrigActionSound<202>;
using TrigActionPlaySoundFromUnit = TrigActionSound<203>;
using TrigActionPlaySoundFromOffset = TrigActionSound<204>;
using TrigActionStopSound = TrigActionSound<205>;
using TrigActionSetSoundVolume = TrigActionSound<206>;
using TrigActionAttachSound = TrigActionSound<207>;
using TrigActionMoveSound = TrigActionSound<208>;
using TrigActionResumeSound = TrigActionSound<209>;
using TrigActionResetSound = TrigActionSound<210>;
using TrigActionSetChannelVolume = TrigActionSound<211>;
using TrigActionResetChannelVolume = TrigActionSound<212>;
using TrigActionIngameChannelVolume = TrigActionSound<213>;
