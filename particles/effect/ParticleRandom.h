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

  // The walk's state, to be put back after an evaluation that must not
  // disturb it.
  struct SWalk {
    LONG lLastKey;
    LONG lIndex;
    LONG lOffset;
    bool bRestart;
  };
  SWalk SaveWalk() const { return {m_lLastKey, m_lIndex, m_lOffset, m_bRestart}; }
  void RestoreWalk(const SWalk& walk) {
    m_lLastKey = walk.lLastKey;
    m_lIndex = walk.lIndex;
    m_lOffset = walk.lOffset;
    m_bRestart = walk.bRestart;
  }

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

// What "random2" draws: the program's 15-bit generator, or inside a
// CParticleLengthScope the scope's own one.
int ParticleRandom2Next();

// The values the simulation reads of an effect (its lengths) are evaluated
// inside this scope: the generator at the seed, the table walk restarted
// with offset 0 and "random2" drawing from a 15-bit generator of its own
// seeded 1, so that they never depend on what was drawn before. Everything
// is put back when the scope ends. Scopes may nest.
class CParticleLengthScope {
 public:
  CParticleLengthScope();
  ~CParticleLengthScope();
  CParticleLengthScope(const CParticleLengthScope&) = delete;
  CParticleLengthScope& operator=(const CParticleLengthScope&) = delete;

 private:
  DWORD m_dwState;
  CParticleRandomTable::SWalk m_Walk;
  DWORD m_dwRandom2;
  bool m_bRandom2Own;
};
