// The sound engine's debug services: the debug switch, the listener's place
// and the playing sources with their ranges, which the sound-source overlay
// draws into the world. The engine's own sources are the playing sounds of
// its channel pool, once one is connected; until then the service has a
// switch and a listener and no sources.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

namespace se {

class CChannelPool;

// What the overlay learns of one playing source.
struct SSoundSourceDebug {
  float position[3] = {0.0f, 0.0f, 0.0f};
  bool is3D = false;
  // The three distances of the source (the near range, the fading range
  // and the far range).
  float distances[3] = {0.0f, 0.0f, 0.0f};
  std::string name;
};

class ISoundDebug {
 public:
  virtual ~ISoundDebug() = default;
  virtual bool IsDebugOn() const = 0;
  virtual void GetListener(float out[3]) const = 0;
  virtual int GetSourceCount() const = 0;
  // False for an index outside the list.
  virtual bool GetSource(int index, SSoundSourceDebug* out) const = 0;
};

// The service of the sound engine: a switch, a listener and the playing
// sounds of the connected channel pool (none without one).
class CSoundDebug final : public ISoundDebug {
 public:
  bool IsDebugOn() const override { return m_bDebugOn; }
  void SetDebugOn(bool on) { m_bDebugOn = on; }
  void GetListener(float out[3]) const override;
  void SetListener(float x, float y, float z);
  int GetSourceCount() const override;
  // The pool's playing sound: its place, whether it plays in 3-D, its
  // minimum, maximum and cut-off distances and its descriptor's name.
  bool GetSource(int index, SSoundSourceDebug* out) const override;
  // The pool whose playing sounds are the sources (null: none).
  void SetChannelPool(const CChannelPool* pool) { m_pPool = pool; }

 private:
  bool m_bDebugOn = false;
  float m_afListener[3] = {0.0f, 0.0f, 0.0f};
  const CChannelPool* m_pPool = nullptr;
};

// The sound engine's debug service while the engine exists (null without
// one); tests may put their own in its place (null: back to the engine's).
ISoundDebug* GetSoundDebug();
void SetSoundDebug(ISoundDebug* service);
// The engine's own service.
CSoundDebug& GetEngineSoundDebug();

}  // namespace se
