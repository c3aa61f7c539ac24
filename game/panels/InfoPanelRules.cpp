/*
 * Turns plain figures about the selection into what the info panel shows: which view, which rows
 * with their texts and strips, and which icon each occupant takes. The functions work on their
 * arguments alone and keep no state between calls. InfoPanelEntityView does the largest part: it
 * fills the figure rows from the top through CInfoRowWriter and calls the text functions for their
 * contents. Rows are handed out in order of importance, so moving a block there changes which
 * figures are lost when the rows run out. The small functions at the end map indexes, counts and
 * times to pictures, items and colours.
 */
#include "game/panels/InfoPanelRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/system/FloatRounding.h"

namespace {

// Coloured-text marks (byte 8 and eight hexadecimal digits).
const char* const kInfoHpColors[12] = {
    "\bFFD40000", "\bFFD40000", "\bFFD40000", "\bFFFF0000", "\bFFFF6C00", "\bFFFF8A00",
    "\bFFDA9A00", "\bFFE99700", "\bFFD4AA00", "\bFFB3C023", "\bFF90C020", "\bFF86C020",
};
constexpr char kInfoGreen[] = "\bFF00FF00";
constexpr char kInfoManaColor[] = "\b007CA3FF";
constexpr char kInfoCaptionColor[] = "\bFFFEFEFE";
constexpr char kInfoPlainColor[] = "\bFFFFFFFF";
// Separates a tool-tip caption from its figure.
constexpr char kInfoTab = 12;

// Text numbers of the rows.
enum : int {
  kTextDamage = 76,
  kTextArmor = 75,
  kTextHp = 77,
  kTextAmount = 80,
  kTextCarry = 81,
  kTextGarrison = 82,
  kTextKills = 83,
  kTextSupply = 84,
  kTextGold = 85,
  kTextWood = 86,
  kTextGem = 87,
  kTextMana = 88,
  kTextXp = 89,
  kTextBlades = 90,
  kTextEffects = 91,
};

// Unique ids of the gatherers whose amount splits over three resources.
constexpr DWORD kInfoThreeResourceGatherer = 75881328;
constexpr DWORD kInfoGemGatherer = 75881877;

std::string InfoNumber(LONG value) { return std::to_string(value); }

// (x + 0.4995) to the nearest whole number.
LONG InfoRoundUpFigure(float value) { return static_cast<LONG>(std::lrintf(value + kXxxRoundDownBias)); }

// 100 x the impression, made whole as the tool tips show it.
LONG InfoPercent(float impression) { return XxxFloatToInt(100.0f * impression); }

// Both figures are made whole before they are compared: 10.2 and 11.7 become 10 and 12 and give
// 12.
LONG InfoDamageBase(const SInfoDamageComponent& c) {
  return std::max(XxxFloatToInt(c.fFirst), XxxFloatToInt(c.fSecond));
}

}  // namespace

// The tests run from strongest to weakest and the first match wins. A queue beats a garrison, and
// both need a friendly owner, so an entity of another side gets the plain entity view even with
// units inside.
INT InfoPanelChooseView(const SInfoViewFacts& facts) {
  if (facts.bSuperGroupActive) return INFOPANEL_SUPERGROUP;
  if (facts.nSelected <= 0) return INFOPANEL_NONE;
  if (facts.nSelected > 1) return INFOPANEL_GROUP;
  if (!facts.bEntityValid) return INFOPANEL_NONE;
  // A producer shows its occupants on request only while it has some:
  // without them the request is dropped in the production view.
  if (facts.dwQueued >= 1 && facts.bFriendly)
    return facts.bShowOccupants && facts.nOccupants > 0 ? INFOPANEL_OCCUPANTS : INFOPANEL_PRODUCTION;
  if (facts.nOccupants > 0 && facts.bFriendly) return facts.bTunnel ? INFOPANEL_TUNNEL : INFOPANEL_OCCUPANTS;
  return INFOPANEL_ENTITY;
}

// Splits the ratio into twelve equal steps: 0.5 gives 6. A full ratio gives 12 and is held at 11,
// the last entry; a negative one is held at 0.
int InfoPanelHpColorIndex(float ratio) {
  const LONG index = XxxFloatToIntDown(12.0f * ratio);
  return static_cast<int>(std::clamp<LONG>(index, 0, 11));
}

const char* InfoPanelHpColor(float ratio) { return kInfoHpColors[InfoPanelHpColorIndex(ratio)]; }

// The colour comes from the uncut values and the text from the cut ones: 50 of 200 is ratio 0.25,
// colour 3 and "50 / 200".
std::string InfoPanelHpValue(float hp, float maxHp) {
  const float ratio = maxHp != 0.0f ? hp / maxHp : 1.0f;
  return std::string(InfoPanelHpColor(ratio)) + InfoNumber(static_cast<LONG>(hp)) + " / " +
         InfoNumber(static_cast<LONG>(maxHp));
}

std::string InfoPanelInvulnerableValue(const char* invulnerableText) {
  return std::string(kInfoGreen) + (invulnerableText != nullptr ? invulnerableText : "");
}

std::string InfoPanelManaValue(float mana, float maxMana) {
  return std::string(kInfoManaColor) + InfoNumber(XxxFloatToIntDown(mana)) + " / " + InfoNumber(XxxFloatToIntDown(maxMana));
}

// Base 5 with bonus -2 reads "5 - 2"; a bonus that rounds to 0 adds nothing. The rounding here is
// not the one InfoPanelArmorTooltip uses, so fractional armour can show different figures in row
// and tip.
std::string InfoPanelArmorValue(float base, float bonus) {
  const LONG b = InfoRoundUpFigure(base);
  const LONG extra = InfoRoundUpFigure(bonus);
  std::string value = InfoNumber(b);
  if (extra != 0) value += (extra > 0 ? " + " : " - ") + InfoNumber(std::labs(extra));
  return value;
}

std::string InfoPanelCutName(const std::string& name) {
  const size_t bracket = name.find('[');
  // A name that opens with the bracket is kept whole, as cutting there would leave nothing. "Guard
  // [x]" is cut at position 6 and then loses its blank.
  if (bracket == std::string::npos || bracket == 0) return name;
  std::string cut = name.substr(0, bracket);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

LONG InfoPanelFigure(float value) { return XxxFloatToInt(value); }

LONG InfoPanelCarried(float amount) {
  if (amount <= 0.0f) return 0;
  // Keeps a small load visible: 0.2 would round to 0 and look like an empty harvester.
  if (amount < 1.0f) return 1;
  return XxxFloatToInt(amount);
}

// Shows the first component's base and, behind the plus, everything else in one sum. With
// components (10, 12, bonus 2.3) and (3, 4, bonus 1) the base is 12 and the rest 2 + 4 + 1, giving
// "12 + 7".
std::string InfoPanelDamageText(const SInfoDamage& damage) {
  if (!damage.bHasCalculator) return std::string();
  if (damage.bFailed) return "???";
  if (damage.components.empty()) return std::string();
  const SInfoDamageComponent& first = damage.components.front();
  const LONG a = InfoDamageBase(first);
  // The first bonus is rounded by itself, while the other components are added unrounded and the
  // sum is rounded once at the end.
  float extra = static_cast<float>(XxxFloatToInt(first.fBonus));
  for (size_t i = 1; i < damage.components.size(); ++i) {
    const SInfoDamageComponent& c = damage.components[i];
    extra += std::max(c.fFirst, c.fSecond) + c.fBonus;
  }
  const LONG s = XxxFloatToInt(extra);
  std::string text = InfoNumber(a);
  // A rest of 0 or below is not shown, so the text never carries a minus behind the base.
  if (s > 0) text += " + " + InfoNumber(s);
  return text;
}

// Lists each component with its own base and bonus instead of the sum in the row. Without the
// detailed setting the tip is empty, even when the listing failed.
std::string InfoPanelDamageTooltip(const SInfoDamage& damage, const SInfoTooltipTexts& texts, bool detailed) {
  if (!detailed || !damage.bHasCalculator) return std::string();
  if (damage.bFailed) return "???";
  std::string tip = std::string(kInfoCaptionColor) + texts.damageCaption + kInfoPlainColor;
  for (const SInfoDamageComponent& c : damage.components) {
    tip += kInfoCaptionColor;
    tip += "\n\n";
    // A kind without a name leaves its heading blank, and the figures below it still appear.
    if (c.nKind >= 0 && static_cast<size_t>(c.nKind) < texts.kindNames.size()) tip += texts.kindNames[c.nKind];
    tip += kInfoPlainColor;
    tip += "\n" + texts.baseArmor + kInfoTab + InfoNumber(std::max<LONG>(InfoDamageBase(c), 0));
    const LONG bonus = XxxFloatToInt(c.fBonus);
    if (bonus >= 1) tip += "\n" + texts.spell + kInfoTab + InfoNumber(bonus);
  }
  return tip;
}

// Leaves out kinds whose percentage equals the value that counts as ordinary for them. For kinds
// 4, 5, 6 and 11 that value falls by 5 per armour point: with armour 4, 80 percent is skipped and
// 75 is listed. For kinds 7 to 10 it is 0 or 100 depending on the entity kind. An unlisted kind is
// always shown.
bool InfoPanelSkipsArmorKind(int kind, LONG percent, LONG armour, BYTE entityKind) {
  switch (kind) {
    case 0: case 1: case 2: case 3: return percent == 100;
    case 4: case 5: case 6: case 11: return percent + 5 * armour == 100;
    case 10: return percent == (entityKind == 2 ? 100 : 0);
    case 12: return percent == 0;
    case 7: case 8: case 9: return entityKind != 1 ? percent == 0 : percent == 100;
    default: return false;
  }
}

std::string InfoPanelArmorTooltip(const SInfoArmor& armor, BYTE entityKind, const SInfoTooltipTexts& texts,
                                  bool detailed) {
  if (!detailed) return std::string();
  const LONG base = XxxFloatToInt(armor.fBase);
  const LONG bonus = XxxFloatToInt(armor.fBonus);
  std::string tip = std::string(kInfoCaptionColor) + texts.armor + kInfoPlainColor;
  tip += "\n" + texts.baseDamage + kInfoTab + InfoNumber(base);
  if (bonus != 0) tip += "\n" + texts.spell + kInfoTab + InfoNumber(bonus);
  bool first = true;
  // Both lists are read with the same index, so the shorter one sets the limit.
  const size_t kinds = std::min(armor.baseImpression.size(), armor.bonusImpression.size());
  for (size_t i = 0; i < kinds; ++i) {
    // The two shares are rounded separately and then added: 0.8 and 0.05 give 80 + 5 = 85.
    const LONG p = InfoPercent(armor.baseImpression[i]) + InfoPercent(armor.bonusImpression[i]);
    if (InfoPanelSkipsArmorKind(static_cast<int>(i), p, base + bonus, entityKind)) continue;
    // The blank line before the kinds is written with the first kind that is listed, so a tip
    // without any does not end in an empty line.
    if (first) tip += "\n";
    first = false;
    tip += "\n";
    if (i < texts.kindNames.size()) tip += texts.kindNames[i];
    // Only the shown figure is raised to 0; the skip test above has already seen the negative
    // value.
    tip += kInfoTab + InfoNumber(std::max<LONG>(p, 0)) + " %";
  }
  return tip;
}

int InfoPanelResourceStrip(int kind) {
  switch (kind) {
    case 0: return 6;
    case 1: return 7;
    case 3: return 8;
    // Callers take -1 as "keep the strip the row has".
    default: return -1;
  }
}

namespace {

// Fills the rows of the entity view in order; a row past the figure rows is
// refused.
class CInfoRowWriter {
 public:
  // Holds a reference and moves the view's own nNextRow, so code that writes to the view directly
  // and code that uses the writer agree on the next free row. The view must outlive the writer.
  explicit CInfoRowWriter(SInfoEntityView& view) : m_View(view) {}
  bool Full() const { return m_View.nNextRow >= kInfoPanelEffectsRow; }
  // Uses up the row it returns, even if the caller then hides it. Null means the figure rows are
  // used up.
  SInfoRow* Next() {
    if (Full()) return nullptr;
    return &m_View.rows[m_View.nNextRow++];
  }
  SInfoRow* Put(int caption, const std::string& value, int strip) {
    SInfoRow* row = Next();
    if (row == nullptr) return nullptr;
    row->bShown = true;
    row->nCaption = caption;
    row->value = value;
    if (strip >= 0) row->nStrip = strip;
    return row;
  }

 private:
  SInfoEntityView& m_View;
};

}  // namespace

// Builds the view top down: bars, health, then the optional figures, and last the effects row,
// which has a fixed place. A hostile entity gets no summon bar and no gathering, carrying,
// garrison, experience or blade rows.
SInfoEntityView InfoPanelEntityView(const SInfoEntityFacts& f, const SInfoTooltipTexts& texts, bool detailed,
                                    const char* levelText, const char* summonedText) {
  SInfoEntityView view;
  for (int r = 0; r < kInfoPanelEffectsRow; ++r) view.rows[r].bShown = true;
  // Experience.
  if (!f.levelThresholds.empty()) {
    const LONG levels = static_cast<LONG>(f.levelThresholds.size());
    // Keeps the level inside the list, since it is the index for the thresholds below.
    const LONG level = std::clamp<LONG>(f.nLevel, 0, levels - 1);
    // The bar runs from this level's threshold to the next, and the first level starts at 0. With
    // thresholds 0, 100, 300, level 1 and 150 experience, the total is 200 and the value 50,
    // labelled as level 2.
    const LONG low = level == 0 ? 0 : static_cast<LONG>(f.levelThresholds[level]);
    const LONG xp = static_cast<LONG>(f.fExperience);
    view.xpBar.bShown = true;
    if (level + 1 < levels) {
      const LONG high = static_cast<LONG>(f.levelThresholds[level + 1]);
      view.xpBar.nTotal = high - low;
      view.xpBar.nValue = xp - low;
    } else {
      // The last level has no next threshold: the bar stays full.
      view.xpBar.nTotal = 1;
      view.xpBar.nValue = 1;
    }
    view.xpBar.text = std::string(levelText != nullptr ? levelText : "") + " " + InfoNumber(level + 1);
  }
  // Hit points.
  view.rows[0].nCaption = kTextHp;
  view.rows[0].nStrip = 0;
  // Health of exactly 0 also shows the invulnerable text in place of figures.
  view.rows[0].value = (f.bInvulnerable || f.fHp == 0.0f) ? InfoPanelInvulnerableValue(texts.invulnerable.c_str())
                                                           : InfoPanelHpValue(f.fHp, f.fMaxHp);
  view.nNextRow = 1;
  CInfoRowWriter rows(view);
  if (!f.bHostile) {
    if (f.bSummoned) {
      // The summon bar takes the place of the experience bar. Its value runs down: start 1000, end
      // 61000 and now 31000 give 30000 of 60000.
      view.xpBar.bShown = false;
      view.summonBar.bShown = true;
      view.summonBar.nTotal = static_cast<INT>(f.dwSummonEnd - f.dwSummonStart);
      view.summonBar.nValue = static_cast<INT>(f.dwSummonEnd - f.dwNow);
      view.summonBar.text = summonedText != nullptr ? summonedText : "";
    }
    if (f.bGathers) {
      // A three-resource gatherer with 100 gathered fills three rows with 100, 60 and 30. With
      // health and the mana row that uses all five figure rows, so damage, armour and the rest
      // find no place.
      rows.Put(kTextAmount, InfoNumber(InfoPanelFigure(f.fGathered)), InfoPanelResourceStrip(f.nGatherKind));
      if (f.dwTypeUniqueId == kInfoThreeResourceGatherer)
        rows.Put(kTextAmount, InfoNumber(InfoPanelFigure(0.6f * f.fGathered)), 7);
      if (f.dwTypeUniqueId == kInfoGemGatherer || f.dwTypeUniqueId == kInfoThreeResourceGatherer)
        rows.Put(kTextAmount, InfoNumber(InfoPanelFigure(0.3f * f.fGathered)), 8);
    }
  }
  // Mana, else what the harvester carries, else an empty row.
  if (SInfoRow* row = rows.Next()) {
    if (f.fMaxMana > 0.01f && f.bBuilt) {
      row->bShown = true;
      row->nCaption = kTextMana;
      row->value = InfoPanelManaValue(f.fMana, f.fMaxMana);
    } else if (!f.bHostile && f.nHarvestSlot != -1) {
      row->bShown = true;
      row->nCaption = kTextCarry;
      row->value = InfoNumber(InfoPanelCarried(f.fCarried));
      const int strip = InfoPanelResourceStrip(f.nCarryKind);
      if (strip >= 0) row->nStrip = strip;
    } else {
      row->bShown = false;
    }
  }
  // Writes to the next row without taking it, because an empty damage text must leave the row for
  // the next figure. That is why it has to check for itself that a row is free, or it would write
  // into the effects row.
  if (f.bShowsDamage && !rows.Full()) {
    const std::string text = InfoPanelDamageText(f.damage);
    SInfoRow& row = view.rows[view.nNextRow];
    row.bShown = true;
    if (!text.empty()) {
      row.value = text;
      row.nCaption = kTextDamage;
      row.nStrip = std::min(f.nDamageKind, 3);
    }
    row.toolTip = InfoPanelDamageTooltip(f.damage, texts, detailed);
    if (!text.empty()) ++view.nNextRow;
  }
  if (f.bHasOnDamage) {
    // The tool tip depends on Put's result, which is null when no row was left.
    if (SInfoRow* row = rows.Put(kTextArmor, InfoPanelArmorValue(f.armor.fBase, f.armor.fBonus),
                                 std::min(f.armor.nArmorKind, 3)))
      row->toolTip = InfoPanelArmorTooltip(f.armor, f.entityKind, texts, detailed);
  }
  if (f.bShowsDamage) rows.Put(kTextKills, InfoNumber(f.nKills), -1);
  if (!f.bHostile && f.bHasGarrison && (f.dwGarrisonFlags & 0x200) == 0 && f.nGarrisonCapacity != 0)
    rows.Put(kTextGarrison, InfoNumber(f.nGarrisonCapacity), -1);
  if (f.bHasSquareBase) {
    // Only a negative balance is shown, with its sign turned: head room 2, 5, 0 gives 2 - 0 - 5 =
    // -3 and the row shows 3.
    const LONG v = static_cast<LONG>(f.headRoom[0]) - f.headRoom[2] - f.headRoom[1];
    if (v < 0) rows.Put(kTextSupply, InfoNumber(-v), -1);
  }
  static const int kDeathStrips[3] = {6, 7, 8};
  static const int kDeathTexts[3] = {kTextGold, kTextWood, kTextGem};
  for (int k = 0; k < 3; ++k)
    if (f.deathResources[k] != 0.0f) rows.Put(kDeathTexts[k], InfoNumber(InfoPanelFigure(f.deathResources[k])), kDeathStrips[k]);
  if (!f.bHostile) {
    if (f.bHasXpFigure) rows.Put(kTextXp, InfoNumber(InfoPanelFigure(f.fXpFigure)), -1);
    if (f.bHasOnBuild && f.nBlades2 != 0 && !f.bBladesHidden)
      rows.Put(kTextBlades, InfoNumber(f.nBlades1) + " / " + InfoNumber(f.nBlades2), -1);
  }
  // Hides whatever was not filled, the effects row included. It has to run before the block below,
  // which shows that row again.
  for (int r = view.nNextRow; r < kInfoPanelRowCount; ++r) view.rows[r].bShown = false;
  if ((f.dwTypeFlags & 0x80000000u) == 0) {
    SInfoRow& row = view.rows[kInfoPanelEffectsRow];
    row.bShown = true;
    row.nCaption = kTextEffects;
    row.nStrip = -1;
    view.bEffectsRow = true;
    for (const SInfoEffect& effect : f.effects) {
      // Effects without an icon take up none of the limited places.
      if (effect.pIcon == nullptr) continue;
      if (static_cast<int>(view.effects.size()) >= kInfoPanelMaxEffects) break;
      // Inserting at the front reverses the order: a, b, c become c, b, a. When there are too
      // many, the first ones of the list are kept.
      view.effects.insert(view.effects.begin(), effect);
    }
    // Added after the others so that the detector stands at the very front.
    if (f.bDetector) view.effects.insert(view.effects.begin(), SInfoEffect{f.pDetectorIcon, f.detectorToolTip});
  }
  return view;
}

// Up to five places fit into the row that starts at icon 10; a larger garrison starts one row
// earlier, at icon 5.
int InfoPanelOccupantsStart(LONG capacity) { return capacity <= kInfoPanelIconsPerRow ? 10 : 5; }

// Walks the places from 0 to the capacity and gives each occupant as many as its size. With
// capacity 3 and sizes 2 and 1, icons 10 and 11 go to the first occupant, icon 11 disabled, and
// icon 12 to the second with the end marker.
std::vector<SInfoPlace> InfoPanelLayOccupants(LONG capacity, const std::vector<SInfoOccupant>& occupants) {
  std::vector<SInfoPlace> places;
  const int start = InfoPanelOccupantsStart(capacity);
  size_t next = 0;
  LONG p = 0;
  while (p < capacity) {
    int occupant = -1;
    int size = 1;
    if (next < occupants.size()) {
      occupant = static_cast<int>(next);
      // A size of 0 is raised to 1, so that the occupant still gets an icon.
      size = std::max<int>(occupants[next].size, 1);
      ++next;
    }
    // The capacity test in the loop cuts off an occupant that is larger than the space left.
    for (int k = 0; k < size && p < capacity; ++k, ++p) {
      const int icon = start + static_cast<int>(p);
      // With capacity 12 the places start at icon 5, so place 9 takes icon 14 and the last two are
      // not shown.
      if (icon >= kInfoPanelIconCount) return places;
      SInfoPlace place;
      place.nIcon = icon;
      place.nOccupant = occupant;
      place.nPlace = static_cast<int>(p);
      place.bDisabled = occupant >= 0 && (k > 0 || !occupants[occupant].bVisible);
      place.bEndMarker = p == capacity - 1 && (p + 1) % kInfoPanelIconsPerRow != 0;
      places.push_back(place);
    }
  }
  return places;
}

// Running and waiting items are counted as one list, the running ones first. Icons 5 and 6 are
// items 0 and 1; the waiting ones begin at icon 10, so with one running item icon 12 is 1 + 12 -
// 10 = 3.
int InfoPanelCancelItem(int iconIndex, int running) {
  if (iconIndex < 5 + 2) return iconIndex - 5;
  return running + iconIndex - 10;
}

// A single line has bar 0 to itself; with any other number of lines, items 0 and 1 use bars 1 and
// 2.
int InfoPanelProdBar(int item, DWORD lines) { return lines == 1 ? 0 : 1 + item; }

// Ranks repeat after six: 2 to 5 have pictures, 6 and 7 give entries 0 and 1 and so none, and 8
// shows entry 2 again.
int InfoPanelRankPicture(LONG rank) {
  const LONG entry = rank % 6;
  return entry >= 2 ? static_cast<int>(entry) : -1;
}

// Counts start at 1 and entries at 0: a count of 3 gives entry 2, and 12 is held at 8 and gives
// entry 7.
int InfoPanelCountPicture(LONG count) {
  if (count <= 0) return -1;
  return static_cast<int>(std::min<LONG>(count, kInfoPanelCountPictures)) - 1;
}

// Entered at frame 100 with 200 frames of travel, frame 150 gives 0.25. The limits keep a late or
// early frame from giving the icon a shade outside its area.
float InfoPanelTravelProgress(LONG now, LONG entered, LONG travelFrames) {
  if (travelFrames <= 0) return 1.0f;
  const float progress = static_cast<float>(now - entered) / static_cast<float>(travelFrames);
  return std::clamp(progress, 0.0f, 1.0f);
}

// The grey rises and falls once in 510 ms. The step b peaks at 128, where 127 + 128 = 255 just
// fits into a byte; a higher peak would carry into the neighbouring colour.
DWORD InfoPanelHighlightColor(DWORD milliseconds) {
  const DWORD h = milliseconds / 2 % 255;
  const DWORD b = h < 128 ? h : 256 - h;
  return b * 0x010101u + 0x7F7F7Fu;
}
