// Reads a text file of the game data into memory and hands it out line by
// line. Files are found through the installed data-file loader (the resource
// folders and archives); without one, below the data folder set here.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// Loads the bytes of a data file by its relative path ("defines\x.txt");
// false when there is no such file.
using PFNDATAFILELOADER = bool (*)(const char* relativePath, std::string* bytes);
void SetDataFileLoader(PFNDATAFILELOADER loader);
// The folder the default loader reads below (backslash or slash paths).
void SetDataTextFolder(const char* folder);

class CDataTextReader {
 public:
  bool Open(const char* relativePath);
  // The next line without its line end; false at the end of the data. Lines
  // are cut at CR or LF and the following CR and LF characters skipped.
  bool ReadLine(std::string* line);
  void Rewind() { m_Position = 0; }
  void Close();
  bool IsOpen() const { return m_bOpen; }

 private:
  std::string m_Bytes;
  size_t m_Position = 0;
  bool m_bOpen = false;
};
