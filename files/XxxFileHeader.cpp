/*
 * Writes and reads the header as two blocks of numbered fields, one about the application and one
 * about the file. On saving, CXxxFileHeader opens a block, lets the part write its fields and
 * closes the block again. On loading, it asks the archive for ids until it gets 0 and hands each
 * known block to the Load of its part, which runs the same kind of loop over its own fields. GUIDs
 * and versions travel as text through the shared helpers, and a text that does not parse ends the
 * load with an exception.
 */
#include "files/XxxFileHeader.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/PropertyArchive.h"

namespace {

// An id has a meaning only inside its block, so 100 can be the application block, the
// application's name and the file type at once. The numbers go into the archive and Load selects
// by them, so a changed number no longer matches data already saved. 0 cannot be an id because it
// ends the read loops.
enum : DWORD {
  kHeaderAppInfo = 100,
  kHeaderFileInfo = 200,
  kAppName = 100,
  kAppShortName = 150,
  kAppUuid = 200,
  kAppVersion = 300,
  kAppLowVersion = 400,
  kAppDataChecksum = 500,
  kFileType = 100,
  kFileUuid = 200,
  kFileVersion = 300,
};

void WriteGuid(IPropertyArchive& archive, DWORD id, const char* key, const GUID& guid) {
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(guid, text, sizeof(text));
  archive.WriteString(id, key, text);
}

void WriteVersion(IPropertyArchive& archive, DWORD id, const char* key, const XxxVersion& version) {
  char text[64];
  version.Format(text, sizeof(text), true);
  archive.WriteString(id, key, text);
}

void ReadGuid(IPropertyArchive& archive, GUID* guid) {
  char text[XXX_GUID_TEXT_SIZE];
  archive.ReadText(text, sizeof(text));
  // A bad GUID throws the same code as a bad version, so the caller cannot tell them apart by it.
  // Fields read before the throw keep their new values.
  if (!XxxParseGuid(guid, text)) throw CXxxException(XXX_E_BADVERSION);
}

void ReadVersion(IPropertyArchive& archive, XxxVersion* version) {
  char text[XXX_GUID_TEXT_SIZE];
  archive.ReadText(text, sizeof(text));
  if (!version->Parse(text)) throw CXxxException(XXX_E_BADVERSION);
}

}  // namespace

CXxxAppInfo::CXxxAppInfo() : shortName{}, uuid{}, version{}, lowVersion{}, dataChecksum(0) {}

CXxxAppInfo::CXxxAppInfo(const char* pszName, const char* pszShortName, const GUID& uuidIn, const XxxVersion& versionIn,
                         const XxxVersion& lowVersionIn, DWORD dwDataChecksum)
    : CXxxAppInfo() {
  Set(pszName, pszShortName, uuidIn, versionIn, lowVersionIn, dwDataChecksum);
}

void CXxxAppInfo::Set(const char* pszName, const char* pszShortName, const GUID& uuidIn, const XxxVersion& versionIn,
                      const XxxVersion& lowVersionIn, DWORD dwDataChecksum) {
  name = pszName != nullptr ? pszName : "";
  SetShortName(pszShortName);
  uuid = uuidIn;
  version = versionIn;
  lowVersion = lowVersionIn;
  dataChecksum = dwDataChecksum;
}

// The whole array is cleared first, so the last byte stays zero at full length, and pszText must
// not point into shortName itself. "My Game" becomes "My_Game"; null gives an empty name.
void CXxxAppInfo::SetShortName(const char* pszText) {
  std::memset(shortName, 0, sizeof(shortName));
  if (pszText == nullptr) return;
  for (int i = 0; i < kShortNameSize - 1 && pszText[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(pszText[i]);
    shortName[i] = (c >= 0x01 && c <= 0x20) ? '_' : static_cast<char>(c);
  }
}

void CXxxAppInfo::Save(IPropertyArchive& archive) const {
  archive.WriteString(kAppName, "Name", name);
  archive.WriteString(kAppShortName, "ShortName", shortName);
  WriteGuid(archive, kAppUuid, "Uuid", uuid);
  WriteVersion(archive, kAppVersion, "Version", version);
  WriteVersion(archive, kAppLowVersion, "LowVersion", lowVersion);
  archive.WriteUInt32(kAppDataChecksum, "DataChecksum", dataChecksum);
}

void CXxxAppInfo::Load(IPropertyArchive& archive) {
  *this = CXxxAppInfo();
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kAppName: archive.ReadString(name); break;
      case kAppShortName:
        // The text goes straight into the array, without the '_' replacement of SetShortName; the
        // last byte is then forced to zero.
        archive.ReadText(shortName, sizeof(shortName));
        shortName[kShortNameSize - 1] = '\0';
        break;
      case kAppUuid: ReadGuid(archive, &uuid); break;
      case kAppVersion: ReadVersion(archive, &version); break;
      case kAppLowVersion: ReadVersion(archive, &lowVersion); break;
      case kAppDataChecksum: dataChecksum = archive.ReadUInt32(); break;
      default: archive.Skip(); break;
    }
  }
}

CXxxFileInfo::CXxxFileInfo() : uuid{}, version{} {}

CXxxFileInfo::CXxxFileInfo(const char* pszType, const GUID& uuidIn, const XxxVersion& versionIn)
    : type(pszType != nullptr ? pszType : ""), uuid(uuidIn), version(versionIn) {}

void CXxxFileInfo::Save(IPropertyArchive& archive) const {
  archive.WriteString(kFileType, "Type", type.GetText());
  WriteGuid(archive, kFileUuid, "Uuid", uuid);
  WriteVersion(archive, kFileVersion, "Version", version);
}

void CXxxFileInfo::Load(IPropertyArchive& archive) {
  *this = CXxxFileInfo();
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kFileType: archive.ReadStringBuffer(type); break;
      case kFileUuid: ReadGuid(archive, &uuid); break;
      case kFileVersion: ReadVersion(archive, &version); break;
      default: archive.Skip(); break;
    }
  }
}

void CXxxFileHeader::Save(IPropertyArchive& archive) const {
  archive.BeginBlock(kHeaderAppInfo, "AppInfo");
  appInfo.Save(archive);
  archive.EndBlock();
  archive.BeginBlock(kHeaderFileInfo, "FileInfo");
  fileInfo.Save(archive);
  archive.EndBlock();
}

// Nothing is reset here, since each part's Load does that for itself: a part whose block is absent
// from the archive keeps the values it had before.
void CXxxFileHeader::Load(IPropertyArchive& archive) {
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    if (id == kHeaderAppInfo) {
      appInfo.Load(archive);
    } else if (id == kHeaderFileInfo) {
      fileInfo.Load(archive);
    } else {
      archive.Skip();
    }
  }
}
