// Particle effect files of the data folders, as the 3D engine hands them to
// an effect: CW3EffectLink::IsEffectData and CParticleEffect::Load. A load
// either refuses the data with E_FAIL, leaving the effect cleared, or keeps
// the name and a script that is a chunk of the data.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/objects/W3EffectLink.h"
#include "fuzz/FuzzSupport.h"
#include "particles/effect/ParticleEffect.h"

namespace {

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size > 0x7FFFFFFFu) return false;
  const UINT length = static_cast<UINT>(size);
  CParticleEffect effect;
  const DWORD result = effect.Load(data, length, "fuzz.efx");
  if (result != 0) {
    if (result != 0x80004005u || effect.GetName().GetLength() != 0 || effect.GetScript()[0] != '\0') std::abort();
    return false;
  }
  if (!CW3EffectLink::IsEffectData(data, length)) std::abort();
  if (std::strcmp(effect.GetName().GetText(), "fuzz.efx") != 0) std::abort();
  const std::size_t scriptLength = std::strlen(effect.GetScript());
  if (scriptLength > 0) {
    const std::string script(effect.GetScript(), scriptLength);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (scriptLength + 16 > size || bytes.find(script) == std::string::npos) std::abort();
  }
  effect.SetClockLength(static_cast<DWORD>(size));
  effect.SetTime(static_cast<INT>(size), static_cast<INT>(size) * 7);
  return true;
}

void Word(FuzzBytes& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Chunk(FuzzBytes& out, DWORD tag, const FuzzBytes& payload) {
  Word(out, tag);
  Word(out, static_cast<DWORD>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

// An effect file laid out as the effect tools write it: 'EFX ' around the
// script and the curve list.
FuzzBytes EffectFile(const std::string& script, const FuzzBytes& curves) {
  FuzzBytes body;
  Chunk(body, PARTICLE_TAG_SCRIPT, FuzzBytes(script.begin(), script.end()));
  Chunk(body, PARTICLE_TAG_CURVES, curves);
  FuzzBytes file;
  Chunk(file, PARTICLE_TAG_EFFECT, body);
  return file;
}

FuzzBytes OneCurve() {
  FuzzBytes header;
  Word(header, 1);
  Word(header, 2);
  FuzzBytes curve;
  Chunk(curve, 0x4352564Eu, {'C', 'u', 'r', 'v', 'e', 0});
  FuzzBytes data;
  for (DWORD v : {1u, 0xFF0000FFu, 0u, 3u, 0u, 0u, 0x3F800000u, 0x3F800000u}) Word(data, v);
  Chunk(curve, 0x43525644u, data);
  Chunk(curve, 0x43525650u, FuzzBytes(24, 0));
  FuzzBytes list;
  Chunk(list, 0x43524C44u, header);
  Chunk(list, 0x43525645u, curve);
  return list;
}

}  // namespace

VORNA_FUZZ_TARGET(particle_effect) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(particle_effect) {
  FuzzBytes emptyList;
  Word(emptyList, 0x43524C44u);
  Word(emptyList, 8);
  Word(emptyList, 0);
  Word(emptyList, 7);
  FuzzBytes cut = EffectFile("Emitter = Sprite;\r\nGlobalLengthInMS = 1000;\r\n", OneCurve());
  cut.resize(cut.size() / 2);
  // A size that claims more than the file holds, an unknown chunk and a
  // script chunk cut short.
  FuzzBytes overlong;
  Word(overlong, PARTICLE_TAG_EFFECT);
  Word(overlong, 1000);
  Chunk(overlong, 0x41424344u, {1, 2, 3});
  Word(overlong, PARTICLE_TAG_SCRIPT);
  Word(overlong, 50);
  overlong.insert(overlong.end(), {'a', 'b', 'c'});
  return {
      EffectFile("", emptyList),
      EffectFile("Emitter = Sprite;\r\nGlobalLengthInMS = 1000;\r\n", OneCurve()),
      cut,
      overlong,
  };
}
