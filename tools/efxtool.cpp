// efxtool: writes a sample particle effect from its readable source
// (docs/formats.md, "Effect text").
//   efxtool <effect.txt> <out.efx>
// Failures print the file, the line and the reason, or the text of their
// code, and exit 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "files/AtomicFile.h"
#include "core/errors/XxxException.h"
#include "files/ErrorMessageTable.h"
#include "files/FileUtils.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/EffectFileWriter.h"
#include "tools/model/EffectText.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: efxtool <effect.txt> <out.efx>\n");
    return 2;
  }
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "efxtool: %s [%#010x: %s]\n", argv[1], static_cast<unsigned>(XXX_E_OPENFAILED),
                 XxxGetErrorText(XXX_E_OPENFAILED));
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string script;
  CCurveList curves;
  std::string why;
  if (ReadEffectText(text, &script, &curves, &why) != XXX_OK) {
    std::fprintf(stderr, "efxtool: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  const std::vector<BYTE> bytes = WriteEffectFile(script, curves);
  try {
    CreateFoldersForPath(argv[2]);
    XxxWriteFileAtomic(argv[2], bytes.data(), static_cast<int>(bytes.size()));
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "efxtool: %s [%#010x: %s]\n", argv[2], static_cast<unsigned>(e.GetCode()), e.GetText());
    return 1;
  }
  XxxReleaseErrorMessages();
  return 0;
}
