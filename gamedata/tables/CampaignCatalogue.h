// The campaign catalogue: a tree of entries, the campaigns with their
// stages in play order, kept as an XML property archive ("Campaign.xml").
// The game data keeps the built-in catalogue in its root entry; campaign
// packages carry one of their own.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class IPropertyArchive;

inline constexpr int kCampaignTitleSize = 32;
inline constexpr int kCampaignSubtitleSize = 48;
// Stages below stages: deeper trees are refused.
inline constexpr int kCampaignMaxDepth = 16;
inline constexpr const char* kCampaignCatalogueResource = "Campaign\\Campaign.xml";

class CCampaignEntry {
 public:
  CCampaignEntry() = default;
  CCampaignEntry(const CCampaignEntry&) = delete;
  CCampaignEntry& operator=(const CCampaignEntry&) = delete;

  // Zeroes the Uuid, empties the texts and destroys every stage; Type,
  // index and parent stay.
  void Clear();
  CCampaignEntry* AddStage();
  CCampaignEntry* GetRoot();
  const CCampaignEntry* GetRoot() const;
  // Writes the entry and its stages; XXX_OK.
  DWORD Save(IPropertyArchive& archive) const;

  // Copies the text, cut to 31 and 47 characters.
  void SetTitle(const char* pszTitle);
  void SetSubtitle(const char* pszSubtitle);
  const char* GetTitle() const { return m_szTitle; }
  const char* GetSubtitle() const { return m_szSubtitle; }

  int GetStageCount() const { return static_cast<int>(m_Stages.size()); }
  CCampaignEntry* GetStage(int i) const {
    return i >= 0 && i < GetStageCount() ? m_Stages[static_cast<size_t>(i)].get() : nullptr;
  }
  CCampaignEntry* GetParent() const { return m_pParent; }
  // Takes the stage out of the list and destroys it (the indices of the
  // later stages follow).
  void RemoveStage(int i);

  GUID Uuid = {};
  int Type = 0;
  int Index = -1;
  CXxxString Desc;
  CXxxString Path;

 private:
  friend DWORD XxxReadCampaignEntry(CCampaignEntry& entry, IPropertyArchive& archive);
  char m_szTitle[kCampaignTitleSize] = {};
  char m_szSubtitle[kCampaignSubtitleSize] = {};
  CCampaignEntry* m_pParent = nullptr;
  std::vector<std::unique_ptr<CCampaignEntry>> m_Stages;
};

// Reads an entry and its stages from the archive's current block: XXX_OK,
// or the code of the exception that ended the read (the entries read so far
// stay). A tree deeper than kCampaignMaxDepth gives 0x80048811. A campaign
// (Type 0) read without a Uuid gets a new one.
DWORD XxxReadCampaignEntry(CCampaignEntry& entry, IPropertyArchive& archive);
// Reads a catalogue from bytes of the XML form.
DWORD XxxReadCampaignCatalogue(CCampaignEntry& entry, const void* pData, DWORD dwSize);
// Reads a catalogue from the data folder's resources: 0x80048806 when it is
// missing.
DWORD XxxLoadCampaignCatalogue(CCampaignEntry& entry, const char* pszResource);
