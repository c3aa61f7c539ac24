/*
 * Keeps a tree of campaign entries and moves it to and from a property archive. Loading fetches
 * the bytes, opens an XML archive over them and fills the given entry through a recursive reader
 * that adds one stage per nested block. A CXxxException on the way is turned into a result code by
 * the reading functions. Reading does not clear the entry first, so stages already there stay in
 * front of the new ones unless the caller calls Clear.
 */
#include "gamedata/tables/CampaignCatalogue.h"

#include <cstring>
#include <random>

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/GameData.h"

namespace {

// These ids are the file format: Save writes them and the reader selects by them, so changing one
// makes existing files lose that value.
enum : DWORD {
  kCatalogueIdUuid = 100,
  kCatalogueIdType = 200,
  kCatalogueIdTitle = 300,
  kCatalogueIdSubtitle = 400,
  kCatalogueIdDesc = 450,
  kCatalogueIdPath = 500,
  kCatalogueIdStage = 600,
};

// Zeroing the whole target first removes the old text and guarantees the terminator: with size 32,
// at most 31 characters are copied. A null text leaves it empty. The text must not lie inside the
// target, as it would be wiped before the copy.
void CopyCut(char* pTarget, int iSize, const char* pszText) {
  std::memset(pTarget, 0, static_cast<size_t>(iSize));
  if (pszText != nullptr) std::strncpy(pTarget, pszText, static_cast<size_t>(iSize) - 1);
}

bool IsZeroGuid(const GUID& guid) {
  static const GUID zero = {};
  return std::memcmp(&guid, &zero, sizeof(GUID)) == 0;
}

void ReadCatalogueBlock(CCampaignEntry& entry, IPropertyArchive& archive, int iDepth);

}  // namespace

void CCampaignEntry::Clear() {
  Uuid = GUID{};
  std::memset(m_szTitle, 0, sizeof(m_szTitle));
  std::memset(m_szSubtitle, 0, sizeof(m_szSubtitle));
  Desc = "";
  Path = "";
  m_Stages.clear();
}

CCampaignEntry* CCampaignEntry::AddStage() {
  // Each stage has its own allocation, so pointers to stages and their parent links stay valid
  // when the vector grows.
  auto stage = std::make_unique<CCampaignEntry>();
  stage->m_pParent = this;
  // Taken before the stage is added, so the count is its position: the first stage gets 0.
  stage->Index = GetStageCount();
  m_Stages.push_back(std::move(stage));
  return m_Stages.back().get();
}

void CCampaignEntry::RemoveStage(int i) {
  if (i < 0 || i >= GetStageCount()) return;
  m_Stages.erase(m_Stages.begin() + i);
  // Closes the gap in the numbering: after removing stage 1 of 4, the former stages 2 and 3 become
  // 1 and 2.
  for (int k = i; k < GetStageCount(); ++k) m_Stages[static_cast<size_t>(k)]->Index = k;
}

CCampaignEntry* CCampaignEntry::GetRoot() {
  CCampaignEntry* entry = this;
  while (entry->m_pParent != nullptr) entry = entry->m_pParent;
  return entry;
}

const CCampaignEntry* CCampaignEntry::GetRoot() const { return const_cast<CCampaignEntry*>(this)->GetRoot(); }

void CCampaignEntry::SetTitle(const char* pszTitle) { CopyCut(m_szTitle, kCampaignTitleSize, pszTitle); }

void CCampaignEntry::SetSubtitle(const char* pszSubtitle) {
  CopyCut(m_szSubtitle, kCampaignSubtitleSize, pszSubtitle);
}

DWORD CCampaignEntry::Save(IPropertyArchive& archive) const {
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(Uuid, text, sizeof(text));
  archive.WriteString(kCatalogueIdUuid, "Uuid", text);
  archive.WriteInt32(kCatalogueIdType, "Type", Type);
  archive.WriteString(kCatalogueIdTitle, "Title", m_szTitle);
  // Empty optional texts are left out, while Uuid, Type and Title are written even when they are
  // empty or zero.
  if (m_szSubtitle[0] != '\0') archive.WriteString(kCatalogueIdSubtitle, "Subtitle", m_szSubtitle);
  if (Desc.GetLength() > 0) archive.WriteString(kCatalogueIdDesc, "Desc", Desc);
  if (Path.GetLength() > 0) archive.WriteString(kCatalogueIdPath, "Path", Path);
  for (const auto& stage : m_Stages) {
    archive.BeginBlock(kCatalogueIdStage, "Stage");
    stage->Save(archive);
    archive.EndBlock();
  }
  return XXX_OK;
}

namespace {

void ReadCatalogueBlock(CCampaignEntry& entry, IPropertyArchive& archive, int iDepth) {
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kCatalogueIdUuid: {
        char text[XXX_GUID_TEXT_SIZE + 1];
        archive.ReadText(text, sizeof(text));
        if (!XxxParseGuid(&entry.Uuid, text)) throw CVrnException(XXX_E_BADFORMAT);
        break;
      }
      case kCatalogueIdType: entry.Type = archive.ReadInt32(); break;
      case kCatalogueIdTitle: {
        // The text is read whole and then cut by SetTitle, so a title longer than the field is
        // shortened rather than refused.
        CXxxString text;
        archive.ReadString(text);
        entry.SetTitle(text.GetText());
        break;
      }
      case kCatalogueIdSubtitle: {
        CXxxString text;
        archive.ReadString(text);
        entry.SetSubtitle(text.GetText());
        break;
      }
      case kCatalogueIdDesc: archive.ReadString(entry.Desc); break;
      case kCatalogueIdPath: archive.ReadString(entry.Path); break;
      case kCatalogueIdStage: {
        // Tested before AddStage, so a stage that is too deep is never created. The root has depth
        // 0; an entry at depth 15 may still add stages, one at depth 16 may not.
        if (iDepth >= kCampaignMaxDepth) throw CVrnException(XXX_E_BADFORMAT);
        ReadCatalogueBlock(*entry.AddStage(), archive, iDepth + 1);
        break;
      }
      default: archive.Skip(); break;
    }
  }
  // Done after the loop because Uuid and Type may come in any order. A stage that carries no Type
  // keeps the default 0 and so gets a Uuid too.
  if (entry.Type == 0 && IsZeroGuid(entry.Uuid)) entry.Uuid = XxxNewGuid();
}

}  // namespace

DWORD XxxReadCampaignEntry(CCampaignEntry& entry, IPropertyArchive& archive) {
  int depth = 0;
  // Counts the parents so that the depth limit holds for the whole tree, even when reading starts
  // at an entry inside it: a stage of a stage starts at 2.
  for (const CCampaignEntry* e = entry.m_pParent; e != nullptr; e = e->m_pParent) ++depth;
  try {
    ReadCatalogueBlock(entry, archive, depth);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return XXX_OK;
}

DWORD XxxReadCampaignCatalogue(CCampaignEntry& entry, const void* pData, DWORD dwSize) {
  // The upper bound is the largest int, since the size is cast to int for the stream.
  if (pData == nullptr || dwSize == 0 || dwSize > 0x7FFFFFFFu) return XXX_E_BADFORMAT;
  try {
    CMemoryStream stream;
    stream.OpenRead(pData, static_cast<int>(dwSize));
    CXmlPropertyArchive archive(&stream);
    archive.BeginRead();
    return XxxReadCampaignEntry(entry, archive);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}

DWORD XxxLoadCampaignCatalogue(CCampaignEntry& entry, const char* pszResource) {
  std::vector<BYTE> bytes;
  // A null name gives the same code as a missing resource. If the bytes are empty after a
  // successful read, the next call refuses them as a bad format.
  if (pszResource == nullptr || !g_GameData.ReadDataFile(pszResource, bytes)) return XXX_E_OPENFAILED;
  return XxxReadCampaignCatalogue(entry, bytes.data(), static_cast<DWORD>(bytes.size()));
}

