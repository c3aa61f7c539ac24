/*
 * Shows one icon of the info panel and turns presses on it into clicks for the panel. Each of the
 * four setters clears the icon through Reset and then records one source: an entity, a travelling
 * entity, an entity type or a ready picture. Draw looks the source up again on each call and
 * layers picture, border, lines and overlays inside a clip rectangle, so health and mana follow
 * the entity, while rank and queue count stay as SetEntity read them. The numbers behind the
 * overlays come from the InfoPanelRules functions. Progress, highlight and end marker have to be
 * set after the source, because Reset wipes them.
 */
#include "game/panels/InfoPanelIcon.h"

#include <string>

#include "core/containers/XxxTextTemplate.h"
#include "core/system/FloatRounding.h"
#include "engine/texture/W3Texture.h"
#include "game/interface/UiCommander.h"
#include "game/panels/InfoPanel.h"
#include "game/panels/InfoPanelRules.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/tables/GameData.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiTextureCache.h"
#include "platform/win32/Win32Time.h"
#include "ui/UiTextTable.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"

namespace {

// Gives null for a null or empty path and for a negative load result, so callers can pass what
// they get straight to InfoDrawIconPicture, which ignores null.
CW3Texture* InfoLoadIconPicture(const char* path) {
  CW3Texture* texture = nullptr;
  if (path == nullptr || path[0] == 0) return nullptr;
  if (static_cast<INT>(GuiLoadTexture(&texture, path, 0, 6)) < 0) return nullptr;
  return texture;
}

void InfoDrawIconPicture(CW3Texture* texture, const SRect& dest, const SRect* source = nullptr, DWORD colour = 0xFFFFFFFFu) {
  if (texture == nullptr) return;
  GuiDrawImage(texture, &dest, source, nullptr, colour, 0, 0, 1, nullptr, 0);
}

// A figure of the tool tip: rounded as (x + 1/2046).
std::string InfoTipFigure(float value) { return std::to_string(XxxFloatToInt(value)); }

// Accepts a null type, so SetEntity tests this before InfoIsRankless, which reads the type without
// a check.
bool InfoHasLevels(const SEntityType* type) { return type != nullptr && type->AttackShell && !type->AttackShell->levelUps.empty(); }

// The type whose units never show a rank.
constexpr DWORD kInfoRanklessTypeId = 213420755;
bool InfoIsRankless(const SEntityType* type) { return type->etiIndex.dwUniqueId == kInfoRanklessTypeId; }

}  // namespace

// An icon number of 0 or less counts as no icon. The picture is looked up anew on each call and
// not kept by the icon, so Draw goes through here whenever it shows an entity.
CW3Texture* InfoPanelTypeIcon(const SEntityType* type) {
  if (type == nullptr || !type->SelectShell || type->SelectShell->iIcon <= 0) return nullptr;
  return InfoLoadIconPicture(g_GameData.GetTexturePath(type->SelectShell->iIcon));
}

CW3Texture* InfoPanelProductIcon(const SEntityType* type) {
  if (type == nullptr) return nullptr;
  // A production picture needs a number above 0; otherwise the selection icon stands in for it.
  if (type->OnProduceShell && type->OnProduceShell->EntityCommandButton.iImageIndexNormal > 0)
    return InfoLoadIconPicture(g_GameData.GetTexturePath(type->OnProduceShell->EntityCommandButton.iImageIndexNormal));
  return InfoPanelTypeIcon(type);
}

CInfoPanelIcon::CInfoPanelIcon(const char* name) : CGuiButton(name, SRect{0, 0, 0, 0}) {
  m_pHpTex = InfoLoadIconPicture(INFOICON_HP);
  m_pHpBackTex = InfoLoadIconPicture(INFOICON_HP_BACK);
  m_pManaTex = InfoLoadIconPicture(INFOICON_MANA);
  m_pManaBackTex = InfoLoadIconPicture(INFOICON_MANA_BACK);
  m_pEndTex = InfoLoadIconPicture(INFOICON_END);
  // The rank array is indexed by the rank itself, so entries 0 and 1 stay null.
  // InfoPanelRankPicture gives 2 to 5 or -1 and so matches it.
  for (int n = 2; n <= 5; ++n)
    m_apRankTex[n] = InfoLoadIconPicture(("gui\\InfoPanel\\Rank" + std::to_string(n) + ".gtex").c_str());
  // File numbers start at 1 but entries at 0: numico1 lands in entry 0, which is what
  // InfoPanelCountPicture returns for a count of 1.
  for (int n = 1; n <= kInfoIconCountPictures; ++n)
    m_apCountTex[n - 1] = InfoLoadIconPicture(("Gui\\Ikons\\Overlay\\numico" + std::to_string(n) + ".gtex").c_str());
  m_pBorderTex = InfoLoadIconPicture(INFOICON_BORDER);
  Reset();
}

// The pictures belong to the texture cache.
CInfoPanelIcon::~CInfoPanelIcon() = default;

// Clears all four sources together, which keeps at most one of them set once a setter has written
// its own. Visibility is left alone; the setters turn it on themselves.
void CInfoPanelIcon::Reset() {
  m_pEntityType = nullptr;
  m_EntityId = EntityId();
  m_TravelId = EntityId();
  m_pPicture = nullptr;
  SetBackground(nullptr);
  m_fProgress = 0;
  m_bHighlight = false;
  m_nRank = 0;
  m_nCount = 0;
  m_bEndMarker = false;
}

// Keeps the id even when it resolves to nothing; the icon is then visible with rank and count at
// 0. Both are read once here, so a later level or queue change shows only after another call.
void CInfoPanelIcon::SetEntity(const EntityId& id) {
  Reset();
  m_EntityId = id;
  SetVisible(true);
  const SEntity* entity = id.Resolve();
  if (entity == nullptr) return;
  if (InfoHasLevels(entity->pType) && !InfoIsRankless(entity->pType)) {
    // Levels count from 0 and ranks from 1: level 0 becomes rank 1, which has no picture, and
    // level 1 becomes rank 2, the first that has one.
    if (const CAttackPart* attack = CAAttack::GetAttackPart(entity)) m_nRank = attack->m_iLevel + 1;
  }
  if (g_pCAProduce != nullptr && g_pCAProduce->HasProduceData(entity))
    m_nCount = static_cast<INT>(g_pCAProduce->GetQueuedCount(entity));  // running and waiting items
}

// SetProgress must follow this call, since Reset puts the progress back to 0 and with it the full
// shade.
void CInfoPanelIcon::SetTravellingEntity(const EntityId& id) {
  Reset();
  m_TravelId = id;
  SetVisible(true);
}

void CInfoPanelIcon::SetEntityType(const SEntityType* type) {
  Reset();
  m_pEntityType = type;
  SetVisible(true);
}

void CInfoPanelIcon::SetGroupPicture(CW3Texture* picture, INT value) {
  Reset();
  m_pPicture = picture;
  m_nGroupValue = value;
  SetVisible(true);
}

// Asks whether the ids are live, so an icon whose entity has gone no longer counts as set and
// OnMouseEvent passes no click on.
bool CInfoPanelIcon::IsSet() const {
  return m_pEntityType != nullptr || m_EntityId.IsLive() || m_TravelId.IsLive() || m_pPicture != nullptr;
}

// Picks the text by source: a type gives its name, an entity its name with health and mana, a
// picture the summary of a control group. An icon without a source gets an empty tip.
void CInfoPanelIcon::BuildToolTip() {
  if (m_pEntityType != nullptr) {
    SetToolTip(m_pEntityType->szName.GetText());
    return;
  }
  const SEntity* entity = m_EntityId.Resolve();
  if (entity == nullptr) entity = m_TravelId.Resolve();
  if (entity != nullptr) {
    CXxxString hp, mana;
    CUiTextTable::Get(hp, 77);
    CUiTextTable::Get(mana, 88);
    std::string tip = entity->pType != nullptr ? entity->pType->szName.GetText() : "";
    tip += "\n" + std::string(hp.GetText()) + ": " + InfoTipFigure(entity->fHp) + " /" + InfoTipFigure(entity->fMaxHp);
    // The mana line is left out for a maximum of 0, so units without mana show health only.
    if (entity->fMaxMana != 0.0f)
      tip += "\n" + std::string(mana.GetText()) + ": " + InfoTipFigure(entity->fMana) + " /" + InfoTipFigure(entity->fMaxMana);
    SetToolTip(tip.c_str());
    return;
  }
  if (m_pPicture == nullptr) {
    SetToolTip("");
    return;
  }
  // Group pictures start at icon 5: icon 5 stands for group 0, which the title shows as 1. The
  // range check must come before GetGroup is asked for the group.
  const int group = GetIndex() - 5;
  if (group < 0 || group >= kUiGroupCount) return;
  const SEntityIdGroup& members = g_UiCommander.GetGroup(group);
  LONG living = 0;
  const SEntity* first = nullptr;
  for (LONG i = 0; i < members.iCount; ++i) {
    const SEntity* member = members.aIds[i].Resolve();
    // Members that no longer resolve or are already dying are left out of the count.
    if (member == nullptr || (g_pCADie != nullptr && g_pCADie->IsDead(member))) continue;
    if (first == nullptr) first = members.aIds[0].Resolve();
    ++living;
  }
  if (living == 0) return;
  CXxxString groupText, containsText;
  CUiTextTable::Get(groupText, 95);
  // Text 96 is unused in the table: the units' text is number 97.
  CUiTextTable::Get(containsText, first != nullptr && first->Id.kind == 2 ? 98 : 97);
  CXxxTextTemplate title(groupText);
  title.Parse();
  title.SetArgCopy(CXxxString(std::to_string(group + 1).c_str()));
  CXxxTextTemplate contains(containsText);
  contains.Parse();
  contains.SetArgCopy(CXxxString(std::to_string(living).c_str()));
  const std::string tip = std::string(title.Build().GetText()) + "\n" + contains.Build().GetText();
  SetToolTip(tip.c_str());
}

// Draws the health line and, for a finished entity with mana, the mana line. A disabled icon has
// neither.
void CInfoPanelIcon::DrawLines(const SEntity* entity, const SRect& client) {
  if (IsDisabled()) return;
  auto line = [&](float value, float maximum, CW3Texture* back, CW3Texture* fill) {
    if (back == nullptr || fill == nullptr) return;
    // A maximum of 0 would divide by zero, so it counts as a full line.
    const float ratio = maximum != 0.0f ? value / maximum : 1.0f;
    const INT w = fill->GetWidth() - 2;
    // Picks a single pixel column of the pictures by the ratio and stretches it, so the line's
    // look changes with its value. With a fill picture 66 wide, w is 64 and a ratio of 0.5 gives c
    // = 33, the column from 32 to 33. The 1 added keeps the column inside the picture at ratio 0.
    const INT c = static_cast<INT>(ratio * static_cast<float>(w)) + 1;
    const SRect source{c - 1, 0, c, fill->GetHeight()};
    InfoDrawIconPicture(back, client, &source);
    SRect part = client;
    // The back spans the whole icon and the fill covers its left share: at 0.5 an icon 40 wide
    // gets 20 pixels of fill.
    part.right = client.left + static_cast<INT>(ratio * static_cast<float>(client.Width()));
    InfoDrawIconPicture(fill, part, &source);
  };
  line(entity->fHp, entity->fMaxHp, m_pHpBackTex, m_pHpTex);
  const bool built = g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity);
  if (built && entity->fMaxMana > 0.0f) line(entity->fMana, entity->fMaxMana, m_pManaBackTex, m_pManaTex);
}

INT CInfoPanelIcon::Draw() {
  // The tip is rebuilt on each draw under the mouse, so its figures keep up with the entity.
  if (GuiGetObjectUnderMouse() == this) BuildToolTip();
  if (!GuiPushClipRect(m_ObjectRect, true)) {
    // The clip stack is popped even when the push reports nothing to draw, so each push keeps its
    // matching pop.
    GuiPopClipRect();
    return 1;
  }
  DrawBackground();
  const SRect client = m_ClientRect;
  // The order of drawing is the order of layers: border over picture, then count, tint, lines and
  // rank on top.
  if (const SEntity* entity = m_EntityId.Resolve()) {
    CW3Texture* picture = InfoPanelTypeIcon(entity->pType);
    if (picture != nullptr && IsDisabled() && picture->GetFrameCount() >= 1) picture = picture->GetFrame(1);
    InfoDrawIconPicture(picture, client);
    InfoDrawIconPicture(m_pBorderTex, client);
    const int count = InfoPanelCountPicture(m_nCount);
    if (count >= 0) InfoDrawIconPicture(m_apCountTex[count], client);
    if (const DWORD tint = GetEffectTint(entity); tint != 0)
      GuiDrawImage(nullptr, &client, nullptr, nullptr, 0x32000000u | (tint & 0xFFFFFFu), 0, 0, 1, nullptr, 0);
    DrawLines(entity, client);
    const int rank = InfoPanelRankPicture(m_nRank);
    if (rank >= 0) InfoDrawIconPicture(m_apRankTex[rank], client);
  } else if (const SEntity* traveller = m_TravelId.Resolve()) {
    InfoDrawIconPicture(InfoPanelTypeIcon(traveller->pType), client);
    SRect shade = client;
    // The shade hangs from the top edge and its lower edge moves up: at progress 0.25 an icon 40
    // high is shaded over its upper 30 pixels, at 1 not at all.
    shade.bottom = client.top + static_cast<INT>((1.0f - m_fProgress) * static_cast<float>(client.Height()));
    if (shade.bottom > shade.top) GuiDrawImage(nullptr, &shade, nullptr, nullptr, 0x60000000u, 0, 0, 1, nullptr, 0);
    InfoDrawIconPicture(m_pBorderTex, client);
  } else if (m_pEntityType != nullptr) {
    InfoDrawIconPicture(InfoPanelProductIcon(m_pEntityType), client);
    InfoDrawIconPicture(m_pBorderTex, client);
  } else if (m_pPicture != nullptr) {
    InfoDrawIconPicture(m_pPicture, client);
    InfoDrawIconPicture(m_pBorderTex, client);
  }
  if (m_bHighlight) GuiDrawFrameStyle(client, 1, 1, 255, InfoPanelHighlightColor(GetTickCount()));
  if (m_bEndMarker) InfoDrawIconPicture(m_pEndTex, client);
  GuiPopClipRect();
  return 1;
}

INT CInfoPanelIcon::OnMouseEvent(const SGuiMouseEvent& event) {
  // The event position is measured from the icon's own corner, and the far edges count as inside.
  const bool inside = event.x >= 0 && event.x <= m_ObjectRect.Width() && event.y >= 0 &&
                      event.y <= m_ObjectRect.Height();
  // A press takes the capture only while nobody holds it, so a second button pressed during a
  // click does not change m_bAlternate.
  if ((event.bLeftPressed != 0 || event.bRightPressed != 0) && GuiGetCapture() == nullptr) {
    m_bAlternate = event.bRightPressed != 0;
    GuiSetCapture(this, false);
  }
  if (GuiGetCapture() != this) return 1;
  m_bPressedInside = inside;
  // The click waits until all three buttons are up; until then only the inside state follows the
  // pointer.
  if (event.bLeftHeld != 0 || event.bRightHeld != 0 || event.bMiddleHeld != 0) return 1;
  m_bPressedInside = false;
  // The capture is given back before the panel hears of the click, so the panel's handler does not
  // run with this icon still holding it. A release outside the icon ends the press without a
  // click.
  GuiSetCapture(nullptr, false);
  if (inside && IsSet())
    if (CInfoPanel* panel = dynamic_cast<CInfoPanel*>(GetParent())) panel->OnIconClick(GetIndex(), m_bAlternate, event);
  return 1;
}
