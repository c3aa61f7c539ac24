/*
 * Keeps a whole campaign package in m_Image and edits it there through a CPackArchive laid over
 * that stream. Open fills the image from disk and MakeArchive builds the archive on it, while the
 * read methods look entries up in that archive. AddStageFile and SyncStageFiles change the image
 * alone, so their results reach the disk only with a later WriteCatalogue. The two write methods
 * that need an archive open the current path themselves when none is open yet.
 */
#include "game/gamefiles/CampaignFile.h"

#include <strings.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/XxxFileHeader.h"
#include "files/AtomicFile.h"
#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "files/PackArchive.h"
#include "files/PropertyArchive.h"
#include "files/VrnFileException.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/GamePaths.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

constexpr const char* kCampaignHeaderEntry = "FileHeader.xml";
constexpr const char* kCampaignCatalogueEntry = "Campaign.xml";

// Returns a pointer into the argument, so the result lives no longer than the name passed in. Just
// one prefix is removed: ".\a.scn" gives "a.scn", while "a.scn" comes back unchanged. The name
// must not be null.
const char* WithoutDotPrefix(const char* pszName) {
  if (pszName[0] == '.' && (pszName[1] == '\\' || pszName[1] == '/')) return pszName + 2;
  return pszName;
}

// Walks the tree depth first and lists each path once, in the order of first sight. An entry
// without a path, such as a plain group, adds nothing itself, but its stages are still visited.
void CollectStagePaths(const CCampaignEntry& entry, std::vector<std::string>& paths) {
  if (entry.Path.GetLength() > 0) {
    const std::string path = WithoutDotPrefix(entry.Path.GetText());
    bool known = false;
    for (const std::string& p : paths) known = known || p == path;
    if (!known) paths.push_back(path);
  }
  for (int i = 0; i < entry.GetStageCount(); ++i) CollectStagePaths(*entry.GetStage(i), paths);
}

void AddCampaignEntry(CPackArchive& archive, const char* pszName, CMemoryStream& stream) {
  CMemoryStream input;
  input.OpenRead(stream.GetBuffer(), stream.GetSize());
  archive.AddFileFromMemory(pszName, &input, -1, nullptr);
  // Flushing here happens while input, a local stream handed over by pointer, is still alive.
  archive.Flush();
}

}  // namespace

CCampaignFile::CCampaignFile() = default;

CCampaignFile::~CCampaignFile() = default;

void CCampaignFile::MakeArchive() {
  m_pArchive = std::make_unique<CPackArchive>(XxxGameFileKey1(), XxxGameFileKey2(), m_strPath.GetText());
  m_pArchive->AddPacker(&m_ZlibPacker);
  m_pArchive->SetDefaultPacker(&m_ZlibPacker);
  // The archive holds pointers to the packer and image members of this object, and both are set
  // before the directory is read from the image.
  m_pArchive->SetStream(&m_Image);
  m_pArchive->ReadDirectory();
}

void CCampaignFile::Open(const char* pszPath, bool bMustExist) {
  m_strPath = pszPath != nullptr ? pszPath : "";
  // The old archive points at m_Image, so it goes before the image is opened anew.
  m_pArchive.reset();
  std::vector<BYTE> bytes;
  bool read = false;
  if (XxxIsRegularFile(m_strPath.GetText())) {
    try {
      LoadFileToBuffer(m_strPath.GetText(), bytes);
      read = !bytes.empty();
    } catch (CXxxException&) {
      read = false;
    }
  }
  if (!read && bMustExist) throw CVrnFileException(XXX_E_OPENFAILED, m_strPath);
  m_Image.OpenWrite(0x8000, 0x10000);
  if (read) {
    m_Image.Write(bytes.data(), static_cast<int>(bytes.size()));
    // Writing left the position at the end; MakeArchive is to read the directory from the start.
    m_Image.Seek(0, STREAM_SEEK_SET);
  }
  MakeArchive();
}

bool CCampaignFile::Exists(const char* pszName) {
  if (m_pArchive == nullptr || pszName == nullptr) return false;
  return m_pArchive->FindEntry(WithoutDotPrefix(pszName)) != nullptr;
}

bool CCampaignFile::ReadData(const char* pszName, std::vector<BYTE>& bytes) {
  // Cleared first, so a false result leaves no bytes of an earlier call. An entry that yields no
  // data still returns true, with an empty vector.
  bytes.clear();
  if (!Exists(pszName)) return false;
  DWORD size = 0;
  void* data = m_pArchive->ReadFile(WithoutDotPrefix(pszName), &size);
  if (data != nullptr) bytes.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
  XxxFileFree(data);
  return true;
}

DWORD CCampaignFile::ReadCatalogue(CCampaignEntry& entry) {
  std::vector<BYTE> bytes;
  try {
    if (!ReadData(".\\Campaign.xml", bytes)) return XXX_E_FAIL;
  } catch (CXxxException&) {
    return XXX_E_FAIL;
  }
  const DWORD result = XxxReadCampaignCatalogue(entry, bytes.data(), static_cast<DWORD>(bytes.size()));
  // Every negative reader result becomes the one failure code; other results pass through
  // unchanged.
  return static_cast<LONG>(result) < 0 ? XXX_E_FAIL : result;
}

DWORD CCampaignFile::WriteCatalogue(int iBackups, const CCampaignEntry& entry, const CXxxAppInfo& appInfo) {
  if (m_pArchive == nullptr) Open(m_strPath.GetText(), false);
  CMemoryStream catalogue;
  catalogue.OpenWrite(0x8000, 0x10000);
  {
    CXmlPropertyArchive archive(&catalogue);
    archive.BeginWrite();
    const DWORD result = entry.GetRoot()->Save(archive);
    // The catalogue is serialised before anything else is changed, so a failure here leaves the
    // archive entries, the backups and the file on disk as they were.
    if (static_cast<LONG>(result) < 0) return result;
    archive.Close();
  }
  if (iBackups > 0 && FileExists(m_strPath.GetText())) CreateBackupFile(m_strPath.GetText(), iBackups);
  // The old package stays until the new one replaces it in one rename: a
  // write that fails on the way leaves it as it was.
  CXxxFileHeader header;
  header.appInfo = appInfo;
  XxxVersion version{};
  version.m_byMajor = 1;
  header.fileInfo = CXxxFileInfo("Campaign", entry.GetRoot()->Uuid, version);
  CMemoryStream headerStream;
  headerStream.OpenWrite(0x1000, 0x1000);
  {
    CXmlPropertyArchive archive(&headerStream);
    archive.BeginWrite();
    header.Save(archive);
    archive.Close();
  }
  AddCampaignEntry(*m_pArchive, kCampaignHeaderEntry, headerStream);
  AddCampaignEntry(*m_pArchive, kCampaignCatalogueEntry, catalogue);
  // SetPath may have named a folder that does not exist yet.
  CreateFoldersForPath(m_strPath.GetText());
  CAtomicFile target(m_strPath.GetText());
  target.Open();
  target.GetStream()->Write(m_Image.GetBuffer(), m_Image.GetSize());
  target.Commit();
  return XXX_OK;
}

void CCampaignFile::AddStageFile(const char* pszPath) {
  if (m_pArchive == nullptr || pszPath == nullptr || !XxxIsRegularFile(pszPath)) return;
  // The entry name has no folder part: "D:\maps\a.scn" is stored as "a.scn".
  m_pArchive->AddFile(GetPathFileName(pszPath).c_str(), pszPath, nullptr, false);
  m_pArchive->Flush();
}

void CCampaignFile::SyncStageFiles(const CCampaignEntry& root) {
  if (m_pArchive == nullptr) Open(m_strPath.GetText(), false);
  std::vector<std::string> paths;
  CollectStagePaths(root, paths);
  // GetEntryNames returns its own list, so entries can be removed while looping. The header and
  // the catalogue are not stage paths and are removed as well; WriteCatalogue puts both back, so
  // it has to follow before the package is complete again.
  for (const std::string& name : GetEntryNames()) {
    bool listed = false;
    for (const std::string& p : paths) listed = listed || strcasecmp(p.c_str(), name.c_str()) == 0;
    if (!listed) m_pArchive->RemoveFile(name.c_str());
  }
  const std::string folder = GetPathDirectory(m_strPath.GetText());
  for (const std::string& p : paths) {
    std::string full = folder;
    if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
    full += p;
    // A file beside the package wins over the copy inside it; the packed copy is kept only when
    // there is no such file.
    if (XxxIsRegularFile(full.c_str())) {
      m_pArchive->AddFile(p.c_str(), full.c_str(), nullptr, false);
    } else if (m_pArchive->FindEntry(p.c_str()) == nullptr) {
      throw CVrnFileException(XXX_E_OPENFAILED, full.c_str());
    }
  }
  m_pArchive->Flush();
}

std::vector<std::string> CCampaignFile::GetEntryNames() const {
  std::vector<std::string> names;
  if (m_pArchive == nullptr) return names;
  for (const SFileInfo& info : m_pArchive->GetDirectory())
    if (!info.strFileName.IsEmpty()) names.emplace_back(info.strFileName.GetText());
  return names;
}
