// The section table and function symbols of a program file (ELF64), for the
// crash report's logical addresses (section and offset) and for the linker
// map that the build writes beside each program.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SXxxImageSection {
  DWORD number;      // the section's index in the file's table; 1 is the first
  std::string name;
  DWORD64 address;   // image virtual address
  DWORD64 size;
  bool code;         // holds executable code
};

struct SXxxImageSymbol {
  std::string name;  // as the file stores it (mangled)
  DWORD section;
  DWORD64 address;
  DWORD64 size;
};

// Reads the sections that occupy memory while the program runs, in file
// order. False, with the reason in error (when given), for a file that is
// missing, not ELF64 little-endian, or whose tables lie outside the file.
bool XxxReadImageSections(const char* path, std::vector<SXxxImageSection>& sections, std::string* error = nullptr);

// Reads the defined function symbols of the symbol table (.symtab, else
// .dynsym), sorted by address.
bool XxxReadImageFunctions(const char* path, std::vector<SXxxImageSymbol>& functions, std::string* error = nullptr);

// The section that holds an image virtual address: its number and the
// offset within it; false when no section holds it.
bool XxxImageLogicalAddress(const std::vector<SXxxImageSection>& sections, DWORD64 address, DWORD* section,
                            DWORD64* offset);

// The linker map of a program: its path with ".map" in place of the
// extension (appended when the file name has none).
std::string XxxLinkerMapPath(const std::string& program);
