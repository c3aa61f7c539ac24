// The random numbers of particle effects: a small generator whose state is
// reset before each layer draws, and a fixed table of 1,024 values that
// layers read by key, so that a particle keeps its random values from frame
// to frame. Both are shared by every effect and used on the drawing thread
// only.
#pragma once

#include "platform/win32/Win32Types.h"

// The state a layer's drawing starts from: the bits of the float 0.99872226.
inline constexpr DWORD kParticleRandomSeed = 0x3F7FAC43u;
inline constexpr int kParticleRandomTableSize = 1024;

extern DWORD g_PmsRandomState;

// Advances the generator: the state rotated left by 2 bits minus the state
// XOR 0x7F3FAF7F. Answers the new state.
DWORD ParticleRandomNext();

class CParticleRandomTable {
 public:
  // Built at once (the table exists before any effect loads).
  CParticleRandomTable() { Build(); }

  // Fills the values from the generator started at the seed, each
  // ((s AND 0x1FFFFFFF) - 2^28) / 2^28, and resets the walk.
  void Build();
  // The walk: a new key (or a restart) starts at the key's own slot, the
  // same key again steps to the next one. With useOffset the value that
  // many slots further is read.
  float Get(LONG key, bool useOffset);
  // The same walk, never with the offset.
  float GetSequence(LONG key) { return Get(key, false); }

  float GetValue(int index) const { return m_Values[index & (kParticleRandomTableSize - 1)]; }
  // The per-draw offset of an effect instance (its seed AND 1023).
  void SetOffset(LONG offset) { m_lOffset = offset & (kParticleRandomTableSize - 1); }
  LONG GetOffset() const { return m_lOffset; }
  LONG GetIndex() const { return m_lIndex; }
  // The next look-up starts a new walk.
  void Restart() { m_bRestart = true; }

 private:
  float m_Values[kParticleRandomTableSize] = {};
  LONG m_lLastKey = 0;
  LONG m_lIndex = 0;
  LONG m_lOffset = 0;
  bool m_bRestart = true;
};

extern CParticleRandomTable g_ParticleRandomTable;

// What an effect does before each of its layers: the generator back to the
// seed and a new walk of the table.
void ParticleRandomResetForLayer();
