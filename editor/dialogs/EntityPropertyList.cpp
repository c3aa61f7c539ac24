/*
 * Shows the shared properties of the units that pass the dialog's filters and writes edits back
 * into them. BuildRows reads the units into value records, lets BuildEntityPropertyRows turn these
 * into rows and copies the rows into tree items. An edit runs the other way: CreateEditor picks an
 * editor and its limits, the entered text reaches TakeValue, and from there ApplyNumber, ApplyList
 * or ChangeOwner changes the units. A unit is snapshotted before it is first written. The world
 * and document are reached through the service functions, whose defaults use the editor's globals.
 */
#include "editor/dialogs/EntityPropertyList.h"

#include <cstdlib>
#include <cstring>

#include "editor/data/EditorEntityList.h"
#include "editor/data/EntityRecords.h"
#include "editor/dialogs/EntityPropertiesDlg.h"
#include "editor/dialogs/EntityPropertyAccess.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/EntityAreaBox.h"

namespace {

// CreateEditor recognises a mixed row by comparing the cell with this text, so it must stay equal
// to the text the row builder writes. The same goes for the "?" of number rows.
constexpr char kMultipleText[] = "Multiple";
constexpr char kUnknownText[] = "?";
// The gap between a swatch and the text right of it.
constexpr int kSwatchGap = 2;

// True for the rows whose editors hand back "text:value". TakeValue parses by this test, so it has
// to agree with the kinds for which CreateEditor opens a list. The range from state to garrison
// depends on the order of the row kinds.
bool IsListKind(int kind) {
  return kind == kEntityRowPlayer || kind == kEntityRowColor || (kind >= kEntityRowState && kind <= kEntityRowGarrison) ||
         kind == kEntityRowHeightType || kind == kEntityRowGate;
}

// The colour table keeps red in the high byte, a COLORREF keeps it in the low one: 0xFF8000
// becomes RGB(255, 128, 0), which is 0x0080FF.
COLORREF SwappedForGdi(DWORD rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// The functions look up the active document and world at each call, so they follow a change of
// either. The colour names and values, in contrast, are copied once, here.
SEntityPropertyServices DefaultEntityPropertyServices() {
  SEntityPropertyServices s;
  s.props = [](SEntity& entity) -> SEntityEditorProps* {
    CEditorDocument* document = g_pActiveDocument;
    return document != nullptr && document->entityList != nullptr ? &document->entityList->GetProps(entity) : nullptr;
  };
  s.snapshot = [](SEntity& entity) { return SaveEntityProperties(&entity, true); };
  s.changeOwner = [](SEntity& entity, int owner) {
    if (g_pEditorWorld == nullptr || owner < 0 || owner >= kEntityModelSlots) return false;
    // Tested before Owner is written, so a unit whose type index has no entry for the new player
    // keeps its old owner.
    if (GetPlayerEntityType(entity.wTypeIndex, owner) == nullptr) return false;
    entity.Owner = static_cast<BYTE>(owner);
    return g_pEditorWorld->SetEntityType(&entity, entity.wTypeIndex);
  };
  s.piece = [](SEntity& entity) { return g_pEditorWorld != nullptr ? g_pEditorWorld->GetAreaBox(&entity) : nullptr; };
  // Gate 0 asks for a gate and 1 for a wall, the numbering of EntityGateOf. Without a world there
  // is no piece either, so the one null test covers both.
  s.switchPiece = [](SEntity& entity, int gate) {
    CEntityAreaBox* piece = g_pEditorWorld != nullptr ? g_pEditorWorld->GetAreaBox(&entity) : nullptr;
    if (piece == nullptr || gate < 0 || gate > 1) return false;
    const WORD index = GetEntityTypeIndexByUniqueId(EntityPieceTypeId(*piece, gate == 0));
    if (index == 0 || !g_pEditorWorld->SetEntityType(&entity, index)) return false;
    // The kind changes last, after the type change has succeeded; a failure before this leaves
    // piece and type matching each other.
    piece->ucKind = gate == 0 ? kEntityPieceGateKind : kEntityPieceWallKind;
    return true;
  };
  s.otherMaps = [](const std::function<void(const SEntity&)>& visit) {
    if (g_pEditorWorld == nullptr) return;
    CEditorView* view = g_pActiveDocument != nullptr ? g_pActiveDocument->GetView() : nullptr;
    // Without an active view this is null, and then the selected units of whatever grid are
    // visited.
    const DimensionGrid* current = view != nullptr ? EditorMapGrid(view->GetMap(), false) : nullptr;
    for (DWORD slot = kEditorFirstSlot; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
      const SEntity* entity = g_pEditorWorld->GetAt(slot);
      if (entity == nullptr || !g_pEditorWorld->IsInUse(entity) || !IsEditorEntitySelected(entity)) continue;
      if (g_pEditorWorld->GetEntityGrid(entity) != current) visit(*entity);
    }
  };
  // Names and values are appended together so that one colour index fits both lists. A missing
  // colour table leaves both empty.
  for (int i = 0; i < g_GameData.GetPlayerColorCount() && g_GameData.m_pColorItems != nullptr; ++i) {
    s.colourNames.emplace_back(g_GameData.m_pColorItems[i].pszName);
    s.colourValues.push_back(g_GameData.m_pColorItems[i].dwColor);
  }
  return s;
}

// One array for the whole program: the destructor fills it and the next Setup reads it, so the
// column widths outlive the dialog.
CXxxDArray<int>& CEntityPropertyList::SharedWidths() {
  static CXxxDArray<int> widths;
  return widths;
}

CEntityPropertyList::CEntityPropertyList(EntitySelectionModel& model, CPlayerFilterList* players,
                                         CEntityFilterList* entities, SEntityPropertyServices services)
    : model_(model), players_(players), entities_(entities), services_(std::move(services)) {
  // The mixed text takes index 0, which moves player i to index i + 1. CreateEditor and
  // BuildEntityPropertyRows both count on this shift.
  playerNames_.emplace_back(kMultipleText);
  for (int i = 0; i < kEntityModelSlots; ++i) playerNames_.push_back(model_.Slot(i).name);
  // The stored override bits are negative ones, so kEntityValueSet stands for a cleared bit:
  // "Enabled" goes with kEntityValueSet and clears the disabled bit. Texts and values must match
  // what FlagRow produces for the same rows.
  for (DefineFile* table : {&state_, &garrison_}) {
    table->Add(kMultipleText, kEntityValueMultiple);
    table->Add("Enabled", kEntityValueSet);
    table->Add("Disabled", kEntityValueClear);
  }
  for (DefineFile* table : {&vulnerable_, &complete_}) {
    table->Add(kMultipleText, kEntityValueMultiple);
    table->Add("Yes", kEntityValueSet);
    table->Add("No", kEntityValueClear);
  }
  gate_.Add(kMultipleText, kEntityValueMultiple);
  // For the gate row kEntityValueClear is piece value 0, a gate, and kEntityValueSet is 1, a wall.
  gate_.Add("Gate", kEntityValueClear);
  gate_.Add("Wall", kEntityValueSet);
  heightType_.Add(kMultipleText, kEntityValueMultiple);
  heightType_.Add("Relative", kEntityValueSet);
  heightType_.Add("Absolute", kEntityValueClear);
  // A table colour is listed under its own index, the number that also selects its swatch. The
  // loop reads services_ because the constructor's parameter has been moved from.
  colour_.Add(kMultipleText, kEntityValueMultiple);
  colour_.Add("Use player color", kEntityValueSet);
  for (std::size_t i = 0; i < services_.colourNames.size(); ++i)
    colour_.Add(services_.colourNames[i].c_str(), static_cast<int>(i));
}

// The window is destroyed while the object is still a complete list, and before the widths are
// read. They are kept for the next opening only if both columns have one.
CEntityPropertyList::~CEntityPropertyList() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (GetRememberedWidths().GetCount() == 2) SharedWidths().Assign(GetRememberedWidths());
}

void CEntityPropertyList::Setup() {
  Init(2, GetTreeStyle() | TLS_FLAT, 0, kEntitySwatchSize, kEntitySwatchSize, false, nullptr);
  // The swatches: colour i fills the square at x = 14 i of one strip.
  CImageList& images = GetImageList();
  if (images.Create(kEntitySwatchSize, kEntitySwatchSize, ILC_COLOR24 | ILC_MASK, 0, kEntitySwatchSize)) {
    CClientDC screen(this);
    CDC strip;
    CBitmap bitmap;
    if (strip.CreateCompatibleDC(&screen) &&
        bitmap.CreateCompatibleBitmap(&screen, kEntitySwatchSize * kEntitySwatchCount, kEntitySwatchSize)) {
      CGdiObject* before = strip.SelectObject(&bitmap);
      // Black is the mask colour given to Add below, so squares beyond the last table colour stay
      // transparent.
      strip.FillSolidRect(0, 0, kEntitySwatchSize * kEntitySwatchCount, kEntitySwatchSize, RGB(0, 0, 0));
      for (std::size_t i = 0; i < services_.colourValues.size() && i < std::size_t(kEntitySwatchCount); ++i)
        strip.FillSolidRect(static_cast<int>(i) * kEntitySwatchSize, 0, kEntitySwatchSize, kEntitySwatchSize,
                            SwappedForGdi(services_.colourValues[i]));
      // The bitmap has to leave the device context before the image list reads it. Add then cuts
      // the strip into images of swatch width, which makes the image index the colour index.
      strip.SelectObject(before);
      images.Add(&bitmap, RGB(0, 0, 0));
    }
  }
  CRect client;
  GetClientRect(&client);
  // On the first opening there are no shared widths yet, and each column is given half of the
  // client width.
  const CXxxDArray<int>* shared = SharedWidths().GetCount() == 2 ? &SharedWidths() : nullptr;
  InsertColumn(shared, 0, "property", client.Width() / 2);
  InsertColumn(shared, 1, "value", client.Width() / 2);
}

// Reads the unit afresh at each call, since earlier edits may have changed it. The height position
// comes from the model's unit, where the dialog keeps it, and a service that is not set counts as
// null.
SEntityPropertyValues CEntityPropertyList::ValuesOf(SEntityModelUnit& unit) {
  SEntityEditorProps* props = services_.props ? services_.props(*unit.entity) : nullptr;
  const CEntityAreaBox* piece = services_.piece ? services_.piece(*unit.entity) : nullptr;
  return ReadEntityPropertyValues(*unit.entity, props, unit.height, piece);
}

// Writes the plain values first and treats the gate apart, because switching a piece also changes
// the unit's type. The switch runs only if the wanted gate value differs from the present one; -1
// means there is no piece to switch.
void CEntityPropertyList::Store(SEntityModelUnit& unit, const SEntityPropertyValues& values) {
  SEntityEditorProps* props = services_.props ? services_.props(*unit.entity) : nullptr;
  WriteEntityPropertyValues(values, *unit.entity, props, &unit.height);
  const CEntityAreaBox* piece = services_.piece ? services_.piece(*unit.entity) : nullptr;
  if (values.gate >= 0 && services_.switchPiece && EntityGateOf(*unit.entity, piece) != values.gate)
    services_.switchPiece(*unit.entity, values.gate);
}

// The first snapshot stays: later edits find it and leave it alone, so it holds the unit as it was
// before any change. Call this ahead of each write.
void CEntityPropertyList::Snapshot(SEntityModelUnit& unit) {
  if (unit.snapshot == nullptr && services_.snapshot) unit.snapshot = services_.snapshot(*unit.entity);
}

void CEntityPropertyList::BuildRows() {
  DeleteAllItems();
  std::vector<SEntityPropertyValues> values;
  for (SEntityModelUnit* unit : model_.PassingUnits()) values.push_back(ValuesOf(*unit));
  // The pointers are taken in a second loop, once values has stopped growing; an append could move
  // the records and leave earlier pointers dangling.
  std::vector<const SEntityPropertyValues*> units;
  for (const SEntityPropertyValues& v : values) units.push_back(&v);
  rows_ = BuildEntityPropertyRows(units, playerNames_, services_.colourNames, &aggregates_);
  for (const SEntityPropertyRow& row : rows_) {
    TLitem* item = InsertItem(nullptr, row.name.c_str(), nullptr, false, row.kind, 0, nullptr);
    item->SetText(1, row.text.c_str());
    // SwatchOfRow later takes the colour index from here.
    item->m_nUserData = row.value;
    item->m_ToolTip = row.hint.c_str();
    if (row.grey) {
      item->SetTextColor(0, kEntityRowGrey);
      item->SetTextColor(1, kEntityRowGrey);
    }
  }
  Refresh(true, false);
}

TLitem* CEntityPropertyList::FindRow(int kind) { return FindChildByKind(GetRoot(), kind); }

// Gives -1 for other rows and also for a colour value outside the swatch range, which DrawCell
// takes as plain text.
int CEntityPropertyList::SwatchOfRow(const TLitem* item) const {
  if (item == nullptr || item->m_nKind != kEntityRowColor) return -1;
  return ColourSwatch(item->m_nUserData);
}

// Null for number rows and for the player row, whose list CreateEditor makes from the player
// names.
DefineFile* CEntityPropertyList::TableOf(int kind) {
  switch (kind) {
    case kEntityRowColor: return &colour_;
    case kEntityRowState: return &state_;
    case kEntityRowVulnerable: return &vulnerable_;
    case kEntityRowComplete: return &complete_;
    case kEntityRowGarrison: return &garrison_;
    case kEntityRowHeightType: return &heightType_;
    case kEntityRowGate: return &gate_;
    default: return nullptr;
  }
}

// Only the value column can be edited, and the name not at all. List rows get a list editor, the
// height a float editor and the other numbers an integer editor.
CWnd* CEntityPropertyList::CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) {
  if (item == nullptr) return nullptr;
  if (column != 1 || kind == kEntityRowName) return nullptr;
  const bool mixed = std::strcmp(item->GetText(1), kMultipleText) == 0;
  if (kind == kEntityRowPlayer) {
    DefineFile list;
    // "Multiple" is offered only while the units differ; it is no value that could be given to
    // them.
    if (mixed) list.Add(kMultipleText, -1);
    for (int i = 0; i < kEntityModelSlots; ++i) list.Add(playerNames_[std::size_t(i + 1)].c_str(), i);
    return OpenListEditor(row, column, item, &list, true);
  }
  if (DefineFile* table = TableOf(kind)) {
    // Works on a copy, so that removing the mixed entry leaves the member table whole for the next
    // editor.
    DefineFile list(*table);
    if (!mixed) list.RemoveValue(kEntityValueMultiple);
    return OpenListEditor(row, column, item, &list, true);
  }
  if (kind < kEntityRowFacing || kind > kEntityRowLevel) return CTreeListCtrl::CreateEditor(row, column, item, kind, modifiers);
  const SEntityPropertyRow* rule = nullptr;
  for (const SEntityPropertyRow& r : rows_)
    if (r.kind == kind) rule = &r;
  const bool percent = rule != nullptr && rule->percent;
  const char* cell = item->GetText(1);
  float start = static_cast<float>(std::strtod(cell, nullptr));
  // Units that differ show "?", which holds no number to start from. The editor then starts at 100
  // for a percentage, at 1 for a level and otherwise at the default the units share.
  if (std::strcmp(cell, kUnknownText) == 0) {
    start = 0.0f;
    if (percent) {
      start = 100.0f;
    } else if (kind == kEntityRowLevel) {
      start = 1.0f;
    } else {
      // The aggregates use -1 for defaults that differ between units; in that case the start stays
      // at 0.
      float fallback = -1.0f;
      if (kind == kEntityRowHp) fallback = aggregates_.typeHp;
      if (kind == kEntityRowMana) fallback = aggregates_.typeMana;
      if (kind >= kEntityRowGold && kind <= kEntityRowGem) fallback = aggregates_.resourceDefault[kind - kEntityRowGold];
      if (kind >= kEntityRowGiveGold && kind <= kEntityRowGiveGem)
        fallback = aggregates_.typeBounty[kind - kEntityRowGiveGold];
      if (fallback >= 0.0f) start = fallback;
    }
  }
  float minimum = 0.0f;
  // Also marks "no unit seen yet" in the loops below: the first unit replaces it by its own
  // maximum, and later ones can only raise that. Maxima of 200 and 350 give 0, 200, 350.
  float maximum = 3.4e38f;
  if (percent) {
    maximum = 100.0f;
  } else if (kind == kEntityRowFacing) {
    // A full turn either way may be typed; TakeValue folds it into -180 up to 180.
    minimum = -360.0f;
    maximum = 360.0f;
  } else if (kind == kEntityRowHeight) {
    minimum = -15.0f;
    maximum = 15.0f;
  } else if (kind == kEntityRowHp) {
    for (SEntityModelUnit* unit : model_.PassingUnits()) maximum = std::max(maximum == 3.4e38f ? 0.0f : maximum, unit->entity->fMaxHp);
  } else if (kind == kEntityRowMana) {
    for (SEntityModelUnit* unit : model_.PassingUnits())
      maximum = std::max(maximum == 3.4e38f ? 0.0f : maximum, unit->entity->fMaxMana);
  } else if (kind != kEntityRowLevel) {
    maximum = kEntityMostResource;
  } else {
    minimum = 1.0f;
    maximum = static_cast<float>(aggregates_.mostLevels);
  }
  if (kind == kEntityRowHeight) return OpenFloatEditor(row, column, item, start, minimum, maximum);
  // Drops the fraction, 45.7 giving 45, and limits the value first, because converting a float
  // beyond the int range is undefined. An untouched maximum of 3.4e38 thus becomes 2147483647.
  const auto whole = [](float v) {
    return v >= 2147483647.0f ? 2147483647 : (v <= -2147483647.0f ? -2147483647 : static_cast<int>(v));
  };
  return OpenIntEditor(row, column, item, whole(start), whole(minimum), whole(maximum));
}

void CEntityPropertyList::SetCellText(TLitem* item, int column, const char* text) {
  if (item == nullptr || text == nullptr || column != 1) return;
  TakeValue(item, text);
}

// Text equal to the cell ends here, so confirming an editor without a change writes nothing and
// takes no snapshot.
void CEntityPropertyList::TakeValue(TLitem* item, const char* text) {
  if (item == nullptr || text == nullptr || std::strcmp(text, item->GetText(1)) == 0) return;
  const int kind = item->m_nKind;
  if (IsListKind(kind)) {
    // The last colon separates the value, so a name may hold colons itself: "A:B:3" gives "A:B"
    // and 3.
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr) return;
    const std::string part(text, static_cast<std::size_t>(colon - text));
    // Read as unsigned and then reinterpreted, which lets negative values through: 4294967295
    // becomes -1.
    const int value = static_cast<int>(static_cast<std::uint32_t>(std::strtoul(colon + 1, nullptr, 10)));
    const std::string before = item->GetText(1).GetString();
    item->SetText(1, part.c_str());
    item->m_nUserData = value;
    if (kind == kEntityRowPlayer) {
      // ChangeOwner can rebuild the list and delete this item, so the item must not be touched
      // afterwards. The mixed value -1 fails its range test.
      ChangeOwner(value);
    } else if (part != before && value != kEntityValueMultiple) {
      ApplyList(kind, value);
      // The height row shows either the relative height or the height position, depending on the
      // flag just changed.
      if (kind == kEntityRowHeightType) RefreshHeight();
    }
  } else if (kind == kEntityRowFacing) {
    // Folded before it is shown, so that cell and units agree: 270 is displayed and stored as -90.
    const float facing = NormaliseFacing(static_cast<float>(std::strtod(text, nullptr)));
    item->SetText(1, FormatEntityNumber(facing).c_str());
    ApplyNumber(kind, facing, false);
  } else if (kind >= kEntityRowHeight && kind <= kEntityRowLevel) {
    item->SetText(1, text);
    bool percent = false;
    for (const SEntityPropertyRow& r : rows_)
      if (r.kind == kind) percent = r.percent;
    ApplyNumber(kind, static_cast<float>(std::strtod(text, nullptr)), percent);
  }
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

// Works out the target for each unit separately, as a percentage means a different amount per
// maximum. Units that already have the target are skipped without a snapshot.
void CEntityPropertyList::ApplyNumber(int kind, float value, bool percent) {
  for (SEntityModelUnit* unit : model_.PassingUnits()) {
    SEntityPropertyValues v = ValuesOf(*unit);
    float target = 0.0f;
    if (!NumberTarget(v, kind, value, percent, &target)) continue;
    Snapshot(*unit);
    SetUnitValue(v, kind, target);
    Store(*unit, v);
  }
}

void CEntityPropertyList::ApplyList(int kind, int value) {
  for (SEntityModelUnit* unit : model_.PassingUnits()) {
    SEntityPropertyValues v = ValuesOf(*unit);
    // The change is made on a copy, and units that report none are neither snapshotted nor stored.
    SEntityPropertyValues changed = v;
    if (!ApplyListValue(changed, kind, value)) continue;
    Snapshot(*unit);
    Store(*unit, changed);
  }
}

// Rebuilds the rows into a temporary and takes over just the height's text and hint, which leaves
// rows_ and the other items as they are.
void CEntityPropertyList::RefreshHeight() {
  TLitem* height = FindRow(kEntityRowHeight);
  if (height == nullptr) return;
  std::vector<SEntityPropertyValues> values;
  for (SEntityModelUnit* unit : model_.PassingUnits()) values.push_back(ValuesOf(*unit));
  std::vector<const SEntityPropertyValues*> units;
  for (const SEntityPropertyValues& v : values) units.push_back(&v);
  for (const SEntityPropertyRow& row : BuildEntityPropertyRows(units, playerNames_, services_.colourNames))
    if (row.kind == kEntityRowHeight) {
      height->SetText(1, row.text.c_str());
      height->m_ToolTip = row.hint.c_str();
    }
}

// Gives the passing units to another player and then refreshes the model, the filters and the
// rows, in that order. An owner outside the model's slots changes nothing.
void CEntityPropertyList::ChangeOwner(int owner) {
  if (owner < 0 || owner >= kEntityModelSlots) return;
  std::vector<int> types;
  for (SEntityModelUnit* unit : model_.PassingUnits()) {
    Snapshot(*unit);
    if (services_.changeOwner) services_.changeOwner(*unit->entity, owner);
    // Read after the change, so that the entity filter is filled with the types the units have
    // now.
    types.push_back(unit->entity->wTypeIndex);
  }
  model_.Recount(services_.otherMaps);
  if (players_ != nullptr) players_->Fill(owner);
  if (entities_ != nullptr) {
    entities_->Fill(&types);
  } else {
    // Without an entity filter the rows are rebuilt directly.
    BuildRows();
  }
  if (GetRowCount() > 0) SelectRow(0, 0, false);
}

// Empty on purpose of order: the rows keep the sequence in which BuildRows inserted them.
void CEntityPropertyList::SortByColumn(int /*column*/) {}

void CEntityPropertyList::DrawCell(CDC* dc, const CRect& rect, TLitem* item, int column) {
  const int swatch = column == 1 ? SwatchOfRow(item) : -1;
  // An image list that could not be created has no images, and the colour row then falls back to
  // plain text.
  if (swatch < 0 || swatch >= GetImageList().GetImageCount()) {
    CTreeListCtrl::DrawCell(dc, rect, item, column);
    return;
  }
  // Centres the swatch vertically: in a row 20 high, a swatch of 14 starts 3 below the top.
  const POINT at{rect.left + kSwatchGap, rect.top + (rect.Height() - kEntitySwatchSize) / 2};
  GetImageList().Draw(dc, swatch, at, ILD_NORMAL);
  CRect text = rect;
  text.left += kSwatchGap + kEntitySwatchSize + kSwatchGap;
  dc->DrawText(item->GetText(1), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}
