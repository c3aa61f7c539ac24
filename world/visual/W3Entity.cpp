/*
 * Keeps a drawable mirror of one game-server entity in step with it. Attach binds the mirror and
 * builds its views; Update then refreshes the view m_pView points at, running the steps its flag
 * bits ask for. The steps build on each other: hiding can end the update early, the chosen
 * animation feeds the cross-fade, and the death fade works on the alpha and colour set before it.
 * PlaceFromServer turns the server's position and angles into the world matrix. OnDeath starts the
 * dying state, and CloneDetached makes a copy that plays on without a server entity.
 */
#include "world/visual/W3Entity.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3Object.h"
#include "files/IConsole.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/movement/RotateController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3EntityDummy.h"
#include "world/visual/W3EntityAnimation.h"
#include "core/system/BuildVariant.h"
#include "platform/win32/Win32Time.h"
#include "triggers/TriggerEntityState.h"

// The entries start out null, so the code here tests an entry before calling through it.
SW3ServerHooks g_W3ServerHooks;

namespace {

// Type flag bits read when a visual entity is attached and placed.
constexpr DWORD kW3eTypeFixedColour = 0x01;
// Cancels the bit above: the type's own colour is used when 0x01 is set and 0x02 is clear.
constexpr DWORD kW3eTypeFixedColourOff = 0x02;
constexpr DWORD kW3eTypeFlag4000 = 0x4000;
// Such a type gets its matrix from forward and up vectors instead of angles, and Attach also turns
// the bit into kW3TypeFootprintExtent.
constexpr DWORD kW3eTypeOriented = 0x20000;
// Trigger flag of a disguise.
constexpr DWORD kW3eTriggerDisguise = 0x4000;
// The death fade: grey from 3,000 ms, gone at 18,000 ms.
constexpr LONG kW3eFadeStart = 3000;
constexpr LONG kW3eFadeGone = 18000;
// Must stay kW3eFadeGone - kW3eFadeStart (18,000 - 3,000), or the alpha would not reach 0 at the
// moment the entity is gone.
constexpr float kW3eFadeLength = 15000.0f;
constexpr DWORD kW3eGrey = 127;
// Decay phases run over 6,000 ms after death.
constexpr float kW3eDecayLength = 6000.0f;
// An animation cross-fade lasts up to 200 ms.
constexpr DWORD kW3eBlendMs = 201;
// Flag bits of the console variable: tester, not archived.
constexpr DWORD kW3eDieFadeFlags = 0x140;

const DieShell* W3eDieShell(const SEntityType* type) { return type != nullptr ? type->DieShell.get() : nullptr; }

// Each of red, green and blue moves from c towards 127 by the factor;
// the alpha byte stays.
DWORD W3eTowardsGrey(DWORD colour, float factor) {
  DWORD out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    // For example, a channel of 227 with factor 0.5 becomes 227 + (127 - 227) * 0.5 = 177; factor
    // 1 gives 127 for any channel.
    const float c = static_cast<float>((colour >> shift) & 0xFFu);
    const float moved = c + (static_cast<float>(kW3eGrey) - c) * factor;
    out |= (static_cast<DWORD>(XxxFloatToInt(moved)) & 0xFFu) << shift;
  }
  return out;
}

}  // namespace

DWORD W3GameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }
LONG W3ServerFrame() { return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : -1; }

void RegisterDieFadeVariable() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return;
  // An index above 0 means the variable exists, so a repeated call registers nothing.
  if (console->FindVariable("gfx_DisableDieFade") > 0) return;
  int index = 0;
  console->RegisterVariable("gfx_DisableDieFade", "0", kW3eDieFadeFlags, nullptr, nullptr, &index);
}

// Looks the variable up by name on each call; without a console or the variable the fade stays on.
bool IsDieFadeDisabled() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return false;
  const int index = console->FindVariable("gfx_DisableDieFade");
  return index > 0 && console->GetVariableFloat(index) > 0.0f;
}

DWORD W3EntityColour(const SEntity* entity) {
  // An owner outside the player table would index past g_aPlayerRecords, so it gets colour 0, as a
  // null entity does.
  if (entity == nullptr || entity->Owner >= kPlayerSlotCount) return 0;
  return g_aPlayerRecords[entity->Owner].dwDisplayColor;
}

// The direction of movement wins over the facing: Dir is used when the velocity is zero or there
// is no area controller. HDir then tilts forward and up together. The results have z as height and
// y negated against the server's ground y.
void W3EntityForward(const SEntity* entity, Vec3* forward, Vec3* up) {
  Vec2 ground{0.0f, 0.0f};
  if (g_pAArea != nullptr) ground = g_pAArea->GetVelocity(entity);
  if (ground.x == 0.0f && ground.y == 0.0f) {
    // The mask wraps the step count into the table, so negative angles and angles over a full turn
    // still index it.
    const LONG i = XxxFloatToInt(entity->Dir * kAngleStepsPerDegree) & kAngleMask;
    ground = {-g_SinTable[i], -g_CosTable[i]};
  }
  const float length = FastSqrt(ground.x * ground.x + ground.y * ground.y);
  if (length > 0.0f) ground = {ground.x / length, ground.y / length};
  const LONG h = XxxFloatToInt(entity->HDir * kAngleStepsPerDegree) & kAngleMask;
  const float s = g_SinTable[h];
  const float c = g_CosTable[h];
  // With a unit ground vector, f and u are unit length and at right angles. For HDir 0, s is 0 and
  // c is 1, so forward is (x, -y, 0) and up is (0, 0, 1).
  Vec3 f{ground.x * c, -ground.y * c, s};
  Vec3 u{-ground.x * s, ground.y * s, c};
  for (Vec3* v : {&f, &u}) {
    const float n = FastSqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (n > 0.0f) *v = {v->x / n, v->y / n, v->z / n};
  }
  *forward = f;
  *up = u;
}

// ---------------------------------------------------------------- lifetime

CW3Entity::CW3Entity() = default;

// The entity owns its attachments and its track strip, so both go with it.
CW3Entity::~CW3Entity() {
  m_Attachments.DeleteAll();
  delete m_pTrack;
}

// Can bind an object that was bound before: attachments, track, views and phase times of the
// earlier binding are dropped first. The entity must not be null, as its type is read without a
// test.
void CW3Entity::Attach(int viewCount, SEntity* entity, BYTE remembered) {
  m_Attachments.DeleteAll();
  delete m_pTrack;
  m_pTrack = nullptr;
  m_Views.clear();
  m_PhaseTimes.clear();
  m_BuildTimes.clear();
  m_NamedAnim.clear();
  m_MapId = EntityId();
  m_Pos = m_Centre = m_Scale = m_Dir = m_Up = Vec3{0.0f, 0.0f, 0.0f};
  m_World = D3DXMATRIX();
  m_pList = nullptr;

  const SEntityType* type = entity->pType;
  const DWORD typeFlags = type != nullptr ? type->dwFlags : 0;
  m_Id = entity->Id;
  // Assigned rather than or-ed in, so dying, pulse and detached bits of an earlier binding
  // disappear; the type bits are added afterwards.
  m_Flags = remembered;
  if ((typeFlags & kW3eTypeFlag4000) != 0) m_Flags |= kW3TypeFlag4000;
  if ((typeFlags & kW3eTypeOriented) != 0) m_Flags |= kW3TypeFootprintExtent;
  // Needs m_Id, which is how PlaceFromServer finds the server entity, so it must come after the id
  // is set.
  PlaceFromServer();

  m_iBlinkCount = 0;
  m_BlinkStart = 0;
  m_BoreTime = entity->BoreTime;
  const DieShell* shell = W3eDieShell(type);
  m_CorpseTime = shell != nullptr ? shell->dwDieDuration : 0;

  // There is at least one view, since the last one serves as the shared view; a count of 0 or 1
  // gives just that one.
  m_Views.resize(static_cast<std::size_t>(viewCount < 1 ? 1 : viewCount));
  for (SW3EntityView& view : m_Views) {
    // 255 means that no decay phase has started yet; Decay then begins with phase 0.
    view.DecayPhase = 255;
    view.FrameStamp = -1;
  }
  // Points into m_Views, so resizing that vector later would leave it dangling unless the view is
  // selected again.
  m_pView = &m_Views.back();
  m_ViewIndex = kW3SharedView;

  m_ProduceTime = -1;
  m_bProduceEnded = 1;
  m_NamedAnimStart = -1;
  m_bAnimEffects = 0;
  m_TypeFlags = typeFlags;
  m_SelectedBy = 0;
  m_nSounds = 0;
  m_iDamageStage = -1;
  m_nUpgradePhases = 0;
  m_pUpgradeSet = nullptr;
  m_Self = this;
  m_WalkStamp = 0;

  // The idle effect of a unit, or of a building once it stands.
  if (type != nullptr && (m_Id.kind != 2 || g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity))) {
    AddIdleEffect(type->vsLiving, m_BoreTime);
  }
  AttachRandomDecorations(entity);
  // A finished building may already be damaged when it is attached. m_iDamageStage was just reset
  // to -1, so the stages down to its present hit points are entered here.
  if (g_iGameModeValue != 1 && m_Id.kind == 2 && g_pCAOnBuild != nullptr && g_pCAOnBuild->GetPart(entity) != nullptr &&
      g_pCAOnBuild->IsBuilt(entity)) {
    EnterDamageStagesOfHealth(W3GameTime(), false);
  }
}

// ---------------------------------------------------------------- placement

void CW3Entity::PlaceFromServer() {
  SEntity* entity = GetServerEntity();
  // Without a server record the last known place and matrix stay as they are.
  if (entity == nullptr) return;
  const SEntityType* type = entity->pType;
  m_MapId = entity->mpPos.eidMap;
  // The game's entities stand in half cells, the editor's in cells; the
  // 3-D world is in cells.
  constexpr float kToCells = kXxxEditorBuild ? 1.0f : 0.5f;
  m_Pos = {entity->fpPos.x * kToCells, entity->fpPos.y * kToCells, entity->fpPos.z};
  // The 3-D world has y as height and z running against the map's y. In the game build a centre of
  // (10, 6) at height 2 becomes (5, 2, -3). m_Pos above keeps the map's axis order.
  m_Centre = {entity->fpCenterPos.x * kToCells, entity->fpCenterPos.z, -entity->fpCenterPos.y * kToCells};
  if (type != nullptr) {
    const float* s = type->VisualObject.afScale;
    // The second and third factors change places for the same reason: height is y in the 3-D
    // world.
    m_Scale = {s[0], s[2], s[1]};
  } else {
    m_Scale = {1.0f, 1.0f, 1.0f};
  }

  const bool oriented = type != nullptr && (type->dwFlags & kW3eTypeOriented) != 0;
  if (oriented) {
    Vec3 f{};
    Vec3 u{};
    W3EntityForward(entity, &f, &u);
    // W3EntityForward has already negated the ground y, so swapping y and z is all that is left to
    // do.
    m_Dir = {f.x, f.z, f.y};
    m_Up = {u.x, u.z, u.y};
    const Vec2 ground{f.x, f.y};
    m_fYaw = -Vec2Angle(&ground);
  } else {
    const LONG i = XxxFloatToInt((entity->Dir + 180.0f) * kAngleStepsPerDegree) & kAngleMask;
    // Adding a half turn and negating cancel out, so s and c are the sine and cosine of Dir
    // itself.
    const float s = -g_SinTable[i];
    const float c = -g_CosTable[i];
    // In this branch m_Dir holds angles, not a direction: y is the negated heading, x and z are
    // the tilt. Code that reads m_Dir has to know whether the type is oriented.
    m_Dir.y = -entity->Dir;
    // A pitch of its own replaces bend and roll; those are asked for when HDir is exactly 0.
    if (entity->HDir != 0.0f) {
      m_Dir.x = c * entity->HDir;
      m_Dir.z = s * entity->HDir;
    } else {
      const float b = g_pCARotate != nullptr ? g_pCARotate->GetBend(entity) : 0.0f;
      const float r = g_pCARotate != nullptr ? g_pCARotate->GetRoll(entity) : 0.0f;
      // Turns bend and roll by the heading into world axes: at Dir 0 the tilt is (b, r), at Dir 90
      // it is (-r, b).
      m_Dir.x = b * c - r * s;
      m_Dir.z = b * s + r * c;
    }
    m_fYaw = -entity->Dir;
  }

  const D3DXVECTOR3 dir(m_Dir.x, m_Dir.y, m_Dir.z);
  const D3DXVECTOR3 up(m_Up.x, m_Up.y, m_Up.z);
  const D3DXVECTOR3 scale(m_Scale.x, m_Scale.y, m_Scale.z);
  const D3DXVECTOR3 centre(m_Centre.x, m_Centre.y, m_Centre.z);
  D3DXMATRIX rider;
  // A rider's matrix replaces the entity's own completely, while m_Dir, m_Centre and m_fYaw still
  // describe the entity's own pose.
  if (g_W3ServerHooks.pfnRiderMatrix != nullptr && g_W3ServerHooks.pfnRiderMatrix(entity, &rider)) {
    m_World = rider;
  } else if (oriented) {
    m_World = D3DXMATRIX();
    m_World._44 = 1.0f;
    W3MakeAxesTransform(&m_World, &dir, &up, &scale, &centre);
  } else {
    W3MakeTransform(&m_World, &dir, &centre, &scale);
  }
  m_fRadius = g_pAArea != nullptr ? g_pAArea->GetRadius(entity) * 0.5f : 0.0f;
}

// ---------------------------------------------------------------- update

float EditorAnimationPhase(WORD slot, LONG frames, DWORD now) {
  if (frames < 0) return 1.0f;
  // For example, frames = 29 gives 30 frames and a length of about 1,000 ms.
  const DWORD length = static_cast<DWORD>(static_cast<float>(frames + 1) * 0.033333335f * 1000.0f);
  if (length == 0) return 1.0f;
  // The remainder keeps the phase from 0 up to but not including 1. With a length of 1,000 ms,
  // slot 2 at clock time 0 stands at 230 / 1,000 = 0.23.
  return static_cast<float>((static_cast<DWORD>(slot) * 115u + now) % length) / static_cast<float>(length);
}

// Works on the selected view alone, so a view has to be selected before the call; the other views
// keep what they last saw.
void CW3Entity::Update(DWORD u) {
  if (m_pView == nullptr) return;
  // Update is not a template, so both branches must compile in either build even though one of
  // them is dropped.
  if constexpr (kXxxEditorBuild) {
    // The editor's entities stand still in a world without fog: hidden only
    // by their flag, at the full colour, each animating out of step.
    SW3EntityView& v = *m_pView;
    const DWORD now = GetTickCount();
    SEntity* e = GetServerEntity();
    if (e == nullptr || (m_Flags & kW3Detached) != 0) return;
    const SEntityType* type = e->pType;
    if ((u & kW3UpdHiding) != 0) {
      v.bVisible = (e->dwFlags2 & 0x80u) != 0 ? 0 : 1;
      if (v.bVisible == 0) return;
    }
    if ((u & kW3UpdFull) != 0) {
      v.LastUpdate = now;
      v.OwnerSeen = e->Owner;
      // A maximum of 0 counts as full health and avoids the division by zero.
      v.fHealth = e->fMaxHp != 0.0f ? e->fHp / e->fMaxHp : 1.0f;
      v.DrawFlags = 0;
      v.fAlpha = 1.0f;
      v.VisualFlags = type != nullptr ? static_cast<BYTE>(type->vsDefault.dwFlags & 0xFFu) : 0;
      v.Layer2 = e->ucLayer;
      v.pType = type;
    }
    if ((u & kW3UpdAnimation) != 0) {
      // The default set's item at the entity's current item (its idle
      // variation, the first item when out of range).
      CW3ObjectInstance* anim =
          type != nullptr ? type->vsDefault.GetItem(W3AnimBytes(this, e)[kW3AnimByteIdle]) : nullptr;
      v.pAnim = anim;
      if (anim != nullptr) v.fAnimPos = EditorAnimationPhase(e->Id.wId, W3AnimFrameCount(anim), now);
    }
    if ((u & kW3UpdPlace) != 0) PlaceFromServer();
    if ((u & kW3UpdColour) != 0) {
      const bool minimap = type != nullptr && (type->dwFlags2 & 1u) != 0 && (type->dwFlags2 & 2u) == 0;
      v.Colour = minimap ? type->dwMinimapColor : W3EntityColour(e);
    }
    return;
  }
  SW3EntityView& v = *m_pView;
  const DWORD now = W3GameTime();
  if ((u & kW3UpdFull) != 0) {
    v.LastUpdate = now;
    // Unsigned subtraction, so the age stays right when the game time wraps around.
    v.Age = now - m_BoreTime;
  }
  if ((u & kW3UpdDeath) != 0) {
    if (IsDying()) {
      v.bSeenDead = 1;
      // The view keeps its own copy of the death time, and a later update of a living entity
      // clears bSeenDead but leaves this value.
      v.DeathTimeSeen = m_DeathTime;
    } else {
      v.bSeenDead = 0;
    }
  }

  SEntity* e = GetServerEntity();
  // A detached copy has no server entity to read and goes to the branch at the end, where its
  // animation runs freely.
  if (e != nullptr && (m_Flags & kW3Detached) == 0) {
    const SEntityType* type = e->pType;
    if ((u & kW3UpdHiding) != 0) {
      const bool garrisoned = g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(e, nullptr);
      const bool hiddenFlag = (e->dwFlags2 & 0x80u) != 0;
      // The mask 6 is kW3VisUnexplored | kW3VisFogged. An entity of kind 1 in fog (Vis 4) is
      // hidden unless it is a remembered one, while one of kind 2 stays drawn.
      const bool unseenUnit = (m_Id.kind == 1 || m_Id.kind == 4) && !IsRemembered() && (v.Vis & 6) != 0;
      if (garrisoned || hiddenFlag || unseenUnit) {
        v.bVisible = 0;
        // Leaves the rest of the view as it was last seen; the later steps, DropFinished included,
        // are not run.
        return;
      }
      v.bVisible = 1;
    }
    const DieShell* shell = W3eDieShell(type);
    if ((u & kW3UpdFull) != 0) {
      v.OwnerSeen = e->Owner;
      v.fHealth = e->fMaxHp != 0.0f ? e->fHp / e->fMaxHp : 1.0f;
      // Built up again from 0: 8 is added for a pulse, 1 for a known entity and 2 for
      // invisibility. Without kW3UpdFull the bits set earlier remain.
      v.DrawFlags = 0;
      // The death fade multiplies this value, so it has to start from 1 again; otherwise repeated
      // updates would multiply one fade by the next.
      v.fAlpha = 1.0f;
      v.VisualFlags = type != nullptr ? static_cast<BYTE>(type->vsDefault.dwFlags & 0xFFu) : 0;
      v.Layer2 = e->ucLayer;
      v.pType = type;
      if ((m_Flags & kW3HasPulse) != 0) {
        v.DrawFlags |= 8;
        for (int i = 0; i < 3; ++i) v.PulseColour[i] = m_PulseColour[i];
      }
      v.DamageStageShown = 0;
      // A decaying ruin comes first; the burning stage is shown when the ruin case does not apply.
      if ((m_Flags & kW3Decays) != 0 && shell != nullptr && shell->pRuin != nullptr) {
        Decay(v, shell);
      } else if (shell != nullptr && shell->pDieByFire != nullptr) {
        // Shifted by one so that undamaged (-1) is stored as 0 and stage 0 as 1.
        v.DamageStageShown = static_cast<BYTE>(m_iDamageStage + 1);
      }
    }
    if ((v.Vis & kW3VisKnown) != 0) v.DrawFlags |= 1;
    if ((u & kW3UpdInvisibility) != 0 && g_W3ServerHooks.pfnInvisibility != nullptr) {
      const float b = g_W3ServerHooks.pfnInvisibility(e);
      if (b > 0.0001f) {
        // Full invisibility (b = 1) still leaves an alpha of 0.35. The value is assigned, not
        // multiplied, and the death fade can lower it further.
        v.fAlpha = 1.0f - 0.65f * b;
        v.fInvisible = b;
        v.DrawFlags |= 2;
      }
    }
    if ((u & kW3UpdAnimation) != 0) {
      // CrossFade needs the animation from before the choice to see whether it changed.
      CW3ObjectInstance* before = v.pAnim;
      CW3ObjectInstance* anim = v.pAnim;
      float pos = v.fAnimPos;
      DWORD age = v.Age;
      bool kept = false;
      bool stateChanged = false;
      bool chosen = false;
      if (g_W3ServerHooks.pfnChooseAnimation != nullptr) {
        // The hook replaces the built-in choice as a whole; the animation effects below are
        // started for the built-in choice alone.
        chosen = g_W3ServerHooks.pfnChooseAnimation(this, e, &anim, &pos, &age, &kept, &stateChanged);
      } else {
        SW3AnimChoice choice;
        choice.pAnim = anim;
        choice.fPos = pos;
        choice.Age = age;
        chosen = ChooseAnimation(this, e, &choice);
        anim = choice.pAnim;
        pos = choice.fPos;
        age = choice.Age;
        kept = choice.bKeep;
        stateChanged = choice.bStateChanged;
        if (chosen && stateChanged && choice.pEffectSet != nullptr) {
          // The effects bound to the new animation start with the action.
          W3AnimEffectTable table(static_cast<std::size_t>(choice.pEffectSet->GetCount()));
          // Row i belongs to item i of the effect set. A sub-item without an object is skipped but
          // its row stays, so iEffectRow still points at the right one.
          for (std::size_t i = 0; i < table.size(); ++i) {
            for (const SVisualSubItem& sub : choice.pEffectSet->items[i].subItems) {
              if (sub.pObject != nullptr) table[i].push_back(sub.pObject);
            }
          }
          // An attack's effects follow the weapon's cycle from its start (a
          // weapon between two cycles: from the frame it was last readied);
          // the others start with the action.
          const CAttackPart* attack = CAAttack::GetAttackPart(e);
          const CWeapon* weapon = CAAttack::GetReadiedWeapon(e);
          const BYTE state = W3AnimBytes(this, e)[kW3AnimByteState];
          if (state == kW3ActAttack && attack != nullptr && weapon != nullptr && weapon->m_dwBaseReload != 0) {
            const DWORD start = weapon->m_fCycleStartTime > 0.0f
                                    ? static_cast<DWORD>(weapon->m_fCycleStartTime)
                                    : attack->m_dwReadiedFrame * static_cast<DWORD>(GameServer::kGameTimePerFrame);
            // The speed is the animation's length over the base reload time: a 1,000 ms animation
            // on a 2,000 ms reload gives 0.5. The test above keeps the divisor from being 0.
            StartAnimationEffects(table, choice.iEffectRow, start,
                                  static_cast<float>(GetAnimLengthMs(anim)) / static_cast<float>(weapon->m_dwBaseReload));
          } else {
            // Turns thirtieths of a second into milliseconds, 45 into 1,500. Multiplying first
            // keeps the part that an early integer division would drop.
            StartAnimationEffects(table, choice.iEffectRow, e->dwKeptWord * 1000 / 30, 1.0f);
          }
        }
      }
      // With nothing chosen and nothing kept, the view falls back to the first item of the type's
      // default set, or to no animation without a type.
      if (!chosen && !kept) {
        anim = type != nullptr ? type->vsDefault.GetFirst() : nullptr;
        pos = 0.01f;
      }
      v.pAnim = anim;
      v.fAnimPos = pos;
      v.Age = age;
      // Has to come after the new animation and position are stored in the view, because the blend
      // compares them with the previous ones.
      CrossFade(v, before, stateChanged);
    }
    if ((u & kW3UpdPlace) != 0) PlaceFromServer();
    if ((u & kW3UpdColour) != 0) {
      const bool fixed = type != nullptr && (type->dwFlags & kW3eTypeFixedColour) != 0 &&
                         (type->dwFlags & kW3eTypeFixedColourOff) == 0;
      v.Colour = fixed ? type->VisualObject.dwColor : W3EntityColour(e);
      // A disguise: an enemy viewer sees the entity in its own colour.
      if (const EntityTriggerPart* triggers = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->GetTriggerPart(e) : nullptr) {
        for (int i = 0; i < triggers->GetCount(); ++i) {
          const _EntityTriggerElement* trigger = triggers->GetAt(i);
          if (trigger == nullptr || (trigger->m_dwFlags & kW3eTriggerDisguise) == 0) continue;
          // OwnerSeen dates from the last full update, so the relation is that of the owner this
          // view saw.
          if (GetPlayerRelation(m_ViewPlayer, v.OwnerSeen) == kRelationEnemy && m_ViewPlayer < kPlayerSlotCount) {
            v.Colour = g_aPlayerRecords[m_ViewPlayer].dwDisplayColor;
          }
        }
      }
    }
    // Runs after the colour and alpha steps because it changes their results; earlier, the grey
    // would be overwritten by the owner's colour.
    if ((u & kW3UpdDeath) != 0 && e->DeadTime != 0) {
      DeathFade(v, e);
      if (v.bGone != 0) return;
    }
    if ((u & kW3UpdSeen) != 0) v.bSeen = 1;
  } else if ((m_Flags & kW3Detached) != 0 && v.pAnim != nullptr && v.pAnim->pObject != nullptr) {
    // The free-running animation of a detached copy.
    const LONG frames = v.pAnim->pObject->GetAnimFrameCount(v.pAnim->lUserValue);
    // 0.03 frames per ms is 30 frames a second. With frames = 29 and speed 1, 500 ms give 15 / 30
    // = 0.5. The position is not wrapped here and grows past 1.
    v.fAnimPos = m_fFreeSpeed * static_cast<float>(now - m_FreeStart) * 0.03f / static_cast<float>(frames + 1);
  }
  if ((u & kW3UpdDropFinished) != 0) DropFinished();
}

// Counts from the server's DeadTime, not from m_DeathTime. Up to 3,000 ms nothing fades; then the
// colour turns grey within a second while the alpha falls to 0 at 18,000 ms.
void CW3Entity::DeathFade(SW3EntityView& v, const SEntity* e) {
  const DieShell* shell = W3eDieShell(e->pType);
  LONG t = static_cast<LONG>(W3GameTime() - e->DeadTime);
  // A shell with flag 4 is held at time 0, so its body neither fades nor goes.
  if (shell != nullptr && (shell->cFlags & 4) != 0) t = 0;
  // A building whose shell has no fire death stops showing its animation as soon as it is dead.
  if (m_Id.kind == 2 && (shell == nullptr || shell->pDieByFire == nullptr)) v.pAnim = nullptr;
  if (t > kW3eFadeGone) {
    v.bVisible = 0;
    v.bGone = 1;
    return;
  }
  if (t <= kW3eFadeStart) return;
  t -= kW3eFadeStart;
  // At 10,500 ms after death t is 7,500, which halves the alpha. Multiplying keeps a lower alpha
  // from invisibility. The console variable turns off this line alone; the greying and the end at
  // 18,000 ms remain.
  if (!IsDieFadeDisabled()) v.fAlpha *= 1.0f - static_cast<float>(t) / kW3eFadeLength;
  if (t > 1000) {
    v.Colour = (v.Colour & 0xFF000000u) | (kW3eGrey << 16) | (kW3eGrey << 8) | kW3eGrey;
  } else {
    v.Colour = W3eTowardsGrey(v.Colour, static_cast<float>(t) * 0.001f);
  }
}

// Spreads the ruin's phases over the decay time and starts those that have come due. With 5 phases
// and flag 2 clear, d is 4, so 3,000 ms after death h is 0.5 and phase 2 is reached.
void CW3Entity::Decay(SW3EntityView& v, const DieShell* shell) {
  LONG p = shell->pRuin->Phases.GetCount();
  // With flag 2 the last phase is left out of the count.
  if ((shell->pRuin->ucFlags & 2) != 0) --p;
  const LONG d = p - 1;
  if (d < 0) return;
  if (v.DecayPhase != 255 && static_cast<LONG>(v.DecayPhase) >= d) return;
  const float h = static_cast<float>(static_cast<LONG>(W3GameTime() - m_DeathTime)) / kW3eDecayLength;
  if (h >= 1.0f) {
    // The decay time is over: the stage attachments are stopped without a cap on their fade, and
    // storing d makes the test above return from now on.
    StopAttachments(kW3AttStage, 0);
    v.DecayPhase = static_cast<BYTE>(d);
    return;
  }
  const LONG m = XxxFloatToInt(h * static_cast<float>(d));
  if (m == static_cast<LONG>(v.DecayPhase)) return;
  const DWORD now = W3GameTime();
  // Also starts phases skipped between two updates: going from phase 0 to m = 2 starts phases 1
  // and 2, so a slow update rate loses none.
  for (LONG i = v.DecayPhase == 255 ? 0 : v.DecayPhase + 1; i <= m; ++i) {
    if (i >= shell->pRuin->Phases.GetCount()) break;
    const SBuildPhaseStep& step = shell->pRuin->Phases[static_cast<int>(i)];
    // Flag 1 makes a looping effect; otherwise it lasts for the step's own duration. Either way it
    // starts now, not when the phase came due.
    CW3EntityDummy* d = (step.dwFlags & 1) != 0 && step.pStartEffect != nullptr
                            ? NewAttachment(step.pStartEffect, now, kW3AttLoop)
                            : AddEffect(step.pStartEffect, now, step.dwStartEffectDuration);
    if (d != nullptr) d->MarkStage(static_cast<BYTE>(i));
  }
  v.DecayPhase = static_cast<BYTE>(m == d ? m - 1 : m);
}

// Blends between two poses of the same 3-D object. BlendStart 0 means no blend is running;
// meanwhile the previous animation and position follow the current ones, and during a blend they
// stay at the pose shown before the change.
void CW3Entity::CrossFade(SW3EntityView& v, CW3ObjectInstance* before, bool stateChanged) {
  const DWORD now = W3GameTime();
  const auto objectOf = [](const CW3ObjectInstance* a) { return a != nullptr ? a->pObject : nullptr; };
  if (v.pPrevAnim != nullptr && v.BlendStart == 0) {
    const bool sameObject = objectOf(v.pAnim) == objectOf(v.pPrevAnim);
    const bool changed = v.pAnim != before || stateChanged;
    // A change to a different object is shown at once, with no blend.
    v.BlendStart = sameObject && changed ? now : 0;
  }
  if (v.BlendStart != 0) {
    const DWORD elapsed = now - v.BlendStart;
    if (objectOf(v.pAnim) == objectOf(v.pPrevAnim) && elapsed < kW3eBlendMs) {
      // A blend begun at 10,000 ms stands at 0.5 at 10,100 and 1.0 at 10,200; at 10,201 the test
      // above ends it.
      v.fBlend = static_cast<float>(elapsed) * 0.005f;
    } else {
      v.BlendStart = 0;
      v.pPrevAnim = v.pAnim;
    }
  }
  // Also reached in the call that ends a blend, so the next change starts from an up-to-date pose.
  if (v.BlendStart == 0) {
    v.pPrevAnim = v.pAnim;
    v.fPrevAnimPos = v.fAnimPos;
  }
}

// ---------------------------------------------------------------- small services

void CW3Entity::OnDeath() {
  // Attachments of a building get a cap of 1 ms and so end practically at once, those of other
  // entities up to 3,000 ms.
  const DWORD cap = m_Id.kind == 2 ? 1 : 3000;
  for (_VElement* a = m_Attachments.head; a != nullptr; a = a->next) {
    CW3EntityDummy* d = static_cast<CW3EntityDummy*>(a);
    // Trigger attachments get the 3,000 ms limit even on a building. Those flagged kW3AttAdded
    // match neither case and run on.
    if ((d->Flags & kW3AttTrigger) != 0 && (d->Flags & kW3AttAdded) == 0) {
      d->Stop(W3AttachmentFade(*d, 3000));
    } else if ((d->Flags & (kW3AttTrigger | kW3AttAdded)) == 0) {
      d->Stop(W3AttachmentFade(*d, cap));
    }
  }
  m_Flags |= kW3Dying;
  m_Colour = 0;
  // Decay and the views' DeathTimeSeen count from this time.
  m_DeathTime = W3GameTime();
}

// The source must be another entity, since this one's object uses and attachments are dropped
// before the source's are read. The track strip, the chain link and the blink are not copied.
void CW3Entity::CloneDetached(const CW3Entity& s) {
  m_Flags = s.m_Flags;
  m_DeathTime = s.m_DeathTime;
  m_CorpseTime = s.m_CorpseTime;
  m_Views = s.m_Views;
  m_ViewPlayer = s.m_ViewPlayer;
  m_ViewIndex = s.m_ViewIndex;
  // Looked up again in the copy's own vector; the source's pointer would lead into the source's
  // views.
  m_pView = m_Views.empty() ? nullptr : GetView(m_ViewIndex);
  m_MapId = s.m_MapId;
  m_Pos = s.m_Pos;
  m_Centre = s.m_Centre;
  m_Scale = s.m_Scale;
  m_Dir = s.m_Dir;
  m_Up = s.m_Up;
  m_World = s.m_World;
  m_fYaw = s.m_fYaw;
  m_fRadius = s.m_fRadius;
  m_PhaseTimes = s.m_PhaseTimes;
  m_BuildTimes = s.m_BuildTimes;
  m_ProduceTime = s.m_ProduceTime;
  m_bProduceEnded = s.m_bProduceEnded;
  m_NamedAnimStart = s.m_NamedAnimStart;
  m_NamedAnim = s.m_NamedAnim;
  m_TypeFlags = s.m_TypeFlags;
  m_BoreTime = s.m_BoreTime;
  m_bAnimEffects = s.m_bAnimEffects;
  m_iPulseUid = s.m_iPulseUid;
  for (int i = 0; i < 3; ++i) m_PulseColour[i] = s.m_PulseColour[i];
  m_SelectedBy = s.m_SelectedBy;
  m_nSounds = s.m_nSounds;
  m_iDamageStage = s.m_iDamageStage;
  m_FreeStart = s.m_FreeStart;
  m_fFreeSpeed = s.m_fFreeSpeed;
  m_nUpgradePhases = s.m_nUpgradePhases;
  m_pUpgradeSet = s.m_pUpgradeSet;
  // The named animation's instance lives in the entity: a copied view that
  // shows it points at the copy's own, which outlives the source.
  m_NamedInstance = s.m_NamedInstance;
  for (SW3EntityView& view : m_Views) {
    if (view.pAnim == &s.m_NamedInstance) view.pAnim = &m_NamedInstance;
    if (view.pPrevAnim == &s.m_NamedInstance) view.pPrevAnim = &m_NamedInstance;
  }
  // The copied views may show objects the source loaded itself: the copy
  // holds uses of its own.
  m_ObjectUses.ReleaseAll();
  m_ObjectUses.AddUsesOf(s.m_ObjectUses);
  // The copy keeps the effects bound to the running animation.
  m_Attachments.DeleteAll();
  for (_VElement* a = s.m_Attachments.head; a != nullptr; a = a->next) {
    const CW3EntityDummy* source = static_cast<const CW3EntityDummy*>(a);
    // Other attachments stay with the source alone.
    if ((source->Flags & kW3AttAnimBound) == 0) continue;
    CW3EntityDummy* copy = XxxNewStruct<CW3EntityDummy>(0);
    copy->CopyFrom(*source);
    m_Attachments.AddTail(copy);
  }
  m_Id = EntityId();
  m_Flags |= kW3Detached;
  // Comes last so that the copied attachments are stopped too. It replaces the copied death time
  // with the present one and picks its cap from the reset m_Id, not from the source's kind.
  OnDeath();
}

void CW3Entity::PlayNamedAnimation(const char* name, LONG startTime) {
  // A null name is stored as an empty string, because a std::string cannot be built from null.
  m_NamedAnim = name != nullptr ? name : "";
  m_NamedAnimStart = startTime;
}

namespace {

// The trigger highlight of an entity is the blink of its visual entity.
bool StartVisualTriggerHighlight(SEntity* entity, LONG length) {
  if (entity->pVisual == nullptr) return false;
  static_cast<CW3Entity*>(entity->pVisual)->StartBlink(length);
  return true;
}
// The comma expression stores the function in the trigger side's pointer during static
// initialization; the constant itself just carries that side effect.
const bool g_bVisualTriggerHighlight = (g_pfnTriggerStartHighlight = &StartVisualTriggerHighlight, true);

}  // namespace

void CW3Entity::StartBlink(LONG count) {
  m_iBlinkCount = count;
  // 0 stands for no blink in GetBlink, so a blink started at game time 0 does not show.
  m_BlinkStart = W3GameTime();
}

void CW3Entity::MarkTargeted(DWORD time) {
  m_iBlinkCount = 1;
  m_BlinkStart = time;
}

// Reading also ends the blink: the first call after its time has run out resets both fields, and
// later calls return at once.
float CW3Entity::GetBlink() {
  if (m_BlinkStart == 0) return 0.0f;
  const DWORD elapsed = W3GameTime() - m_BlinkStart;
  // A blink takes 256 ms, and the dark half of the last one is cut off: 3 blinks last 3 * 256 -
  // 128 = 640 ms, a single one 128 ms. The signed comparison lets a start time slightly in the
  // future count as running.
  if (static_cast<LONG>(elapsed) < m_iBlinkCount * 256 - 128) {
    // Several blinks alternate by the low byte of the elapsed time, 0.6 up to 128 and 0 above it.
    return m_iBlinkCount > 1 && (elapsed & 0xFFu) > 128 ? 0.0f : 0.6f;
  }
  m_BlinkStart = 0;
  m_iBlinkCount = 0;
  return 0.0f;
}

void CW3Entity::SetSelectedBy(int player) {
  // One bit per player in a 16-bit word: player 3 sets 0x0008. Other numbers are ignored.
  if (player >= 0 && player < 16) m_SelectedBy = static_cast<WORD>(m_SelectedBy | (1u << player));
}

void CW3Entity::ClearSelectedBy(int player) {
  if (player >= 0 && player < 16) m_SelectedBy = static_cast<WORD>(m_SelectedBy & ~(1u << player));
}

void CW3Entity::ShowPulse(LONG triggerUid, DWORD colour, float amplitude, float period, bool hasColour) {
  // Leaves a pulse that is already running as it is.
  if (!hasColour || m_Id.kind == 2) return;
  float x = 1.0f;
  if (period > 0.0f) {
    const float now = static_cast<float>(W3GameTime());
    // Swings between 1 - 2 * amplitude and 1, so 0.25 gives 0.5 to 1. A whole wave takes twice the
    // period, as the sine's argument grows by pi per period. Without a period x stays 1.
    x = 1.0f - amplitude + amplitude * std::sin(3.14159265f / period * now);
  }
  m_Flags |= kW3HasPulse;
  m_iPulseUid = triggerUid;
  // The colour 0xFF8000 at x = 0.5 gives 0.5, about 0.25 and 0. The next full update copies the
  // values into the view.
  m_PulseColour[0] = x * static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
  m_PulseColour[1] = x * static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
  m_PulseColour[2] = x * static_cast<float>(colour & 0xFFu) / 255.0f;
}

// One pulse is held at a time, the last one shown. Comparing the uid keeps an earlier trigger's
// stop from ending a later trigger's pulse.
void CW3Entity::StopPulse(LONG triggerUid) {
  // Showing the next trigger's pulse of the entity's chain comes with the
  // trigger effects.
  if ((m_Flags & kW3HasPulse) != 0 && triggerUid == m_iPulseUid) m_Flags &= static_cast<WORD>(~kW3HasPulse);
}
