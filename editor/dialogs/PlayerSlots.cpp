/*
 * Holds the player set-up that the editor's player pages work on, and the rules for editing it.
 * FillPlayerSheetData loads a document's block and game data into a CPlayerSheetData,
 * CPlayerSlotEditor changes that working copy cell by cell, and ApplyPlayerSheetData writes it
 * back if its bytes differ from a stored baseline. Entity-type changes in the block are carried
 * along as raw items until OwnTypeTables gives the slots type tables of their own. Relations
 * between start locations are either computed from distances or set by hand, as m_bCustomRelations
 * says.
 */
#include "editor/dialogs/PlayerSlots.h"

#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorDocument.h"
#include "files/ChunkArchive.h"
#include "files/TextTable.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/map/Map.h"

namespace {

constexpr const char* kTypeTexts[kPlayerChoiceCount] = {
    "None",   "Selectable", "User only",    "Selectable AI", "Easy AI",
    "Medium AI", "Hard AI", "Very hard AI", "Custom AI",     "Triggered AI"};
constexpr const char* kRelationTexts[3] = {"None", "Low", "High"};
// The player block and its entity-type changes in the player-setup block.
constexpr DWORD kSetupPlayerBlock = kPlayerSetupPlayer;
// The id of the items that CollectTypeChanges lifts out of a player block and SpliceTypeChanges
// puts back.
constexpr DWORD kSetupTypeChangeBlock = 40;

// One item of a chunk archive's byte form: where it starts and ends, its
// type, id and where its body starts.
struct SRawItem {
  // Offsets into the byte vector: the item is [start, end) and its content [body, end).
  size_t start = 0;
  size_t body = 0;
  size_t end = 0;
  int type = 0;
  // Not set for an end marker, where the value of the item read before may remain; check the type
  // first.
  DWORD id = 0;
};

// Puts the lowest byte first: 2C 01 with width 2 gives 0x012C = 300. The caller checks that the
// bytes exist.
DWORD ReadLittle(const std::vector<BYTE>& bytes, size_t at, int width) {
  DWORD value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<DWORD>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
  return value;
}

// The item at `at` (within `limit`); false when the bytes end early.
bool ReadRawItem(const std::vector<BYTE>& bytes, size_t at, size_t limit, SRawItem* item) {
  if (at >= limit) return false;
  // Bits 0-1 hold the type, bits 2-3 the id's width less 1 and bits 4-5 the size's width less 1.
  // With 0x30 in the upper bits, the id takes 1 byte and the size 4, so the body starts 6 bytes
  // after the item.
  const BYTE header = bytes[at];
  item->start = at;
  item->type = header & 3;
  // An end marker is this single byte, with neither id nor size.
  if (item->type == CHUNK_TYPE_END) {
    item->body = item->end = at + 1;
    return true;
  }
  const int idWidth = ((header >> 2) & 3) + 1;
  const int sizeWidth = ((header >> 4) & 3) + 1;
  if (limit - at < static_cast<size_t>(1 + idWidth + sizeWidth)) return false;
  item->id = ReadLittle(bytes, at + 1, idWidth);
  const DWORD size = ReadLittle(bytes, at + 1 + static_cast<size_t>(idWidth), sizeWidth);
  item->body = at + 1 + static_cast<size_t>(idWidth + sizeWidth);
  // Comparing with the bytes left, and not adding size to body, keeps a huge size from wrapping
  // around. The check above ensures that body is not past limit.
  if (limit - item->body < size) return false;
  item->end = item->body + size;
  return true;
}

// The raw type-change items of every player block, in slot order.
std::vector<std::vector<BYTE>> CollectTypeChanges(const std::vector<BYTE>& bytes) {
  std::vector<std::vector<BYTE>> changes(kPlayerSheetSlots);
  // Items start after the first 8 bytes; a shorter block has no changes to keep.
  if (bytes.size() < 8) return changes;
  size_t at = 8;
  int player = 0;
  SRawItem item;
  // Stops at the end marker or at the first item that does not fit, keeping what was found so far.
  // Each item takes at least one byte, so the walk ends.
  while (ReadRawItem(bytes, at, bytes.size(), &item) && item.type != CHUNK_TYPE_END) {
    if (item.type == CHUNK_TYPE_BLOCK && item.id == kSetupPlayerBlock && player < kPlayerSheetSlots) {
      size_t inner = item.body;
      SRawItem child;
      // Bounded by the player block's end, so a child with a bad size cannot reach into the next
      // player.
      while (ReadRawItem(bytes, inner, item.end, &child) && child.type != CHUNK_TYPE_END) {
        // The item is copied with its header, so it can go back unchanged without being understood
        // here.
        if (child.type == CHUNK_TYPE_BLOCK && child.id == kSetupTypeChangeBlock)
          changes[static_cast<size_t>(player)].insert(changes[static_cast<size_t>(player)].end(),
                                                      bytes.begin() + static_cast<std::ptrdiff_t>(child.start),
                                                      bytes.begin() + static_cast<std::ptrdiff_t>(child.end));
        inner = child.end;
      }
      // Counts player blocks without changes too, which keeps the index equal to the slot.
      ++player;
    }
    at = item.end;
  }
  return changes;
}

// The written block with each player block's type changes put back before
// its end marker (its size grown by as much).
std::vector<BYTE> SpliceTypeChanges(const std::vector<BYTE>& written, const std::vector<std::vector<BYTE>>& changes) {
  std::vector<BYTE> out(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(8, written.size())));
  size_t at = 8;
  size_t player = 0;
  SRawItem item;
  while (ReadRawItem(written, at, written.size(), &item)) {
    const bool isPlayer = item.type == CHUNK_TYPE_BLOCK && item.id == kSetupPlayerBlock;
    // A body that is not empty is required because its last byte, the end marker, is taken off
    // below.
    if (isPlayer && player < changes.size() && !changes[player].empty() && item.end > item.body) {
      const std::vector<BYTE>& extra = changes[player];
      // Relies on the written player block having a four-byte size field, which then lies directly
      // before the body.
      const size_t sizeAt = item.body - 4;
      const size_t itemOffset = out.size();
      // Copies all but the closing end marker; the changes must come before it, or a reader would
      // stop ahead of them.
      out.insert(out.end(), written.begin() + static_cast<std::ptrdiff_t>(item.start),
                 written.begin() + static_cast<std::ptrdiff_t>(item.end - 1));
      out.insert(out.end(), extra.begin(), extra.end());
      out.push_back(CHUNK_TYPE_END);
      // The marker is removed and added again, so the size grows by the changes alone: a body of
      // 100 bytes with 20 extra gives 120.
      const DWORD size = static_cast<DWORD>(item.end - item.body + extra.size());
      // The size is patched relative to itemOffset, since earlier insertions have moved this item
      // away from its place in written.
      for (int i = 0; i < 4; ++i)
        out[itemOffset + (sizeAt - item.start) + static_cast<size_t>(i)] = static_cast<BYTE>(size >> (8 * i));
    } else {
      out.insert(out.end(), written.begin() + static_cast<std::ptrdiff_t>(item.start),
                 written.begin() + static_cast<std::ptrdiff_t>(item.end));
    }
    // Advances for blocks copied as they were too, to match the counting in CollectTypeChanges.
    if (isPlayer) ++player;
    at = item.end;
    if (item.type == CHUNK_TYPE_END) break;
  }
  return out;
}

// Installed as the table's pfnFindLinked, it answers yes for any linked id.
bool AcceptEveryLinked(DWORD) { return true; }

bool IsShown(int slot) { return slot >= 0 && slot < kPlayerSheetShownSlots; }

}  // namespace

// ---------------------------------------------------------------- mappings

int PlayerTypeChoice(DWORD kind, LONG level) {
  switch (kind) {
    case kPlayerTypeHuman: return kPlayerChoiceSelectable;
    case kPlayerTypeHumanOnly: return kPlayerChoiceUserOnly;
    case kPlayerTypeCampaignAI: return kPlayerChoiceTriggeredAi;
    case kPlayerTypeSkirmishAI:
      // Levels 0 to 3 map to four consecutive choices, so level 2 is the one two past Easy AI. Any
      // other level but custom shows as Selectable AI.
      if (level >= 0 && level <= 3) return kPlayerChoiceEasyAi + static_cast<int>(level);
      return level == kPlayerLevelCustom ? kPlayerChoiceCustomAi : kPlayerChoiceSelectableAi;
    default: return kPlayerChoiceNone;
  }
}

const char* PlayerTypeText(int choice) {
  return choice >= 0 && choice < kPlayerChoiceCount ? kTypeTexts[choice] : kTypeTexts[kPlayerChoiceNone];
}

// The reverse of PlayerTypeChoice. For an unknown choice it returns false and leaves both outputs
// as they were.
bool PlayerChoiceKind(int choice, DWORD* kind, LONG* level) {
  DWORD k = kPlayerTypeInvalid;
  LONG l = kPlayerLevelNone;
  switch (choice) {
    case kPlayerChoiceNone: break;
    case kPlayerChoiceSelectable: k = kPlayerTypeHuman; break;
    case kPlayerChoiceUserOnly: k = kPlayerTypeHumanOnly; break;
    case kPlayerChoiceSelectableAi: k = kPlayerTypeSkirmishAI; break;
    case kPlayerChoiceEasyAi:
    case kPlayerChoiceMediumAi:
    case kPlayerChoiceHardAi:
    case kPlayerChoiceVeryHardAi:
      k = kPlayerTypeSkirmishAI;
      l = choice - kPlayerChoiceEasyAi;
      break;
    case kPlayerChoiceCustomAi:
      k = kPlayerTypeSkirmishAI;
      l = kPlayerLevelCustom;
      break;
    case kPlayerChoiceTriggeredAi: k = kPlayerTypeCampaignAI; break;
    default: return false;
  }
  *kind = k;
  *level = l;
  return true;
}

// Cycles 0, 1, 2, 0; a value above 2 also goes back to 0.
DWORD NextStartRelation(DWORD value) { return value < 2 ? value + 1 : 0; }
const char* StartRelationText(DWORD value) { return value <= 2 ? kRelationTexts[value] : kRelationTexts[0]; }
// The images are in another order than the values: 0 gives image 2, 1 gives 0 and 2 gives 1.
int StartRelationImage(DWORD value) { return static_cast<int>(((value <= 2 ? value : 0) + 2) % 3); }

LONG StartRelationValue(const SStartLocation& a, const SStartLocation& b, LONG mapWidth, LONG mapHeight) {
  // An iX of -1 marks a missing start location. Such a pair, a pair on different maps or a map
  // without size has no relation.
  if (a.iX == -1 || b.iX == -1 || a.dwMapId != b.dwMapId || mapWidth == 0 || mapHeight == 0) return 0;
  const double width = static_cast<double>(static_cast<DWORD>(mapWidth));
  const double height = static_cast<double>(static_cast<DWORD>(mapHeight));
  // Distances are measured in fractions of the map, so the limits hold for any map size. On a 200
  // x 100 map, (20, 10) and (80, 50) differ by 0.3 and 0.4, a distance of 0.5.
  const double dx = a.iX / width - b.iX / width;
  const double dy = a.iY / height - b.iY / height;
  const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  // The nearer limit is tested first. A distance exactly on a limit counts as outside it.
  if (distance < kEditorStartVeryNear) return 2;
  return distance < kEditorStartNear ? 1 : 0;
}

COLORREF PlayerSwatchColour(DWORD rgb) {
  // Swaps red and blue, since a COLORREF keeps red in the low byte: 0x112233 becomes 0x332211. The
  // top byte is dropped.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// ---------------------------------------------------------------- the record

CPlayerSheetData::CPlayerSheetData()
    : m_pRecords(std::make_unique<SPlayerRecord[]>(kPlayerSlotCount > kPlayerSheetSlots ? kPlayerSlotCount
                                                                                         : kPlayerSheetSlots)),
      m_Table(m_pRecords.get()),
      m_TypeChanges(kPlayerSheetSlots) {
  for (int slot = 0; slot < kPlayerSheetSlots; ++slot) m_pRecords[slot].ucSlot = static_cast<BYTE>(slot);
  m_Table.pfnFindLinked = &AcceptEveryLinked;
  // Taken once the records are numbered, so a new object reports no change.
  m_Baseline = Write();
}

CPlayerSheetData::~CPlayerSheetData() {
  for (int slot = 0; slot < static_cast<int>(m_OwnTypes.size()); ++slot) {
    // Entries start at 1, as OwnTypeTables filled them. Their contents must be released before the
    // arrays themselves go.
    for (int t = 1; t <= m_wOwnTypeCount; ++t) ReleaseCopiedEntityType(m_OwnTypes[static_cast<size_t>(slot)][t]);
    // The record merely borrowed the table from m_OwnTypes, so it must not keep the pointer.
    m_pRecords[slot].pEntityTypes = nullptr;
  }
}

void CPlayerSheetData::OwnTypeTables(const SEntityType* types, WORD count) {
  // The tables are made once; later calls, and calls without types, change nothing.
  if (types == nullptr || count == 0 || OwnsTypeTables()) return;
  m_wOwnTypeCount = count;
  for (int slot = 0; slot < kPlayerSheetSlots; ++slot) {
    // Each slot gets its own copy, so one player's changes reach neither another player nor the
    // source types. Types are numbered from 1, hence the extra entry.
    auto& own = m_OwnTypes.emplace_back(new SEntityType[count + 1u]);
    for (int t = 1; t <= count; ++t) AssignEntityType(own[t], types[t]);
    SPlayerRecord& record = m_pRecords[slot];
    record.pEntityTypes = own.get();
    record.wEntityTypeCount = count;
    record.adwTypeState.assign(count + 1u, 0);
    record.dwFlags |= kPlayerFlagExisting;
  }
  if (!m_ReadBlock.empty()) {
    // Read applied just the names and the set-up. The block is read again here for its type
    // changes, now that there are tables to receive them.
    const DWORD code = ReadPlayerSetup(nullptr, m_ReadBlock.data(), static_cast<DWORD>(m_ReadBlock.size()), m_Table,
                                       kPlayerSetupApplyTypes);
    if (XxxFailed(code)) XxxLog("player set-up: the entity-type changes read with code 0x%08X", code);
  }
  // The copies carry the changes now.
  m_TypeChanges.assign(kPlayerSheetSlots, {});
  // The set-up may be written differently with the tables in place, and that alone must not count
  // as an edit.
  MarkUnchanged();
}

DWORD CPlayerSheetData::Read(const std::vector<BYTE>& block) {
  // Clears what an earlier block left before reading. An empty block therefore gives the defaults
  // and XXX_OK.
  for (int slot = 0; slot < kPlayerSheetSlots; ++slot) {
    m_pRecords[slot].setup = SPlayerSetup();
    m_pRecords[slot].dwSlotType = kPlayerTypeInvalid;
  }
  m_Table.ResetForces();
  m_TypeChanges.assign(kPlayerSheetSlots, {});
  m_ucBlockOption = 0;
  m_ReadBlock.clear();
  DWORD code = XXX_OK;
  if (!block.empty()) {
    BYTE option = 0;
    code = ReadPlayerSetup(&option, block.data(), static_cast<DWORD>(block.size()), m_Table,
                           kPlayerSetupApplyNames | kPlayerSetupApplySetup);
    if (XxxFailed(code)) {
      // A failed read may have filled some slots already, so all of them go back to defaults and
      // no half-read set-up is shown.
      for (int slot = 0; slot < kPlayerSheetSlots; ++slot) m_pRecords[slot].setup = SPlayerSetup();
      m_Table.ResetForces();
    } else {
      // Without type tables the records cannot hold these changes, so the raw items are kept for
      // Write.
      if (!OwnsTypeTables()) m_TypeChanges = CollectTypeChanges(block);
      m_ucBlockOption = option;
      // Kept for OwnTypeTables, which may be called after the read.
      m_ReadBlock = block;
    }
  }
  MarkUnchanged();
  return code;
}

std::vector<BYTE> CPlayerSheetData::Write() const {
  // The custom-relations flag travels inside the block and comes back as the option that Read
  // stores in m_ucBlockOption.
  const std::vector<BYTE> written = WritePlayerSetup(nullptr, m_Table, m_bCustomRelations ? 1 : 0);
  // One slot with changes is enough to splice all of them; otherwise the written block is returned
  // as it is.
  for (const std::vector<BYTE>& changes : m_TypeChanges)
    if (!changes.empty()) return SpliceTypeChanges(written, m_TypeChanges);
  return written;
}

bool CPlayerSheetData::Changed() const {
  // Compares the written bytes, so an edit that is undone by hand counts as no change.
  return m_bBaselineCustom != m_bCustomRelations || Write() != m_Baseline;
}

void CPlayerSheetData::MarkUnchanged() {
  m_Baseline = Write();
  m_bBaselineCustom = m_bCustomRelations;
}

void CPlayerSheetData::ComputeRelations() {
  for (int a = 0; a < kPlayerSheetShownSlots; ++a)
    for (int b = 0; b < kPlayerSheetShownSlots; ++b) {
      // Each pair of shown slots is overwritten, hand-made values included. The value stays 0 for
      // a slot with itself, a missing start, different maps or a map whose size cannot be found.
      LONG value = 0;
      LONG width = 0, height = 0;
      if (a != b && m_aStarts[a].iX != -1 && m_aStarts[b].iX != -1 && m_aStarts[a].dwMapId == m_aStarts[b].dwMapId &&
          m_MapSize && m_MapSize(m_aStarts[a].dwMapId, &width, &height))
        value = StartRelationValue(m_aStarts[a], m_aStarts[b], width, height);
      Setup(a).adwSlotValues[b] = static_cast<DWORD>(value);
    }
}

DWORD FillPlayerSheetData(CPlayerSheetData& data, const CEditorDocument& document) {
  data.m_Races.clear();
  for (int i = 0; i < g_GameData.m_Races.GetCount(); ++i) data.m_Races.emplace_back(g_GameData.m_Races.GetAt(i)->szName);
  data.m_Colours.clear();
  const int colours = g_GameData.m_pColorItems != nullptr ? g_GameData.GetPlayerColorCount() : 0;
  for (int i = 0; i < colours; ++i)
    data.m_Colours.push_back({g_GameData.m_pColorItems[i].pszName, g_GameData.m_pColorItems[i].dwColor});
  data.m_pTexts = g_PlayerSession.pTexts;
  SPlayerSetupTable& table = data.Table();
  // Without races the table gets a null list, and without colours a count of -1 in place of 0.
  table.pRaces = g_GameData.m_Races.GetCount() > 0 ? &g_GameData.m_Races : nullptr;
  table.iColorCount = colours > 0 ? colours : -1;
  table.pTexts = data.m_pTexts;
  data.m_bUseScenarioSettings = document.m_ucUseScenarioSettings != 0;
  data.m_bCustomRelations = document.m_ucPlayerSetupOption != 0;
  for (int slot = 0; slot < kPlayerSheetSlots; ++slot) data.m_aStarts[slot] = document.m_aStartLocations[slot];
  const CEditorDocument* source = &document;
  // The function keeps a pointer to the document, so the document must outlive any use of
  // m_MapSize, which ComputeRelations calls again during editing.
  data.m_MapSize = [source](DWORD id, LONG* width, LONG* height) {
    const CMap* map = source->FindMapById(id);
    if (map == nullptr) return false;
    *width = map->m_iWidth;
    *height = map->m_iHeight;
    return true;
  };
  // The table's races, colour count and texts are set before this because ReadPlayerSetup works on
  // that table.
  const DWORD code = data.Read(document.m_PlayerSetup);
  // A block carries the flag itself; the document's is the one a new
  // scenario has.
  if (!document.m_PlayerSetup.empty() && code == XXX_OK) data.m_bCustomRelations = data.BlockOption() != 0;
  // The relations flag may have changed since Read took its baseline, so the baseline is taken
  // again.
  data.MarkUnchanged();
  // Without hand-made relations the list shows what the start locations
  // give now.
  if (!data.m_bCustomRelations) {
    data.ComputeRelations();
    // Relations computed on opening are not the user's edit; without a new baseline, closing the
    // pages untouched could alter the document.
    data.MarkUnchanged();
  }
  return code;
}

bool ApplyPlayerSheetData(const CPlayerSheetData& data, CEditorDocument& document) {
  // With nothing changed, the document and the live players are left alone.
  if (!data.Changed()) return false;
  document.m_PlayerSetup = data.Write();
  document.m_ucPlayerSetupOption = data.m_bCustomRelations ? 1 : 0;
  // The document's block must be replaced before this step and the next, as both read it. A
  // failure to apply the types is logged, and the result is still true.
  CPlayer::ReadScenarioSetup(document.m_PlayerSetup);
  // The players' live tables (what placed entities and the checks read)
  // take the block's type values.
  if (const DWORD code = ApplyEditorPlayerTypeChanges(document.m_PlayerSetup); XxxFailed(code))
    XxxLog("player set-up: the players' types read with code 0x%08X", code);
  return true;
}

// ---------------------------------------------------------------- the edits

CPlayerSlotEditor::CPlayerSlotEditor(CPlayerSheetData& data, IPlayerPageUser& user) : m_Data(data), m_User(user) {}

std::string CPlayerSlotEditor::DefaultName(int slot) const {
  // Slots count from 0 and the keys from 1: slot 0 looks up "Player.1.Name". Without a text table
  // the name is empty.
  const std::string key = "Player." + std::to_string(slot + 1) + ".Name";
  return m_Data.m_pTexts != nullptr ? m_Data.m_pTexts->Lookup(key.c_str(), "") : "";
}

int CPlayerSlotEditor::ForceMembers(LONG force) const {
  int count = 0;
  for (int slot = 0; slot < kPlayerSheetShownSlots; ++slot)
    if (force >= 0 && m_Data.Setup(slot).iForce == force) ++count;
  return count;
}

void CPlayerSlotEditor::SetSlotKind(int slot, DWORD kind, bool reset) {
  SPlayerSetup& setup = m_Data.Setup(slot);
  // On a reset, human and empty slots go back to the default name; the two AI kinds keep theirs.
  if (reset && kind != kPlayerTypeSkirmishAI && kind != kPlayerTypeCampaignAI) {
    const std::string name = DefaultName(slot);
    std::memset(setup.szName, 0, sizeof setup.szName);
    // Copies at most one byte less than the field, so the cleared last byte ends the string.
    std::strncpy(setup.szName, name.c_str(), sizeof setup.szName - 1);
  }
  if (kind != kPlayerTypeInvalid) {
    if (kind != kPlayerTypeSkirmishAI) setup.iAIScript = kPlayerLevelNone;
    // The three AI parameters are kept for a custom AI alone; other kinds get 50, 0, 0. The test
    // reads iAIScript, so a caller must store the new level before calling.
    if (kind != kPlayerTypeSkirmishAI || setup.iAIScript != kPlayerLevelCustom) {
      setup.aucAIParams[0] = 50;
      setup.aucAIParams[1] = 0;
      setup.aucAIParams[2] = 0;
    }
    // Choices does not offer Selectable as a race for this kind, so the first race takes its
    // place.
    if (kind == kPlayerTypeCampaignAI && setup.iRace == kPlayerRaceSelectable) setup.iRace = 0;
    // A used slot without a force joins the first one, if there are any.
    if (setup.iForce < 0 && !m_Data.Table().forces.empty()) setup.iForce = 0;
  } else if (reset) {
    setup.iRace = kPlayerRaceSelectable;
    setup.iAIScript = kPlayerLevelNone;
    setup.iColor = kPlayerColorSelectable;
    setup.ucFirstFlag = 1;
    setup.ucHumanPlayable = 0;
    setup.ucSecondFlag = 1;
    setup.dwLinkedId = 0;
    setup.iForce = -1;
    setup.aucAIParams[0] = 50;
    setup.aucAIParams[1] = 0;
    setup.aucAIParams[2] = 0;
  }
  setup.dwType = kind;
}

void CPlayerSlotEditor::SetMustFill(int slot, bool on, bool reset) {
  SPlayerSetup& setup = m_Data.Setup(slot);
  setup.ucHumanPlayable = on ? 1 : 0;
  // A slot that must be filled has to be of a human kind, so an AI or empty slot becomes
  // Selectable. Turning the flag off leaves the kind alone.
  if (on && setup.dwType != kPlayerTypeHuman && setup.dwType != kPlayerTypeHumanOnly)
    SetSlotKind(slot, kPlayerTypeHuman, reset);
}

std::string CPlayerSlotEditor::CellText(int slot, int column) const {
  if (!IsShown(slot)) return "";
  const SPlayerSetup& setup = m_Data.Setup(slot);
  if (column == kPlayerColumnName) return setup.szName;
  if (column == kPlayerColumnIcon) {
    if (setup.dwLinkedId == 0) return kPlayerIconDefaultText;
    const std::string name = m_User.IconName(setup.dwLinkedId);
    return name.empty() ? kPlayerIconDefaultText : name;
  }
  const int value = CellValue(slot, column);
  // Taken straight from the text table, since Choices may leave out the present type, as it does
  // for AI kinds while scenario settings are off.
  if (column == kPlayerColumnType) return PlayerTypeText(value);
  const std::vector<std::pair<std::string, int>> choices = Choices(slot, column);
  for (const auto& choice : choices)
    if (choice.second == value) return choice.first;
  // A value out of the list's range (from a scenario) shows as the first
  // choice; it is written back only when the cell is changed.
  return choices.empty() ? "" : choices.front().first;
}

int CPlayerSlotEditor::CellValue(int slot, int column) const {
  const SPlayerSetup& setup = m_Data.Setup(slot);
  switch (column) {
    case kPlayerColumnRace: return setup.iRace;
    case kPlayerColumnType: return PlayerTypeChoice(setup.dwType, setup.iAIScript);
    case kPlayerColumnColor: return setup.iColor;
    // Flags are reduced to 0 or 1 so that they match the values in Choices, whatever nonzero byte
    // a scenario holds.
    case kPlayerColumnStart: return setup.ucFirstFlag != 0 ? 1 : 0;
    case kPlayerColumnMustFill: return setup.ucHumanPlayable != 0 ? 1 : 0;
    case kPlayerColumnEndStatistics: return setup.ucSecondFlag != 0 ? 1 : 0;
    default: return 0;
  }
}

bool CPlayerSlotEditor::CellGreyed(int slot, int column) const {
  const DWORD kind = m_Data.Setup(slot).dwType;
  if (column == kPlayerColumnType) return false;
  if (column == kPlayerColumnName) return kind != kPlayerTypeSkirmishAI && kind != kPlayerTypeCampaignAI;
  return kind == kPlayerTypeInvalid || !m_Data.m_bUseScenarioSettings;
}

bool CPlayerSlotEditor::CanEdit(int slot, int column) const {
  if (!IsShown(slot) || column < 0 || column >= kPlayerColumnCount) return false;
  const DWORD kind = m_Data.Setup(slot).dwType;
  // The type can be changed even in an empty slot, as that is how the slot comes into use.
  if (column == kPlayerColumnType) return true;
  if (kind == kPlayerTypeInvalid || !m_Data.m_bUseScenarioSettings) return false;
  if (column == kPlayerColumnName) return kind == kPlayerTypeSkirmishAI || kind == kPlayerTypeCampaignAI;
  return true;
}

std::vector<std::pair<std::string, int>> CPlayerSlotEditor::Choices(int slot, int column) const {
  std::vector<std::pair<std::string, int>> out;
  const SPlayerSetup& setup = m_Data.Setup(slot);
  switch (column) {
    case kPlayerColumnRace:
      // A campaign AI must have a definite race or Random, in step with SetSlotKind.
      if (setup.dwType != kPlayerTypeCampaignAI) out.emplace_back("Selectable", kPlayerRaceSelectable);
      out.emplace_back("Random", kPlayerRaceRandom);
      // The value stored is the race's index in m_Races, so the order of that list matters;
      // colours work the same way.
      for (size_t i = 0; i < m_Data.m_Races.size(); ++i) out.emplace_back(m_Data.m_Races[i], static_cast<int>(i));
      break;
    case kPlayerColumnType:
      if (!m_Data.m_bUseScenarioSettings) {
        out.emplace_back(kTypeTexts[kPlayerChoiceNone], kPlayerChoiceNone);
        out.emplace_back(kTypeTexts[kPlayerChoiceSelectable], kPlayerChoiceSelectable);
      } else if (setup.ucHumanPlayable != 0) {
        // Must-fill slots are limited to the two human kinds, which keeps the rule SetMustFill
        // sets up.
        out.emplace_back(kTypeTexts[kPlayerChoiceSelectable], kPlayerChoiceSelectable);
        out.emplace_back(kTypeTexts[kPlayerChoiceUserOnly], kPlayerChoiceUserOnly);
      } else {
        for (int i = 0; i < kPlayerChoiceCount; ++i) out.emplace_back(kTypeTexts[i], i);
      }
      break;
    case kPlayerColumnColor:
      out.emplace_back("Selectable", kPlayerColorSelectable);
      for (size_t i = 0; i < m_Data.m_Colours.size(); ++i) out.emplace_back(m_Data.m_Colours[i].name, static_cast<int>(i));
      break;
    case kPlayerColumnStart:
      out.emplace_back("Fixed", 0);
      out.emplace_back("Random", 1);
      break;
    case kPlayerColumnMustFill:
    case kPlayerColumnEndStatistics:
      out.emplace_back("No", 0);
      out.emplace_back("Yes", 1);
      break;
    default: break;
  }
  return out;
}

bool CPlayerSlotEditor::EndListEdit(int slot, int column, int value) {
  if (!CanEdit(slot, column)) return false;
  bool offered = false;
  // Only a value that Choices offers for this cell right now is stored; anything else is refused
  // with nothing changed.
  for (const auto& choice : Choices(slot, column)) offered = offered || choice.second == value;
  if (!offered) return false;
  SPlayerSetup& setup = m_Data.Setup(slot);
  switch (column) {
    case kPlayerColumnRace: setup.iRace = value; return true;
    case kPlayerColumnColor: setup.iColor = value; return true;
    case kPlayerColumnEndStatistics: setup.ucSecondFlag = static_cast<BYTE>(value); return true;
    case kPlayerColumnMustFill:
      SetMustFill(slot, value != 0, true);
      // Changing the kind may have put back the default name, so the user interface is told the
      // present one.
      m_User.SlotRenamed(slot, setup.szName);
      return true;
    case kPlayerColumnStart: {
      setup.ucFirstFlag = static_cast<BYTE>(value);
      // The count includes this slot, so more than 1 means that it has mates. It also rules out a
      // negative force before the index is used below.
      if (ForceMembers(setup.iForce) > 1) {
        const std::vector<CScenarioForce>& forces = m_Data.Table().forces;
        const std::string name = static_cast<size_t>(setup.iForce) < forces.size()
                                     ? std::string(forces[static_cast<size_t>(setup.iForce)].m_strName.GetText())
                                     : std::string();
        // Answering no changes this slot alone, and the edit still counts as done.
        if (m_User.Ask(kPlayerForceQuestionStart + name + "?"))
          for (int other = 0; other < kPlayerSheetShownSlots; ++other) {
            SPlayerSetup& mate = m_Data.Setup(other);
            if (other != slot && mate.dwType != kPlayerTypeInvalid && mate.iForce == setup.iForce)
              mate.ucFirstFlag = static_cast<BYTE>(value);
          }
      }
      return true;
    }
    case kPlayerColumnType: {
      DWORD kind = kPlayerTypeInvalid;
      LONG level = kPlayerLevelNone;
      PlayerChoiceKind(value, &kind, &level);
      if (value == kPlayerChoiceCustomAi) {
        // The dialog works on a copy: Cancel leaves the slot as it was.
        SPlayerSetup edited = setup;
        if (!m_User.EditAiDifficulty(edited)) return false;
        // Just the AI parameters are taken over from the copy; other fields the dialog may have
        // changed are dropped.
        std::memcpy(setup.aucAIParams, edited.aucAIParams, sizeof setup.aucAIParams);
      }
      // Must come before SetSlotKind, which would otherwise see the old level and could replace
      // the custom parameters just entered with 50, 0, 0.
      setup.iAIScript = level;
      SetSlotKind(slot, kind, true);
      m_User.SlotRenamed(slot, setup.szName);
      return true;
    }
    default: return false;
  }
}

bool CPlayerSlotEditor::EndNameEdit(int slot, const std::string& text) {
  if (!CanEdit(slot, kPlayerColumnName)) return false;
  SPlayerSetup& setup = m_Data.Setup(slot);
  constexpr size_t kLongest = sizeof setup.szName - 1;
  std::string name = text;
  // One byte of the field is kept for the terminator. The limit counts bytes.
  if (name.size() > kLongest) {
    XxxLog("Player %d: the name is cut to %zu characters", slot + 1, kLongest);
    name.resize(kLongest);
  }
  // Clearing the whole field removes the rest of a longer old name and supplies the terminator
  // that memcpy does not copy.
  std::memset(setup.szName, 0, sizeof setup.szName);
  std::memcpy(setup.szName, name.data(), name.size());
  m_User.SlotRenamed(slot, name);
  return true;
}

bool CPlayerSlotEditor::EditIcon(int slot) {
  if (!CanEdit(slot, kPlayerColumnIcon)) return false;
  SPlayerSetup& setup = m_Data.Setup(slot);
  DWORD chosen = setup.dwLinkedId;
  // The choice goes to a local first, so a cancelled dialog leaves the slot's icon as it was.
  if (!m_User.ChooseIcon(setup.dwLinkedId, &chosen)) return false;
  setup.dwLinkedId = chosen;
  return true;
}

bool CPlayerSlotEditor::ClickRelation(int selected, int other) {
  if (!IsShown(selected) || !IsShown(other) || selected == other) return false;
  // Computed relations cannot be edited singly. The first click asks to switch to custom mode, and
  // a no leaves everything as it is; later clicks go straight through.
  if (!m_Data.m_bCustomRelations) {
    if (!m_User.Ask(kPlayerCustomModeQuestion)) return false;
    m_Data.m_bCustomRelations = true;
  }
  // Changes the relation in one direction only: the other slot's value for the selected one stays,
  // so the two may differ.
  DWORD& value = m_Data.Setup(selected).adwSlotValues[other];
  value = NextStartRelation(value);
  return true;
}

bool CPlayerSlotEditor::UncheckCustom() {
  // Going back overwrites the hand-made relations with computed ones, so the user is asked first.
  if (!m_User.Ask(kPlayerRevertQuestion)) return false;
  m_Data.m_bCustomRelations = false;
  m_Data.ComputeRelations();
  return true;
}

void CPlayerSlotEditor::Reset() {
  ResetPlayerSetup(m_Data.Table(), nullptr, 0, true, true);
  // Gives the relations the start locations' values after the reset. The custom flag itself is not
  // changed here.
  m_Data.ComputeRelations();
}

void CPlayerSlotEditor::Apply(bool customChecked, bool handicapChecked, bool teamChecked) {
  m_Data.m_bCustomRelations = customChecked;
  const bool enabled = m_Data.m_bUseScenarioSettings;
  // Without scenario settings both options are stored as 0, even with their boxes checked.
  m_Data.Table().ucFirstOption = enabled && handicapChecked ? 1 : 0;
  m_Data.Table().ucSecondOption = enabled && teamChecked ? 1 : 0;
}
