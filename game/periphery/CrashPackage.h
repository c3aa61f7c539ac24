// The crash package: the files of a fatal-error report (the log outputs the
// core hands to its crash-attachment receivers) gathered into one file,
// "crash.dump", that a user can send in. The layout after the two leading
// words is described in docs/formats.md ("Crash packages").
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "files/FileStream.h"
#include "files/ScrambleStream.h"
#include "platform/win32/Win32Types.h"

class CStream;

// The attachments one run may put into packages, all packages together.
inline constexpr int kCrashMaxAttachments = 8;
// The longest package path (characters, without the terminator).
inline constexpr int kCrashPathLength = 1023;
inline constexpr const char* kCrashPackageName = "crash.dump";
inline constexpr const char* kCrashFileListSuffix = ".filelist";
// The entry flag that asks for compression.
inline constexpr DWORD kCrashEntryCompress = 1;

// The two identifiers of the crash package kind: the first scrambles each
// entry, the second the directory.
const SArchiveKey& CrashPackageEntryKey();
const SArchiveKey& CrashPackageDirectoryKey();

class CCrashPackage {
 public:
  struct SEntry {
    std::string strName;
    std::string strSource;
    std::string strExtra;  // the third text, empty in crash packages
    DWORD dwFlags = 0;
    CStream* pStream = nullptr;  // not owned
  };

  CCrashPackage() { m_Entries.reserve(32); }
  CCrashPackage(const CCrashPackage&) = delete;
  CCrashPackage& operator=(const CCrashPackage&) = delete;
  ~CCrashPackage() { Close(); }

  // Deletes a file of that name, creates it and writes the two leading
  // words as 0. Throws the file layer's exception when it cannot.
  void Open(const char* path);
  void AddEntry(const char* name, const char* source, DWORD flags, CStream* stream);
  // Writes every entry, the directory and the two leading words, then the
  // entry list. Throws when the package cannot be written.
  void Finish();
  void Close();
  // "<path>.filelist": one entry name a line; false when it cannot be made.
  bool WriteFileList();

  const std::string& GetPath() const { return m_strPath; }
  int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }

 private:
  CFileStream m_File;
  std::string m_strPath;
  std::vector<SEntry> m_Entries;
};

// The crash-attachment receiver (a log sink): collects the attachments and
// writes the package with the last one. Never throws.
BYTE AddCrashAttachment(void* context, const char* name, const CXxxMemBlock& data, bool last);
// The receiver the core's list holds: AddCrashAttachment while a fatal
// report is written, nothing at a plain flush of the log.
BYTE CrashReportAttachment(void* context, const char* name, const CXxxMemBlock& data, bool last);
// Registers CrashReportAttachment with the core's receivers; once at start.
bool RegisterCrashPackage();

// The package state, for tests.
int CrashAttachmentsTaken();
bool CrashPackageFailed();
// Everything back to the state at start (tests only: a run never resets
// its count).
void ResetCrashPackageState();
// The package path for a save folder text: "crash.dump" in that folder, or
// in the current folder for an empty text; empty when the path would be
// longer than kCrashPathLength.
std::string CrashPackagePath(const char* saveFolder);
