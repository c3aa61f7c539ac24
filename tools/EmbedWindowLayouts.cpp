// Compiles a file of dialog, menu and accelerator layouts (the text form of
// platform/win32/Win32Layouts.h) into their binary resource forms and writes
// a C++ source that registers them as program resources.
//
//   EmbedWindowLayouts <layouts.txt> <output.cpp>
//
// A layout that cannot be read fails the build with its line.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Win32Layouts.h"

namespace {

bool ReadAll(const char* path, std::string* text) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text->append(chunk, n);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <layouts.txt> <output.cpp>\n", argv[0]);
    return 2;
  }
  std::string text;
  if (!ReadAll(argv[1], &text)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::vector<SXxxCompiledResource> resources;
  std::string error;
  if (!XxxCompileWindowLayouts(text, &resources, &error)) {
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str() + 4);  // "<file>: <n>: what" from "line <n>: what"
    return 1;
  }
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Generated from %s; do not edit.\n#include \"platform/win32/Win32Resources.h\"\n\nnamespace {\n", argv[1]);
  for (size_t r = 0; r < resources.size(); ++r) {
    const SXxxCompiledResource& resource = resources[r];
    std::fprintf(out, "\nconst unsigned char kLayout%zu[%zu] = {", r, resource.bytes.size());
    for (size_t i = 0; i < resource.bytes.size(); ++i) {
      std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", resource.bytes[i]);
    }
    std::fprintf(out, "\n};\nconst SXxxResourceRegistration g_layout%zu(%u, %u, kLayout%zu, sizeof(kLayout%zu));\n", r,
                 static_cast<unsigned>(resource.type), static_cast<unsigned>(resource.id), r, r);
  }
  std::fprintf(out, "\n}  // namespace\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
