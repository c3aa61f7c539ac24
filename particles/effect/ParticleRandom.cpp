/*
 * Keeps the random sources of effect drawing, a generator with one global state and a table filled
 * from it, plus the separate 15-bit sequence for evaluating lengths. Generator and table walk are
 * shared, so a layer's numbers repeat only if ParticleRandomResetForLayer ran before it.
 * CParticleLengthScope swaps in fixed starting states and later puts the earlier ones back.
 */
#include "particles/effect/ParticleRandom.h"

#include "gameserver/server/SyncRand.h"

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

// After a restart key 1030 reads slot 6 and, asked again, slot 7; another key in between sends it
// back to 6. The offset shifts only the slot read, not m_lIndex, so the walk steps alike with or
// without it.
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

namespace {

// The 15-bit generator of the length scopes, and whether one is open.
DWORD g_dwLengthRandom2 = 1;
bool g_bLengthRandom2 = false;

}  // namespace

int ParticleRandom2Next() {
  if (!g_bLengthRandom2) return XxxRand();
  g_dwLengthRandom2 = g_dwLengthRandom2 * 214013u + 2531011u;
  return static_cast<int>((g_dwLengthRandom2 >> 16) & 0x7FFFu);
}

// The initialisers copy the outer state before the body overwrites it.
CParticleLengthScope::CParticleLengthScope()
    : m_dwState(g_PmsRandomState),
      m_Walk(g_ParticleRandomTable.SaveWalk()),
      m_dwRandom2(g_dwLengthRandom2),
      m_bRandom2Own(g_bLengthRandom2) {
  g_PmsRandomState = kParticleRandomSeed;
  g_ParticleRandomTable.SetOffset(0);
  g_ParticleRandomTable.Restart();
  g_dwLengthRandom2 = 1;
  g_bLengthRandom2 = true;
}

CParticleLengthScope::~CParticleLengthScope() {
  g_PmsRandomState = m_dwState;
  g_ParticleRandomTable.RestoreWalk(m_Walk);
  g_dwLengthRandom2 = m_dwRandom2;
  g_bLengthRandom2 = m_bRandom2Own;
}
