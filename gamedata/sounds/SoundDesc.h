// The sound descriptor of one game sound event: its sound files and how they
// are played. Written keyed in "Game.orc" and, as differences from its
// template, in scenarios.
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CChunkArchive;
class IPropertyArchive;

namespace se {
class CSample;
}

struct SSoundItem {
  DWORD dwUniqueId = 0;
  CXxxString iSoundIndex;   // the sound file's name
  CXxxString strDisplayName;
  // The loaded sound, shared through the sound engine's sample store; null
  // until loaded. The item holds no reference of its own: its loader counts
  // one per variant, and a copied item copies the pointer only.
  se::CSample* pSample = nullptr;
};

using CSoundItemArray = CXxxDArray<SSoundItem>;

// Looks up a sound item of the default descriptors by its identifier (the
// scenario overlay supplies it); null when there is none.
using PFN_FindSoundSample = const SSoundItem* (*)(void* pContext, DWORD dwUniqueId);

inline constexpr DWORD SOUND_CHANNEL_ALWAYS_LOOPING = 6;

struct SoundDesc {
  SoundDesc();

  DWORD dwUniqueId = 0;
  CSoundItemArray sounds;
  float fVolume = 0.92f;
  CXxxString pszName;
  BYTE ucRuntime = 0;
  CXxxString pszGroup;
  DWORD dwRuntime = 0;
  bool bLoop = false;
  bool bLoopDependOnTime = false;
  float fMinDistance = 1400.0f;
  float fMaxDistance = 10000.0f;
  float fCutoffDistance = 2000.0f;
  bool bMuteAtMaxDistance = false;
  DWORD dwFadeIn = 0;
  DWORD dwFadeOut = 300;
  DWORD ChannelType = 5;
  // Kept by the sound engine while the game runs: the instances that hold a
  // voice, the tick count of the last start, the variants' random state
  // (tick count / 1000 at construction), the volume factor of the scenario's
  // sound operations and the position (ms) the last stopped instance reached.
  DWORD nPlaying = 0;
  DWORD dwLastStart = 0;
  DWORD dwCreationTime = 0;
  float fVolumeFactor = 1.0f;
  DWORD dwLastPosition = 0;
  const SoundDesc* pTemplate = nullptr;
  bool bMadeInScenario = false;

  // The descriptor of defaults that every descriptor without another
  // template is compared with.
  static const SoundDesc& GetStaticDefault();
  const SoundDesc& GetTemplate() const { return pTemplate != nullptr ? *pTemplate : GetStaticDefault(); }

  // Keyed form; the archive stands inside the record's block.
  void ReadKeyed(IPropertyArchive* pArchive);
  void WriteKeyed(IPropertyArchive* pArchive);
  // Chunk form of the differences from the template.
  void WriteChanges(CChunkArchive& archive) const;
  void ReadChanges(CChunkArchive& archive, PFN_FindSoundSample pfnFind = nullptr, void* pFindContext = nullptr);

  bool IsModified() const;
  bool IsFieldModified(const char* pszField) const;
  bool AreSoundsModified() const;
  void ResetToTemplate();
  DWORD ApplyChannelDefaults();
  static bool IsPositional(DWORD dwChannelType);
  void BuildDisplayNames();

  // The sound list.
  void AppendSound(const SSoundItem& item) { sounds.Add(item); }
  void InsertSounds(int iPosition, const SSoundItem& item, int n);
  void RemoveAllSounds() { sounds.DestroyAndFree(); }
  void CopySounds(const CSoundItemArray& other) { sounds.Assign(other); }
  int IndexOfSound(const SSoundItem* pItem) const;
};
