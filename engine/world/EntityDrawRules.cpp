/*
 * Turns plain values read from an entity, its type and the settings into draw decisions: yes or no
 * for a pass, a colour, a fade, a size or an index. The results depend on the arguments alone,
 * except in CAttachmentRules, which remembers earlier calls and so needs one object per entity,
 * asked in chain order. Some results feed others: GroupMask and RelationColour supply
 * SelectionRings, EffectFadeFor picks between the two effect fades, and ChooseStatusBars fills the
 * struct that LayoutStatusBars turns into quads with the fill functions here. Out parameters are
 * written only on success, so callers must test the result before reading them.
 */
#include "engine/world/EntityDrawRules.h"

#include <algorithm>
#include <cmath>

namespace {

bool Any(WORD flags, WORD mask) { return (flags & mask) != 0; }

bool ParityMatches(const SEntityDrawState& s, bool parity) { return ((s.visualFlags & kEdVisParity) != 0) == parity; }

}  // namespace

// Two switches decide in turn: the first settles whether the pass runs at all in or out of the
// ground pass, the second tests the entity's flags. A new pass needs a case in both, since the
// first one's default keeps it out of the ground pass and the second falls through to false.
bool EntityPassTakes(EEntityPass pass, const SEntityDrawState& s, bool arg, bool groundPass) {
  if (pass == EEntityPass::FootprintGrid) return false;
  if (s.visible == 0) return false;
  const WORD f = s.drawFlags;
  // Entities with either flag have passes of their own, so the general passes exclude this mask to
  // avoid drawing their bodies twice.
  const WORD body = kEdLitStructure | kEdFootprintObject;
  // The ground pass draws only models with effect systems, the blob shadows,
  // the ground marks of flying units and the ground effects; those three
  // draw nowhere else. The selection marks draw in and out of it: the rings
  // of the units on the ground are projected decals, queued while the
  // ground pass defers them.
  switch (pass) {
    case EEntityPass::BlobShadows:
    case EEntityPass::AirGroundMarks:
    case EEntityPass::GroundEffects:
      if (!groundPass) return false;
      break;
    case EEntityPass::SelectionMarks:
      break;
    case EEntityPass::DyingFade:
    case EEntityPass::Attachments:
    case EEntityPass::TransparentEntities:
      if (groundPass && !s.effectSystem) return false;
      break;
    default:
      if (groundPass) return false;
      break;
  }
  switch (pass) {
    case EEntityPass::ModelGroundDecals:
      return !Any(f, kEdNotDrawn);
    case EEntityPass::LitStructures:
      return Any(f, kEdLitStructure) && !Any(f, kEdFootprintObject);
    case EEntityPass::FootprintObjects:
      return Any(f, kEdFootprintObject);
    case EEntityPass::DyingFade:
      return !Any(f, kEdNotDrawn | body);
    case EEntityPass::BlobShadows:
      return !Any(f, kEdNotDrawn | body) && s.flying != 1;
    case EEntityPass::AirGroundMarks:
      return !Any(f, kEdNotDrawn | body) && s.flying == 1;
    case EEntityPass::GroundEffects:
      return !Any(f, body) && ParityMatches(s, arg);
    case EEntityPass::BoundingVolumes:
      return !Any(f, kEdNotDrawn) && ParityMatches(s, arg);
    case EEntityPass::SelectionMarks:
      // Here arg picks the flying or the non-flying half, so two calls with opposite values cover
      // both without overlap.
      return !Any(f, kEdNotDrawn | kEdLitStructure) && (s.flying == 1) == arg;
    case EEntityPass::RankIcons:
      return !Any(f, kEdNotDrawn) && ParityMatches(s, arg) && (s.overlay & 1) != 0;
    case EEntityPass::Entities:
      // Together with TransparentEntities this splits the remaining entities: with flying 0 or 1,
      // each lands in exactly one of the two. An opaque flying entity therefore goes with the
      // transparent ones.
      return !Any(f, body) && s.flying == 0 && !s.transparent;
    case EEntityPass::TransparentEntities:
      return !Any(f, body) && (s.flying == 1 || s.transparent);
    case EEntityPass::Attachments:
      return !Any(f, kEdLitStructure) && ParityMatches(s, arg);
    case EEntityPass::HiddenSilhouettes:
    case EEntityPass::ShadowVolumes:
      return !Any(f, kEdNotDrawn);
    case EEntityPass::ShadowCasters:
      return !Any(f, kEdNotDrawn | kEdLitStructure);
    case EEntityPass::FootprintGrid:
      break;
  }
  return false;
}

// A grounded unit passes in unit pass 1 whatever the parity, while a flying one needs parity set.
// Any unitPass other than 1 follows the rule of pass 0.
bool UnitPassTakes(int unitPass, BYTE kind, WORD drawFlags, BYTE flying, bool parity) {
  const bool unitLike = kind == kEdKindUnit || (drawFlags & kEdUnitPassAlways) != 0;
  if (unitPass == 1) {
    if (!unitLike) return false;
    return flying != 1 || parity;
  }
  return !unitLike && parity;
}

SEntityStencil EntityStencil(const SEntityStencilInput& in) {
  SEntityStencil out;
  // The default result has the stencil disabled with reference and mask 0.
  if (in.drawHidden <= 0 || in.flying) return out;
  const bool always = (in.drawFlags & kEdUnitPassAlways) != 0;
  if (in.unitPass == 0 && !always) {
    out.reference = 0x20;
    out.writeMask = 0x20;
  } else {
    // Owner plus one sits in bits 1 to 4, so 0 stays free to mean no owner. Owner 3 gives 8, or
    // 0x28 with the 0x20 bit; the mask 0x1E then lets only the 8 be written and leaves an existing
    // 0x20 bit alone. Four bits hold owners 0 to 14.
    out.reference = (static_cast<DWORD>(in.owner) * 2u + 2u) | 0x20u;
    out.writeMask = 0x1E;
  }
  const bool hiddenUnselected =
      (in.visualFlags & kEdVisHidden) != 0 && (in.visualFlags & kEdVisSelected) == 0;
  bool off = in.dying || hiddenUnselected || in.flashing;
  // An unbuilt entity or a type without stencil is switched off in unit pass 0 only; the
  // conditions above apply to both passes.
  if (in.unitPass == 0 && (!in.built || in.typeNoStencil)) off = true;
  out.enabled = !off;
  return out;
}

float EntityWhiteFog(float flash, bool valid, bool premarked, bool gatherData, LONG premarkedHighlights,
                     bool highlight) {
  if (!highlight) return 0.0f;
  float w = flash;
  if (valid && w < 0.01f && premarked && (gatherData || premarkedHighlights != 0)) w = 0.85f;
  return w;
}

float EntityLightFactor(float visualFactor, bool fullLight, BYTE lightMode, BYTE kind, float unitFactor,
                        float otherFactor) {
  // Full light replaces only the visual's factor; the unit or other factor still scales it below.
  float factor = fullLight ? 1.0f : visualFactor;
  if (factor <= 0.0f) return 0.0f;
  if (lightMode != 2) factor *= kind == kEdKindUnit ? unitFactor : otherFactor;
  return factor;
}

// The tint must have a zero top byte, because the alpha is added and not merged. Opacity 0.5 gives
// 2139095040, which is 0x7F800000, and the mask cuts it to 0x7F000000 so that no fraction spills
// into red.
DWORD EntityDrawColour(DWORD tint, float opacity) {
  const double top = static_cast<double>(opacity) * 4278190080.0;
  // Out-of-range opacities are held to the byte instead of wrapping.
  const double clamped = std::clamp(top, 0.0, 4278190080.0);
  const DWORD alpha = static_cast<DWORD>(clamped) & 0xFF000000u;
  return tint + alpha;
}

// own is read only when ownFactors is set and tintBit is not.
bool EntityLightTint(bool tintBit, bool ownFactors, const float own[3], float out[3]) {
  if (tintBit) {
    out[0] = 0.15f;
    out[1] = 1.5f;
    out[2] = 0.15f;
    return true;
  }
  if (ownFactors) {
    out[0] = own[0];
    out[1] = own[1];
    out[2] = own[2];
    return true;
  }
  return false;
}

float DyingEffectFade(DWORD d) {
  if (d > 4999) return 0.0f;
  if (d < 301) {
    // At 150 ms this gives about 0.5; the max below keeps rounding near 300 ms from going under 0.
    const float fade = 1.0f - static_cast<float>(d) * 0.0033333334f;
    return std::max(fade, 0.0f);
  }
  return 1.0f;
}

float AttachmentEffectFade(DWORD delay) {
  // A delay of 75 gives 0.25 here and 0.75 as the result; 300 or more gives 0.
  const float fadeIn = delay < 301 ? static_cast<float>(delay) / 300.0f : 1.0f;
  return 1.0f - fadeIn;
}

BYTE EffectLayer(DWORD typeFlags, BYTE flying, BYTE visualFlags) {
  if ((typeFlags & (1u << 27)) != 0) return 2;
  if (flying != 0) return 3;
  return (visualFlags & kEdVisParity) != 0 ? 1 : 0;
}

bool DieFade(LONG t, LONG L, bool fadeDisabled, float* opacity, float* frame) {
  if (t <= 0 || t < L) return false;
  // This amounts to t >= kDieFadeEndMs. As t is at least L by now, passing it also proves L is
  // below the end, so span is positive and the division is sound.
  if (t - L >= kDieFadeEndMs - L) return false;
  const float span = static_cast<float>(kDieFadeEndMs - L);
  // With L 5000 and t 10000, past is 5000 of a span of 10000: opacity 0.5 and, at 30 frames a
  // second, frame 150.
  const float past = static_cast<float>(t - L);
  *opacity = fadeDisabled ? 1.0f : 1.0f - past / span;
  *frame = past * 30.0f / 1000.0f;
  return true;
}

bool ShadowCasterFade(BYTE visualFlags, float outline, float opacity, float* fade) {
  float f;
  if ((visualFlags & kEdVisHidden) != 0)
    f = outline * ((visualFlags & kEdVisSelected) != 0 ? 1.5f : 3.0f);
  else
    f = (1.0f - opacity) * 2.0f;
  // A shadow needs f below 1: opacity above 0.5 for a visible entity, outline below one third for
  // a hidden one, or below two thirds if it is selected. Opacity 0.75 gives f 0.5 and fade 1.5.
  // The negated test also refuses a NaN.
  if (!(f + 1.0f < 2.0f)) return false;
  *fade = f + 1.0f;
  return true;
}

bool ShadowCasterAllowed(BYTE kind, DWORD typeFlags, DWORD typeId, bool suppressed) {
  if (kind == kEdKindScenery && (typeFlags & (1u << 28)) == 0) return false;
  if (typeId == kShadowlessTypeId) return false;
  return !suppressed;
}

bool ShadowCasterModelShown(WORD drawFlags, float opacity, float lightFactor) {
  if ((drawFlags & kEdFootprintObject) != 0) return true;
  return opacity > 0.0f && lightFactor > 0.0f;
}

int FogMaskDetail(LONG variable) {
  const LONG v = std::clamp<LONG>(variable, 0, 2);
  return v == 1 ? 2 : 1;
}

int MarkTextureIndex(float size) {
  if (size <= 1.0f) return 2;
  if (size <= 4.0f) return 1;
  return 0;
}

int MarkDecalKind(LONG flat) {
  if (flat == 0) return 0;
  if (flat == 1) return 3;
  return -1;
}

// Ownership wins over relation. The top byte is 0x80, half transparent, and SelectionRings raises
// it to 0xFF for opaque rings.
DWORD RelationColour(bool own, LONG relation) {
  if (own) return 0x8000FF00u;
  switch (relation) {
    case 0:
      return 0x802020FFu;
    case 1:
      return 0x80FFFF00u;
    case 2:
      return 0x80FF2020u;
    default:
      return 0x80000000u;
  }
}

DWORD GroupMask(const LONG* groups, int count) {
  DWORD mask = 0;
  // Masking with 31 keeps the shift defined, so group 33 shares bit 1 with group 1. An empty list
  // gives 0, which matches no mark flags.
  for (int i = 0; i < count; ++i) mask |= 1u << (static_cast<DWORD>(groups[i]) & 31u);
  return mask;
}

SStatusBars ChooseStatusBars(const SStatusBarInput& in) {
  SStatusBars out;
  const bool friendly = in.relation == 0;
  const bool enemy = in.relation == 2 && !in.own;
  const bool allHP = in.allHP > 0;
  // Own entities always count here; friends and creeps count only with the allyHP setting on.
  const bool a = in.own || ((friendly || in.creep) && in.allyHP > 0);
  const bool shown = in.selected || in.premarked;
  const bool general = shown || (allHP && a);
  // Enemies get their hit points through enemyHP only here. Mana uses general, so an unselected
  // enemy shows hit points without mana.
  out.hitPoints = in.maxHitPoints > 0.0f && (shown || (allHP && (a || (enemy && in.enemyHP > 0))));
  out.mana = in.maxMana > 0.0f && general && !(in.kind == kEdKindBuilding && !in.built);
  if (in.productionCapacity > 0 && general && !enemy)
    out.production = std::max<LONG>(0, std::min(in.productionCapacity, in.queueLength));
  if (in.built) {
    const LONG capacity = std::min<LONG>(in.garrisonCapacity, 10);
    // Both numbers stop at 10 slots, and occupied is later held to the slots: capacity 4 with 6
    // occupants gives 4 of 4, capacity 12 with 11 gives 10 of 10.
    const LONG occupied = std::clamp<LONG>(in.occupants, 0, 10);
    const bool ownSlots = in.garrisonCapacity > 0 && !in.insideHost && general && !enemy;
    if (ownSlots || (a && occupied > 0)) {
      out.slots = std::max<LONG>(capacity, 0);
      out.occupied = std::min(occupied, out.slots);
    }
  }
  out.colour = (in.selected || allHP) ? 0xFFFFFFFFu : 0xFFC0C0C0u;
  return out;
}

namespace {
// Rounds to the nearest pixel with a slight upward bias: 2.4996 becomes 3, where plain rounding
// gives 2.
LONG RoundPixel(double v) { return static_cast<LONG>(std::floor(v + 0.5 + 0.00048875855)); }
}  // namespace

LONG StatusBarWidth(float typeWidth, float screenWidth) {
  const LONG w = RoundPixel(static_cast<double>(typeWidth) * screenWidth * 0.00078125);
  // Clearing the low bit makes the width even, so the two halves LayoutStatusBars places around
  // the centre add up to it. A type width of 50 on a 1920 screen gives 75, then 74.
  return w & ~1L;
}

LONG StatusBarFillColumn(float fraction) {
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  return RoundPixel(46.0 * f);
}

LONG StatusBarFillWidth(LONG width, float fraction) {
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  return RoundPixel(static_cast<double>(width) * f);
}

int RankIconList(DWORD raceId) {
  if (raceId == kHumanRaceId) return 0;
  if (raceId == kBeastRaceId) return 1;
  return -1;
}

int RankIconIndex(LONG rank, int count) {
  if (rank < 1 || count <= 0) return -1;
  // Ranks count from 1, and those past the list share its last icon: rank 5 of 3 icons gives index
  // 2.
  return static_cast<int>(std::min<LONG>(rank - 1, count - 1));
}

bool RankIconShown(LONG drawRanks, bool dead, float cloak, bool selected) {
  if (drawRanks <= 0 || dead) return false;
  return !(cloak > 0.001f && !selected);
}

// The highest set bit from 6 down to 0 wins and bit 7 is ignored: 0x12 gives 4, 0x80 gives -1. The
// range must match the seven entries of kFootprintBitLooks.
int FootprintGridBit(BYTE flags) {
  if ((flags & 0x40) != 0) return 6;
  for (int bit = 5; bit >= 0; --bit)
    if ((flags & (1u << bit)) != 0) return bit;
  return -1;
}

int SelectionRings(WORD markFlags, DWORD groupMask, bool valid, bool selected, bool premarked, bool own,
                   LONG relation, DWORD colours[2], bool useFrame[2]) {
  const DWORD colour = RelationColour(own, relation);
  int count = 0;
  // The group ring does not depend on valid and comes first. markFlags has 16 bits, so groups that
  // map to bits 16 to 31 never match.
  if ((markFlags & groupMask) != 0) {
    colours[count] = colour | 0xFF000000u;
    useFrame[count] = true;
    ++count;
  }
  if (valid && (selected || premarked)) {
    colours[count] = selected ? (colour | 0xFF000000u) : colour;
    useFrame[count] = false;
    ++count;
  }
  return count;
}

DWORD BlobShadowColour(float opacity) {
  const float clamped = std::clamp(opacity, 0.0f, 1.0f);
  const DWORD alpha = static_cast<DWORD>(clamped * 255.0f);
  return (alpha << 24) | 0x00FFFFFFu;
}

float AirMarkSize(bool hasWorldData, float radius) { return hasWorldData ? radius * 0.5f : 1.5f; }

// An attachment refused by an earlier test does not use up the later ones. The 0x80 mark is set
// before the 0x20 test, so one carrying both bits can claim 0x80 and still be refused.
bool CAttachmentRules::Draws(DWORD attachmentFlags, DWORD typeFlags) {
  if ((attachmentFlags & 1u) == 0) return true;
  if ((attachmentFlags & 0x200u) != 0) return false;
  if ((attachmentFlags & 0x2000u) != 0 && !m_bFriend) return false;
  if ((attachmentFlags & 0x80u) != 0 && (typeFlags & 4u) == 0) {
    if (m_bSeen80) return false;
    m_bSeen80 = true;
  }
  if ((attachmentFlags & 0x20u) != 0) {
    if (m_bSeen20) return false;
    m_bSeen20 = true;
  }
  return true;
}

void EntityObjectLightSet(const float setAmbient[4], const float setDiffuse[4], const float setSpecular[4],
                          float factor, const float lightAmbient[4], const float lightDiffuse[4],
                          const float lightSpecular[4], const float lightDirection[3],
                          float out[kEntityObjectLightSetFloats]) {
  // Each colour's fourth component is dropped. Index 9 is skipped here and takes the factor after
  // the loop.
  for (int i = 0; i < 3; ++i) {
    out[i] = setAmbient[i];
    out[3 + i] = setDiffuse[i];
    out[6 + i] = setSpecular[i];
    out[10 + i] = lightAmbient[i];
    out[13 + i] = lightDiffuse[i];
    out[16 + i] = lightSpecular[i];
    out[19 + i] = lightDirection[i];
  }
  out[9] = factor;
}

SEntityLightSets EntityLightSets(BYTE lightMode) {
  switch (lightMode) {
    case 1:
      return {1, 1};
    case 2:
      return {2, 2};
    case 3:
      return {2, 3};
    default:
      return {0, 0};
  }
}

SEffectFade EffectFadeFor(const SEffectFadeInput& in) {
  SEffectFade out;
  // A delayed attachment takes precedence even when its entity is dying.
  if (in.delayedAttachment) {
    out.fade = AttachmentEffectFade(in.delay);
    out.fadeTime = static_cast<LONG>(in.stampSecond - in.stampFirst);
  } else if (in.dying) {
    // The subtraction is unsigned, so it survives a wrap of the clock; a now before deathTime
    // becomes a huge span and gives fade 0.
    out.fade = DyingEffectFade(in.now - in.deathTime);
    out.fadeTime = static_cast<LONG>(in.deathTime - in.startTime);
  }
  return out;
}

bool SilhouetteTakes(const SSilhouetteInput& in) {
  if (!in.modelLoaded || in.flash != 0.0f) return false;
  if ((in.drawFlags & kEdUnitPassAlways) != 0) return in.slotFree;
  const bool hiddenUnselected =
      (in.visualFlags & kEdVisHidden) != 0 && (in.visualFlags & kEdVisSelected) == 0;
  return in.valid && in.onMap && in.kind == kEdKindUnit && !in.dying && !hiddenUnselected;
}
