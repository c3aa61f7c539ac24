/*
 * Opens one packed game file from disk or memory, checks who made it and what kind it is, and
 * hands out its entries. Both ways in end in OpenPackage, which reads the directory and the
 * "FileHeader" entry before the package counts as open. Entries pass through one shared byte
 * buffer and one shared stream, so opening another entry ends the use of the previous one.
 * Resource requests take the same path, but get their own copy of the bytes.
 */
#include "game/gamefiles/GameFileArchive.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "files/PackArchive.h"
#include "files/VrnFileException.h"
#include "game/gamefiles/GamePaths.h"
#include "game/settings/GameSessionLink.h"

namespace {

// The key takes the GUID as it lies in memory, not in text order: on a little-endian host a first
// group written 01020304 gives the bytes 04 03 02 01.
SArchiveKey GameFileKeyOf(const char* pszGuid) {
  GUID guid{};
  XxxParseGuid(&guid, pszGuid);
  SArchiveKey key{};
  static_assert(sizeof(GUID) == sizeof(key.bytes));
  std::memcpy(key.bytes, &guid, sizeof(key.bytes));
  return key;
}

// The largest unpacked size that zlib can make of the packed bytes.
constexpr unsigned long long kZlibMaxRatio = 1032;

// A dot counts only after the last slash of either kind, so "a.b\map" has no extension.
bool GameFileHasExtension(const char* pszName) {
  const char* name = pszName;
  for (const char* p = pszName; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return std::strchr(name, '.') != nullptr;
}

// "%s.%s" or "%s" into the 64-character buffer; false when it does not fit.
bool FormatEntryName(char (&buffer)[kGameFileEntryNameSize], const char* pszName, const char* pszExtension) {
  // snprintf returns the length the full text needs, without its terminator: 63 fits, while 64 was
  // cut short and is refused.
  const int n = pszExtension != nullptr
                    ? std::snprintf(buffer, sizeof(buffer), "%s.%s", pszName, pszExtension)
                    : std::snprintf(buffer, sizeof(buffer), "%s", pszName);
  return n >= 0 && n < kGameFileEntryNameSize;
}

}  // namespace

const SArchiveKey& XxxGameFileKey1() {
  static const SArchiveKey key = GameFileKeyOf("1C98C782-62C4-4FAE-873F-E234FEC217DD");
  return key;
}

const SArchiveKey& XxxGameFileKey2() {
  static const SArchiveKey key = GameFileKeyOf("5C15A502-4839-4994-99D9-885BC2634A0E");
  return key;
}

int XxxCompareGameFileVersions(const XxxVersion& first, const XxxVersion& second) {
  // The parts are packed with the major number highest, so one integer comparison orders them: 1.2
  // with build 3 and revision 4 becomes 0x010200030004, above any 1.1 whatever its build.
  const auto key = [](const XxxVersion& v) {
    return (static_cast<unsigned long long>(v.m_byMajor) << 40) | (static_cast<unsigned long long>(v.m_byMinor) << 32) |
           (static_cast<unsigned long long>(v.m_wBuild) << 16) | v.m_wRevision;
  };
  const unsigned long long a = key(first), b = key(second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

CGameFileArchive::CGameFileArchive() : m_BinArchive(&m_Stream), m_XmlArchive(&m_Stream) {}

// The packers are declared after m_pArchive and so are destroyed before it; Close drops the
// archive while the packers it was given still exist.
CGameFileArchive::~CGameFileArchive() { Close(); }

// The archive goes before m_Image, which it may be reading from. The path, the header and the last
// entry's bytes stay as they were.
void CGameFileArchive::Close() {
  m_pLastArchive = nullptr;
  m_Stream.Close();
  m_pArchive.reset();
  m_Image.Close();
  m_dwFileSize = 0;
  m_iKind = kGameFileNone;
  m_bCampaign = false;
}

void CGameFileArchive::ReadArchiveHeader(const char* pszPath) {
  if (pszPath == nullptr || !XxxIsRegularFile(pszPath)) throw CVrnFileException(kGameFileNotFound, pszPath);
  struct stat st;
  // A failed stat gives size 0, which OpenPackage refuses as too short.
  const DWORD size = stat(XxxHostPath(pszPath).c_str(), &st) == 0 ? static_cast<DWORD>(st.st_size) : 0;
  OpenPackage(pszPath, nullptr, size);
}

void CGameFileArchive::ReadArchiveHeaderFromMemory(const void* pData, DWORD dwSize, const char* pszName) {
  // Closing comes first because Close also closes m_Image, which is opened just below for the new
  // bytes.
  Close();
  // The stream takes its length as an int, hence the upper bound.
  if (pData == nullptr || dwSize == 0 || dwSize > 0x7FFFFFFFu) throw CVrnFileException(XXX_E_BADFORMAT, pszName);
  m_Image.OpenRead(pData, static_cast<int>(dwSize));
  OpenPackage(pszName, &m_Image, dwSize);
}

void CGameFileArchive::OpenPackage(const char* pszPath, CStream* pStream, DWORD dwSize) {
  // The old package is taken down step by step here, since Close would also shut the memory image
  // that pStream may point to.
  m_pLastArchive = nullptr;
  m_Stream.Close();
  m_pArchive.reset();
  m_strPath = pszPath != nullptr ? pszPath : "";
  try {
    m_pArchive = std::make_unique<CPackArchive>(XxxGameFileKey1(), XxxGameFileKey2(), m_strPath.GetText());
    m_pArchive->AddPacker(&m_StoredPacker);
    m_pArchive->AddPacker(&m_ZlibPacker);
    // Too short to be a package: the directory reader would take an empty
    // file for an empty archive.
    if (dwSize < static_cast<DWORD>(PACK_ARCHIVE_HEADER_SIZE)) throw CVrnFileException(XXX_E_BADFORMAT, m_strPath);
    // The stream must be set before the directory is read; without one the archive works from its
    // path.
    if (pStream != nullptr) m_pArchive->SetStream(pStream);
    m_pArchive->ReadDirectory();
    m_dwFileSize = dwSize;
    // Starts from a fresh header so that no value of an earlier package can remain.
    m_Header = CXxxFileHeader();
    IPropertyArchive* header = OpenEntry("FileHeader", false);
    m_Header.Load(*header);
    CheckHeader();
  } catch (...) {
    // Any failure, even one found after the directory was read, leaves no archive and no kind
    // behind; the caller still gets the original exception.
    Close();
    throw;
  }
}

void CGameFileArchive::CheckHeader() {
  const char* type = m_Header.fileInfo.type.GetText();
  m_bCampaign = false;
  if (strcasecmp(type, "Scenario") == 0) {
    m_iKind = kGameFileScenario;
  } else if (strcasecmp(type, "SavedGame") == 0) {
    m_iKind = kGameFileSavedGame;
  } else if (strcasecmp(type, "Replay") == 0) {
    m_iKind = kGameFileReplay;
  } else if (strcasecmp(type, "Campaign") == 0) {
    // A campaign shares the scenario kind, so only m_bCampaign tells the two apart.
    m_iKind = kGameFileScenario;
    m_bCampaign = true;
  } else {
    throw CVrnFileException(XXX_E_BADFORMAT, m_strPath);
  }
  const IGameSessionLink& link = XxxGameSessionLink();
  const GUID& app = m_Header.appInfo.uuid;
  if (std::memcmp(&app, &link.GetAppInfo().uuid, sizeof(GUID)) != 0 &&
      std::memcmp(&app, &link.GetEditorAppInfo().uuid, sizeof(GUID)) != 0)
    throw CVrnFileException(XXX_E_BADFORMAT, m_strPath);
  // Scenarios and campaigns stop here; the version and data checks apply only to saved games and
  // replays.
  if (m_iKind != kGameFileSavedGame && m_iKind != kGameFileReplay) return;
  const CXxxAppInfo& program = link.GetAppInfo();
  // Compatibility is tested both ways. With a program of version 1.5 and low version 1.3, a file
  // made by 1.2 is too old; one made by 1.7 passes if its own low version is 1.4, but is too new
  // if that is 1.6.
  if (XxxCompareGameFileVersions(m_Header.appInfo.version, program.lowVersion) < 0)
    throw CVrnFileException(kGameFileTooOld, m_strPath);
  if (XxxCompareGameFileVersions(m_Header.appInfo.lowVersion, program.version) > 0)
    throw CVrnFileException(kGameFileTooNew, m_strPath);
  if (m_Header.appInfo.dataChecksum != program.dataChecksum) throw CVrnFileException(kGameFileOtherData, m_strPath);
}

bool CGameFileArchive::HasEntry(const char* pszName) {
  if (m_pArchive == nullptr || pszName == nullptr) return false;
  char name[kGameFileEntryNameSize];
  return FormatEntryName(name, pszName, nullptr) && m_pArchive->FindEntry(name) != nullptr;
}

bool CGameFileArchive::ReadEntryBytes(const char* pszName) {
  SFileInfo* info = m_pArchive->FindEntry(pszName);
  if (info == nullptr) return false;
  const unsigned long long packed = info->iCompressedSize > 0 ? static_cast<unsigned long long>(info->iCompressedSize) : 0;
  // Bounds the size the directory claims before anything is unpacked: 10 packed bytes allow 10
  // when stored and 10 * 1032 + 64 = 10384 otherwise. A negative packed size counts as 0.
  const unsigned long long limit = info->dwPackerId == PACKER_ID_STORED ? packed : packed * kZlibMaxRatio + 64;
  if (info->dwSize > limit) throw CVrnFileException(XXX_E_BADFORMAT, m_strPath);
  m_pLastArchive = nullptr;
  // The stream was opened over m_EntryBytes, so it is closed before the vector changes.
  m_Stream.Close();
  m_EntryBytes.clear();
  DWORD size = 0;
  void* bytes = m_pArchive->ReadFile(pszName, &size);
  if (bytes != nullptr) m_EntryBytes.assign(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + size);
  XxxFileFree(bytes);
  return true;
}

void CGameFileArchive::MissingEntry(bool bMayBeMissing) {
  if (!bMayBeMissing) throw CVrnFileException(kGameFileEntryMissing, m_strPath);
}

IPropertyArchive* CGameFileArchive::OpenEntry(const char* pszName, bool bMayBeMissing) {
  // A closed reader gives null even for a required entry; the exception is only for an open
  // package that lacks it.
  if (m_pArchive == nullptr || pszName == nullptr) return nullptr;
  char name[kGameFileEntryNameSize];
  IPropertyArchive* archive = &m_BinArchive;
  // The binary form wins when both are present. A name too long for the buffer counts as missing.
  bool found = FormatEntryName(name, pszName, m_BinArchive.GetTypeName()) && m_pArchive->FindEntry(name) != nullptr;
  if (!found) {
    archive = &m_XmlArchive;
    found = FormatEntryName(name, pszName, m_XmlArchive.GetTypeName()) && m_pArchive->FindEntry(name) != nullptr;
  }
  if (!found) {
    MissingEntry(bMayBeMissing);
    return nullptr;
  }
  ReadEntryBytes(name);
  m_Stream.OpenRead(m_EntryBytes.data(), static_cast<int>(m_EntryBytes.size()));
  // BeginRead returns true on failure.
  if (archive->BeginRead()) throw CVrnFileException(XXX_E_BADFORMAT, m_strPath);
  m_pLastArchive = archive;
  return archive;
}

CMemoryStream* CGameFileArchive::OpenBinaryEntry(const char* pszName, bool bMayBeMissing) {
  if (m_pArchive == nullptr || pszName == nullptr) return nullptr;
  char name[kGameFileEntryNameSize];
  const bool fits = FormatEntryName(name, pszName, GameFileHasExtension(pszName) ? nullptr : "bin");
  if (!fits || m_pArchive->FindEntry(name) == nullptr) {
    MissingEntry(bMayBeMissing);
    return nullptr;
  }
  ReadEntryBytes(name);
  m_Stream.OpenRead(m_EntryBytes.data(), static_cast<int>(m_EntryBytes.size()));
  return &m_Stream;
}

bool CGameFileArchive::Exists(const char* pszName) {
  if (m_pArchive == nullptr || pszName == nullptr) return false;
  if (HasEntry(pszName)) return true;
  char name[kGameFileEntryNameSize];
  for (const char* extension : {"bin", "xml"})
    if (FormatEntryName(name, pszName, extension) && m_pArchive->FindEntry(name) != nullptr) return true;
  return false;
}

// Failures come back as null rather than as exceptions. The call refills the shared entry buffer,
// so a stream or property archive handed out earlier must no longer be used.
SResourceData* CGameFileArchive::Open(const char* pszName) {
  if (m_pArchive == nullptr || pszName == nullptr) return nullptr;
  try {
    CMemoryStream* stream = HasEntry(pszName) ? OpenBinaryEntry(pszName, true) : nullptr;
    if (stream == nullptr) {
      char name[kGameFileEntryNameSize];
      for (const char* extension : {"bin", "xml"}) {
        if (FormatEntryName(name, pszName, extension) && m_pArchive->FindEntry(name) != nullptr) {
          stream = OpenBinaryEntry(name, true);
          break;
        }
      }
    }
    if (stream == nullptr) return nullptr;
  } catch (CXxxException&) {
    return nullptr;
  }
  m_pResource = std::make_unique<SResourceData>();
  const size_t size = m_EntryBytes.size();
  // The bytes are copied because the next entry read overwrites m_EntryBytes; an empty entry still
  // gets a one-byte block.
  m_pResource->data = static_cast<BYTE*>(XxxFileAlloc(size > 0 ? size : 1, "BYTE[entry]"));
  if (size > 0) std::memcpy(m_pResource->data, m_EntryBytes.data(), size);
  m_pResource->size = static_cast<int>(size);
  m_pResource->references = 1;
  // The record stays owned by m_pResource, and the next successful Open replaces it.
  return m_pResource.get();
}
