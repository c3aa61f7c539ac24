// Section 5000 "Sound" of "Game.orc": the default sound descriptors.
#pragma once

#include "core/containers/XxxDArray.h"
#include "gamedata/sounds/SoundDesc.h"

struct SGameDataArchiveContext;

class CSoundEventTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId);
  void Reset() { m_Sounds.DestroyAndFree(); }
  void Release() { m_Sounds.DestroyAndFree(); }
  void Swap(CSoundEventTable& other) { m_Sounds.Swap(other.m_Sounds); }

  int GetCount() const { return m_Sounds.GetCount(); }
  SoundDesc* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Sounds[i] : nullptr; }
  const SoundDesc* GetAt(int i) const { return i >= 0 && i < GetCount() ? &m_Sounds[i] : nullptr; }
  SoundDesc* Add(const SoundDesc& desc) { return m_Sounds.Add(desc); }
  SoundDesc* FindByUniqueId(DWORD dwUniqueId);
  // The record's index plus 1 when the address is one of the records, else 0.
  int GetNumber(const SoundDesc* pDesc) const;

 private:
  CXxxDArray<SoundDesc> m_Sounds;
};
