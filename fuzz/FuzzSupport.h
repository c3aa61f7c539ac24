// Helpers of the fuzz targets: running a reader with its expected failures
// caught, and the images of the project's own writers that several targets
// take as seeds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzTarget.h"

class CBinPropertyArchive;
class CW3Device;

// Runs the reader. The failures a reader reports for damaged data (the
// core's exception family) end the run quietly; anything else (a crash, a
// standard exception, a sanitizer report) is a fault the fuzzer reports.
// FuzzTryRead answers whether the reader returned true; FuzzRunReader
// notes that for the replay test.
template <typename F>
bool FuzzTryRead(F&& read) {
  try {
    return read();
  } catch (CXxxCException&) {
    return false;
  }
}
template <typename F>
void FuzzRunReader(F&& read) {
  if (FuzzTryRead(read)) FuzzNoteAccepted();
}

// The bytes an owned memory stream holds.
FuzzBytes FuzzStreamBytes(CMemoryStream& stream);
FuzzBytes FuzzBytesOf(const std::string& text);
// Runs read on a binary property archive over the input whose header was
// accepted; false (read not run) when the header is refused. The archive
// lets go of the input's stream however read ends.
bool FuzzReadBinArchive(const std::uint8_t* data, std::size_t size,
                        const std::function<void(CBinPropertyArchive&)>& read);
// The bytes write puts into a new binary property archive, closed by the
// end chunk as a saved entry is.
FuzzBytes FuzzWriteBinArchive(const std::function<void(CBinPropertyArchive&)>& write);
// An input whose first byte chooses what the target reads, followed by body.
FuzzBytes FuzzWithSelector(std::uint8_t selector, const std::vector<std::uint8_t>& body);
// The bytes of a file; empty when it cannot be read.
FuzzBytes FuzzReadFile(const std::string& strPath);
// A new empty folder for writers that only write files; removed with the object.
class CFuzzScratchFolder {
 public:
  CFuzzScratchFolder();
  ~CFuzzScratchFolder();
  CFuzzScratchFolder(const CFuzzScratchFolder&) = delete;
  CFuzzScratchFolder& operator=(const CFuzzScratchFolder&) = delete;
  std::string Path(const char* pszName) const { return m_strPath + "/" + pszName; }

 private:
  std::string m_strPath;
};

// Plays an input against the build's game data, which is process-wide: in
// a program of its own (FuzzRunsAlone) in this process, the data started
// once and one scratch folder kept; else in a child process of its own. A
// crash, an abort or a sanitizer's report in the child is a fault (this
// process aborts). True when play accepted the input; false when it refused
// it or the data set is not there.
bool FuzzPlayWithGameData(const std::function<bool(CFuzzScratchFolder&)>& play);

// Saves of the sample skirmish written by the headless runner at the end of
// each frame given (from 3 on), in a child process (the game data and the
// game server are process-wide), in the order of the frames; empty when the
// build's data set is not there or the run fails.
std::vector<FuzzBytes> FuzzSkirmishSaves(const std::vector<int>& frames);
// The same for another sample scenario ("GrimoireTrial") and its script
// in data/scenarios/.
std::vector<FuzzBytes> FuzzScenarioSaves(const std::string& scenario, const std::vector<int>& frames);
// Saves of the sample skirmish played by computer players on both sides
// (slot 0 made one, their race tactics on), the same way.
std::vector<FuzzBytes> FuzzSkirmishDuelSaves(const std::vector<int>& frames);

// "Game.orc" made from the sample data's readable form, written in the
// binary form (bXml false) or the XML form; empty when the sample data
// cannot be read.
FuzzBytes FuzzMakeGameOrcImage(bool bXml);

// A new 64 x 64 windowed device on the recording Direct3D backend, in a
// headless window of its own, for the targets that read into device
// resources (each keeps its device for the whole run). The recording
// backend's configuration at the call applies. Aborts when no device can be
// made: no input could then be read.
CW3Device* FuzzCreateRecordingDevice();
