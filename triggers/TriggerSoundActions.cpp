/*
 * Implements the fourteen sound actions, ids 200 to 213, as one class template whose bodies pick
 * their code by id at compile time. ParseParams reads the line into a few shared members, Execute
 * passes the ones its id uses to the presentation functions, and SerializeFields handles the same
 * set for every id. What a shared member means therefore depends on the id, and parse and execute
 * branches must be changed together.
 */
#include "triggers/TriggerSoundActions.h"

#include "triggers/TriggerPresentation.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"

namespace {

// The fade a stop that is not immediate asks for.
constexpr DWORD kTriggerSoundStopFadeMs = 300;

}  // namespace

// m_iSound holds a sound number, except for 211 and 212, where it is a channel. m_iValue is an
// offset in ms for 204, the immediate flag for 205, a percentage for 206 and 211, and the on/off
// mode for 213.
template <LONG Id>
void TrigActionSound<Id>::ParseParams(ParamCursor& cursor) {
  // 200 and 201 take the sound number bare, without the "Sound:" label that 202 to 210 expect.
  if constexpr (Id == 200) {
    cursor.ReadInt(m_iSound);
  } else if constexpr (Id == 201) {
    cursor.ReadInt(m_iSound).ReadLocation(m_Location);
  } else if constexpr (Id == 202) {
    cursor.Expect("Sound:").ReadInt(m_iSound).Expect("at:").ReadLocation(m_Location);
  } else if constexpr (Id == 203) {
    cursor.Expect("Sound:").ReadInt(m_iSound).Expect("From:").ReadUnitRef(m_Unit.iNumber);
  } else if constexpr (Id == 204) {
    cursor.Expect("Sound:").ReadInt(m_iSound).Expect("From").ReadInt(m_iValue).Expect("ms");
  } else if constexpr (Id == 205) {
    cursor.Expect("Sound:").ReadInt(m_iSound).Expect("Immediately:").ReadInt(m_iValue);
  } else if constexpr (Id == 206) {
    cursor.Expect("Sound:").ReadInt(m_iSound).Expect("Volume:").ReadInt(m_iValue).Expect("%");
  } else if constexpr (Id == 207) {
    cursor.Expect("Sound:").ReadInt(m_iSound).Expect("To").ReadUnitRef(m_Unit.iNumber);
  } else if constexpr (Id == 208) {
    cursor.Expect("Sound:").ReadInt(m_iSound).Expect("to").ReadLocation(m_Location);
  } else if constexpr (Id == 209 || Id == 210) {
    cursor.Expect("Sound:").ReadInt(m_iSound);
  } else if constexpr (Id == 211) {
    cursor.Expect("Channel:").ReadInt(m_iSound).Expect("Volume:").ReadInt(m_iValue).Expect("%");
  } else if constexpr (Id == 212) {
    cursor.Expect("Channel:").ReadInt(m_iSound);
  } else {
    cursor.ReadInt(m_iValue);
  }
  // 213 sets the animation mode itself and its line has no such ending, so the flag keeps its
  // initial value there.
  if constexpr (Id != 213) cursor.Expect("InGameAnim:").ReadInt(m_iAnimationOnly);
  // Comes after the branches because the lookup needs the unit number they read.
  if constexpr (Id == 203 || Id == 207) m_Unit.Find();
}

template <LONG Id>
void TrigActionSound<Id>::Execute() {
  if constexpr (Id == 203 || Id == 207) {
    // With the restored flag set, the unit is looked up again before its id is used. Clearing the
    // flag makes this happen once, and later runs reuse the id.
    if (m_bRestored != 0) {
      m_Unit.Find();
      m_bRestored = 0;
    }
  }
  // Every machine draws the point alike.
  if constexpr (Id == 201 || Id == 202 || Id == 208) RandomPointInTriggerLocation(m_Location);
  // The draw above does not depend on this flag. Making it conditional on something that differs
  // between machines would break the agreement it relies on.
  const bool onlyInAnimation = m_iAnimationOnly != 0;
  if constexpr (Id == 200) TriggerPlaySound(m_iSound, onlyInAnimation);
  if constexpr (Id == 201) TriggerPlaySound3D(m_iSound, m_Location, onlyInAnimation);
  if constexpr (Id == 202) TriggerPlaySoundFromLocation(m_iSound, m_Location, onlyInAnimation);
  if constexpr (Id == 203) TriggerPlaySoundFromUnit(m_iSound, m_Unit.id, onlyInAnimation);
  if constexpr (Id == 204) TriggerPlaySoundFromOffset(m_iSound, m_iValue, onlyInAnimation);
  // The flag is turned into a fade time: "Immediately: 1" gives 0 ms, "Immediately: 0" gives 300
  // ms.
  if constexpr (Id == 205) TriggerStopSound(m_iSound, m_iValue != 0 ? 0u : kTriggerSoundStopFadeMs);
  if constexpr (Id == 206) TriggerSetSoundVolume(m_iSound, m_iValue, onlyInAnimation);
  if constexpr (Id == 207) TriggerAttachSound(m_iSound, m_Unit.id, onlyInAnimation);
  if constexpr (Id == 208) TriggerMoveSound(m_iSound, m_Location, onlyInAnimation);
  if constexpr (Id == 209) TriggerResumeSound(m_iSound);
  if constexpr (Id == 210) TriggerResetSound(m_iSound);
  if constexpr (Id == 211) TriggerSetChannelVolume(m_iSound, m_iValue, onlyInAnimation);
  if constexpr (Id == 212) TriggerResetChannelVolume(m_iSound);
  if constexpr (Id == 213) TriggerSetSoundAnimationMode(m_iValue != 0);
}

template <LONG Id>
const char* TrigActionSound<Id>::GetName() const {
  // 213 is the default case, so a newly added id would also report its name until it gets a case.
  switch (Id) {
    case 200: return "PlaySound";
    case 201: return "PlaySound3D";
    case 202: return "PlaySoundFromLocation";
    case 203: return "PlaySoundFromUnit";
    case 204: return "PlaySoundFromOffset";
    case 205: return "StopSound";
    case 206: return "SetSoundVolume";
    case 207: return "AttachSound";
    case 208: return "MoveSound";
    case 209: return "ResumeSound";
    case 210: return "ResetSound";
    case 211: return "SetChannelVolume";
    case 212: return "ResetChannelVolume";
    default: return "IngameChannelVolume";
  }
}

template <LONG Id>
void TrigActionSound<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The layout is the same for all ids, with unit and location included even where the id has no
  // use for them. A field added here changes the record of all fourteen actions.
  for (LONG* field : {&m_iSound, &m_iValue, &m_iAnimationOnly}) SerializeTriggerLong(stream, *field);
  SerializeTriggerUnitRef(stream, m_Unit);
  SerializeTriggerLocation(stream, m_Location);
}

// The template bodies live in this source file, so other files can link only against the ids
// instantiated here. A new id needs its line below as well as its branches above; without a parse
// branch it would be read like 213.
template class TrigActionSound<200>;
template class TrigActionSound<201>;
template class TrigActionSound<202>;
template class TrigActionSound<203>;
template class TrigActionSound<204>;
template class TrigActionSound<205>;
template class TrigActionSound<206>;
template class TrigActionSound<207>;
template class TrigActionSound<208>;
template class TrigActionSound<209>;
template class TrigActionSound<210>;
template class TrigActionSound<211>;
template class TrigActionSound<212>;
template class TrigActionSound<213>;
