// The scenario sound operations of the sound engine's interface. Each keeps
// what it was asked in a list of lines ("play 7 0", "volume 7 0.5", ...) and
// the volume state that later calls read back, and plays, moves or stops
// the sound by its descriptor id.
#include <cstdarg>
#include <cstdio>

#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "sound/SoundInterface.h"
#include "sound/engine/ChannelPool.h"
#include "sound/events/SoundEventHandler.h"

namespace se {

namespace {

// At most this many lines are kept; older ones go first.
constexpr std::size_t kMaxRecordedCalls = 4096;

// Kind 1 marks a fixed point in the world; only the coordinates are filled in, not the entity
// reference.
SSoundSource PositionSource(float x, float y, float z) {
  SSoundSource source;
  source.bKind = 1;
  source.fX = x;
  source.fY = y;
  source.fZ = z;
  return source;
}

// Kind 0 marks an entity source, the only kind that Matches and SourceEntityType accept. The slot
// is cut to its low 16 bits, while the unique id is kept whole.
SSoundSource UnitSource(DWORD slot, DWORD unique) {
  SSoundSource source;
  source.bKind = 0;
  source.Entity.wId = static_cast<WORD>(slot);
  source.Entity.uqId = unique;
  return source;
}

std::string SoundCallLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string SoundCallLine(const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  // Writes at most 159 characters and a terminator, so a longer line is cut short, never run past
  // the buffer.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

void CInterface::Record(const std::string& line) {
  // At 4096 lines the oldest is dropped before the new one goes in, so the list stays at that
  // length. Erasing at the front shifts the rest, a cost each call pays once the list is full.
  if (m_Calls.size() >= kMaxRecordedCalls) m_Calls.erase(m_Calls.begin());
  m_Calls.push_back(line);
}

void CInterface::PlaySound(LONG sound, LONG offsetMs) {
  Record(SoundCallLine("play %d %d", sound, offsetMs));
  // A negative offset is recorded as given but plays from the start: -200 leaves the line "play 7
  // -200" and passes 0.
  PlaySound(static_cast<DWORD>(sound), nullptr, offsetMs > 0 ? static_cast<DWORD>(offsetMs) : 0, 0, nullptr, 0);
}

void CInterface::PlaySound3D(LONG sound, float x, float y, float z) {
  Record(SoundCallLine("play3d %d %g %g %g", sound, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)));
  const SSoundSource source = PositionSource(x, y, z);
  PlaySound(static_cast<DWORD>(sound), &source, 0, 0, nullptr, 0);
}

void CInterface::PlaySoundAtUnit(LONG sound, DWORD slot, DWORD unique) {
  Record(SoundCallLine("playunit %d %u %u", sound, slot, unique));
  const SSoundSource source = UnitSource(slot, unique);
  PlaySound(static_cast<DWORD>(sound), &source, 0, 0, nullptr, 0);
}

// Starts nothing: it gives a new source to instances already pending, playing or parked. When
// there are none, the recorded line is the only effect.
void CInterface::AttachSound(LONG sound, DWORD slot, DWORD unique) {
  Record(SoundCallLine("attach %d %u %u", sound, slot, unique));
  MoveSound(static_cast<DWORD>(sound), UnitSource(slot, unique));
}

void CInterface::MoveSound(LONG sound, float x, float y, float z) {
  Record(SoundCallLine("move %d %g %g %g", sound, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)));
  MoveSound(static_cast<DWORD>(sound), PositionSource(x, y, z));
}

void CInterface::StopSound(LONG sound, DWORD fadeMs) {
  Record(SoundCallLine("stop %d %u", sound, fadeMs));
  // A fade of 0 ms turns into an immediate stop; any other value asks for a fade of that length.
  StopSound(static_cast<DWORD>(sound), fadeMs != 0, fadeMs);
}

void CInterface::SetSoundVolume(LONG sound, float factor) {
  Record(SoundCallLine("volume %d %g", sound, static_cast<double>(factor)));
  ApplySoundVolume(sound, factor);
  // One entry is kept per id, so the first match in GetSoundVolume is also the latest value: 0.5
  // and then 0.8 for sound 7 leaves the single pair (7, 0.8). The factor is remembered even if the
  // id has no descriptor.
  for (auto& entry : m_SoundVolumes) {
    if (entry.first == sound) {
      entry.second = factor;
      return;
    }
  }
  m_SoundVolumes.emplace_back(sound, factor);
}

void CInterface::ApplySoundVolume(LONG sound, float factor) {
  CSoundDescTable* table = GetDescTable();
  SoundDesc* desc = table != nullptr ? GetDesc(table->FindIndexById(static_cast<DWORD>(sound))) : nullptr;
  if (desc == nullptr) return;
  // The descriptor takes the factor even while sound is inactive; the pool is told only when it
  // can be playing.
  desc->fVolumeFactor = factor;
  if (m_bActive && m_pChannelPool != nullptr) m_pChannelPool->SetDescriptorVolume(desc, factor);
}

float CInterface::GetSoundVolume(LONG sound) const {
  for (const auto& entry : m_SoundVolumes)
    if (entry.first == sound) return entry.second;
  // An id that was never set, or was forgotten by ResetScenarioSounds, reads as full volume.
  return 1.0f;
}

void CInterface::SetGroupVolume(LONG group, float volume, DWORD rampMs) {
  // A group out of range is dropped before anything changes, so it leaves no line either.
  if (group < 0 || group >= kGroupCount) return;
  m_afGroupVolume[group] = volume;
  Record(SoundCallLine("group %d %g %u", group, static_cast<double>(volume), rampMs));
  // The two-argument overload does its own range check and does nothing without a pool; the value
  // stored above can be read back all the same.
  SetGroupVolume(static_cast<DWORD>(group), volume);
}

float CInterface::GetGroupVolume(LONG group) const {
  return group >= 0 && group < kGroupCount ? m_afGroupVolume[group] : 0.0f;
}

void CInterface::SetIngameAnimationMode(bool on) {
  m_bAnimationMode = on;
  Record(on ? "animation 1" : "animation 0");
  if (on) {
    SetGroupVolume(4, 0.5f, 1000);
    SetGroupVolume(5, 0.5f, 1000);
    SetGroupVolume(7, 1.0f, 1000);
  } else {
    // Group 7 needs no step here, because switching the mode on already put it at 1.0.
    SetGroupVolume(4, 1.0f, 2500);
    SetGroupVolume(5, 1.0f, 2500);
    Record("resume music");
  }
  // The game's sound takes the animation as its cinematic mode: what plays
  // fades, announcements and responses keep still, and the music comes
  // back after it.
  if (&g_SoundEventHandler.Sound() == this) g_SoundEventHandler.SetCinematicMode(on);
}

void CInterface::StartTransmissionSample(LONG index, LONG variant, DWORD fadeMs) {
  Record(SoundCallLine("transmission %d %d %u", index, variant, fadeMs));
  // Must come before the new start: when the same index is played again, a later stop would delete
  // the instance just queued. The test for above 0 matters too, since StopVoices takes index 0 as
  // every sound.
  if (m_iTransmissionSound > 0) StopVoices(m_iTransmissionSound, nullptr, fadeMs == 0, true, fadeMs);
  m_iTransmissionSound = index > 0 ? index : 0;
  // The index goes straight to the descriptor, with no id lookup; a negative variant asks for a
  // random one. An index of 0 or less just ends the current transmission.
  if (index > 0) PlaySoundIndex(index, nullptr, 0, nullptr, variant, 0, 0);
}

// Works on the interface's own fields only. Afterwards every group and sound volume reads back as
// 1.0 and the list of lines is empty.
void CInterface::ResetScenarioSounds() {
  m_bAnimationMode = false;
  m_iTransmissionSound = 0;
  for (float& volume : m_afGroupVolume) volume = 1.0f;
  m_SoundVolumes.clear();
  m_Calls.clear();
}

}  // namespace se
