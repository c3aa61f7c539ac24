/*
 * Collects the log outputs of a fatal report and writes them into one package file. The log calls
 * CrashReportAttachment, which passes data on to AddCrashAttachment only while the fatal handler
 * runs; that function copies each attachment into a stream of its own and opens the package with
 * the first one. With the last one, Finish writes the entries, the scrambled directory and at the
 * end the two leading words. One state object holds the open package, the streams and the count,
 * and the count is not lowered between packages.
 */
#include "game/periphery/CrashPackage.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "core/errors/FatalError.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/Crc32.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "game/startup/StartupState.h"

namespace {

// Chosen for this kind of file; no other kind uses them.
constexpr SArchiveKey kCrashEntryKey = {{0x43, 0x72, 0x61, 0x73, 0x68, 0x20, 0x45, 0x6E, 0x74, 0x72, 0x79, 0x9C,
                                         0x4D, 0x17, 0xA2, 0x60}};
constexpr SArchiveKey kCrashDirectoryKey = {{0x43, 0x72, 0x61, 0x73, 0x68, 0x20, 0x44, 0x69, 0x72, 0x2E, 0x5B, 0xE1,
                                             0x08, 0x3F, 0xC6, 0x2D}};

// The longest name text an entry keeps (bytes).
constexpr std::size_t kCrashNameLimit = 1023;

// Low byte first whatever the machine's own order: 520 (0x208) becomes 08 02 00 00.
void PutCrashWord(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Two bytes of length, low byte first, then the text without a terminator. A text of 5 bytes
// starts with 05 00; a longer one than the limit is cut to 1023 bytes and starts with FF 03.
void PutCrashText(std::vector<BYTE>& out, const std::string& text) {
  const std::size_t n = text.size() < kCrashNameLimit ? text.size() : kCrashNameLimit;
  out.push_back(static_cast<BYTE>(n));
  out.push_back(static_cast<BYTE>(n >> 8));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// Copies the whole content of a stream. A memory stream is read through its buffer, so its
// position does not move; any other stream is read from its start. Null or empty streams give no
// bytes, and the entry is then written with size 0.
std::vector<BYTE> CrashStreamBytes(CStream* stream) {
  std::vector<BYTE> bytes;
  if (stream == nullptr) return bytes;
  if (auto* memory = dynamic_cast<CMemoryStream*>(stream)) {
    if (memory->GetBuffer() != nullptr && memory->GetSize() > 0)
      bytes.assign(memory->GetBuffer(), memory->GetBuffer() + memory->GetSize());
    return bytes;
  }
  const int size = stream->GetSize();
  if (size <= 0) return bytes;
  bytes.resize(static_cast<std::size_t>(size));
  stream->Seek(0, STREAM_SEEK_SET);
  stream->Read(bytes.data(), size);
  return bytes;
}

// The package state of the run.
struct SCrashState {
  CCrashPackage* pPackage = nullptr;
  // The entries only point at their streams, so these live here, beside the package, and must stay
  // open until Finish has read them.
  CMemoryStream aStreams[kCrashMaxAttachments];
  // Both the next free slot and the count for the run. ClearCrashStreams closes the streams but
  // leaves this alone, so used slots are not given out again.
  int iTaken = 0;
  bool bFailed = false;
};

SCrashState& CrashState() {
  static SCrashState state;
  return state;
}

// Deleting the package closes its file but writes nothing; only Finish completes a package. Call
// this before ClearCrashStreams, since the entries point at the streams. A null package is fine.
void ForgetCrashPackage(SCrashState& state) {
  delete state.pPackage;
  state.pPackage = nullptr;
}

void ClearCrashStreams(SCrashState& state) {
  for (CMemoryStream& stream : state.aStreams) {
    if (stream.IsOpen()) stream.Close();
  }
}

}  // namespace

const SArchiveKey& CrashPackageEntryKey() { return kCrashEntryKey; }
const SArchiveKey& CrashPackageDirectoryKey() { return kCrashDirectoryKey; }

void CCrashPackage::Open(const char* path) {
  Close();
  m_strPath = path != nullptr ? path : "";
  std::remove(XxxHostPath(m_strPath.c_str()).c_str());
  m_File.SetPath(m_strPath.c_str());
  m_File.Open(STREAM_WRITE);
  // Room for the number of entries and the place of the directory, neither known yet. Until Finish
  // fills them in, the file reads as a package with no entries.
  m_File.WriteDword(0);
  m_File.WriteDword(0);
}

// Only the pointer to the stream is kept and nothing is read yet, so the stream must live until
// Finish.
void CCrashPackage::AddEntry(const char* name, const char* source, DWORD flags, CStream* stream) {
  SEntry entry;
  entry.strName = name != nullptr ? name : "";
  entry.strSource = source != nullptr ? source : "";
  entry.dwFlags = flags;
  entry.pStream = stream;
  m_Entries.push_back(std::move(entry));
}

void CCrashPackage::Finish() {
  if (!m_File.IsOpen()) throw CXxxException(XXX_E_FAIL);
  std::vector<BYTE> directory;
  // The first entry follows the two leading words of 4 bytes each.
  DWORD offset = 8;
  for (const SEntry& entry : m_Entries) {
    const std::vector<BYTE> original = CrashStreamBytes(entry.pStream);
    // Taken over the unpacked bytes, so a reader checks it after unpacking.
    const DWORD crc = XxxCrc32(original.data(), original.size(), nullptr);
    std::vector<BYTE> stored;
    const char* tag = "raw ";
    if ((entry.dwFlags & kCrashEntryCompress) != 0 && !original.empty()) {
      uLongf packed = compressBound(static_cast<uLong>(original.size()));
      stored.resize(packed);
      // The packed form is kept only when it is really smaller; equal size, or an error from zlib,
      // falls back to the raw bytes.
      if (compress2(stored.data(), &packed, original.data(), static_cast<uLong>(original.size()),
                    Z_DEFAULT_COMPRESSION) == Z_OK &&
          packed < original.size()) {
        stored.resize(packed);
        tag = "zlib";
      } else {
        stored.clear();
      }
    }
    if (std::strcmp(tag, "raw ") == 0) stored = original;

    std::vector<BYTE> run;
    PutCrashWord(run, static_cast<DWORD>(stored.size()));
    PutCrashWord(run, static_cast<DWORD>(original.size()));
    PutCrashWord(run, crc);
    PutCrashText(run, entry.strName);
    PutCrashText(run, entry.strSource);
    PutCrashText(run, entry.strExtra);
    run.insert(run.end(), stored.begin(), stored.end());
    // Each entry starts a new key stream, so it can be read by itself from its offset. The tag is
    // left out and stays plain, while sizes, checksum and names are scrambled together with the
    // data.
    CScrambleKeyStream(kCrashEntryKey).Apply(run.data(), static_cast<int>(run.size()));
    m_File.Write(tag, 4);
    m_File.Write(run.data(), static_cast<int>(run.size()));

    // The length includes the tag. With "a.txt" as name and source, no third text and 100 raw
    // bytes, the run is 12 + 7 + 7 + 2 + 100 = 128 and the length 132, so the next entry starts at
    // 8 + 132 = 140.
    const DWORD length = 4 + static_cast<DWORD>(run.size());
    PutCrashWord(directory, offset);
    PutCrashWord(directory, length);
    offset += length;
  }
  CScrambleKeyStream(kCrashDirectoryKey).Apply(directory.data(), static_cast<int>(directory.size()));
  if (!directory.empty()) m_File.Write(directory.data(), static_cast<int>(directory.size()));
  // Written last, when everything they describe is in the file. By now offset has passed every
  // entry and is the place of the directory, which takes 8 bytes an entry.
  m_File.Seek(0, STREAM_SEEK_SET);
  m_File.WriteDword(static_cast<DWORD>(m_Entries.size()));
  m_File.WriteDword(offset);
  m_File.Flush();
  WriteFileList();
}

void CCrashPackage::Close() {
  m_Entries.clear();
  if (m_File.IsOpen()) {
    // The destructor and Open come through here, so a failing close must not throw on.
    try {
      m_File.Close();
    } catch (CXxxCException&) {
    }
  }
}

// Binary mode keeps each line end a single newline on Windows too. Names are written in full here,
// not cut as in the package.
bool CCrashPackage::WriteFileList() {
  const std::string path = m_strPath + kCrashFileListSuffix;
  FILE* file = std::fopen(XxxHostPath(path.c_str()).c_str(), "wb");
  if (file == nullptr) return false;
  for (const SEntry& entry : m_Entries) std::fprintf(file, "%s\n", entry.strName.c_str());
  return std::fclose(file) == 0;
}

// Adds a backslash only where the folder has no separator at its end: "Save" gives
// "Save\crash.dump", and null or empty text gives just "crash.dump".
std::string CrashPackagePath(const char* saveFolder) {
  std::string path = saveFolder != nullptr ? saveFolder : "";
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += kCrashPackageName;
  if (path.size() > static_cast<std::size_t>(kCrashPathLength)) return {};
  return path;
}

// Returns 1 when the attachment was taken and 0 when not. It runs while a fatal error is being
// reported, so every exception ends here and none reaches the log.
BYTE AddCrashAttachment(void*, const char* name, const CXxxMemBlock& data, bool last) {
  SCrashState& state = CrashState();
  if (state.bFailed) return 0;
  if (state.iTaken >= kCrashMaxAttachments) {
    // The slots are full: the attachment is dropped, but a package still
    // open is finished with the last one, or it would stay without its
    // directory.
    if (last && state.pPackage != nullptr) {
      try {
        state.pPackage->Finish();
      } catch (...) {
      }
      ForgetCrashPackage(state);
      ClearCrashStreams(state);
    }
    return 0;
  }
  try {
    if (state.pPackage == nullptr) {
      // A path that does not fit is refused rather than cut into another.
      const std::string path = CrashPackagePath(g_Startup.szSavePath);
      if (path.empty()) throw CXxxException(XXX_E_FAIL);
      state.pPackage = new CCrashPackage();
      state.pPackage->Open(path.c_str());
    }
    CMemoryStream& stream = state.aStreams[state.iTaken];
    if (stream.IsOpen()) stream.Close();
    stream.OpenWrite(data.size > 0 ? static_cast<int>(data.size) : 1, 0);
    // The bytes are copied into the slot, so the caller's block is not needed after this call,
    // although the package is written only with the last attachment.
    if (data.size > 0 && data.data != nullptr) stream.Write(data.data, static_cast<int>(data.size));
    ++state.iTaken;
    state.pPackage->AddEntry(name, name, kCrashEntryCompress, &stream);
  } catch (CXxxCException&) {
    // After this failure nothing more is collected: later calls return at the top until the state
    // is reset.
    state.bFailed = true;
    ForgetCrashPackage(state);
    return 0;
  } catch (...) {
    return 0;
  }
  if (last) {
    try {
      state.pPackage->Finish();
    } catch (...) {
    }
    ForgetCrashPackage(state);
    // The slots stay counted: a first package with 3 attachments leaves 5 for the rest of the run.
    ClearCrashStreams(state);
  }
  return 1;
}

// The log hands its outputs to every receiver whenever it is flushed, a
// plain end of the program too; only a fatal report makes a package, or the
// next normal run would replace the package of a crash with its own log.
BYTE CrashReportAttachment(void* context, const char* name, const CXxxMemBlock& data, bool last) {
  if (XxxInFatalHandler() == 0) return 0;
  return AddCrashAttachment(context, name, data, last);
}

bool RegisterCrashPackage() { return XxxAddLogSink(CrashReportAttachment, nullptr); }

int CrashAttachmentsTaken() { return CrashState().iTaken; }
bool CrashPackageFailed() { return CrashState().bFailed; }

// An open package is dropped without Finish, so its file keeps the two zero words and gets no
// directory.
void ResetCrashPackageState() {
  SCrashState& state = CrashState();
  ForgetCrashPackage(state);
  ClearCrashStreams(state);
  state.iTaken = 0;
  state.bFailed = false;
}
