/*
 * Shows a unit's head model as an idle or talking portrait and decides at each paint how to draw
 * it. Open, Hold, Talk and OnUnitSpeaks set the model, animation and times; Draw reads them later,
 * ends what has run out and picks one way of drawing. Closing and holding run on game time, while
 * talking and blending run on GetTickCount, so values of the two clocks must not be mixed. A zero
 * in the close, hold, blend or pause field means that nothing of the kind is going on.
 */
#include "game/panels/UnitPortrait.h"

#include <cstdlib>
#include <cstdint>
#include <map>
#include <string>

#include "engine/objects/W3Object.h"
#include "platform/d3d9/D3DXMath.h"
#include "files/Console.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiHooks.h"
#include "game/interface/MapView.h"
#include "game/panels/InfoPanelIcon.h"
#include "gameserver/server/GameServer.h"
#include "gamedata/entities/EntityType.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiRetiredObjects.h"
#include "platform/win32/Win32Time.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

namespace {

constexpr char kPortraitMipBiasVariable[] = "gfx_MipBiasForUnitPortrait";
constexpr float kPortraitDefaultMipBias = -0.15f;
// Entity id kind of buildings.
constexpr signed char kPortraitBuildingKind = 2;
// Game time per attachment frame.
constexpr DWORD kPortraitAttachmentFrameMs = 33;

IUnitPortraitCalls g_DefaultPortraitCalls;
IUnitPortraitCalls* g_pPortraitCalls = &g_DefaultPortraitCalls;

DWORD PortraitGameNow() { return UnitPortraitCalls().GameTime(); }

// A console variable's number, or the fallback without a console or the
// variable.
float PortraitVariable(const char* name, float fallback) {
  if (g_pConsole == nullptr || g_pConsole->FindVariable(name) <= 0) return fallback;
  return ui::ConsoleNumber(name);
}

// With 30 frames the generator's first number, 16838, gives frame 16838 % 30 = 8. A null model or
// a frame count of zero skips the modulo, which would divide by zero, and returns the raw number.
int PortraitRandomFrame(CW3Object* model, INT animation) {
  const int value = UnitPortraitCalls().Random();
  const LONG frames = model != nullptr ? model->GetAnimFrameCount(animation) : 0;
  return frames != 0 ? value % frames : value;
}

// The first visual's instance of a visual set, or null.
CW3ObjectInstance* PortraitFirstInstance(const SVisualSet& set) { return set.GetFirst(); }

}  // namespace

// The light is written only on success; on failure the caller's record stays as it was. The map is
// selected and its layers blended before the entry is read, because the entry comes from the
// environment's current state.
bool UnitPortraitEnvironmentLight(CMap* map, DWORD gameTime, SPortraitLight* light) {
  CMapEnvironment* environment =
      map != nullptr && map->m_pScenario != nullptr ? map->m_pScenario->pEnvironment : nullptr;
  if (light == nullptr || environment == nullptr || !environment->IsReady()) return false;
  environment->SelectMap(map, gameTime);
  environment->UpdateLayerBlend();
  const MapEnvironmentEntry* entry = environment->GetCurrentEntry();
  if (entry == nullptr || entry->bObjectLightSetPresent == 0) return false;
  light->bEnabled = true;
  light->iPresetB = static_cast<LONG>(entry->dwObjectLightSetA);
  light->iPresetC = static_cast<LONG>(entry->dwObjectLightSetB);
  light->fWeight = entry->fObjectLightSetWeight;
  return true;
}

// ---- Default calls ------------------------------------------------------------

DWORD IUnitPortraitCalls::GameTime() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
}
LONG IUnitPortraitCalls::ServerFrame() { return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0; }
SEntity* IUnitPortraitCalls::CurrentEntity() { return g_UiCommander.GetCurrent().Resolve(); }
bool IUnitPortraitCalls::IsCurrentEntity(const SEntity* speaker) {
  const SEntity* current = CurrentEntity();
  return current != nullptr && speaker != nullptr && current->Id.SameEntity(speaker->Id);
}
void IUnitPortraitCalls::FocusSelection() { ui::FocusSelection(); }
void IUnitPortraitCalls::FollowCurrent(DWORD duration) {
  ui::globals::FollowEntities(SEntityIdGroup(g_UiCommander.GetCurrent()), duration);
}
bool IUnitPortraitCalls::GetBuildingLight(SEntity* building, SPortraitLight* light) {
  // The world renderer draws the map view; without it there is no light.
  if (building == nullptr || g_pMapView == nullptr || !g_pMapView->IsRendererReady()) return false;
  return UnitPortraitEnvironmentLight(building->mpPos.GetMap(), GameTime(), light);
}
void IUnitPortraitCalls::SetLight(CW3Object* model, bool on, LONG presetB, LONG presetC, float weight) {
  if (model != nullptr) model->BlendLightSets(on, presetB, presetC, weight);
}
CW3Texture* IUnitPortraitCalls::GetHeadPicture(const SEntityType* type) { return InfoPanelTypeIcon(type); }
DWORD IUnitPortraitCalls::GetEntityColour(const SEntity*) { return 0xFFFFFFFFu; }
SObjectDrawState* IUnitPortraitCalls::GetDrawState(CW3ObjectInstance* instance) {
  // operator[] makes a default record when an instance is first asked for. A std::map does not
  // move its elements, so a pointer handed out stays good while records for other instances are
  // added.
  static std::map<const CW3ObjectInstance*, SObjectDrawState> states;
  return instance != nullptr ? &states[instance] : nullptr;
}
DWORD IUnitPortraitCalls::GetRendererWord() { return 0; }
// A generator of the portraits' own: the C library's is shared with the
// graphics driver, which draws from it on threads of its own, so a talking
// head's frame would follow what the driver did.
int IUnitPortraitCalls::Random() {
  static std::uint32_t state = 1;
  // The unsigned product wraps by definition. From state 1 the next state is 1103527590, whose
  // upper half is 16838; the mask drops the top bit, so the answer is never negative.
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

IUnitPortraitCalls& UnitPortraitCalls() { return *g_pPortraitCalls; }
// Keeps the bare pointer without owning it, so the installed object must outlive its use. The
// pointer never becomes null here, which lets UnitPortraitCalls dereference it unchecked.
void SetUnitPortraitCalls(IUnitPortraitCalls* calls) {
  g_pPortraitCalls = calls != nullptr ? calls : &g_DefaultPortraitCalls;
}

// ---- CUnitPortrait ------------------------------------------------------------

CUnitPortrait::CUnitPortrait() : CGuiWoView(UNITPORTRAIT_NAME, UNITPORTRAIT_RECT) {}

CUnitPortrait::CUnitPortrait(const char* name, const SRect& rect, CW3Object* model, DWORD seconds)
    : CGuiWoView(name, rect) {
  LoadLayout((std::string("Gui\\Gameui\\") + (name != nullptr ? name : "") + ".xml").c_str());
  Open(model, seconds);
}

// Draw may have handed this window to the retired objects, so it is forgotten there before it
// dies.
CUnitPortrait::~CUnitPortrait() { GuiForgetRetiredObject(this); }

// Seconds become a game time: 5 seconds at game time 12000 set the closing time 17000, while 0
// sets none.
void CUnitPortrait::Open(CW3Object* model, DWORD seconds) {
  SetWorldObject(model, UNITPORTRAIT_ANIM_IDLE);
  m_dwCloseTime = seconds != 0 ? PortraitGameNow() + seconds * 1000 : 0;
  SetAlwaysOnTop(true);
  m_dwBlendStart = 0;
  // SetWorldObject above raises this flag for a new model. Clearing it afterwards lets the first
  // talk blend in from the idle pose.
  m_bSkipNextBlend = false;
  m_dwPauseTick = 0;
}

void CUnitPortrait::SetCloseTime(DWORD ms) { m_dwCloseTime = ms != 0 ? PortraitGameNow() + ms : 0; }

// Until this time SetWorldObject refuses changes, so the speaker's model has to be in place before
// the hold begins. The type is a bare pointer that DrawOverObject reads, and must live as long as
// the hold.
void CUnitPortrait::Hold(DWORD ms, const SEntityType* type) {
  m_dwHoldUntil = PortraitGameNow() + ms;
  m_pHoldType = type;
}

INT CUnitPortrait::SetWorldObject(CW3Object* object, INT animation) {
  if (IsHeld(PortraitGameNow())) return UNITPORTRAIT_E_REFUSED;
  if (object != m_pWorldObject) {
    // A running blend remembers a frame of the old model, which means nothing for the new one. It
    // is dropped, and the next talk starts without a blend.
    m_dwBlendStart = 0;
    m_bSkipNextBlend = true;
    return CGuiWoView::SetWorldObject(object, animation);
  }
  if (m_nAnimation > 0 || m_dwBlendStart != 0) return UNITPORTRAIT_E_REFUSED;
  return CGuiWoView::SetWorldObject(object, animation);
}

void CUnitPortrait::StartTalk(DWORD now, DWORD duration) {
  if (m_bSkipNextBlend) {
    m_bSkipNextBlend = false;
  } else {
    m_dwBlendStart = now;
    // The frame must be read before SetAnimation switches the animation, since the blend starts
    // from the pose now on show.
    m_nBlendFromFrame = GetCurrentFrame();
    m_nBlendFromAnimation = UNITPORTRAIT_ANIM_IDLE;
  }
  m_dwTalkStart = now;
  m_dwTalkDuration = duration;
  SetAnimation(UNITPORTRAIT_ANIM_TALK);
  m_nFrameOffset = PortraitRandomFrame(m_pWorldObject, m_nAnimation);
}

// Restarts a talk that is already running, unlike OnUnitSpeaks, which lets it finish. Two
// animations are needed because the talk animation has index 1.
void CUnitPortrait::Talk(DWORD duration, bool ignoreHold) {
  if (!ignoreHold && IsHeld(PortraitGameNow())) return;
  if (m_pWorldObject == nullptr || m_pWorldObject->GetAnimCount() < 2) return;
  StartTalk(GetTickCount(), duration);
}

void CUnitPortrait::OnUnitSpeaks(const SEntity* speaker, DWORD duration) {
  if (IsHeld(PortraitGameNow())) return;
  if (!UnitPortraitCalls().IsCurrentEntity(speaker)) return;
  if (m_pWorldObject == nullptr || m_pWorldObject->GetAnimCount() < 2 || m_nAnimation > 0) return;
  StartTalk(GetTickCount(), duration);
}

bool CUnitPortrait::IsTalking() const { return m_nAnimation > 0 || m_dwBlendStart != 0; }

void CUnitPortrait::SetPaused(bool pause) {
  const DWORD now = GetTickCount();
  if (pause) {
    m_dwPauseTick = now;
    m_Animator.Pause();
    return;
  }
  if (m_dwPauseTick == 0) return;
  // Start times move forward by the length of the pause, so the elapsed time is unchanged. A talk
  // begun at 1000, paused at 1500 and resumed at 4500 gets the start 4000 and is still 500 ms old.
  // A blend start of 0 stays 0, as adding to it would start a blend.
  const DWORD paused = now - m_dwPauseTick;
  if (m_dwBlendStart != 0) m_dwBlendStart += paused;
  m_dwTalkStart += paused;
  m_dwPauseTick = 0;
  m_Animator.Resume();
}

void CUnitPortrait::DrawView() { CGuiWoView::Draw(); }

INT CUnitPortrait::Draw() {
  IUnitPortraitCalls& calls = UnitPortraitCalls();
  m_iLastDraw = 0;
  if (calls.ServerFrame() <= UNITPORTRAIT_FIRST_FRAME) return 1;
  const DWORD gameTime = calls.GameTime();
  if (m_dwCloseTime != 0 && gameTime > m_dwCloseTime) {
    // The window is inside the desktop's walk: it goes after the paint.
    GuiRetireObject(this);
    return 1;
  }
  SEntity* current = calls.CurrentEntity();
  if (m_dwHoldUntil != 0 && gameTime > m_dwHoldUntil) {
    // Zero also ends DrawOverObject's use of the held type. The current entity's head goes back
    // in; if it is the same model and still talking, SetWorldObject refuses and the talk goes on.
    m_dwHoldUntil = 0;
    SetWorldObject(current != nullptr ? UnitPortraitHeadModel(current->pType) : nullptr, UNITPORTRAIT_ANIM_IDLE);
  }
  if (m_dwCloseTime == 0 && GuiGetCapture() == this) calls.FocusSelection();
  if (PortraitVariable("ui_UnitPortraitOn", 1.0f) == 0.0f) {
    CW3Object* model = m_pWorldObject;
    // The base view draws without a model while the pointer is null. It is put back right after,
    // or the head would be lost when the variable is switched on again.
    m_pWorldObject = nullptr;
    DrawView();
    m_pWorldObject = model;
    m_iLastDraw = 1;
    return 1;
  }
  if (PortraitVariable("ui_UnitPortraitPicture", 0.0f) != 0.0f && current != nullptr) {
    if (GuiPushClipRect(GetObjectRect(), true)) {
      if (CW3Texture* picture = calls.GetHeadPicture(current->pType)) GuiDrawTexture(picture, m_ClientRect);
    }
    GuiPopClipRect();
    m_iLastDraw = 2;
    return 1;
  }
  if (m_pWorldObject == nullptr) {
    DrawView();
    m_iLastDraw = 3;
    return 1;
  }
  // During a pause the clock stands at the pause tick, so neither a talk nor a blend moves on. The
  // unsigned differences below stay right when GetTickCount wraps.
  const DWORD now = m_dwPauseTick != 0 ? m_dwPauseTick : GetTickCount();
  if (m_nAnimation > 0 && now - m_dwTalkStart > m_dwTalkDuration) {
    m_dwBlendStart = now;
    m_nBlendFromFrame = GetCurrentFrame();
    m_nBlendFromAnimation = UNITPORTRAIT_ANIM_TALK;
    SetAnimation(UNITPORTRAIT_ANIM_IDLE);
    m_nFrameOffset = PortraitRandomFrame(m_pWorldObject, UNITPORTRAIT_ANIM_IDLE);
  }
  SPortraitLight light;
  // A hold shows another speaker, so the current building's light is not used then.
  // GetBuildingLight is asked after the cheap checks because it selects the map and updates the
  // environment.
  if (m_dwHoldUntil == 0 && current != nullptr && current->Id.kind == kPortraitBuildingKind &&
      calls.GetBuildingLight(current, &light) && light.bEnabled) {
    const bool race = current->pType != nullptr && current->pType->dwDrawRaceUniqueId == UNITPORTRAIT_LIT_RACE;
    if (race) {
      calls.SetLight(m_pWorldObject, true, UNITPORTRAIT_LIT_PRESET, UNITPORTRAIT_LIT_PRESET, 1.0f);
    } else {
      calls.SetLight(m_pWorldObject, true, light.iPresetB, light.iPresetC, light.fWeight);
    }
    DrawView();
    // The light is set on the model, so it goes off right after the draw and does not reach later
    // draws of that model.
    calls.SetLight(m_pWorldObject, false, 0, 0, 0.0f);
    m_iLastDraw = 4;
    return 1;
  }
  if (m_dwBlendStart != 0) {
    const DWORD blend = m_nAnimation == UNITPORTRAIT_ANIM_TALK ? UNITPORTRAIT_BLEND_IN_MS : UNITPORTRAIT_BLEND_OUT_MS;
    const DWORD since = now - m_dwBlendStart;
    if (since < blend) {
      // The weight is the old pose's share and falls from 1 towards 0: 50 ms into the 200 ms blend
      // give 0.75, 250 ms into the 500 ms one give 0.5.
      m_fLastBlendWeight = 1.0f - static_cast<float>(since) / static_cast<float>(blend);
      m_pWorldObject->SetBlendAnim(m_nBlendFromAnimation, m_nBlendFromFrame, m_fLastBlendWeight);
      DrawView();
      m_pWorldObject->SetBlendAnim(-1, 0, 0.0f);
      m_iLastDraw = 5;
      return 1;
    }
    m_dwBlendStart = 0;
  }
  DrawView();
  m_iLastDraw = 3;
  return 1;
}

void CUnitPortrait::DrawOverObject() {
  if (m_pWorldObject == nullptr) return;
  IUnitPortraitCalls& calls = UnitPortraitCalls();
  D3DXMATRIX placement;
  D3DXMatrixIdentity(&placement);
  const LONG bone = m_pWorldObject->GetSlotNode(0);
  if (bone >= 0) {
    // The slot's bone is evaluated at the frame the head shows now, so the attached parts follow
    // its movement. Without a bone or a matrix the placement stays the identity.
    if (const D3DXMATRIX* matrix = m_pWorldObject->EvalAnim(m_nAnimation, GetCurrentFrame(), bone)) placement = *matrix;
  }
  // During a hold the current entity counts as null, so the parts are drawn in white and the
  // building's living visual is left out.
  const SEntity* current = m_dwHoldUntil == 0 ? calls.CurrentEntity() : nullptr;
  const SEntityType* type = m_dwHoldUntil != 0 ? m_pHoldType : (current != nullptr ? current->pType : nullptr);
  if (type == nullptr) return;
  const DWORD colour = current != nullptr ? calls.GetEntityColour(current) : 0xFFFFFFFFu;
  const DWORD gameTime = calls.GameTime();
  const auto draw = [&](CW3ObjectInstance* instance, LONG animation) {
    if (instance == nullptr || instance->pObject == nullptr) return;
    ResetDrawState(instance);
    CW3Object* object = instance->pObject;
    const LONG frames = object->GetAnimFrameCount(animation);
    // Attachments run on game time, apart from the head's own frame: at 3300 ms with a count of 29
    // this is 100 % 30 = 10. The added one keeps the divisor above zero for a count of 0.
    const DWORD frame = (gameTime / kPortraitAttachmentFrameMs) % static_cast<DWORD>(frames + 1);
    object->SetAnimFrame(animation, static_cast<LONG>(frame), static_cast<LONG>(gameTime));
    object->Draw(placement, colour, 1.0f, 1.0f);
  };
  if (PortraitFirstInstance(type->vsHead) != nullptr) {
    for (const SVisualSubItem& part : type->vsHead.items[0].subItems) draw(part.pObject, part.iAnimIndex);
  }
  const bool building = current != nullptr && current->Id.kind == kPortraitBuildingKind;
  if (building && PortraitFirstInstance(type->vsLiving) != nullptr) {
    draw(PortraitFirstInstance(type->vsLiving), type->vsLiving.items[0].iAnimIndex);
  }
}

void CUnitPortrait::ResetDrawState(CW3ObjectInstance* instance) {
  if (instance == nullptr || instance->pObject == nullptr) return;
  IUnitPortraitCalls& calls = UnitPortraitCalls();
  SObjectDrawState* state = calls.GetDrawState(instance);
  if (state == nullptr) return;
  *state = SObjectDrawState{};
  state->lWord1 = 3;
  state->dwRendererWord = calls.GetRendererWord();
}

INT CUnitPortrait::OnMouseEvent(const SGuiMouseEvent& event) {
  // Capture ends as soon as the left button is up or the portrait is disabled, which also stops
  // Draw from focusing the selection. This comes before the early return so that a disabled
  // portrait lets go too.
  if (GuiGetCapture() == this && !(event.bLeftHeld != 0 && !IsDisabled())) GuiSetCapture(nullptr, false);
  if (m_dwCloseTime != 0 || IsDisabled()) return 1;
  if (event.bLeftPressed != 0 && event.bDoubleClick == 0) GuiSetCapture(this, false);
  if (event.bRightPressed != 0) UnitPortraitCalls().FollowCurrent(UNITPORTRAIT_FOLLOW_MS);
  return 1;
}

CW3Object* UnitPortraitHeadModel(const SEntityType* type) {
  if (type == nullptr) return nullptr;
  CW3ObjectInstance* head = type->vsHead.GetFirst();
  return head != nullptr ? head->pObject : nullptr;
}

CUnitPortrait* CreateUnitPortrait(CGuiObject* parent) {
  CUnitPortrait* portrait = new CUnitPortrait();
  portrait->SetMipBias(PortraitVariable(kPortraitMipBiasVariable, kPortraitDefaultMipBias));
  if (parent != nullptr) parent->AddChild(portrait);
  return portrait;
}
