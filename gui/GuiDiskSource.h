// The GUI's built-in file provider: files read from disk, under an optional
// folder prefix, for when the application gives the GUI no provider. Every
// read takes the whole file into a new block; the records stay the
// provider's and are freed with it (a record whose references are all
// given back is used again for the next read).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gamedata/resources/ResourceSource.h"

class CGuiDiskSource : public CResourceSource {
 public:
  explicit CGuiDiskSource(const char* prefix = nullptr);
  ~CGuiDiskSource() override;

  // Whether the file's attributes can be read.
  bool Exists(const char* name) override;
  // The whole file with one reference, or null when it cannot be read.
  SResourceData* Open(const char* name) override;
  int GetState() override { return 0; }

  int GetRecordCount() const { return static_cast<int>(m_Records.size()); }

 private:
  std::vector<std::unique_ptr<SResourceData>> m_Records;
};
