#include "platform/dbghelp/ElfImage.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

namespace {

bool Fail(std::string* error, const std::string& reason) {
  if (error != nullptr) *error = reason;
  return false;
}

// The file's header and section table, with the tables that a reader asks
// for read on demand: a program of many megabytes is never read whole.
struct SElfFile {
  std::ifstream file;
  Elf64_Off fileSize = 0;
  Elf64_Ehdr header{};
  std::vector<Elf64_Shdr> sections;
  size_t sectionCount = 0;
  std::map<size_t, std::vector<char>> loaded;  // section contents by index

  bool Load(const char* path, std::string* error) {
    if (path == nullptr) return Fail(error, "no file name");
    file.open(path, std::ios::binary);
    if (!file) return Fail(error, std::string("cannot open ") + path);
    file.seekg(0, std::ios::end);
    fileSize = static_cast<Elf64_Off>(file.tellg());
    if (fileSize < sizeof(Elf64_Ehdr) || !Read(0, &header, sizeof(header))) return Fail(error, "not an ELF file");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return Fail(error, "not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
      return Fail(error, "not a 64-bit little-endian ELF file");
    }
    if (header.e_shentsize != sizeof(Elf64_Shdr) || !Holds(header.e_shoff, Elf64_Off(header.e_shnum) * sizeof(Elf64_Shdr))) {
      return Fail(error, "section table outside the file");
    }
    sections.resize(header.e_shnum);
    if (!Read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
      return Fail(error, "section table outside the file");
    }
    sectionCount = header.e_shnum;
    return true;
  }

  bool Holds(Elf64_Off offset, Elf64_Xword size) const { return offset <= fileSize && size <= fileSize - offset; }

  bool Read(Elf64_Off offset, void* target, size_t size) {
    if (!Holds(offset, size)) return false;
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(target), static_cast<std::streamsize>(size));
    return static_cast<size_t>(file.gcount()) == size;
  }

  // The contents of section index, or null when they lie outside the file.
  const std::vector<char>* Contents(size_t index) {
    if (index >= sectionCount) return nullptr;
    auto found = loaded.find(index);
    if (found != loaded.end()) return &found->second;
    const Elf64_Shdr& section = sections[index];
    if (section.sh_type == SHT_NOBITS || !Holds(section.sh_offset, section.sh_size)) return nullptr;
    std::vector<char> bytes(section.sh_size);
    if (!Read(section.sh_offset, bytes.data(), bytes.size())) return nullptr;
    return &loaded.emplace(index, std::move(bytes)).first->second;
  }

  // A name from a string table section, or "" when out of range.
  const char* String(size_t table, Elf64_Word offset) {
    if (table >= sectionCount || sections[table].sh_type != SHT_STRTAB) return "";
    const std::vector<char>* strings = Contents(table);
    if (strings == nullptr || offset >= strings->size()) return "";
    const char* start = strings->data() + offset;
    // The table must end its last string inside the section.
    if (std::memchr(start, '\0', strings->size() - offset) == nullptr) return "";
    return start;
  }
};

}  // namespace

bool XxxReadImageSections(const char* path, std::vector<SXxxImageSection>& sections, std::string* error) {
  sections.clear();
  SElfFile file;
  if (!file.Load(path, error)) return false;
  for (size_t i = 1; i < file.sectionCount; ++i) {
    const Elf64_Shdr& section = file.sections[i];
    if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_size == 0) continue;
    sections.push_back({static_cast<DWORD>(i), file.String(file.header.e_shstrndx, section.sh_name), section.sh_addr,
                        section.sh_size, (section.sh_flags & SHF_EXECINSTR) != 0});
  }
  return true;
}

bool XxxReadImageFunctions(const char* path, std::vector<SXxxImageSymbol>& functions, std::string* error) {
  functions.clear();
  SElfFile file;
  if (!file.Load(path, error)) return false;
  const Elf64_Shdr* table = nullptr;
  for (Elf64_Word type : {SHT_SYMTAB, SHT_DYNSYM}) {
    for (size_t i = 1; i < file.sectionCount && table == nullptr; ++i) {
      if (file.sections[i].sh_type == type) table = &file.sections[i];
    }
    if (table != nullptr) break;
  }
  if (table == nullptr) return true;  // a stripped program has no symbols
  const std::vector<char>* contents = file.Contents(static_cast<size_t>(table - file.sections.data()));
  if (table->sh_entsize != sizeof(Elf64_Sym) || contents == nullptr) {
    return Fail(error, "symbol table outside the file");
  }
  std::vector<Elf64_Sym> symbols(contents->size() / sizeof(Elf64_Sym));
  std::memcpy(symbols.data(), contents->data(), symbols.size() * sizeof(Elf64_Sym));
  const size_t count = symbols.size();
  for (size_t i = 1; i < count; ++i) {
    const Elf64_Sym& symbol = symbols[i];
    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= file.sectionCount) {
      continue;
    }
    const char* name = file.String(table->sh_link, symbol.st_name);
    if (name[0] == '\0') continue;
    functions.push_back({name, symbol.st_shndx, symbol.st_value, symbol.st_size});
  }
  std::sort(functions.begin(), functions.end(), [](const SXxxImageSymbol& a, const SXxxImageSymbol& b) {
    return a.address != b.address ? a.address < b.address : a.name < b.name;
  });
  return true;
}

bool XxxImageLogicalAddress(const std::vector<SXxxImageSection>& sections, DWORD64 address, DWORD* section,
                            DWORD64* offset) {
  for (const SXxxImageSection& candidate : sections) {
    if (address >= candidate.address && address - candidate.address < candidate.size) {
      if (section != nullptr) *section = candidate.number;
      if (offset != nullptr) *offset = address - candidate.address;
      return true;
    }
  }
  return false;
}

std::string XxxLinkerMapPath(const std::string& program) {
  const size_t slash = program.find_last_of('/');
  const size_t dot = program.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return program.substr(0, dot) + ".map";
  return program + ".map";
}
