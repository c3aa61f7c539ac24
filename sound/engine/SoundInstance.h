// One playing of one sound descriptor, from the request to its end, and
// where a sound comes from. An instance sits in exactly one list at a time:
// the interface's pending list, or the channel pool's playing or parked
// list.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"
#include "sound/device/PlayParams.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SoundDesc;

namespace se {

class CChannel;
class CChannelType;
class CSample;

// The channel types, the value of a descriptor's channel type.
enum EChannelType : DWORD {
  eCT_Music = 0,
  eCT_UI = 1,
  eCT_Selection = 2,
  eCT_Movement = 3,
  eCT_Combat = 4,
  eCT_General = 5,
  eCT_Ambient = 6,
  eCT_Dialogue = 7,
};
inline constexpr DWORD SE_CHANNEL_TYPE_COUNT = 8;

// Descriptor distances are in game data units; instances keep them scaled
// into sound space.
inline constexpr float SE_DISTANCE_SCALE = 0.07240773f;

// Where a sound comes from: an entity (kind 0) or a fixed position in sound
// space (x = 0.5 x world x, y = height, z = -0.5 x world y) on a world.
struct SSoundSource {
  BYTE bKind = 0;
  EntityId Entity;
  SWorld* pWorld = nullptr;
  float fX = 0.0f;
  float fY = 0.0f;
  float fZ = 0.0f;
};

class CSoundInstance {
 public:
  CSoundInstance() = default;
  CSoundInstance(const CSoundInstance&) = delete;
  CSoundInstance& operator=(const CSoundInstance&) = delete;
  // Leaves its list; a counted instance counts its descriptor down.
  ~CSoundInstance();

  // The descriptor's values for a new playing: the source's place, the
  // play block, the scaled distances, the channel type, the fades and the
  // start tick (now + delay, or 0 for none).
  void Setup(DWORD dwOffset, DWORD dwFadeIn, DWORD dwDelay);
  // A new source: its world and position, and the distances again.
  void SetSource(const SSoundSource& source);

  // 3-D: has a source and is of a type from selection to ambient.
  bool Is3D() const;
  // Has a source and loops: parked rather than destroyed when it loses its
  // voice.
  bool IsParkableLoop() const { return m_bHasSource && m_Play.bLoop != 0; }
  // The entity of an entity source while it lives, else null.
  SEntity* GetSourceEntity() const;
  // For a living entity source: (0.5 x, z, -0.5 y) of its world position,
  // refreshed on every call; else the stored position.
  const D3DVECTOR& GetCurrentPosition();
  // The same without keeping it.
  D3DVECTOR PeekCurrentPosition() const;
  // The source's world for positions, the living entity's for entities,
  // else null.
  SWorld* GetWorld() const;

  // Lists.
  void LinkAtHead(CSoundInstance** ppHead);
  void Unlink();

  bool m_bCounted = false;
  D3DVECTOR m_vPos{0.0f, 0.0f, 0.0f};
  bool m_bNoPark = false;
  SSoundSource m_Source;
  bool m_bHasSource = false;
  SoundDesc* m_pDesc = nullptr;
  CSample* m_pSample = nullptr;
  SPlayParams m_Play;
  DWORD eChannelType = eCT_General;
  DWORD dwFadeIn = 0;
  DWORD dwFadeOut = 0;
  float fCutoffDistance = 0.0f;
  DWORD dwStartTick = 0;
  CChannelType* m_pChannelType = nullptr;
  CChannel* m_pChannel = nullptr;
  CSoundInstance* m_pNext = nullptr;
  CSoundInstance* m_pPrev = nullptr;
  CSoundInstance** m_ppHead = nullptr;
};

// Two worlds are one when their base map entities are the same entity.
bool IsSameSoundWorld(const SWorld* a, const SWorld* b);

}  // namespace se
