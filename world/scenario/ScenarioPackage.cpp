/*
 * Turns scenario package bytes into a loaded scenario and back. Loading goes from a path to a byte
 * buffer to OpenScenarioPackage, which unpacks the chunk stream and fills the sound and text
 * tables on the way; CScenario::Load then parses the stream. Saving runs in reverse: Save
 * refreshes the scenario's chunk stream, WriteScenarioPackageEntries adds the entries in the order
 * the style asks for, and the finished bytes go to disk. Both directions must use the same key
 * pair and the zlib packer. Custom sounds travel through the shared sound table, not through the
 * scenario.
 */
#include "world/scenario/ScenarioPackage.h"

#include <cstdio>
#include <random>
#include <string>

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/BuildVariant.h"
#include "files/XxxFileHeader.h"
#include "files/FileMemory.h"
#include "files/FileStream.h"
#include "files/AtomicFile.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "files/PropertyArchive.h"
#include "files/TextTable.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioTexts.h"

const SArchiveKey kScenarioPackageKey1 = {
    {0x5C, 0x3A, 0x91, 0xE7, 0x04, 0xB2, 0x4D, 0x6F, 0x8A, 0x13, 0xC9, 0x70, 0x2E, 0x55, 0xF1, 0xA8}};
const SArchiveKey kScenarioPackageKey2 = {
    {0xD1, 0x07, 0x6B, 0x3C, 0x9E, 0x42, 0x45, 0xA0, 0xB7, 0x1F, 0x08, 0xE4, 0x63, 0xCA, 0x2D, 0x99}};

namespace {

class CNameList : public CFileVisitor {
 public:
  void OnFile(const CXxxString& name, DWORD) override { names.emplace_back(name.GetText(), name.GetLength()); }
  std::vector<std::string> names;
};

// Hands every non-empty "cs\" entry to the sound description table under
// its full entry name. The game also hands a copy of each to the game
// data's preloaded files (emptied first: one scenario's files at a time),
// from which the resource root serves the custom names when the sound
// engine loads their samples.
void AddCustomFiles(CPackArchiveReader& reader, CSoundDescTable& table) {
  // Null in the editor build, which turns off both the emptying here and the hand-over in the
  // loop.
  CResourcePreloadSet* preloaded = kXxxEditorBuild ? nullptr : &g_GameData.GetPreloaded();
  if (preloaded != nullptr) preloaded->RemoveAll();
  CNameList list;
  reader.EnumFiles(kScenarioCustomFolder, 3, "*", 1, &list);
  for (const std::string& name : list.names) {
    // The listed names lack the folder, so it is put back: "a.wav" becomes "cs\a.wav", the name
    // used for the read and for both tables.
    const std::string full = kScenarioCustomFolder + name;
    DWORD size = 0;
    void* bytes = reader.ReadFile(full.c_str(), &size);
    if (bytes == nullptr || size == 0) {
      XxxFileFree(bytes);
      continue;
    }
    // The preloaded set is served before the table gets the buffer; after that second call this
    // function neither frees nor touches the bytes.
    if (preloaded != nullptr) preloaded->AddPreloaded(full.c_str(), bytes, static_cast<int>(size));
    table.AddCustomSoundData(full.c_str(), static_cast<BYTE*>(bytes), size);
  }
}

// Flushes at once because the input stream is local and reads the caller's memory, so the entry
// must be written before either goes away.
void AddEntry(CPackArchive& package, const char* name, const void* data, DWORD size) {
  CMemoryStream input;
  input.OpenRead(data, static_cast<int>(size));
  package.AddFileFromMemory(name, &input, -1, nullptr);
  package.Flush();
}

void WriteFileHeader(CPackArchive& package, const CXxxAppInfo* appInfo, const XxxVersion& fileVersion) {
  CXxxFileHeader header;
  if (appInfo != nullptr)
    header.appInfo = *appInfo;
  else
    header.appInfo.Set("Vorna", "Vorna", GUID{}, XxxVersion{}, XxxVersion{}, 0);
  // A new GUID is drawn on each write, so two packages of an unchanged scenario should not be
  // expected to match byte for byte.
  header.fileInfo = CXxxFileInfo("Scenario", XxxNewGuid(), fileVersion);
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CXmlPropertyArchive archive(&stream);
  archive.BeginWrite();
  header.Save(archive);
  // Closed before the buffer and size are taken, so that everything the archive writes is in the
  // stream by then.
  archive.Close();
  AddEntry(package, kScenarioEntryFileHeader, stream.GetBuffer(), static_cast<DWORD>(stream.GetSize()));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// A false return empties entry but does not undo what the sound, text or localisation tables have
// taken up to that point.
bool OpenScenarioPackage(const void* pData, DWORD dwSize, std::vector<BYTE>& entry, CScenario* pScenario,
                         CTextTable* pTexts, LANGID langId) {
  entry.clear();
  // The memory stream takes its size as an int, so 0x7FFFFFFF is the largest size accepted;
  // 0x80000000 would turn negative in the cast.
  if (pData == nullptr || dwSize == 0 || dwSize > 0x7FFFFFFFu) return false;
  try {
    CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
    CZlibPacker zlib;
    // Packer and stream are set before ReadDirectory, because the directory and all later reads
    // depend on them.
    reader.AddPacker(&zlib);
    CMemoryStream stream;
    stream.OpenRead(pData, static_cast<int>(dwSize));
    reader.SetStream(&stream);
    reader.ReadDirectory();
    DWORD size = 0;
    void* bytes = reader.ReadFile(kScenarioEntryStream, &size);
    if (bytes != nullptr) entry.assign(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + size);
    XxxFileFree(bytes);
    if (pScenario != nullptr && pScenario->IsSoundTableScenario()) AddCustomFiles(reader, *GetScenarioSoundTable());
    if (pTexts != nullptr) LoadScenarioTextTable(&reader, *pTexts, langId);
    // The editor keeps the "loc\" tables to write them back unchanged.
    if constexpr (kXxxEditorBuild)
      if (pScenario != nullptr) LoadLocalisationFiles(*pScenario, &reader);
  } catch (CXxxException&) {
    // The entry may already be filled when a later step throws, for example the text loading;
    // clearing it keeps false and an empty entry together.
    entry.clear();
    return false;
  }
  return !entry.empty();
}

void LoadFileToBuffer(const char* pszPath, std::vector<BYTE>& buffer) {
  CFileStream file(pszPath);
  file.Open(STREAM_READ);
  const int size = file.GetSize();
  // A reported size of zero or less gives an empty buffer and skips the read.
  buffer.resize(static_cast<std::size_t>(size > 0 ? size : 0));
  if (size > 0) file.Read(buffer.data(), size);
  file.Close();
}

DWORD CScenario::LoadFromMemory(const void* pData, DWORD dwSize, CTextTable* pTexts, LANGID langId) {
  std::vector<BYTE> entry;
  // Every failure to open becomes the same code, whether the bytes are damaged, empty or lack the
  // chunk stream. Only errors from reading the file itself keep their own code, in LoadFromFile.
  if (!OpenScenarioPackage(pData, dwSize, entry, this, pTexts, langId)) return XXX_E_BADFORMAT;
  return Load(entry.data(), static_cast<DWORD>(entry.size()));
}

DWORD CScenario::LoadFromFile(const char* pszPath, CTextTable* pTexts, LANGID langId) {
  std::vector<BYTE> buffer;
  try {
    LoadFileToBuffer(pszPath, buffer);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return LoadFromMemory(buffer.data(), static_cast<DWORD>(buffer.size()), pTexts, langId);
}

// The default order is chunk stream, custom files, texts, quick info, header. With bStreamLast it
// is quick info, custom files, texts, header, chunk stream. The two lambdas let one body serve
// both orders, so a new entry kind needs adding only once.
void WriteScenarioPackageEntries(CScenario& scenario, CPackArchive& package, const SScenarioPackageStyle& style) {
  auto stream = [&] { AddEntry(package, kScenarioEntryStream, scenario.GetSavedData(), scenario.GetSavedSize()); };
  auto quickInfo = [&] { WriteScenarioQuickInfo(*scenario.m_pQuickInfo, scenario, package); };
  if (style.bStreamLast) {
    quickInfo();
  } else {
    stream();
  }
  // The table's keys serve as entry names unchanged, since AddCustomFiles registered them with
  // "cs\" already in front. Keys without data are passed over.
  if (scenario.IsSoundTableScenario()) {
    for (auto it = GetScenarioSoundTable()->m_CustomFiles.Begin(); it; it.Next())
      if (it.Value().pData != nullptr) AddEntry(package, it.Key(), it.Value().pData, it.Value().dwSize);
  }
  WriteLocalisationFiles(scenario, package);
  if (!style.bStreamLast) quickInfo();
  WriteFileHeader(package, style.pAppInfo, style.fileVersion);
  if (style.bStreamLast) {
    if (style.pProgress != nullptr) style.pProgress->Step(15);
    stream();
    if (style.pProgress != nullptr) style.pProgress->Step(20);
  }
}

void WriteScenarioPackage(CScenario& scenario, CPackArchive& package) {
  // The entries take the saved chunk stream, so without this call the package would hold the state
  // of the previous Save.
  scenario.Save();
  WriteScenarioPackageEntries(scenario, package, SScenarioPackageStyle{});
}

std::vector<BYTE> BuildScenarioPackageBytes(CScenario& scenario, const SScenarioPackageStyle& style) {
  CMemoryStream stream;
  stream.OpenWrite(0x8000, 0x10000);
  CPackArchive package(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  package.AddPacker(&zlib);
  package.SetDefaultPacker(&zlib);
  package.SetStream(&stream);
  WriteScenarioPackageEntries(scenario, package, style);
  // Copied while the package object still exists, so its output must have reached the stream
  // already; AddEntry's flush sees to that for its entries.
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

void SaveScenarioPackage(CScenario& scenario, const char* pszPath) {
  // The whole package is built before the disk is touched, so a failure while building creates
  // neither folders nor a file.
  const std::vector<BYTE> bytes = BuildScenarioPackage(scenario);
  // The target's folders are made as the package file's creation made them.
  CreateFoldersForPath(pszPath);
  XxxWriteFileAtomic(pszPath, bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<BYTE> BuildScenarioPackage(CScenario& scenario) {
  scenario.Save();
  return BuildScenarioPackageBytes(scenario, SScenarioPackageStyle{});
}

// Checks the name part by part. "maps\a.scn" yields "maps" and "a.scn" and passes; "a\..\b" stops
// at "..", "a\\b" and "a\" stop at an empty part, and "C:a" stops at the colon.
bool IsSafeScenarioName(const char* pszName) {
  if (pszName == nullptr || *pszName == '\0' || IsSeparator(pszName[0])) return false;
  std::string part;
  for (const char* p = pszName;; ++p) {
    if (*p == ':') return false;
    // The end of the string closes a part just as a separator does, so the last part gets the same
    // test before true is returned.
    if (*p == '\0' || IsSeparator(*p)) {
      if (part.empty() || part == "." || part == "..") return false;
      if (*p == '\0') return true;
      part.clear();
    } else {
      part += *p;
    }
  }
}

DWORD LoadScenarioByName(CScenario& scenario, const char* pszFolder, const char* pszName, CTextTable* pTexts,
                         LANGID langId) {
  if (!IsSafeScenarioName(pszName)) return XXX_E_OPENFAILED;
  std::string path = pszFolder != nullptr ? pszFolder : "";
  // The separator is added only where it is missing: "Maps" and "Maps\" both lead to "Maps\a.scn".
  // A null or empty folder leaves the name by itself.
  if (!path.empty() && !IsSeparator(path.back())) path += '\\';
  path += pszName;
  return scenario.LoadFromFile(path.c_str(), pTexts, langId);
}

DWORD XxxReportScenario(const void* pData, DWORD dwSize, const char* pszLabel) {
  CScenario scenario(false);
  const DWORD code = scenario.LoadFromMemory(pData, dwSize, nullptr, XXX_LANG_ENGLISH_US);
  // Failure codes have the top bit set, as in 0x80048806, and so are negative as a LONG; other
  // non-zero codes still count as success.
  if (static_cast<LONG>(code) < 0) {
    std::printf("Scenario %s: failed [%#010x]\n", pszLabel, static_cast<unsigned>(code));
    return code;
  }
  const CMap* first = scenario.GetFirstMap();
  std::printf("Scenario %s: \"%s\", version %u, %d map(s)", pszLabel, scenario.m_strName.GetText(),
              static_cast<unsigned>(scenario.m_dwFileVersion), scenario.GetMapCount());
  if (first != nullptr) std::printf(", first map %dx%d", static_cast<int>(first->m_iWidth), static_cast<int>(first->m_iHeight));
  std::printf("\n");
  return code;
}

DWORD XxxStartUpScenarioCheck(const char* pszName) {
  // A refused name returns without printing a line, while a file that is not found is reported.
  if (!IsSafeScenarioName(pszName)) return XXX_E_OPENFAILED;
  std::vector<BYTE> bytes;
  const std::string path = std::string(kScenarioFolder) + pszName;
  if (!g_GameData.ReadDataFile(path.c_str(), bytes)) {
    std::printf("Scenario %s: not found\n", pszName);
    return XXX_E_OPENFAILED;
  }
  return XxxReportScenario(bytes.data(), static_cast<DWORD>(bytes.size()), pszName);
}
