#include "particles/effect/ParticleRandom.h"

DWORD g_PmsRandomState = kParticleRandomSeed;
CParticleRandomTable g_ParticleRandomTable;

DWORD ParticleRandomNext() {
  const DWORD s = g_PmsRandomState;
  const DWORD rotated = (s << 2) | (s >> 30);
  g_PmsRandomState = rotated - (s ^ 0x7F3FAF7Fu);
  return g_PmsRandomState;
}

void CParticleRandomTable::Build() {
  m_lLastKey = 0;
  m_lIndex = 0;
  m_lOffset = 0;
  m_bRestart = true;
  g_PmsRandomState = kParticleRandomSeed;
  for (float& value : m_Values) {
    const DWORD s = ParticleRandomNext();
    // Exact in double (29 bits over a power of two), rounded once to float.
    const double exact = (static_cast<double>(s & 0x1FFFFFFFu) - 268435456.0) / 268435456.0;
    value = static_cast<float>(exact);
  }
}

float CParticleRandomTable::Get(LONG key, bool useOffset) {
  LONG position;
  if (m_bRestart || key != m_lLastKey) {
    m_bRestart = false;
    m_lLastKey = key;
    position = key & (kParticleRandomTableSize - 1);
  } else {
    position = (m_lIndex + 1) & (kParticleRandomTableSize - 1);
  }
  m_lIndex = position;
  if (useOffset) return m_Values[(position + m_lOffset) & (kParticleRandomTableSize - 1)];
  return m_Values[position];
}

void ParticleRandomResetForLayer() {
  g_PmsRandomState = kParticleRandomSeed;
  g_ParticleRandomTable.Restart();
}
