/*
 * Pins the rules by which the entity renderer decides what to draw in a pass and with which
 * stencil, colour, fade and layout. The tests call free functions with plain input structs and
 * compare the results, so no device or world has to exist. Most tests are tables: a row holds the
 * input and the expected result, and its name or key is printed on failure. Where a function hands
 * its results to a callback, the test collects them in a vector and checks order as well as
 * content. The one rule object that keeps state between calls is the attachment filter, which has
 * to see an entity's attachments in chain order.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/world/EntityDrawRules.h"

namespace {

using P = EEntityPass;

// One visual entity of the row and, per pass, whether it is taken (with the
// pass argument false, then true) outside the ground pass and in it.
struct SPassCase {
  // A row fixes one pass, one argument value and one ground flag, so covering another combination
  // takes another row.
  const char* name;
  SEntityDrawState state;
  P pass;
  // What the argument selects depends on the pass: effects, volumes, rank icons and attachments
  // match it against visual flag 4, while selection marks match it against flying.
  bool arg;
  bool ground;
  bool taken;
};

// Builds a visible state whose defaults are walking, opaque, without effects and without overlay.
// The parameters are positional, so a row that needs just effects must spell out the three before
// it: Vis(0, 0, 0, false, true).
SEntityDrawState Vis(WORD flags, BYTE visualFlags = 0, BYTE flying = 0, bool transparent = false,
                     bool effects = false, BYTE overlay = 0) {
  SEntityDrawState s;
  s.drawFlags = flags;
  s.visible = 1;
  s.visualFlags = visualFlags;
  s.flying = flying;
  s.transparent = transparent;
  s.effectSystem = effects;
  s.overlay = overlay;
  return s;
}

TEST(EntityDrawRules, PassFilterTable) {
  // Differs from Vis(0) in visibility alone, and Vis(0) is taken by the decal pass below, so a
  // refusal there can come from nothing else.
  SEntityDrawState hidden = Vis(0);
  hidden.visible = 0;
  const SPassCase cases[] = {
      // Invisible entities are in no pass.
      {"invisible decals", hidden, P::ModelGroundDecals, false, false, false},
      {"invisible entities", hidden, P::Entities, false, false, false},
      {"invisible footprint", Vis(0x200), P::FootprintObjects, false, false, true},
      // Ground decals: everything drawn.
      {"plain decals", Vis(0), P::ModelGroundDecals, false, false, true},
      {"not drawn decals", Vis(0x40), P::ModelGroundDecals, false, false, false},
      {"lit structure decals", Vis(0x100), P::ModelGroundDecals, false, false, true},
      // Lit structures and footprint objects.
      {"lit", Vis(0x100), P::LitStructures, false, false, true},
      {"lit footprint", Vis(0x300), P::LitStructures, false, false, false},
      {"plain lit", Vis(0), P::LitStructures, false, false, false},
      {"footprint", Vis(0x200), P::FootprintObjects, false, false, true},
      {"footprint not drawn", Vis(0x240), P::FootprintObjects, false, false, true},
      {"plain footprint", Vis(0x100), P::FootprintObjects, false, false, false},
      // Die fade.
      {"fade plain", Vis(0x800), P::DyingFade, false, false, true},
      {"fade lit", Vis(0x100), P::DyingFade, false, false, false},
      {"fade not drawn", Vis(0x40), P::DyingFade, false, false, false},
      {"fade ground without effects", Vis(0), P::DyingFade, false, true, false},
      {"fade ground with effects", Vis(0, 0, 0, false, true), P::DyingFade, false, true, true},
      // Blob shadows and air marks only in the ground pass, split by flying.
      {"blob outside ground", Vis(0), P::BlobShadows, false, false, false},
      {"blob ground", Vis(0), P::BlobShadows, false, true, true},
      {"blob flying", Vis(0, 0, 1), P::BlobShadows, false, true, false},
      {"blob flying 2", Vis(0, 0, 2), P::BlobShadows, false, true, true},
      {"blob footprint", Vis(0x200), P::BlobShadows, false, true, false},
      {"air ground", Vis(0, 0, 1), P::AirGroundMarks, false, true, true},
      {"air walking", Vis(0), P::AirGroundMarks, false, true, false},
      {"air outside ground", Vis(0, 0, 1), P::AirGroundMarks, false, false, false},
      // Ground effects: ground pass, parity, even when not drawn.
      {"effects parity 0", Vis(0x40), P::GroundEffects, false, true, true},
      {"effects parity mismatch", Vis(0), P::GroundEffects, true, true, false},
      {"effects parity 1", Vis(0, 4), P::GroundEffects, true, true, true},
      {"effects lit", Vis(0x100, 4), P::GroundEffects, true, true, false},
      {"effects outside ground", Vis(0), P::GroundEffects, false, false, false},
      // Bounding volumes and rank icons follow parity.
      {"volumes", Vis(0, 4), P::BoundingVolumes, true, false, true},
      {"volumes mismatch", Vis(0, 4), P::BoundingVolumes, false, false, false},
      {"volumes not drawn", Vis(0x40), P::BoundingVolumes, false, false, false},
      {"ranks without overlay", Vis(0), P::RankIcons, false, false, false},
      {"ranks with overlay", Vis(0, 0, 0, false, false, 1), P::RankIcons, false, false, true},
      {"ranks mismatch", Vis(0, 0, 0, false, false, 1), P::RankIcons, true, false, false},
      // Selection marks: split by the flying pass, lit structures out.
      {"marks walking", Vis(0x200), P::SelectionMarks, false, false, true},
      {"marks walking in flying pass", Vis(0), P::SelectionMarks, true, false, false},
      {"marks flying", Vis(0, 0, 1), P::SelectionMarks, true, false, true},
      {"marks lit", Vis(0x100), P::SelectionMarks, false, false, false},
      // The rings of walking units are queued in the ground pass.
      {"marks ground pass", Vis(0), P::SelectionMarks, false, true, true},
      {"marks flying in the ground pass", Vis(0, 0, 1), P::SelectionMarks, true, true, true},
      {"marks walking in the ground pass's flying pass", Vis(0), P::SelectionMarks, true, true, false},
      // The entity pass: walking, opaque, not a structure.
      {"entities", Vis(0x4000), P::Entities, false, false, true},
      {"entities not drawn flag", Vis(0x40), P::Entities, false, false, true},
      {"entities transparent", Vis(0, 0, 0, true), P::Entities, false, false, false},
      {"entities flying", Vis(0, 0, 1), P::Entities, false, false, false},
      {"entities lit", Vis(0x100), P::Entities, false, false, false},
      {"entities footprint", Vis(0x200), P::Entities, false, false, false},
      {"entities ground", Vis(0, 0, 0, false, true), P::Entities, false, true, false},
      {"transparent", Vis(0, 0, 0, true), P::TransparentEntities, false, false, true},
      {"transparent flying", Vis(0, 0, 1), P::TransparentEntities, false, false, true},
      {"transparent opaque", Vis(0), P::TransparentEntities, false, false, false},
      {"transparent ground no effects", Vis(0, 0, 1), P::TransparentEntities, false, true, false},
      {"transparent ground effects", Vis(0, 0, 1, false, true), P::TransparentEntities, false, true, true},
      // Attachments: parity, lit structures out.
      {"attachments", Vis(0x200, 4), P::Attachments, true, false, true},
      {"attachments mismatch", Vis(0), P::Attachments, true, false, false},
      {"attachments lit", Vis(0x100), P::Attachments, false, false, false},
      // Silhouettes, shadow volumes and casters.
      {"silhouettes", Vis(0x100), P::HiddenSilhouettes, false, false, true},
      {"silhouettes not drawn", Vis(0x40), P::HiddenSilhouettes, false, false, false},
      {"silhouettes ground", Vis(0, 0, 0, false, true), P::HiddenSilhouettes, false, true, false},
      {"volumes shadow", Vis(0x400), P::ShadowVolumes, false, false, true},
      {"casters", Vis(0x200), P::ShadowCasters, false, false, true},
      {"casters lit", Vis(0x100), P::ShadowCasters, false, false, false},
      // The footprint grid walks no entity.
      {"grid", Vis(0), P::FootprintGrid, false, false, false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one changed rule
  // shows the whole set of rows it affects.
  for (const SPassCase& c : cases)
    EXPECT_EQ(EntityPassTakes(c.pass, c.state, c.arg, c.ground), c.taken) << c.name;
}

TEST(EntityDrawRules, UnitPassRule) {
  // In unit pass 1 kind 1 is taken, and other kinds need flag 0x800; a walking entity passes with
  // either parity value, a flying one needs true. Flag 0x800 does not lift the flying condition,
  // as the kind 4 row shows. Unit pass 0 takes kinds 2 and 4 when parity is true, and refuses kind
  // 1 and entities with 0x800, which keeps an entity from being drawn in both passes.
  struct {
    int unitPass;
    BYTE kind;
    WORD flags;
    BYTE flying;
    bool parity;
    bool taken;
  } const cases[] = {
      {1, 1, 0, 0, false, true},       {1, 1, 0, 0, true, true},     {1, 1, 0, 1, false, false},
      {1, 1, 0, 1, true, true},        {1, 2, 0, 0, true, false},    {1, 2, 0x800, 0, false, true},
      {1, 4, 0x800, 1, false, false},  {0, 2, 0, 0, true, true},     {0, 2, 0, 0, false, false},
      {0, 4, 0, 1, true, true},        {0, 1, 0, 0, true, false},    {0, 2, 0x800, 0, true, false},
  };
  // The BYTE fields are cast to int because a stream would print them as characters.
  for (const auto& c : cases)
    EXPECT_EQ(UnitPassTakes(c.unitPass, c.kind, c.flags, c.flying, c.parity), c.taken)
        << c.unitPass << " kind " << int(c.kind) << " flags " << c.flags << " flying " << int(c.flying);
}

// The expected references fit 0x20 plus twice the owner number plus one: owner 3 gives 0x20 + 2 *
// 4 = 0x28. Write mask 0x1E covers bits 1 to 4, where the owner part lies, so bit 0x20 of the
// reference is not written by a unit.
TEST(EntityDrawRules, UnitStencil) {
  SEntityStencilInput unit;
  unit.unitPass = 1;
  unit.owner = 3;
  unit.drawHidden = 1;
  SEntityStencil s = EntityStencil(unit);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.reference, 0x28u);
  EXPECT_EQ(s.writeMask, 0x1Eu);

  // In unit pass 0 the owner part disappears: reference and write mask are both 0x20, so a
  // structure marks that single bit and leaves the owner bits as they were.
  SEntityStencilInput structure = unit;
  structure.unitPass = 0;
  s = EntityStencil(structure);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.reference, 0x20u);
  EXPECT_EQ(s.writeMask, 0x20u);
  // The flag gives the entity the unit's reference and mask although the pass is still 0, in line
  // with UnitPassRule, where 0x800 moves an entity to unit pass 1.
  structure.drawFlags = kEdUnitPassAlways;
  s = EntityStencil(structure);
  EXPECT_EQ(s.reference, 0x28u);
  EXPECT_EQ(s.writeMask, 0x1Eu);

  // Each of these switches the test off.
  struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; a row that needs
    // outside data would not convert to it.
    void (*change)(SEntityStencilInput&);
    bool enabled;
  } const cases[] = {
      {"variable 0", [](SEntityStencilInput& i) { i.drawHidden = 0; }, false},
      {"flying", [](SEntityStencilInput& i) { i.flying = true; }, false},
      {"dying", [](SEntityStencilInput& i) { i.dying = true; }, false},
      {"hidden unselected", [](SEntityStencilInput& i) { i.visualFlags = kEdVisHidden; }, false},
      {"hidden selected", [](SEntityStencilInput& i) { i.visualFlags = kEdVisHidden | kEdVisSelected; }, true},
      {"flashing", [](SEntityStencilInput& i) { i.flashing = true; }, false},
      {"unbuilt in unit pass 1", [](SEntityStencilInput& i) { i.built = false; }, true},
      {"unbuilt in unit pass 0",
       [](SEntityStencilInput& i) {
         // Being unbuilt matters in unit pass 0 alone, so this row has to change the pass too; the
         // row above shows that the same flag has no effect in pass 1.
         i.built = false;
         i.unitPass = 0;
       },
       false},
      {"type 0x40 in unit pass 0",
       [](SEntityStencilInput& i) {
         // The same pairing as for unbuilt: the type's flag switches the stencil off in unit pass
         // 0 and is ignored in pass 1.
         i.typeNoStencil = true;
         i.unitPass = 0;
       },
       false},
      {"type 0x40 in unit pass 1", [](SEntityStencilInput& i) { i.typeNoStencil = true; }, true},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row keeps one row's change from leaking into the next.
    SEntityStencilInput in = unit;
    c.change(in);
    EXPECT_EQ(EntityStencil(in).enabled, c.enabled) << c.name;
  }
  // Silhouettes use the same owner coding on a base of 0x60: owner 3 gives 0x60 + 8 = 0x68 and
  // owner 0 gives 0x60 + 2 = 0x62. Owner 0 thus still differs from the bare base value.
  EXPECT_EQ(SilhouetteStencilReference(3), 0x68u);
  EXPECT_EQ(SilhouetteStencilReference(0), 0x62u);
}

TEST(EntityDrawRules, WhiteFogAndHighlight) {
  // Bright half of a flash: the flash itself; dark half of a premarked
  // entity: the highlight, with gather data or the console variable.
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.6f, true, true, false, 1, true), 0.6f);
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.0f, true, true, false, 1, true), 0.85f);
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.0f, true, true, true, 0, true), 0.85f);
  // The fourth and fifth arguments are alternatives: either one alone gave 0.85 in the two rows
  // above, and with neither the highlight is gone.
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.0f, true, true, false, 0, true), 0.0f);
  // The second and third arguments are both required for the highlight; this row and the next drop
  // one each while gather data and variable are on.
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.0f, true, false, true, 1, true), 0.0f);
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.0f, false, true, true, 1, true), 0.0f);
  // A false last argument overrides everything else, the flash of 0.6 included.
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.6f, true, true, true, 1, false), 0.0f);
  EXPECT_FLOAT_EQ(EntityWhiteFog(0.0f, true, true, true, 1, false), 0.0f);
}

TEST(EntityDrawRules, LightFactorAndColour) {
  // Units take the unit factor, others the other factor, light mode 2 none.
  EXPECT_FLOAT_EQ(EntityLightFactor(0.5f, false, 0, kEdKindUnit, 2.0f, 3.0f), 1.0f);
  // The factor multiplies the shade: 0.5 * 3 = 1.5 for a building, against 0.5 * 2 = 1 for the
  // unit above.
  EXPECT_FLOAT_EQ(EntityLightFactor(0.5f, false, 1, kEdKindBuilding, 2.0f, 3.0f), 1.5f);
  EXPECT_FLOAT_EQ(EntityLightFactor(0.5f, false, 3, kEdKindScenery, 2.0f, 3.0f), 1.5f);
  // Mode 2 passes the shade through unscaled, so the unit factor of 2 leaves 0.5 as it is.
  EXPECT_FLOAT_EQ(EntityLightFactor(0.5f, false, 2, kEdKindUnit, 2.0f, 3.0f), 0.5f);
  // With the second argument set, a shade of 0 still comes out as 1 in mode 2.
  EXPECT_FLOAT_EQ(EntityLightFactor(0.0f, true, 2, kEdKindUnit, 2.0f, 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(EntityLightFactor(0.0f, false, 0, kEdKindUnit, 2.0f, 3.0f), 0.0f);
  // A negative shade is held at 0 rather than scaled to -2.
  EXPECT_FLOAT_EQ(EntityLightFactor(-1.0f, false, 0, kEdKindUnit, 2.0f, 3.0f), 0.0f);

  // Opacity becomes the top byte and the lower 24 bits stay untouched. The product with 255 is
  // cut, not rounded: 0.5 gives 127.5 and so 0x7F, 0.999 gives 254.7 and so 0xFE. Rounding would
  // turn these into 0x80 and 0xFF.
  EXPECT_EQ(EntityDrawColour(0x00123456u, 1.0f), 0xFF123456u);
  EXPECT_EQ(EntityDrawColour(0x00123456u, 0.5f), 0x7F123456u);
  EXPECT_EQ(EntityDrawColour(0x00123456u, 0.0f), 0x00123456u);
  EXPECT_EQ(EntityDrawColour(0x00FFFFFFu, 0.999f), 0xFEFFFFFFu);

  float own[3] = {0.2f, 0.3f, 0.4f};
  float out[3] = {};
  // With both switches on the fixed green tint wins over the entity's own colour; the own colour
  // is used when just the second is on.
  ASSERT_TRUE(EntityLightTint(true, true, own, out));
  EXPECT_FLOAT_EQ(out[0], 0.15f);
  EXPECT_FLOAT_EQ(out[1], 1.5f);
  EXPECT_FLOAT_EQ(out[2], 0.15f);
  ASSERT_TRUE(EntityLightTint(false, true, own, out));
  EXPECT_FLOAT_EQ(out[2], 0.4f);
  // The return value tells whether there is a tint at all; a caller must look at it before using
  // the output array.
  EXPECT_FALSE(EntityLightTint(false, false, own, out));
}

TEST(EntityDrawRules, EffectFades) {
  // The fade runs from 1 to 0 over the first 300 ms, so 150 gives 1 - 150 / 300 = 0.5. From 301 it
  // is back at 1 and holds until 5,000, where it drops to 0 and stays there. The rows on both
  // sides of 300 and 5,000 fix which side owns the limit.
  const struct {
    DWORD d;
    float fade;
  } dying[] = {{0, 1.0f}, {150, 0.5f}, {300, 0.0f}, {301, 1.0f}, {4999, 1.0f}, {5000, 0.0f}, {60000, 0.0f}};
  for (const auto& c : dying) EXPECT_NEAR(DyingEffectFade(c.d), c.fade, 1e-5f) << c.d;

  // The same 300 ms slope, but past its end the result stays 0 instead of returning to 1 as the
  // dying fade does.
  EXPECT_FLOAT_EQ(AttachmentEffectFade(0), 1.0f);
  EXPECT_FLOAT_EQ(AttachmentEffectFade(150), 0.5f);
  EXPECT_FLOAT_EQ(AttachmentEffectFade(300), 0.0f);
  EXPECT_FLOAT_EQ(AttachmentEffectFade(301), 0.0f);

  // Bit 27 of the first argument decides first and gives 2 even though the second argument is set.
  // Without it a second argument of 1 gives 3 here, and with 0 the layer follows the parity bit, 1
  // or 0.
  EXPECT_EQ(EffectLayer(1u << 27, 1, kEdVisParity), 2);
  EXPECT_EQ(EffectLayer(0, 1, kEdVisParity), 3);
  EXPECT_EQ(EffectLayer(0, 0, kEdVisParity), 1);
  EXPECT_EQ(EffectLayer(0, 0, 0), 0);
}

TEST(EntityDrawRules, DieFade) {
  // Starting at -1, a value outside the expected results, makes an output that was not written
  // show up in the checks below.
  float opacity = -1.0f;
  float frame = -1.0f;
  // Nothing until the death animation has run (L = 1,000 ms).
  EXPECT_FALSE(DieFade(0, 1000, false, &opacity, &frame));
  EXPECT_FALSE(DieFade(999, 1000, false, &opacity, &frame));
  ASSERT_TRUE(DieFade(1000, 1000, false, &opacity, &frame));
  EXPECT_FLOAT_EQ(opacity, 1.0f);
  EXPECT_FLOAT_EQ(frame, 0.0f);
  // Halfway through the fade: 8,000 - 1,000 = 7,000 ms have passed of the 14,000 between 1,000 and
  // 15,000, which leaves opacity 0.5. The frame counts 30 per second from the same start, so 7 s
  // give 210.
  ASSERT_TRUE(DieFade(8000, 1000, false, &opacity, &frame));
  EXPECT_FLOAT_EQ(opacity, 0.5f);
  EXPECT_FLOAT_EQ(frame, 210.0f);
  ASSERT_TRUE(DieFade(14999, 1000, false, &opacity, &frame));
  // The end is exclusive: 14,999 still draws, 15,000 does not.
  EXPECT_FALSE(DieFade(15000, 1000, false, &opacity, &frame));
  // Disabled: fully opaque until the end.
  ASSERT_TRUE(DieFade(14999, 1000, true, &opacity, &frame));
  EXPECT_FLOAT_EQ(opacity, 1.0f);
  EXPECT_FALSE(DieFade(15000, 1000, true, &opacity, &frame));
  // A negative elapsed time is refused even when the death animation has no length.
  EXPECT_FALSE(DieFade(-5, 0, false, &opacity, &frame));
}

// The accepted rows fit a fade that starts at 1 and grows as the caster fades: a third argument of
// 0.75 adds 2 * 0.25, giving 1.5. For hidden entities the second argument adds 1.5 times its value
// when selected (0.5 gives 1.75) and 3 times when not (0.3 gives 1.9). A sum of 2 or more means no
// caster, which is why 0.5 fails in both refused rows.
TEST(EntityDrawRules, ShadowCasters) {
  float fade = 0.0f;
  ASSERT_TRUE(ShadowCasterFade(0, 0.0f, 1.0f, &fade));
  EXPECT_FLOAT_EQ(fade, 1.0f);
  ASSERT_TRUE(ShadowCasterFade(0, 0.0f, 0.75f, &fade));
  EXPECT_FLOAT_EQ(fade, 1.5f);
  EXPECT_FALSE(ShadowCasterFade(0, 0.0f, 0.5f, &fade));
  ASSERT_TRUE(ShadowCasterFade(kEdVisHidden | kEdVisSelected, 0.5f, 1.0f, &fade));
  EXPECT_FLOAT_EQ(fade, 1.75f);
  EXPECT_FALSE(ShadowCasterFade(kEdVisHidden, 0.5f, 1.0f, &fade));
  ASSERT_TRUE(ShadowCasterFade(kEdVisHidden, 0.3f, 1.0f, &fade));
  EXPECT_FLOAT_EQ(fade, 1.9f);

  // Scenery needs bit 28 of the second argument to cast a shadow, whereas a unit casts without it.
  // The shadowless type id and a true last argument each exclude even a unit.
  EXPECT_FALSE(ShadowCasterAllowed(kEdKindScenery, 0, 1, false));
  EXPECT_TRUE(ShadowCasterAllowed(kEdKindScenery, 1u << 28, 1, false));
  EXPECT_TRUE(ShadowCasterAllowed(kEdKindUnit, 0, 1, false));
  EXPECT_FALSE(ShadowCasterAllowed(kEdKindUnit, 0, kShadowlessTypeId, false));
  EXPECT_FALSE(ShadowCasterAllowed(kEdKindUnit, 0, 1, true));
}

TEST(EntityDrawRules, FogMaskDetail) {
  // Detail 2 belongs to the exact value 1; larger and negative values fall back to 1, so the
  // variable is not a scale.
  const struct {
    LONG variable;
    int detail;
  } cases[] = {{1, 2}, {0, 1}, {2, 1}, {-5, 1}, {7, 1}};
  for (const auto& c : cases) EXPECT_EQ(FogMaskDetail(c.variable), c.detail) << c.variable;
}

TEST(EntityDrawRules, Marks) {
  // The limits 1 and 4 are inclusive, and the index falls as the size grows: up to 1 gives 2, up
  // to 4 gives 1, above that 0.
  EXPECT_EQ(MarkTextureIndex(0.5f), 2);
  EXPECT_EQ(MarkTextureIndex(1.0f), 2);
  EXPECT_EQ(MarkTextureIndex(1.01f), 1);
  EXPECT_EQ(MarkTextureIndex(4.0f), 1);
  EXPECT_EQ(MarkTextureIndex(4.01f), 0);
  // Only 0 and 1 of the values tried have a decal kind; -1 marks the rest, so a caller must test
  // for it before using the result as an index.
  EXPECT_EQ(MarkDecalKind(0), 0);
  EXPECT_EQ(MarkDecalKind(1), 3);
  EXPECT_EQ(MarkDecalKind(2), -1);
  EXPECT_EQ(MarkDecalKind(-1), -1);

  // Ownership is decided before the relation: the first row has relation 2 and still gets green
  // instead of red. Relations outside 0 to 2 give black, and the alpha is 0x80 throughout.
  const struct {
    bool own;
    LONG relation;
    DWORD colour;
  } colours[] = {{true, 2, 0x8000FF00u},  {false, 0, 0x802020FFu}, {false, 1, 0x80FFFF00u},
                 {false, 2, 0x80FF2020u}, {false, 3, 0x80000000u}, {false, -1, 0x80000000u}};
  for (const auto& c : colours) EXPECT_EQ(RelationColour(c.own, c.relation), c.colour) << c.relation;
  // A selected neutral ring is made opaque.
  EXPECT_EQ(RelationColour(false, 1) | 0xFF000000u, 0xFFFFFF00u);

  // Groups 0 and 3 set bits 0 and 3, which makes 0x9. A 32-bit mask has no bit 35, and 35 mod 32
  // is 3, which is already set, so the last entry leaves the result unchanged.
  const LONG groups[] = {0, 3, 35};
  EXPECT_EQ(GroupMask(groups, 3), 0x9u);
  EXPECT_EQ(GroupMask(groups, 0), 0u);
}

TEST(EntityDrawRules, StatusBarConditions) {
  // The two LONG fields are counts, not switches: production is the number of progress bars and
  // slots the number of garrison marks, 0 meaning that none is drawn.
  struct SCase {
    const char* name;
    SStatusBarInput in;
    bool hp;
    bool mana;
    LONG production;
    LONG slots;
  };
  // The maximums are above 0 and queue and garrison are filled, so a row that shows nothing does
  // so because of its conditions and not for lack of content.
  SStatusBarInput base;
  base.maxHitPoints = 100.0f;
  base.maxMana = 50.0f;
  base.productionCapacity = 5;
  base.queueLength = 2;
  base.garrisonCapacity = 4;
  // Takes the change as auto because each lambda has its own type, and returns a changed copy so
  // that base stays the same for the next row.
  auto with = [&](auto change) {
    SStatusBarInput in = base;
    change(in);
    return in;
  };
  // Selected or premarked entities get their bars at once; otherwise allHP must be on, and allyHP
  // or enemyHP widens it beyond the player's own. An enemy shown through the lines gets hit points
  // without mana. Production and slots are withheld from enemies even when selected. Production is
  // the smaller of queue length and capacity (9 and 3 give 3), and slots stop at 10 for a garrison
  // of 14.
  const SCase cases[] = {
      {"nothing shown", base, false, false, 0, 0},
      {"selected enemy", with([](SStatusBarInput& i) { i.relation = 2; i.selected = true; }), true, true, 0, 0},
      {"selected own", with([](SStatusBarInput& i) { i.own = true; i.selected = true; }), true, true, 2, 4},
      {"premarked friend", with([](SStatusBarInput& i) { i.relation = 0; i.premarked = true; }), true, true, 2, 4},
      {"all lines own", with([](SStatusBarInput& i) { i.own = true; i.allHP = 1; }), true, true, 2, 4},
      {"all lines friend no ally", with([](SStatusBarInput& i) { i.relation = 0; i.allHP = 1; }), false, false, 0,
       0},
      {"all lines friend ally", with([](SStatusBarInput& i) { i.relation = 0; i.allHP = 1; i.allyHP = 1; }), true,
       true, 2, 4},
      {"all lines creep ally", with([](SStatusBarInput& i) { i.relation = 2; i.creep = true; i.allHP = 1; i.allyHP = 1; }),
       true, true, 0, 0},
      {"all lines enemy", with([](SStatusBarInput& i) { i.relation = 2; i.allHP = 1; i.enemyHP = 1; }), true, false,
       0, 0},
      {"enemy lines without all", with([](SStatusBarInput& i) { i.relation = 2; i.enemyHP = 1; }), false, false, 0,
       0},
      {"unbuilt building", with([](SStatusBarInput& i) { i.own = true; i.selected = true; i.kind = 2; i.built = false; }),
       true, false, 2, 0},
      {"unbuilt unit keeps mana", with([](SStatusBarInput& i) { i.own = true; i.selected = true; i.built = false; }),
       true, true, 2, 0},
      {"queue past capacity",
       with([](SStatusBarInput& i) { i.own = true; i.selected = true; i.queueLength = 9; i.productionCapacity = 3; }),
       true, true, 3, 4},
      {"garrison of 14",
       with([](SStatusBarInput& i) { i.own = true; i.selected = true; i.garrisonCapacity = 14; }), true, true, 2, 10},
      {"inside a host", with([](SStatusBarInput& i) { i.own = true; i.selected = true; i.insideHost = true; }), true,
       true, 2, 0},
      {"own occupied unselected", with([](SStatusBarInput& i) { i.own = true; i.occupants = 1; }), false, false, 0, 4},
      {"no maximums", with([](SStatusBarInput& i) { i.selected = true; i.maxHitPoints = 0; i.maxMana = 0; }), false,
       false, 2, 4},
  };
  for (const SCase& c : cases) {
    const SStatusBars bars = ChooseStatusBars(c.in);
    EXPECT_EQ(bars.hitPoints, c.hp) << c.name;
    EXPECT_EQ(bars.mana, c.mana) << c.name;
    EXPECT_EQ(bars.production, c.production) << c.name;
    EXPECT_EQ(bars.slots, c.slots) << c.name;
  }
  // The next checks change one input step by step, so each colour depends on the lines before it:
  // selected is white, premarked alone is grey, and allHP brings white back while premarked stays
  // set.
  SStatusBarInput in = base;
  in.selected = true;
  EXPECT_EQ(ChooseStatusBars(in).colour, 0xFFFFFFFFu);
  in.selected = false;
  in.premarked = true;
  EXPECT_EQ(ChooseStatusBars(in).colour, 0xFFC0C0C0u);
  in.allHP = 1;
  EXPECT_EQ(ChooseStatusBars(in).colour, 0xFFFFFFFFu);
  in.own = true;
  // The occupied count is limited to the slots shown: 25 occupants in a garrison of 4 give 4, so
  // the layout cannot fill marks that do not exist.
  in.occupants = 25;
  EXPECT_EQ(ChooseStatusBars(in).occupied, 4);
}

TEST(EntityDrawRules, StatusBarLayout) {
  // 64 x 1280 x 0.00078125 = 64; 50 x 1024 x ... = 40; 33 x 1280 x ... = 33 -> 32.
  EXPECT_EQ(StatusBarWidth(64.0f, 1280.0f), 64);
  EXPECT_EQ(StatusBarWidth(50.0f, 1024.0f), 40);
  // An odd width drops to the even number below, which leaves whole pixels on both sides of a
  // centre, as 40 around 100 gives 80 to 120 in StatusBarQuads.
  EXPECT_EQ(StatusBarWidth(33.0f, 1280.0f), 32);
  EXPECT_EQ(StatusBarWidth(0.0f, 1280.0f), 0);
  // The column is 46 times the ratio, so 0.5 gives 23, and a ratio above 1 is held at 46.
  EXPECT_EQ(StatusBarFillColumn(0.0f), 0);
  EXPECT_EQ(StatusBarFillColumn(0.5f), 23);
  EXPECT_EQ(StatusBarFillColumn(1.0f), 46);
  EXPECT_EQ(StatusBarFillColumn(1.7f), 46);
  // The fill on screen follows the same ratio and the same upper limit, so a mana value above its
  // maximum cannot draw past the bar's back.
  EXPECT_EQ(StatusBarFillWidth(40, 0.0f), 0);
  EXPECT_EQ(StatusBarFillWidth(40, 0.25f), 10);
  EXPECT_EQ(StatusBarFillWidth(40, 2.0f), 40);
}

TEST(EntityDrawRules, RankIconsAndFootprintGrid) {
  EXPECT_EQ(RankIconList(kHumanRaceId), 0);
  EXPECT_EQ(RankIconList(kBeastRaceId), 1);
  // Only the two named races have a list; -1 tells the caller that there are no icons to index.
  EXPECT_EQ(RankIconList(5), -1);
  // Ranks count from 1 and icons from 0, so rank 1 gives 0, and a rank past the end takes the last
  // icon: 6 of 4 gives 3. Rank 0 and an empty list both give -1.
  EXPECT_EQ(RankIconIndex(6, 4), 3);
  EXPECT_EQ(RankIconIndex(1, 4), 0);
  EXPECT_EQ(RankIconIndex(0, 4), -1);
  EXPECT_EQ(RankIconIndex(2, 0), -1);
  // Rank 0 or a true second argument hides the icon whatever the last argument says. A third
  // argument of 0.5 needs the last one to be true, while 0.001 passes without it, so near zero is
  // treated as zero.
  EXPECT_TRUE(RankIconShown(1, false, 0.0f, false));
  EXPECT_FALSE(RankIconShown(0, false, 0.0f, true));
  EXPECT_FALSE(RankIconShown(1, true, 0.0f, true));
  EXPECT_FALSE(RankIconShown(1, false, 0.5f, false));
  EXPECT_TRUE(RankIconShown(1, false, 0.5f, true));
  EXPECT_TRUE(RankIconShown(1, false, 0.001f, false));

  // The highest set bit among bits 0 to 6 wins: 0x25 has bits 0, 2 and 5 and gives 5. Bit 7 is
  // ignored, so 0x80 alone gives -1 and 0x88 gives 3.
  const struct {
    BYTE flags;
    int bit;
  } grid[] = {{0, -1}, {0x01, 0}, {0x03, 1}, {0x25, 5}, {0x41, 6}, {0x7F, 6}, {0x80, -1}, {0x88, 3}};
  for (const auto& c : grid) EXPECT_EQ(FootprintGridBit(c.flags), c.bit) << int(c.flags);
}

TEST(EntityDrawRules, FootprintGridCubes) {
  // 3 half-cell rows of 4 columns with a stride of 5; the fifth byte of a
  // row is padding that must never be read as a column.
  const BYTE flags[] = {
      0x01, 0x00, 0x00, 0x02, 0x7F,  //
      0x00, 0x48, 0x00, 0x00, 0x7F,  //
      0x00, 0x00, 0x30, 0x00, 0x7F,  //
  };
  const SHalfCellGrid grid{flags, 3, 4, 5};
  std::vector<SFootprintCube> cubes;
  // Records the cells whose height was requested, so that the test can also prove which ones were
  // left alone.
  std::vector<std::pair<LONG, LONG>> asked;
  auto height = [&](LONG x, LONG y) {
    asked.emplace_back(x, y);
    // Encodes the cell in the height, x in the tens and y in the ones, so a cube's y shows which
    // cell was asked; swapped arguments would give 1 instead of 10.
    return static_cast<float>(x * 10 + y);
  };
  auto out = [&](const SFootprintCube& c) { cubes.push_back(c); };
  // A view rectangle reaching past the grid on every side: the half-cells
  // outside are skipped.
  const LONG count = CollectFootprintCubes(grid, -1, -1, 5, 5, 10.0f, -20.0f, height, out);
  ASSERT_EQ(count, 4);
  ASSERT_EQ(cubes.size(), 4u);
  // A half-cell is 0.5 wide and its cube starts from the centre: column 3 gives 10 + 1.5 + 0.25 =
  // 11.75, and bit 1 shifts it by 0.1 to 11.85. Bits 5 and 6 shift x by 0.1 and z by -0.1 and
  // halve the cube. Two half-cells share a cell, so row 2, column 2 asks for cell (1, 1), height
  // 11, and is lifted 0.2.
  const struct {
    float x, y, z, half;
    DWORD colour;
  } expected[] = {
      {10.25f, 0.2f, -20.25f, 0.1f, 0xFF0000FFu},   // row 0, column 0, bit 0
      {11.85f, 10.2f, -20.25f, 0.1f, 0xFF00FF00u},  // row 0, column 3, bit 1
      {10.85f, 0.2f, -20.85f, 0.05f, 0xFF00FFFFu},  // row 1, column 1, bit 6 wins
      {11.35f, 11.2f, -21.35f, 0.05f, 0xFFFF00FFu}, // row 2, column 2, highest bit 5
  };
  for (size_t k = 0; k < cubes.size(); ++k) {
    EXPECT_NEAR(cubes[k].x, expected[k].x, 1e-5f) << k;
    EXPECT_NEAR(cubes[k].y, expected[k].y, 1e-5f) << k;
    EXPECT_NEAR(cubes[k].z, expected[k].z, 1e-5f) << k;
    EXPECT_FLOAT_EQ(cubes[k].halfSize, expected[k].half) << k;
    EXPECT_EQ(cubes[k].colour, expected[k].colour) << k;
  }
  // Only cells of the grid were asked for their height.
  for (const auto& [x, y] : asked) {
    // Four columns and three rows of half-cells lie in cells 0 and 1 on both axes. The view
    // reached from -1 to 5, so the bounds test has to come before the height callback; a real
    // height map would otherwise be read outside its range.
    EXPECT_TRUE(x >= 0 && x <= 1) << x;
    EXPECT_TRUE(y >= 0 && y <= 1) << y;
  }
  // At the origin x of exactly 0 the cubes are lifted 0.1.
  cubes.clear();
  // The rectangle counts whole cells and includes its far edge: 0 to 0 covers rows and columns 0
  // and 1, where the flags 0x01 and 0x48 give the two cubes.
  EXPECT_EQ(CollectFootprintCubes(grid, 0, 0, 0, 0, 0.0f, 0.0f, height, out), 2);
  EXPECT_NEAR(cubes[0].y, 0.1f, 1e-6f);
  // A view rectangle wholly outside the grid draws nothing; no grid neither.
  EXPECT_EQ(CollectFootprintCubes(grid, 3, 3, 6, 6, 1.0f, 0.0f, height, out), 0);
  // A default grid has no flags to read, so the call must return before it touches them.
  EXPECT_EQ(CollectFootprintCubes(SHalfCellGrid{}, 0, 0, 4, 4, 1.0f, 0.0f, height, out), 0);
}

TEST(EntityDrawRules, StatusBarQuads) {
  // One bar of each sort plus three slots, which makes the vertical stacking visible in a single
  // layout.
  SStatusBars bars;
  bars.hitPoints = true;
  bars.mana = true;
  bars.production = 1;
  bars.slots = 3;
  bars.occupied = 1;
  bars.colour = 0xFFC0C0C0u;
  // One entry per production bar; the array must hold at least bars.production values.
  const float progress[] = {0.5f};
  std::vector<SBarQuad> quads;
  // Hit points 0: frame and back without fill; mana above 1: full fill.
  const LONG count = LayoutStatusBars(bars, 100, 50, 40, 0.0f, 1.5f, progress,
                                      [&](const SBarQuad& q) { quads.push_back(q); });
  using B = EBarPiece;
  // Width 40 around x 100 gives 80 to 120. A bar is 4 high with a frame one pixel larger on each
  // side, and the next starts 7 lower: 50, 57, 64. Slots follow at 71, 9 wide and 14 apart,
  // starting at the frame's left edge. Progress 0.5 ends at 80 + 20 = 100 and takes source column
  // 23; pieces that are not fills carry -1.
  const SBarQuad expected[] = {
      {B::FramePixel, 79, 49, 121, 55, 0xFF000000u, -1},
      {B::HitPointBack, 80, 50, 120, 54, 0xFFC0C0C0u, -1},
      {B::FramePixel, 79, 56, 121, 62, 0xFF000000u, -1},
      {B::ManaBack, 80, 57, 120, 61, 0xFFC0C0C0u, -1},
      {B::ManaFill, 80, 57, 120, 61, 0xFFC0C0C0u, 46},
      {B::FramePixel, 79, 63, 121, 69, 0xFF000000u, -1},
      {B::ProgressBack, 80, 64, 120, 68, 0xFFC0C0C0u, -1},
      {B::ProgressFill, 80, 64, 100, 68, 0xFFC0C0C0u, 23},
      {B::SlotFull, 79, 71, 88, 81, 0xFFC0C0C0u, -1},
      {B::SlotEmpty, 93, 71, 102, 81, 0xFFC0C0C0u, -1},
      {B::SlotEmpty, 107, 71, 116, 81, 0xFFC0C0C0u, -1},
  };
  // Two quads for hit points, three each for mana and progress and three slots make 11. An empty
  // bar has no fill quad, which is the one missing from the batch size checked below.
  ASSERT_EQ(count, 11);
  // Must stop the test on a mismatch, because the loop indexes expected by the size of quads.
  ASSERT_EQ(quads.size(), std::size(expected));
  for (size_t k = 0; k < quads.size(); ++k) {
    const SBarQuad& q = quads[k];
    const SBarQuad& e = expected[k];
    EXPECT_EQ(q.piece, e.piece) << k;
    EXPECT_EQ(q.left, e.left) << k;
    EXPECT_EQ(q.top, e.top) << k;
    EXPECT_EQ(q.right, e.right) << k;
    EXPECT_EQ(q.bottom, e.bottom) << k;
    EXPECT_EQ(q.colour, e.colour) << k;
    EXPECT_EQ(q.sourceColumn, e.sourceColumn) << k;
  }
  // The batch holds every quad drawn, fills included.
  EXPECT_EQ(StatusBarBatchSize(bars), 3 * 3 + 3);
  // The batch size counts three quads per bar whether or not it has a fill, so it is an upper
  // limit here, 12 for 11 drawn, and can be used to reserve room before the fills are known.
  EXPECT_LE(count, StatusBarBatchSize(bars));
  EXPECT_EQ(StatusBarBatchSize(SStatusBars{}), 0);
}

TEST(EntityDrawRules, SelectionRingsAndGroundMarks) {
  struct {
    const char* name;
    WORD markFlags;
    // A group ring appears when the entity's mark flags and this mask share a bit: 0x4 with 0x6
    // does, 0x8 with 0x6 does not.
    DWORD groupMask;
    // A cleared valid flag removes the selection ring but not the group ring, as the rows "gone
    // entity" and "group ring" show.
    bool valid, selected, premarked, own;
    LONG relation;
    int count;
    DWORD colours[2];
    // True marks the group ring, which comes first when both are drawn. The selection ring is
    // opaque for a selected entity and half transparent for a merely premarked one; with both
    // flags set there is still one ring, the opaque one.
    bool frames[2];
  } const cases[] = {
      {"nothing", 0, 0xFF, true, false, false, false, 1, 0, {}, {}},
      {"own selected", 0, 0, true, true, false, true, 2, 1, {0xFF00FF00u}, {false}},
      {"neutral premarked", 0, 0, true, false, true, false, 1, 1, {0x80FFFF00u}, {false}},
      {"neutral selected", 0, 0, true, true, true, false, 1, 1, {0xFFFFFF00u}, {false}},
      {"enemy selected", 0, 0, true, true, false, false, 2, 1, {0xFFFF2020u}, {false}},
      {"gone entity", 0, 0, false, true, false, false, 2, 0, {}, {}},
      {"group ring", 0x4, 0x6, false, false, false, false, 0, 1, {0xFF2020FFu}, {true}},
      {"group ring and premark", 0x4, 0x4, true, false, true, false, 0, 2, {0xFF2020FFu, 0x802020FFu}, {true, false}},
      {"other group", 0x8, 0x6, true, false, false, false, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    // Room for two rings, one for the group and one for selection or premark.
    DWORD colours[2] = {};
    bool frames[2] = {};
    const int count = SelectionRings(c.markFlags, c.groupMask, c.valid, c.selected, c.premarked, c.own, c.relation,
                                     colours, frames);
    // The returned count bounds the loop below, so a wrong count has to end the test before the
    // two-element arrays are indexed with it.
    ASSERT_EQ(count, c.count) << c.name;
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(colours[k], c.colours[k]) << c.name << " " << k;
      EXPECT_EQ(frames[k], c.frames[k]) << c.name << " " << k;
    }
  }
  // Opacity goes into the alpha of a white colour, cut to a whole number (127.5 gives 0x7F) and
  // limited to 0xFF, so that 3.0 cannot spill over.
  EXPECT_EQ(BlobShadowColour(1.0f), 0xFFFFFFFFu);
  EXPECT_EQ(BlobShadowColour(0.5f), 0x7FFFFFFFu);
  EXPECT_EQ(BlobShadowColour(0.0f), 0x00FFFFFFu);
  EXPECT_EQ(BlobShadowColour(3.0f), 0xFFFFFFFFu);
  // With the switch on, the size is half of the second argument; with it off the size is 1.5
  // whatever that argument is.
  EXPECT_FLOAT_EQ(AirMarkSize(true, 3.0f), 1.5f);
  EXPECT_FLOAT_EQ(AirMarkSize(true, 5.0f), 2.5f);
  EXPECT_FLOAT_EQ(AirMarkSize(false, 5.0f), 1.5f);
}

TEST(EntityDrawRules, AttachmentRules) {
  struct SRow {
    DWORD flags;
    DWORD typeFlags;
    bool friendDraws;
    bool otherDraws;
  };
  // One entity's attachments in chain order.
  const SRow rows[] = {
      {0x0200, 0, true, true},    // without bit 0 no rule applies
      {0x0201, 0, false, false},  // skipped
      {0x2001, 0, true, false},   // friends only
      {0x0081, 0, true, true},    // first of 0x80
      {0x0081, 0, false, false},  // second of 0x80
      {0x0081, 4, true, true},    // type flag 4 is not counted
      {0x0021, 4, true, true},    // first of 0x20 (flag 4 does not exempt it)
      {0x0021, 0, false, false},  // second of 0x20
      {0x0001, 0, true, true},
  };
  // Each object carries its counts of the 0x80 and 0x20 attachments seen so far, so it serves one
  // entity and one kind of viewer. Sharing one between the two viewers would let the first use up
  // the turns of the second.
  CAttachmentRules asFriend(true);
  CAttachmentRules asOther(false);
  // The rows must run in this order: the second 0x0081 is refused because the first has taken the
  // turn, and the one with type flag 4 is drawn after that because it stands outside the count.
  for (size_t k = 0; k < std::size(rows); ++k) {
    EXPECT_EQ(asFriend.Draws(rows[k].flags, rows[k].typeFlags), rows[k].friendDraws) << k;
    EXPECT_EQ(asOther.Draws(rows[k].flags, rows[k].typeFlags), rows[k].otherDraws) << k;
  }
  // A 0x2000 attachment that a non-friend does not see takes no 0x80 turn.
  CAttachmentRules hidden(false);
  // The friends-only test has to come before the 0x80 count; in the other order this refused
  // attachment would use the turn and the next one would vanish as well.
  EXPECT_FALSE(hidden.Draws(0x2081, 0));
  EXPECT_TRUE(hidden.Draws(0x0081, 0));
}

TEST(EntityDrawRules, LightSetsOfTheModes) {
  // Modes 0 to 2 use the same number for both sets. Mode 3 splits them, with the object taking set
  // 2 while the renderer takes set 3.
  const struct {
    BYTE mode;
    int object;
    int renderer;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 2, 3}};
  for (const auto& c : cases) {
    const SEntityLightSets sets = EntityLightSets(c.mode);
    EXPECT_EQ(sets.objectSet, c.object) << int(c.mode);
    EXPECT_EQ(sets.rendererSet, c.renderer) << int(c.mode);
  }
}

TEST(EntityDrawRules, EffectFadeOfAPart) {
  // Default input stands for a living entity's part: full strength, with -1 as the mark that there
  // is no fade time.
  SEffectFadeInput alive;
  SEffectFade fade = EffectFadeFor(alive);
  EXPECT_FLOAT_EQ(fade.fade, 1.0f);
  EXPECT_EQ(fade.fadeTime, -1);

  SEffectFadeInput dying;
  dying.dying = true;
  dying.startTime = 1000;
  dying.deathTime = 9000;
  // 150 ms after death falls on the slope of DyingEffectFade and gives 0.5. The fade time is the
  // span from start to death, 9,000 - 1,000 = 8,000.
  dying.now = 9150;
  fade = EffectFadeFor(dying);
  EXPECT_NEAR(fade.fade, 0.5f, 1e-5f);
  EXPECT_EQ(fade.fadeTime, 8000);
  // 5,000 ms after death, where the dying fade reaches its final 0.
  dying.now = 14000;
  EXPECT_FLOAT_EQ(EffectFadeFor(dying).fade, 0.0f);

  // A delayed attachment of a dying entity takes its own fade-in.
  SEffectFadeInput attachment = dying;
  // The copy keeps now at 14,000, where the dying fade is 0, so a result above 0 proves that the
  // attachment's own fade replaced it: 1 - 75 / 300 = 0.75. Its fade time is the distance between
  // the two stamps, 650 - 200 = 450.
  attachment.delayedAttachment = true;
  attachment.delay = 75;
  attachment.stampFirst = 200;
  attachment.stampSecond = 650;
  fade = EffectFadeFor(attachment);
  EXPECT_FLOAT_EQ(fade.fade, 0.75f);
  EXPECT_EQ(fade.fadeTime, 450);

  EXPECT_EQ(EffectRenderMode(true), 3);
  EXPECT_EQ(EffectRenderMode(false), 1);
}

TEST(EntityDrawRules, SilhouetteChoice) {
  // A baseline that passes, so that each row below can break one condition and show that this
  // condition alone refuses the silhouette.
  SSilhouetteInput unit;
  unit.valid = true;
  unit.onMap = true;
  unit.kind = kEdKindUnit;
  unit.modelLoaded = true;
  struct {
    const char* name;
    void (*change)(SSilhouetteInput&);
    bool taken;
  } const cases[] = {
      {"unit", [](SSilhouetteInput&) {}, true},
      {"building", [](SSilhouetteInput& i) { i.kind = kEdKindBuilding; }, false},
      {"gone", [](SSilhouetteInput& i) { i.valid = false; }, false},
      {"off the map", [](SSilhouetteInput& i) { i.onMap = false; }, false},
      {"dying", [](SSilhouetteInput& i) { i.dying = true; }, false},
      {"hidden", [](SSilhouetteInput& i) { i.visualFlags = kEdVisHidden; }, false},
      {"hidden selected", [](SSilhouetteInput& i) { i.visualFlags = kEdVisHidden | kEdVisSelected; }, true},
      {"flashing", [](SSilhouetteInput& i) { i.flash = 0.6f; }, false},
      {"not loaded", [](SSilhouetteInput& i) { i.modelLoaded = false; }, false},
      {"0x800 slot taken", [](SSilhouetteInput& i) { i.drawFlags = kEdUnitPassAlways; }, false},
      {"0x800 slot free",
       [](SSilhouetteInput& i) {
         // With this flag the free slot alone decides: the entity is neither valid nor a unit here
         // and is still taken, while the row above fails with the unit's conditions intact.
         i.drawFlags = kEdUnitPassAlways;
         i.slotFree = true;
         i.valid = false;
         i.kind = kEdKindScenery;
       },
       true},
  };
  for (const auto& c : cases) {
    SSilhouetteInput in = unit;
    c.change(in);
    EXPECT_EQ(SilhouetteTakes(in), c.taken) << c.name;
  }
}

}  // namespace

TEST(EntityDrawRules, TheObjectsLightSetBlockIsTheSetsColoursTheFactorAndTheLight) {
  // Each colour has four components, yet just the first three reach the block, so the values 4, 8,
  // 12, 24, 28 and 32 must not appear in the output.
  const float setAmbient[4] = {1, 2, 3, 4}, setDiffuse[4] = {5, 6, 7, 8}, setSpecular[4] = {9, 10, 11, 12};
  const float ambient[4] = {21, 22, 23, 24}, diffuse[4] = {25, 26, 27, 28}, specular[4] = {29, 30, 31, 32};
  const float direction[3] = {41, 42, 43};
  float out[kEntityObjectLightSetFloats];
  EntityObjectLightSet(setAmbient, setDiffuse, setSpecular, 0.5f, ambient, diffuse, specular, direction, out);
  // The order is a fixed layout of 22 floats: three set colours (9), the factor (1), three light
  // colours (9) and the direction (3). Moving one entry shifts what follows, and whoever reads the
  // block by position has to change with it.
  const float expected[kEntityObjectLightSetFloats] = {1,  2,  3,  5,  6,  7,  9,  10, 11, 0.5f, 21,
                                                         22, 23, 25, 26, 27, 29, 30, 31, 41, 42,   43};
  // Exact comparison is right here because the values are copied without arithmetic and are
  // exactly representable as floats.
  for (int i = 0; i < kEntityObjectLightSetFloats; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}
