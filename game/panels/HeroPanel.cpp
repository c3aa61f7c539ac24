#include "game/panels/HeroPanel.h"

#include "engine/texture/W3Texture.h"
#include "game/panels/PanelHud.h"
#include "game/panels/SuperWeaponWindow.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiTextureCache.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/entities/Entity.h"

namespace {

CW3Texture* LoadLineTexture(const char* path) {
  CW3Texture* texture = nullptr;
  if (static_cast<INT>(GuiLoadTexture(&texture, path, 0, 6)) < 0) return nullptr;
  return texture;
}

const char* EntityName(const EntityId& id) {
  const SEntity* entity = id.Resolve();
  return entity != nullptr ? entity->strName.GetText() : "Hero";
}

}  // namespace

CHeroPanel::CHeroPanel(const EntityId& heroId, CW3Texture* portrait)
    : CIconButton(EntityName(heroId), SRect{610, 60, 671, 137}) {
  m_HeroId = heroId;
  m_pHpTex = LoadLineTexture(HEROPANEL_HP);
  m_pHpBackTex = LoadLineTexture(HEROPANEL_HP_BACK);
  m_pManaTex = LoadLineTexture(HEROPANEL_MANA);
  m_pManaBackTex = LoadLineTexture(HEROPANEL_MANA_BACK);
  const CGuiString name = m_Name;
  LoadLayout(HEROPANEL_LAYOUT);
  // The layout dresses the panel; it keeps the hero's name.
  m_Name = name;
  SetPropertyByName("Icon", portrait);
  m_bCentered = false;
}

// The line pictures belong to the texture cache.
CHeroPanel::~CHeroPanel() = default;

INT CHeroPanel::OnMouseEvent(const SGuiMouseEvent& event) {
  if (event.bRightPressed != 0) {
    OnClick(event);
    return 1;
  }
  // The click comes with the release: remember that its press was a
  // double click.
  if (event.bLeftPressed != 0) m_bDoubleClick = event.bDoubleClick != 0;
  return CGuiButton::OnMouseEvent(event);
}

void CHeroPanel::OnClick(const SGuiMouseEvent& event) {
  SEntity* hero = m_HeroId.Resolve();
  // A hero that left the entity table before the strip removed its panel.
  if (hero == nullptr) return;
  if (auto* strip = dynamic_cast<CSuperWeaponWindow*>(GetParent())) {
    for (IHeroClickInterceptor* interceptor : strip->GetClickInterceptors())
      if (interceptor != nullptr && interceptor->OnHeroClick(hero, event.bRightPressed != 0)) return;
  }
  SEntityIdGroup group;
  if (event.abModifiers[1] != 0) group = panels::Selection();
  group.AddEntity(hero);
  panels::Select(group);
  const bool doubleClick = event.bDoubleClick != 0 || m_bDoubleClick;
  m_bDoubleClick = false;
  if (doubleClick) PanelHud().FocusEntity(hero);
}

bool CHeroPanel::IsFlashOn(LONG now, LONG hurt) {
  if (hurt == 0) return false;
  const LONG since = now - hurt;
  if (since < 0 || since > HEROPANEL_FLASH_FRAMES) return false;
  return since % HEROPANEL_BLINK_PERIOD < HEROPANEL_BLINK_ON;
}

INT CHeroPanel::Draw() {
  CIconButton::Draw();
  const SEntity* hero = m_HeroId.Resolve();
  if (hero == nullptr) return 1;
  if (!GuiPushClipRect(m_ObjectRect, true)) {
    GuiPopClipRect();
    return 1;
  }
  DrawLine(m_pHpTex, m_pHpBackTex, hero->fMaxHp == 0.0f ? 1.0f : hero->fHp / hero->fMaxHp);
  if (hero->fMaxMana > 0.0f) DrawLine(m_pManaTex, m_pManaBackTex, hero->fMana / hero->fMaxMana);
  DrawFlash(*hero);
  GuiPopClipRect();
  return 1;
}

void CHeroPanel::DrawLine(CW3Texture* line, CW3Texture* back, float fill) {
  if (line == nullptr) return;
  const INT column = static_cast<INT>(fill * static_cast<float>(line->GetWidth() - 2));
  const SRect source{column, 0, column + 1, line->GetHeight()};
  SRect target{m_ClientRect.left, 0, m_ClientRect.right, m_ObjectRect.Height()};
  if (back != nullptr) GuiDrawImage(back, &target, &source, nullptr, 0xFFFFFFFFu, 0, 0, 1, nullptr, 0);
  target.right = target.left + static_cast<INT>(static_cast<float>(target.right - target.left) * fill);
  GuiDrawImage(line, &target, &source, nullptr, 0xFFFFFFFFu, 0, 0, 1, nullptr, 0);
}

void CHeroPanel::DrawFlash(const SEntity& hero) {
  const LONG hurt = static_cast<LONG>(AOnDamage::GetValue(&hero));
  if (!IsFlashOn(panels::ServerFrame(), hurt)) return;
  CW3Texture* portrait = m_Layout.pIcon;
  SRect flash{0, 0, portrait != nullptr ? portrait->GetWidth() : m_ClientRect.Width(),
              portrait != nullptr ? portrait->GetHeight() : m_ClientRect.Height()};
  if (m_bCentered) {
    flash.AlignIn(SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()}, GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER);
  } else {
    const INT x = m_ClientRect.left + m_AdditionalOffset.x;
    const INT y = m_ClientRect.top + m_AdditionalOffset.y;
    flash = SRect{x, y, x + flash.right, y + flash.bottom};
  }
  GuiDrawImage(nullptr, &flash, nullptr, nullptr, HEROPANEL_FLASH_COLOUR, 0, 0, 1, nullptr, 0);
}
