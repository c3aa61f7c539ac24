#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "particles/effect/ParticleEffect.h"

namespace {

constexpr DWORD kEFail = 0x80004005u;

// The smallest effect file: an empty script and an empty curve list
// ('CRLD' with count 0 and next id 7), byte by byte.
const std::vector<BYTE> kEmptyEffect = {
    0x20, 0x58, 0x46, 0x45, 32, 0, 0, 0,     // 'EFX ', 32 bytes follow
    0x52, 0x43, 0x53, 0x45, 0, 0, 0, 0,      // 'ESCR', empty
    0x53, 0x4C, 0x52, 0x43, 16, 0, 0, 0,     // 'CRLS', 16 bytes
    0x44, 0x4C, 0x52, 0x43, 8, 0, 0, 0,      // 'CRLD', 8 bytes
    0, 0, 0, 0, 7, 0, 0, 0,                  // count 0, next id 7
};

// A script "A=1;" and one curve "Curve" of three points: 'CRVN' 6, 'CRVD'
// 32, 'CRVP' 24, so 'CRVE' 86 and 'CRLS' 110; 'EFX ' 16 + 4 + 110 = 130.
std::vector<BYTE> CurveEffect() {
  std::vector<BYTE> b = {
      0x20, 0x58, 0x46, 0x45, 130, 0, 0, 0,  // 'EFX '
      0x52, 0x43, 0x53, 0x45, 4, 0, 0, 0,    // 'ESCR', 4 bytes
      'A', '=', '1', ';',
      0x53, 0x4C, 0x52, 0x43, 110, 0, 0, 0,  // 'CRLS', 110 bytes
      0x44, 0x4C, 0x52, 0x43, 8, 0, 0, 0,    // 'CRLD'
      1, 0, 0, 0, 2, 0, 0, 0,                // count 1, next id 2
      0x45, 0x56, 0x52, 0x43, 86, 0, 0, 0,   // 'CRVE', 86 bytes
      0x4E, 0x56, 0x52, 0x43, 6, 0, 0, 0,    // 'CRVN', 6 bytes
      'C', 'u', 'r', 'v', 'e', 0,
      0x44, 0x56, 0x52, 0x43, 32, 0, 0, 0,   // 'CRVD', 32 bytes
      1, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 3, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
      0x50, 0x56, 0x52, 0x43, 24, 0, 0, 0,   // 'CRVP', 24 bytes
  };
  b.resize(b.size() + 24, 0);
  return b;
}

void PutWord(std::vector<BYTE>& bytes, DWORD v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
}

std::vector<BYTE> Chunk(DWORD tag, const std::string& payload, DWORD size) {
  std::vector<BYTE> bytes;
  PutWord(bytes, tag);
  PutWord(bytes, size);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

std::vector<BYTE> Effect(DWORD size, std::initializer_list<std::vector<BYTE>> chunks) {
  std::vector<BYTE> bytes;
  PutWord(bytes, PARTICLE_TAG_EFFECT);
  PutWord(bytes, size);
  for (const std::vector<BYTE>& chunk : chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

TEST(ParticleEffect, EmptyEffectLoads) {
  CParticleEffect effect;
  EXPECT_EQ(effect.Load(kEmptyEffect.data(), static_cast<UINT>(kEmptyEffect.size()), "smoke"), 0u);
  EXPECT_STREQ(effect.GetName().GetText(), "smoke");
  EXPECT_STREQ(effect.GetScript(), "");
  EXPECT_EQ(effect.GetLength(), 0u);
  EXPECT_EQ(effect.GetLayerCount(), 0);
}

TEST(ParticleEffect, ScriptIsKeptAndCurvesArePassedOver) {
  const std::vector<BYTE> file = CurveEffect();
  ASSERT_EQ(file.size(), 138u);
  CParticleEffect effect;
  EXPECT_EQ(effect.Load(file.data(), static_cast<UINT>(file.size()), "curve"), 0u);
  EXPECT_STREQ(effect.GetScript(), "A=1;");
}

TEST(ParticleEffect, ChunkWalkCases) {
  const DWORD script = PARTICLE_TAG_SCRIPT;
  struct SCase {
    const char* what;
    std::vector<BYTE> file;
    const char* script;
  };
  const SCase cases[] = {
      {"later script replaces", Effect(26, {Chunk(script, "one", 3), Chunk(script, "two", 3)}), "two"},
      {"empty script keeps the earlier", Effect(19, {Chunk(script, "one", 3), Chunk(script, "", 0)}), "one"},
      {"curves first", Effect(19, {Chunk(PARTICLE_TAG_CURVES, "", 0), Chunk(script, "s", 1)}), "s"},
      {"unknown chunk skipped", Effect(20, {Chunk(0x41424344u, "xx", 2), Chunk(script, "ok", 2)}), "ok"},
      {"chunk past the data", Effect(40, {Chunk(script, "abc", 30)}), ""},
      {"chunk past the effect size", Effect(10, {Chunk(script, "abc", 3)}), ""},
      {"data after the effect size", Effect(11, {Chunk(script, "abc", 3), Chunk(script, "def", 3)}), "abc"},
      {"effect size past the data", Effect(1000, {Chunk(script, "abc", 3)}), "abc"},
      {"header cut short", Effect(20, {Chunk(script, "abc", 3), {0x52, 0x43}}), "abc"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CParticleEffect effect;
    EXPECT_EQ(effect.Load(c.file.data(), static_cast<UINT>(c.file.size()), "e"), 0u);
    EXPECT_STREQ(effect.GetScript(), c.script);
  }
}

TEST(ParticleEffect, WrongOrShortStartIsRefusedAndLeavesTheEffectCleared) {
  CParticleEffect effect;
  ASSERT_EQ(effect.Load(kEmptyEffect.data(), static_cast<UINT>(kEmptyEffect.size()), "first"), 0u);
  effect.SetTime(0, 500);
  std::vector<BYTE> gobj = kEmptyEffect;
  std::memcpy(gobj.data(), "GOBJ", 4);
  EXPECT_EQ(effect.Load(gobj.data(), static_cast<UINT>(gobj.size()), "second"), kEFail);
  EXPECT_STREQ(effect.GetName().GetText(), "");
  EXPECT_EQ(effect.GetTime(), 0);
  // Eight bytes are the shortest header; seven are refused.
  EXPECT_EQ(effect.Load(kEmptyEffect.data(), 7, "short"), kEFail);
  EXPECT_EQ(effect.Load(kEmptyEffect.data(), 8, "header"), 0u);
  EXPECT_EQ(effect.Load(nullptr, 0, "none"), kEFail);
}

TEST(ParticleEffect, ClockRunsOnFramesWhenFiniteAndOnMillisecondsWhenUnlimited) {
  CParticleEffect effect;
  effect.SetLength(2000);
  EXPECT_EQ(effect.SetTime(30, 5000), 999);
  EXPECT_EQ(effect.GetFrame(), 30);
  effect.SetLength(0);
  EXPECT_EQ(effect.SetTime(30, 5000), 5000);
  EXPECT_EQ(effect.GetFrame(), 149);
}

TEST(ParticleEffect, TransformKeepsScaleAndTranslationWithoutRotation) {
  CParticleEffect effect;
  // A quarter turn about z, scaled by 2, 3 and 4, moved to (5, 6, 7).
  D3DXMATRIX world(0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
  effect.SetTransform(&world);
  const D3DXMATRIX& m = effect.GetEffectMatrix();
  EXPECT_EQ(m._11, 2.0f);
  EXPECT_EQ(m._12, 0.0f);
  EXPECT_EQ(m._22, 3.0f);
  EXPECT_EQ(m._21, 0.0f);
  EXPECT_EQ(m._33, 4.0f);
  EXPECT_EQ(m._41, 5.0f);
  EXPECT_EQ(m._42, 6.0f);
  EXPECT_EQ(m._43, 7.0f);
  EXPECT_EQ(m._44, 1.0f);
  EXPECT_EQ(effect.Update(&world, 0), 0u);
}

TEST(ParticleEffect, FogWordsAreKeptAndNullSwitchesOnlyTheFogOff) {
  CParticleEffect effect;
  const SW3FogParams fog{3.0f, 9.0f, 1, 0.25f, true};
  effect.SetFog(&fog);
  effect.SetFog(nullptr);
  EXPECT_EQ(effect.GetFog().iEnabled, 0);
  EXPECT_EQ(effect.GetFog().fStart, 3.0f);
  EXPECT_EQ(effect.GetFog().fEnd, 9.0f);
  EXPECT_TRUE(effect.GetFog().bHeightMode);
}

}  // namespace
