/*
 * Copies the player table, the race names and the map totals into a plain CScenarioInfoData and
 * shows that copy in a sheet of two pages. The sheet hands one data pointer to both pages, which
 * keep the pointer itself, so the data must be filled before the sheet runs and must outlive it.
 * The player page builds its list once its dialog exists, turning slot values into texts and
 * colour squares. The resource page first turns its numbers into strings, which the dialog's data
 * exchange then puts into the controls.
 */
#include "editor/dialogs/ScenarioInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "editor/dialogs/PlayerSlots.h"
#include "editor/shell/EditorCommands.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/GameData.h"
#include "platform/mfc/MfcGdi.h"

XXX_IMPLEMENT_RUNTIME_CLASS(CScenarioInfoPropertySheet, CPropertySheet)

namespace {

constexpr int kInfoSquare = 14;

// Saturates instead of wrapping: a total of 3,000,000,000 becomes 2,147,483,647, where a plain
// cast would show -1,294,967,296.
LONG Clamp32(std::int64_t value) {
  if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (value < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(value);
}

std::string Number(LONG value) {
  // Room for the longest 32-bit value, "-2147483648", which takes 11 characters and the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

}  // namespace

void FillScenarioInfoData(CScenarioInfoData& data, const SScenarioTotals& totals) {
  // Clearing first matters because the race names are appended; a second fill of the same object
  // would otherwise list them twice.
  data = CScenarioInfoData();
  for (int i = 0; i < g_GameData.m_Races.GetCount(); ++i) data.races.emplace_back(g_GameData.m_Races.GetAt(i)->szName);
  // Without a colour table the count is 0, so the slot test below fails for each slot and the null
  // table is not read.
  const int colours = g_GameData.m_pColorItems != nullptr ? g_GameData.GetPlayerColorCount() : 0;
  for (int slot = 0; slot < kScenarioInfoSlots; ++slot) {
    const CPlayer& player = CPlayer::s_aTable[slot];
    const SPlayerSetup& setup = player.ScenarioDefinition();
    SScenarioInfoSlot& entry = data.slots[slot];
    entry.number = player.GetId();
    // The name the players page shows: the slot's set-up name, else the
    // player's.
    entry.name = setup.szName[0] != '\0' ? setup.szName : player.GetName();
    entry.kind = setup.dwType;
    entry.difficulty = setup.iAIScript;
    entry.race = setup.iRace;
    entry.colour = slot < colours ? g_GameData.m_pColorItems[slot].dwColor : 0;
    entry.supply = Clamp32(totals.supplyProvided[slot]);
    entry.usedSupply = Clamp32(totals.supplyUsed[slot]);
  }
  // Gold, wood and gem sit at indexes 0, 1 and 3 of both arrays; index 2 is not shown on the
  // sheet.
  data.gold = Clamp32(totals.resourceAmount[0]);
  data.goldFields = totals.resourceCount[0];
  data.wood = Clamp32(totals.resourceAmount[1]);
  data.trees = totals.resourceCount[1];
  data.gem = Clamp32(totals.resourceAmount[3]);
  data.gemMines = totals.resourceCount[3];
}

// The difficulty counts only for the skirmish kind, where a level without its own name gives
// "Selectable AI". An unlisted kind gives "None".
const char* PlayerInfoTypeText(DWORD kind, LONG difficulty) {
  switch (kind) {
    case kPlayerTypeHuman: return "Selectable";
    case kPlayerTypeSkirmishAI:
      switch (difficulty) {
        case 0: return "Easy AI";
        case 1: return "Medium AI";
        case 2: return "Hard AI";
        case 3: return "Very hard AI";
        case kPlayerLevelCustom: return "Custom AI";
        default: return "Selectable AI";
      }
    case kPlayerTypeCampaignAI: return "Triggered AI";
    case kPlayerTypeHumanOnly: return "User only";
    default: return "None";
  }
}

// The two special values are tested before the index. The sign check must precede the cast, since
// a negative race would become a huge size_t. With three races, 2 gives the last name and 3 gives
// an empty text.
std::string PlayerInfoRaceText(const CScenarioInfoData& data, LONG race) {
  if (race == kPlayerRaceSelectable) return "Selectable";
  if (race == kPlayerRaceRandom) return "Random";
  if (race >= 0 && static_cast<size_t>(race) < data.races.size()) return data.races[static_cast<size_t>(race)];
  return "";
}

std::vector<int> ListedInfoSlots(const CScenarioInfoData& data) {
  std::vector<int> slots;
  for (int slot = 0; slot < kScenarioInfoSlots; ++slot) {
    const SScenarioInfoSlot& entry = data.slots[slot];
    // Compares the player's number, not the slot index; the result still holds slot indexes, which
    // the list uses to reach the entries.
    if (entry.number == kPlayerNeutralPassive || entry.number == kPlayerNeutralHostile) continue;
    if (entry.kind == kPlayerTypeInvalid) continue;
    slots.push_back(slot);
  }
  return slots;
}

void MakeColourSquares(CImageList& images, const std::vector<DWORD>& colours) {
  // The old images go first, so a refill starts from nothing; with no colours the list stays
  // deleted.
  images.DeleteImageList();
  const int count = static_cast<int>(colours.size());
  if (count == 0 || !images.Create(kInfoSquare, kInfoSquare, ILC_COLOR24 | ILC_MASK, count, 1)) return;
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CBitmap strip;
  if (!strip.CreateCompatibleBitmap(&screen, kInfoSquare * count, kInfoSquare)) return;
  CBitmap* old = screen.SelectObject(&strip);
  for (int i = 0; i < count; ++i) {
    // The squares lie side by side in one strip: square 2 covers x from 28 up to, but not
    // including, 42.
    const RECT square{i * kInfoSquare, 0, (i + 1) * kInfoSquare, kInfoSquare};
    screen.FillSolidRect(&square, PlayerSwatchColour(colours[static_cast<size_t>(i)]));
  }
  // The strip must leave the device context before Add, because an image list cannot take a bitmap
  // that is still selected into one.
  screen.SelectObject(old);
  images.Add(&strip, RGB(0, 0, 0));
}

// ---------------------------------------------------------------- the list

void CPlayerInfoList::Fill() {
  // The columns are set up before the data is checked, so a list without data still shows its
  // headings.
  Init(kPlayerInfoColumnCount, TLS_FLAT | TLS_FULLROWSELECT, 0, kInfoSquare, kInfoSquare, false, nullptr);
  for (int column = 0; column < kPlayerInfoColumnCount; ++column)
    InsertColumn(nullptr, column, kPlayerInfoColumnTitles[column], kPlayerInfoColumnWidths[column]);
  if (m_pData == nullptr) return;
  std::vector<DWORD> colours;
  // Takes the colours of all slots, listed or not, so that a square's position follows the slot
  // index and not the row.
  for (const SScenarioInfoSlot& slot : m_pData->slots) colours.push_back(slot.colour);
  MakeColourSquares(GetImageList(), colours);
  for (int slot : ListedInfoSlots(*m_pData)) {
    const SScenarioInfoSlot& entry = m_pData->slots[slot];
    TLitem* row = InsertItem(nullptr, entry.name.c_str(), nullptr, false, 0, slot + 1, nullptr);
    row->SetText(1, PlayerInfoRaceText(*m_pData, entry.race).c_str());
    row->SetText(2, PlayerInfoTypeText(entry.kind, entry.difficulty));
    row->SetText(3, Number(entry.supply).c_str());
    row->SetText(4, Number(entry.usedSupply).c_str());
    // Rows skip unlisted slots, so the row position does not tell the slot; CompareItems sorts the
    // first column by this value.
    row->m_nUserData = slot;
  }
  Refresh(true, false);
}

int CPlayerInfoList::CompareItems(TLitem* a, TLitem* b, int column) {
  // The name column sorts by slot order, not by name. Slots run from 0 to 13, so the difference
  // cannot overflow.
  if (column == 0) return a->m_nUserData - b->m_nUserData;
  if (column == 3 || column == 4) {
    // Supplies are compared as numbers: as texts, "10" would come before "9".
    const long left = std::strtol(a->GetText(column), nullptr, 10);
    const long right = std::strtol(b->GetText(column), nullptr, 10);
    // Compares rather than subtracts, since clamped supplies can lie at both ends of the 32-bit
    // range and their difference would overflow.
    return left < right ? -1 : left > right ? 1 : 0;
  }
  return std::strcmp(a->GetText(column), b->GetText(column));
}

CWnd* CPlayerInfoList::CreateEditor(int, int, TLitem*, int, UINT) { return nullptr; }
bool CPlayerInfoList::CanDrag(TLitem*) { return false; }

// ---------------------------------------------------------------- the pages

CPlayerInfoPage::CPlayerInfoPage(const CScenarioInfoData* data) : CPropertyPage(kPlayerInfoPageTemplate), m_List(data) {}

void CPlayerInfoPage::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kPlayerInfoList, m_List); }

BOOL CPlayerInfoPage::OnInitDialog() {
  // The base call runs the data exchange that attaches m_List to its control, so Fill has to come
  // after it.
  CPropertyPage::OnInitDialog();
  m_List.Fill();
  return TRUE;
}

CResourceInfoPage::CResourceInfoPage(const CScenarioInfoData* data)
    : CPropertyPage(kResourceInfoPageTemplate), m_pData(data) {}

void CResourceInfoPage::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kResourceInfoGold, m_aTexts[0]);
  DDX_Text(dx, kResourceInfoGem, m_aTexts[1]);
  DDX_Text(dx, kResourceInfoWood, m_aTexts[2]);
  DDX_Text(dx, kResourceInfoGoldFields, m_aTexts[3]);
  DDX_Text(dx, kResourceInfoGemMines, m_aTexts[4]);
  DDX_Text(dx, kResourceInfoTrees, m_aTexts[5]);
}

BOOL CResourceInfoPage::OnInitDialog() {
  if (m_pData != nullptr) {
    // This order must match the indexes in DoDataExchange: 0 gold, 1 gem, 2 wood, then the three
    // counts in the same order.
    const LONG values[6] = {m_pData->gold,       m_pData->gem,       m_pData->wood,
                            m_pData->goldFields, m_pData->gemMines, m_pData->trees};
    for (int i = 0; i < 6; ++i) m_aTexts[i] = Number(values[i]).c_str();
  }
  // Comes last, unlike on the player page: the base call copies m_aTexts into the controls, so the
  // texts must be ready by then.
  return CPropertyPage::OnInitDialog();
}

// ---------------------------------------------------------------- the sheet

CScenarioInfoPropertySheet::CScenarioInfoPropertySheet(const CScenarioInfoData* data, LPCSTR caption, CWnd* parent,
                                                       UINT startPage)
    : CPropertySheet(caption, parent, startPage), m_PlayerPage(data), m_ResourcePage(data), m_pData(data) {}

INT_PTR CScenarioInfoPropertySheet::DoModal() {
  m_PlayerPage.m_psp.dwFlags &= ~PSP_HASHELP;
  m_ResourcePage.m_psp.dwFlags &= ~PSP_HASHELP;
  // The pages are added on the first run only; running the same sheet again would otherwise add
  // them twice.
  if (GetPageCount() == 0) {
    AddPage(&m_PlayerPage);
    AddPage(&m_ResourcePage);
  }
  m_psh.dwFlags &= ~PSH_HASHELP;
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  return CPropertySheet::DoModal();
}
