/*
 * Checks how CParticleEffect reads an effect from raw bytes, keeps its clock, transform and fog,
 * and how the writer functions produce the same bytes again. The input is either a fixture spelled
 * out byte by byte or a file put together by Effect, Chunk and PutWord, whose size fields are
 * given apart from the payload so that they can disagree with it. Two fixtures are shared by the
 * loading, writing, patching and truncation tests, and the patch offsets depend on the exact
 * layout of CurveEffect. Damaged contents are expected to load as far as they are whole, while a
 * wrong tag or a start under eight bytes is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/ParticleEffect.h"

namespace {

// The Windows E_FAIL value, spelled as an unsigned word so that it compares directly with the
// DWORD Load returns.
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
  // The layout is fixed: the script header starts at byte 8, 'CRLS' at 20, 'CRVE' at 44, 'CRVN' at
  // 52, 'CRVD' at 66 and 'CRVP' at 106. The kAt offsets further down and the reordering test count
  // on these positions, so a byte added here moves them all and changes the enclosing sizes too.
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
      0, 0, 0, 0, 0, 0, 0, 0,                // (0, 0)
      0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F,       // (0.5, 1)
      0, 0, 0x80, 0x3F, 0, 0, 0, 0,          // (1, 0)
  };
  return b;
}

// Appends the lowest byte first, the order the file uses: 130 becomes 130, 0, 0, 0. Shifting keeps
// the result independent of the byte order of the machine.
void PutWord(std::vector<BYTE>& bytes, DWORD v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The size is written as given and is not taken from the payload, so a test can state 30 for a
// payload of 3 bytes. For a well-formed chunk the caller has to pass the payload's length.
std::vector<BYTE> Chunk(DWORD tag, const std::string& payload, DWORD size) {
  std::vector<BYTE> bytes;
  PutWord(bytes, tag);
  PutWord(bytes, size);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// As with Chunk, the size is the caller's claim. A well-formed file passes the sum of its chunks,
// counting 8 header bytes for each, but not the 8 bytes of this outer header.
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

TEST(ParticleEffect, ScriptAndCurvesAreKept) {
  const std::vector<BYTE> file = CurveEffect();
  // 8 header bytes plus the 130 the header states. This guards the fixture itself, since the
  // checks that follow mean nothing if a byte was lost in it.
  ASSERT_EQ(file.size(), 138u);
  CParticleEffect effect;
  EXPECT_EQ(effect.Load(file.data(), static_cast<UINT>(file.size()), "curve"), 0u);
  EXPECT_STREQ(effect.GetScript(), "A=1;");
  const CCurveList& curves = effect.GetCurves();
  ASSERT_EQ(curves.GetCount(), 1);
  EXPECT_EQ(curves.GetNextId(), 2);
  const CCurve& curve = *curves.GetAt(0);
  EXPECT_EQ(curve.GetName(), "Curve");
  EXPECT_EQ(curve.GetId(), 1u);
  // The bytes FF 00 00 FF read lowest first give the same word either way round, so this value
  // does not show the byte order; the ids and counts do.
  EXPECT_EQ(curve.GetColour(), 0xFF0000FFu);
  EXPECT_EQ(curve.GetMode(), 0u);
  EXPECT_EQ(curve.GetRange()[0], 0.0f);
  EXPECT_EQ(curve.GetRange()[1], 0.0f);
  EXPECT_EQ(curve.GetRange()[2], 1.0f);
  EXPECT_EQ(curve.GetRange()[3], 1.0f);
  ASSERT_EQ(curve.GetPointCount(), 3);
  // 0.25 lies halfway between the points (0, 0) and (0.5, 1), so a straight line between them
  // gives 0.5.
  EXPECT_EQ(curve.Evaluate(0.25f), 0.5f);
  // Find hands back the curve held by the list, not a copy, and it tells upper from lower case:
  // "curve" finds nothing.
  EXPECT_EQ(curves.Find("Curve"), &curve);
  EXPECT_EQ(curves.Find("curve"), nullptr);
}

TEST(ParticleEffect, ChunkWalkCases) {
  const DWORD script = PARTICLE_TAG_SCRIPT;
  struct SCase {
    const char* what;
    std::vector<BYTE> file;
    const char* script;
  };
  // A chunk counts only when it fits whole within both the data and the stated effect size. "abc"
  // takes 8 + 3 = 11 bytes: with an effect size of 10 it is dropped and the script stays empty,
  // with 11 it is read and the "def" after it is not. An effect size of 1000 is held to the bytes
  // present. A last header of 2 bytes ends the walk without undoing what was read before it.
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
    // Each of these files starts with a good header, so Load reports success even when no script
    // could be taken from it.
    EXPECT_EQ(effect.Load(c.file.data(), static_cast<UINT>(c.file.size()), "e"), 0u);
    EXPECT_STREQ(effect.GetScript(), c.script);
  }
}

TEST(ParticleEffect, WrongOrShortStartIsRefusedAndLeavesTheEffectCleared) {
  CParticleEffect effect;
  ASSERT_EQ(effect.Load(kEmptyEffect.data(), static_cast<UINT>(kEmptyEffect.size()), "first"), 0u);
  // Gives the clock a state first, so that the zero time after the refused load shows a reset and
  // not merely the starting value.
  effect.SetTime(0, 500);
  std::vector<BYTE> gobj = kEmptyEffect;
  // Copies four characters without the closing zero, so just the tag changes and the rest of the
  // file stays well formed. The refusal can then come from the tag alone.
  std::memcpy(gobj.data(), "GOBJ", 4);
  EXPECT_EQ(effect.Load(gobj.data(), static_cast<UINT>(gobj.size()), "second"), kEFail);
  EXPECT_STREQ(effect.GetName().GetText(), "");
  EXPECT_EQ(effect.GetTime(), 0);
  // Eight bytes are the shortest header; seven are refused.
  EXPECT_EQ(effect.Load(kEmptyEffect.data(), 7, "short"), kEFail);
  // The header still states that 32 bytes follow, yet none do. That is accepted as an effect
  // without chunks, just as a cut chunk is.
  EXPECT_EQ(effect.Load(kEmptyEffect.data(), 8, "header"), 0u);
  EXPECT_EQ(effect.Load(nullptr, 0, "none"), kEFail);
}

TEST(ParticleEffect, ClockRunsOnFramesWhenFiniteAndOnMillisecondsWhenUnlimited) {
  CParticleEffect effect;
  effect.SetClockLength(2000);
  // With a length set, the frame number decides and the 5000 ms are not taken over: frame 30
  // becomes 999 ms. At an even thirty frames a second it would be 1000, so the expected number
  // also pins down the rounding.
  EXPECT_EQ(effect.SetTime(30, 5000), 999);
  EXPECT_EQ(effect.GetFrame(), 30);
  effect.SetClockLength(0);
  EXPECT_EQ(effect.SetTime(30, 5000), 5000);
  // Without a length the milliseconds pass through and the frame is worked out from them,
  // replacing the 30 passed in. 5000 ms give 149 and not 150, which again fixes the rounding of
  // the conversion.
  EXPECT_EQ(effect.GetFrame(), 149);
}

TEST(ParticleEffect, TransformKeepsScaleAndTranslationWithoutRotation) {
  CParticleEffect effect;
  // A quarter turn about z, scaled by 2, 3 and 4, moved to (5, 6, 7).
  D3DXMATRIX world(0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
  effect.SetTransform(&world);
  const D3DXMATRIX& m = effect.GetEffectMatrix();
  // Each diagonal entry is the length of a row of the world matrix: (0, 2, 0) gives 2, (-3, 0, 0)
  // gives 3 and (0, 0, 4) gives 4. The entries off the diagonal, which held the turn, become zero,
  // and the sign of -3 is lost with it.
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
  // A null pointer clears the enabled word and nothing else, so the distances and the height mode
  // of the earlier call must still be there.
  effect.SetFog(nullptr);
  EXPECT_EQ(effect.GetFog().iEnabled, 0);
  EXPECT_EQ(effect.GetFog().fStart, 3.0f);
  EXPECT_EQ(effect.GetFog().fEnd, 9.0f);
  EXPECT_TRUE(effect.GetFog().bHeightMode);
}

// The curve of the second fixture made through the curve's own setters.
CCurveList FixtureCurves() {
  CCurveList curves;
  curves.SetNextId(2);
  // No name is set here, yet the written bytes must equal a fixture that contains "Curve". The
  // comparison therefore also depends on that being the name a new curve starts with.
  auto curve = std::make_unique<CCurve>();
  curve->SetId(1);
  curve->SetColour(0xFF0000FFu);
  curve->SetMode(0);
  curve->SetRange(0.0f, 0.0f, 1.0f, 1.0f);
  curve->SetPoints({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
  // The list takes ownership of the curve, so the local pointer is empty after this line and the
  // curve must be fully set up before it.
  curves.Add(std::move(curve));
  return curves;
}

TEST(ParticleEffect, WriterWritesBothFixturesByteForByte) {
  CCurveList none;
  // Matches the next id stored in the last word of the empty fixture; with another id the two
  // files would differ in that word.
  none.SetNextId(7);
  EXPECT_EQ(WriteEffectFile("", none), kEmptyEffect);
  EXPECT_EQ(WriteEffectFile("A=1;", FixtureCurves()), CurveEffect());
  // An unnamed curve writes an empty 'CRVN' and loads back unnamed.
  CCurveList unnamed;
  unnamed.Add(std::make_unique<CCurve>());
  unnamed.GetAt(0)->SetName("");
  // WriteCurve returns what goes inside a 'CRVE' chunk, without the 'CRVE' header itself.
  // CCurve::Load takes the same form.
  const std::vector<BYTE> curve = WriteCurve(*unnamed.GetAt(0));
  // Three headers of 8 bytes plus the 32 bytes of 'CRVD' make 56. The empty name adds nothing, not
  // even a closing zero, while "Curve" is stored as 6 bytes with its zero.
  ASSERT_EQ(curve.size(), 56u);
  EXPECT_EQ(std::vector<BYTE>(curve.begin(), curve.begin() + 8),
            (std::vector<BYTE>{0x4E, 0x56, 0x52, 0x43, 0, 0, 0, 0}));
  CCurve back;
  back.Load(curve.data(), curve.size());
  EXPECT_EQ(back.GetName(), "");
  // Colour, mode and range were not set on this curve, so these are the starting values of a new
  // one, carried through writing and loading.
  EXPECT_EQ(back.GetColour(), 0xFF000000u);
  EXPECT_EQ(back.GetMode(), 1u);
  EXPECT_EQ(back.GetRange()[1], -1.0f);
}

TEST(ParticleEffect, CurvesBeforeTheScriptLoadTheSame) {
  const std::vector<BYTE> file = CurveEffect();
  // 'EFX ' header, then 'CRLS' (bytes 20 to 137), then 'ESCR' (8 to 19).
  std::vector<BYTE> swapped(file.begin(), file.begin() + 8);
  // Moves whole chunks only, so the file keeps its 138 bytes and the size in the outer header
  // stays right without patching.
  swapped.insert(swapped.end(), file.begin() + 20, file.end());
  swapped.insert(swapped.end(), file.begin() + 8, file.begin() + 20);
  CParticleEffect effect;
  ASSERT_EQ(effect.Load(swapped.data(), static_cast<UINT>(swapped.size()), "swapped"), 0u);
  EXPECT_STREQ(effect.GetScript(), "A=1;");
  ASSERT_EQ(effect.GetCurves().GetCount(), 1);
  EXPECT_EQ(effect.GetCurves().GetAt(0)->GetPointCount(), 3);
  // Halfway down from (0.5, 1) to (1, 0). The earlier test reads the rising side, this one the
  // falling side.
  EXPECT_EQ(effect.GetCurves().GetAt(0)->Evaluate(0.75f), 0.5f);
}

TEST(ParticleEffect, LaterCurveListReplacesAndClearEmptiesCurvesAndNodes) {
  CCurveList two;
  two.Add(std::make_unique<CCurve>());
  two.Add(std::make_unique<CCurve>());
  // WriteCurveList leaves out the 'CRLS' header, which is why both results are wrapped in Chunk
  // below. The 16 in the effect size stands for those two headers.
  const std::vector<BYTE> first = WriteCurveList(FixtureCurves());
  const std::vector<BYTE> second = WriteCurveList(two);
  const std::string a(first.begin(), first.end());
  const std::string b(second.begin(), second.end());
  const std::vector<BYTE> file =
      Effect(static_cast<DWORD>(16 + a.size() + b.size()),
             {Chunk(PARTICLE_TAG_CURVES, a, static_cast<DWORD>(a.size())),
              Chunk(PARTICLE_TAG_CURVES, b, static_cast<DWORD>(b.size()))});
  CParticleEffect effect;
  ASSERT_EQ(effect.Load(file.data(), static_cast<UINT>(file.size()), "twice"), 0u);
  // Two curves and not three show that the second list replaces the first instead of adding to it.
  // The zero points confirm it, as the fixture's curve has three.
  ASSERT_EQ(effect.GetCurves().GetCount(), 2);
  EXPECT_EQ(effect.GetCurves().GetAt(0)->GetPointCount(), 0);
  // The node is made from a pointer to a curve in the effect's list. Clear has to empty both
  // lists, or a node would be left referring to a curve that has gone.
  effect.GetNodes().Add(CPmsNode::CreateCurve("Curve", effect.GetCurves().GetAt(0)));
  effect.Clear();
  EXPECT_EQ(effect.GetCurves().GetCount(), 0);
  EXPECT_EQ(effect.GetNodes().GetCount(), 0);
  // A refused load leaves the curves cleared too.
  ASSERT_EQ(effect.Load(file.data(), static_cast<UINT>(file.size()), "again"), 0u);
  std::vector<BYTE> wrong = file;
  // Changes one byte of the outer tag, so the file is refused although both curve lists in it are
  // intact.
  wrong[0] = 'X';
  EXPECT_EQ(effect.Load(wrong.data(), static_cast<UINT>(wrong.size()), "wrong"), kEFail);
  EXPECT_EQ(effect.GetCurves().GetCount(), 0);
}

// The curve fixture with one 32-bit word replaced.
std::vector<BYTE> PatchedCurveEffect(std::size_t offset, DWORD value) {
  std::vector<BYTE> file = CurveEffect();
  // The offset must leave room for four bytes, so it may be at most 134 in this 138-byte file; the
  // index is not checked.
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<BYTE>(value >> (8 * i));
  return file;
}

// Offsets in the curve fixture.
constexpr std::size_t kAtCurvesSize = 24;     // 'CRLS' size
// 8 bytes of 'EFX ' header, 12 of script chunk, 8 of 'CRLS' header and 8 of 'CRLD' header come
// before it: 36.
constexpr std::size_t kAtListCount = 36;      // 'CRLD' count
constexpr std::size_t kAtCurveSize = 48;      // 'CRVE' size
constexpr std::size_t kAtNameSize = 56;       // 'CRVN' size
// The name fills bytes 60 to 65, so 64 is its 'e' and 65 its closing zero, the byte the
// unterminated case overwrites.
constexpr std::size_t kAtNameEnd = 64;        // the name's last two characters and zero
constexpr std::size_t kAtDataTag = 66;        // 'CRVD' tag
// The 'CRVD' contents start at 74, after the tag and size at 66. The id, colour and mode take 12
// bytes, which puts the count at 86.
constexpr std::size_t kAtPointCount = 86;     // 'CRVD' point count
constexpr std::size_t kAtPointsTag = 106;     // 'CRVP' tag
constexpr std::size_t kAtPointsSize = 110;    // 'CRVP' size

TEST(ParticleEffect, CorruptCurveChunksLoadWhatTheyHold) {
  struct SCase {
    const char* what;
    std::vector<BYTE> file;
    int curves;       // curves kept
    int points;       // points of the first curve
    const char* name; // name of the first curve
  };
  std::vector<BYTE> unterminated = CurveEffect();
  unterminated[kAtNameEnd + 1] = 'X';
  std::vector<BYTE> cut = CurveEffect();
  // Leaves 109 bytes for a list that states 110. The list no longer fits, so it is dropped whole,
  // including the curve data that is still there.
  cut.pop_back();
  std::vector<BYTE> pointsFirst = CurveEffect();  // 'CRVP' tag where 'CRVD' was and back
  // Only the tags change places and the sizes stay where they were, so the 32-byte chunk now reads
  // as points, before any point count has been seen.
  for (int i = 0; i < 4; ++i) std::swap(pointsFirst[kAtDataTag + i], pointsFirst[kAtPointsTag + i]);
  // The count in 'CRLD' does not limit the curves: 0 and 0x7FFFFFFF both give one. The points are
  // limited by the stated count and by the bytes, at 8 bytes a point: a count of 2 gives 2, and a
  // 'CRVP' of 20 bytes gives 20 / 8 = 2 whole points. An oversized chunk ends the walk at its own
  // level, so a bad 'CRVN' costs the name and the points but keeps the curve.
  const SCase cases[] = {
      {"whole", CurveEffect(), 1, 3, "Curve"},
      {"last byte cut: 'CRLS' runs past the data", cut, 0, 0, nullptr},
      {"'CRLS' size 0x7FFFFFFF", PatchedCurveEffect(kAtCurvesSize, 0x7FFFFFFFu), 0, 0, nullptr},
      {"'CRLD' count 0x7FFFFFFF", PatchedCurveEffect(kAtListCount, 0x7FFFFFFFu), 1, 3, "Curve"},
      {"'CRLD' count 0", PatchedCurveEffect(kAtListCount, 0), 1, 3, "Curve"},
      {"'CRVE' size 0x7FFFFFFF", PatchedCurveEffect(kAtCurveSize, 0x7FFFFFFFu), 0, 0, nullptr},
      {"'CRVN' size 0x7FFFFFFF", PatchedCurveEffect(kAtNameSize, 0x7FFFFFFFu), 1, 0, ""},
      {"name without its zero", unterminated, 1, 3, "CurveX"},
      {"point count 0x7FFFFFFF", PatchedCurveEffect(kAtPointCount, 0x7FFFFFFFu), 1, 3, "Curve"},
      {"point count 2", PatchedCurveEffect(kAtPointCount, 2), 1, 2, "Curve"},
      {"point count 0", PatchedCurveEffect(kAtPointCount, 0), 1, 0, "Curve"},
      {"'CRVP' size 20", PatchedCurveEffect(kAtPointsSize, 20), 1, 2, "Curve"},
      {"'CRVP' size 0x7FFFFFFF", PatchedCurveEffect(kAtPointsSize, 0x7FFFFFFFu), 1, 0, "Curve"},
      {"'CRVP' before 'CRVD'", pointsFirst, 1, 0, "Curve"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An exact-size copy: a read past the bytes is an error of the address checks.
    const std::unique_ptr<BYTE[]> bytes(new BYTE[c.file.size()]);
    std::memcpy(bytes.get(), c.file.data(), c.file.size());
    CParticleEffect effect;
    EXPECT_EQ(effect.Load(bytes.get(), static_cast<UINT>(c.file.size()), "bad"), 0u);
    // Must be an ASSERT, since the lines below take curve 0 and may do so only if it exists.
    ASSERT_EQ(effect.GetCurves().GetCount(), c.curves);
    // The rows without curves carry a null name, which must not reach the comparison below.
    if (c.curves == 0) continue;
    EXPECT_EQ(effect.GetCurves().GetAt(0)->GetPointCount(), c.points);
    EXPECT_EQ(effect.GetCurves().GetAt(0)->GetName(), c.name);
  }
  // The count reserves no more than the 110 bytes of the list can hold.
  const std::vector<BYTE> huge = PatchedCurveEffect(kAtListCount, 0x7FFFFFFFu);
  CParticleEffect effect;
  ASSERT_EQ(effect.Load(huge.data(), static_cast<UINT>(huge.size()), "huge"), 0u);
  // A curve chunk needs at least its 8-byte header, so 110 bytes hold no more than 13 of them,
  // whatever the count claims.
  EXPECT_LE(effect.GetCurves().GetCapacity(), 110u / 8u);
}

TEST(ParticleEffect, CurveListKeepsCurvesBeyondItsCountAndSkipsUnknownChunks) {
  const std::vector<BYTE> curve = WriteCurve(*FixtureCurves().GetAt(0));
  // Kept as a string because Chunk takes its payload that way. The range constructor copies the
  // zero bytes too, where a plain character pointer would stop at the first.
  const std::string one(curve.begin(), curve.end());
  // 'CRLD' counts 1; two 'CRVE' follow, an unknown chunk between them, and
  // an unknown chunk inside the second curve before its 'CRVN'.
  std::vector<BYTE> list = Chunk(0x43524C44u, std::string("\1\0\0\0\0\0\0\0", 8), 8);
  const std::vector<BYTE> first = Chunk(0x43525645u, one, static_cast<DWORD>(one.size()));
  const std::vector<BYTE> unknown = Chunk(0x41424344u, "abc", 3);
  // Puts the unknown chunk of 11 bytes ahead of the curve's own chunks, so the curve must step
  // over it to find its name and points.
  const std::string inner = std::string(unknown.begin(), unknown.end()) + one;
  const std::vector<BYTE> second = Chunk(0x43525645u, inner, static_cast<DWORD>(inner.size()));
  list.insert(list.end(), first.begin(), first.end());
  list.insert(list.end(), unknown.begin(), unknown.end());
  list.insert(list.end(), second.begin(), second.end());
  CCurveList curves;
  curves.Load(list.data(), list.size());
  ASSERT_EQ(curves.GetCount(), 2);
  EXPECT_EQ(curves.GetAt(1)->GetPointCount(), 3);
  EXPECT_EQ(curves.GetAt(1)->GetName(), "Curve");
  // Loading selects no curve; -1 stands for no selection.
  EXPECT_EQ(curves.GetSelected(), -1);
}

TEST(ParticleEffect, EveryTruncationLoadsWithinItsBytes) {
  const std::vector<BYTE> file = CurveEffect();
  // Runs from 0 up to and including the full 138 bytes, so the last round is the one that must
  // succeed in full.
  for (std::size_t length = 0; length <= file.size(); ++length) {
    SCOPED_TRACE(length);
    const std::unique_ptr<BYTE[]> bytes(new BYTE[length + 1]);
    std::memcpy(bytes.get(), file.data(), length);
    CParticleEffect effect;
    const DWORD result = effect.Load(bytes.get(), static_cast<UINT>(length), "cut");
    // Lengths 0 to 7 cannot hold the outer header and are refused. From 8 on the load succeeds,
    // however little of the contents is left.
    EXPECT_EQ(result, length < 8 ? kEFail : 0u);
    // Only the whole file holds the whole curve list.
    EXPECT_EQ(effect.GetCurves().GetCount(), length == file.size() ? 1 : 0);
  }
}

}  // namespace
