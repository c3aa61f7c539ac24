// The form decoder of the lobby's lines and web bodies: a text it takes
// encodes back to an equal decoding (the encoder's output decodes to what
// it was given), and every byte string survives FormEncode and the decoder.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "net/lobby/LobbyProtocol.h"

namespace {

void FormFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

bool FormFuzzRun(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string back;
  FormFuzzCheck(FormDecode(FormEncode(text), back) && back == text);
  std::string decoded = "kept";
  // A refused text leaves the output as it was.
  if (!FormDecode(text, decoded)) {
    FormFuzzCheck(decoded == "kept");
    return true;
  }
  std::string again;
  FormFuzzCheck(FormDecode(FormEncode(decoded), again) && again == decoded);
  FormFuzzCheck(decoded.size() <= text.size());
  return true;
}

FuzzBytes FormText(const std::string& text) { return FuzzBytes(text.begin(), text.end()); }

}  // namespace

VORNA_FUZZ_TARGET(form_decode) {
  FuzzRunReader([&] { return FormFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(form_decode) {
  return {FormText("alda%40example.org"), FormText("Game+one%2c+two"), FormText("x%zz"), FormText("%4"),
          FormText("plain"), FormText(std::string("\x00\x01\xff", 3))};
}
