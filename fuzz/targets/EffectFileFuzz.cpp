// Effect files as CParticleEffect::Load reads them: the script and the curve
// list. A load refuses the data with E_FAIL or keeps at most as many curves
// and points as the bytes can hold; every curve answers a value anywhere;
// what was kept, written again by our writer, loads back the same.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/ParticleEffect.h"

namespace {

bool SameCurve(const CCurve& a, const CCurve& b) {
  if (a.GetId() != b.GetId() || a.GetColour() != b.GetColour() || a.GetMode() != b.GetMode()) return false;
  if (a.GetName() != b.GetName() || a.GetPointCount() != b.GetPointCount()) return false;
  if (std::memcmp(a.GetRange(), b.GetRange(), 4 * sizeof(float)) != 0) return false;
  return a.GetPointCount() == 0 ||
         std::memcmp(a.GetPoints().data(), b.GetPoints().data(), a.GetPoints().size() * sizeof(SCurvePoint)) == 0;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size > 0x7FFFFFFFu) return false;
  CParticleEffect effect;
  const DWORD result = effect.Load(data, static_cast<UINT>(size), "fuzz.efx");
  if (result != 0) {
    if (result != 0x80004005u || effect.GetCurves().GetCount() != 0) std::abort();
    return false;
  }
  const CCurveList& curves = effect.GetCurves();
  // Every curve takes 8 bytes of header, every point 8 bytes of payload.
  if (static_cast<std::size_t>(curves.GetCount()) > size / 8) std::abort();
  std::size_t points = 0;
  for (int i = 0; i < curves.GetCount(); ++i) {
    const CCurve& curve = *curves.GetAt(i);
    points += static_cast<std::size_t>(curve.GetPointCount());
    if (curve.GetName().size() > size) std::abort();
    for (float x : {-1.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 2.0f}) (void)curve.Evaluate(x);
  }
  if (points > size / 8) std::abort();
  // Written again and read back, the effect keeps its script and curves.
  const std::vector<BYTE> again = WriteEffectFile(effect.GetScript(), curves);
  CParticleEffect copy;
  if (copy.Load(again.data(), static_cast<UINT>(again.size()), "copy") != 0) std::abort();
  if (std::strcmp(copy.GetScript(), effect.GetScript()) != 0) std::abort();
  if (copy.GetCurves().GetCount() != curves.GetCount()) std::abort();
  if (copy.GetCurves().GetNextId() != curves.GetNextId()) std::abort();
  for (int i = 0; i < curves.GetCount(); ++i) {
    if (!SameCurve(*copy.GetCurves().GetAt(i), *curves.GetAt(i))) std::abort();
  }
  return true;
}

std::unique_ptr<CCurve> Curve(const char* name, std::vector<SCurvePoint> points) {
  auto curve = std::make_unique<CCurve>();
  curve->SetName(name);
  curve->SetId(1);
  curve->SetColour(0xFF0000FFu);
  curve->SetMode(0);
  curve->SetRange(0.0f, 0.0f, 1.0f, 1.0f);
  curve->SetPoints(std::move(points));
  return curve;
}

FuzzBytes Bytes(const std::vector<BYTE>& bytes) { return FuzzBytes(bytes.begin(), bytes.end()); }

}  // namespace

VORNA_FUZZ_TARGET(effect_file) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(effect_file) {
  CCurveList none;
  none.SetNextId(7);
  CCurveList one;
  one.SetNextId(2);
  one.Add(Curve("Curve", {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}));
  CCurveList several;
  several.SetNextId(4);
  several.Add(Curve("Size", {{0.0f, 1.0f}, {1.0f, 0.0f}}));
  several.Add(Curve("", {}));
  several.Add(Curve("Alpha", {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.25f, 0.5f}, {1.0f, 0.0f}}));
  return {
      Bytes(WriteEffectFile("", none)),
      Bytes(WriteEffectFile("A=1;", one)),
      Bytes(WriteEffectFile("Emitter = Sprite;\r\nGlobalLengthInMS = 1000;\r\n", several)),
  };
}
