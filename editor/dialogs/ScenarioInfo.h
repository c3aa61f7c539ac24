// The "Scenario Info" sheet: a read-only overview of the open scenario. The
// "Player info" page (359) lists the players with race, kind and supply;
// the "Resource info" page (360) gives the resources on the map. The shell
// fills CScenarioInfoData before the sheet opens; nothing is written back.
#pragma once

#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/mfc/MfcString.h"

struct SScenarioTotals;

inline constexpr UINT kPlayerInfoPageTemplate = 359;
inline constexpr UINT kResourceInfoPageTemplate = 360;
inline constexpr int kPlayerInfoList = 1736;
inline constexpr int kResourceInfoGold = 1747;
inline constexpr int kResourceInfoGem = 1037;
inline constexpr int kResourceInfoWood = 1748;
inline constexpr int kResourceInfoGoldFields = 1749;
inline constexpr int kResourceInfoGemMines = 1038;
inline constexpr int kResourceInfoTrees = 1750;
inline constexpr char kScenarioInfoCaption[] = "Scenario Info";
inline constexpr int kScenarioInfoSlots = 14;
inline constexpr int kPlayerInfoColumnCount = 5;
inline constexpr const char* kPlayerInfoColumnTitles[kPlayerInfoColumnCount] = {"player", "race", "type", "supply",
                                                                                "used supply"};
inline constexpr int kPlayerInfoColumnWidths[kPlayerInfoColumnCount] = {160, 80, 90, 50, 70};

// One player slot as the shell found it.
struct SScenarioInfoSlot {
  BYTE number = 0;
  std::string name;
  DWORD kind = 4;
  LONG difficulty = -1;
  LONG race = -1;
  // The slot's colour-table entry, 0x00RRGGBB.
  DWORD colour = 0;
  LONG supply = 0;
  LONG usedSupply = 0;
};

class CScenarioInfoData {
 public:
  std::vector<std::string> races;
  SScenarioInfoSlot slots[kScenarioInfoSlots];
  LONG gold = 0;
  LONG goldFields = 0;
  LONG gem = 0;
  LONG gemMines = 0;
  LONG wood = 0;
  LONG trees = 0;
};

// The record of the player table (names, kinds, difficulties, races and
// colours of the 14 slots) and the shell's totals (each clamped to the
// 32-bit range).
void FillScenarioInfoData(CScenarioInfoData& data, const SScenarioTotals& totals);

// The "type" column of a slot kind and AI difficulty.
const char* PlayerInfoTypeText(DWORD kind, LONG difficulty);
// The "race" column: "Selectable" (-1), "Random" (-2), then the race names;
// empty for another value.
std::string PlayerInfoRaceText(const CScenarioInfoData& data, LONG race);
// The slots the list shows, in slot order: neither 12 nor 13 and not kind 4.
std::vector<int> ListedInfoSlots(const CScenarioInfoData& data);

class CPlayerInfoList final : public CTreeListCtrl {
 public:
  explicit CPlayerInfoList(const CScenarioInfoData* data) : m_pData(data) {}
  // Columns, colour squares and one row per listed slot.
  void Fill();
  int CompareItems(TLitem* a, TLitem* b, int column) override;
  CWnd* CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) override;
  bool CanDrag(TLitem* item) override;

 private:
  const CScenarioInfoData* m_pData;
};

class CPlayerInfoPage final : public CPropertyPage {
 public:
  explicit CPlayerInfoPage(const CScenarioInfoData* data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  CPlayerInfoList m_List;
};

class CResourceInfoPage final : public CPropertyPage {
 public:
  explicit CResourceInfoPage(const CScenarioInfoData* data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  CString m_aTexts[6];

 private:
  const CScenarioInfoData* m_pData;
};

class CScenarioInfoPropertySheet final : public CPropertySheet {
  XXX_DECLARE_RUNTIME_CLASS(CScenarioInfoPropertySheet)

 public:
  CScenarioInfoPropertySheet(const CScenarioInfoData* data, LPCSTR caption, CWnd* parent, UINT startPage);
  INT_PTR DoModal() override;

  CPlayerInfoPage m_PlayerPage;
  CResourceInfoPage m_ResourcePage;

 private:
  const CScenarioInfoData* m_pData;
};

// The swatch images of colours 0x00RRGGBB, one 14 x 14 square each, black
// transparent.
void MakeColourSquares(CImageList& images, const std::vector<DWORD>& colours);
