/*
 * Builds an effect file from the inside out in byte vectors. Each payload is complete before
 * AppendChunk writes its tag and size in front, so no size is patched later. WriteEffectFile wraps
 * the output of WriteCurveList, which wraps that of WriteCurve.
 */
#include "particles/effect/EffectFileWriter.h"

#include <cstring>

#include "particles/effect/EffectChunks.h"
#include "particles/effect/EffectCurve.h"

namespace {

void AppendWord(std::vector<BYTE>& out, DWORD value) {
  // Lowest byte first on any machine: 0x43525645 is stored as 45 56 52 43.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void AppendFloat(std::vector<BYTE>& out, float value) {
  DWORD bits;
  // Copying the bits keeps the exact float, where a cast would convert the value.
  std::memcpy(&bits, &value, sizeof bits);
  AppendWord(out, bits);
}

void AppendChunk(std::vector<BYTE>& out, DWORD tag, const BYTE* payload, std::size_t size) {
  AppendWord(out, tag);
  AppendWord(out, static_cast<DWORD>(size));
  // An empty payload may come with a null pointer, which is then left alone.
  if (size != 0) out.insert(out.end(), payload, payload + size);
}

void AppendChunk(std::vector<BYTE>& out, DWORD tag, const std::vector<BYTE>& payload) {
  AppendChunk(out, tag, payload.data(), payload.size());
}

}  // namespace

std::vector<BYTE> WriteCurve(const CCurve& curve) {
  std::vector<BYTE> out;
  const std::string& name = curve.GetName();
  if (name.empty()) {
    AppendChunk(out, PARTICLE_TAG_CURVE_NAME, nullptr, 0);
  } else {
    // The terminating zero is counted in: "Curve" gives 6 bytes.
    AppendChunk(out, PARTICLE_TAG_CURVE_NAME, reinterpret_cast<const BYTE*>(name.c_str()), name.size() + 1);
  }
  std::vector<BYTE> data;
  AppendWord(data, curve.GetId());
  AppendWord(data, curve.GetColour());
  AppendWord(data, curve.GetMode());
  AppendWord(data, static_cast<DWORD>(curve.GetPointCount()));
  for (int i = 0; i < 4; ++i) AppendFloat(data, curve.GetRange()[i]);
  // This chunk must precede the points, because CCurve::Load takes the point count from it and
  // reads no points before it.
  AppendChunk(out, PARTICLE_TAG_CURVE_DATA, data);
  std::vector<BYTE> points;
  for (const SCurvePoint& point : curve.GetPoints()) {
    AppendFloat(points, point.x);
    AppendFloat(points, point.y);
  }
  // A curve without points still gets its chunk, with size 0.
  AppendChunk(out, PARTICLE_TAG_CURVE_POINTS, points);
  return out;
}

std::vector<BYTE> WriteCurveList(const CCurveList& curves) {
  std::vector<BYTE> out;
  std::vector<BYTE> header;
  AppendWord(header, static_cast<DWORD>(curves.GetCount()));
  AppendWord(header, static_cast<DWORD>(curves.GetNextId()));
  AppendChunk(out, PARTICLE_TAG_CURVE_LIST, header);
  for (int i = 0; i < curves.GetCount(); ++i) AppendChunk(out, PARTICLE_TAG_CURVE, WriteCurve(*curves.GetAt(i)));
  return out;
}

std::vector<BYTE> WriteEffectFile(const std::string& script, const CCurveList& curves) {
  std::vector<BYTE> body;
  AppendChunk(body, PARTICLE_TAG_SCRIPT, reinterpret_cast<const BYTE*>(script.data()), script.size());
  AppendChunk(body, PARTICLE_TAG_CURVES, WriteCurveList(curves));
  std::vector<BYTE> file;
  AppendChunk(file, PARTICLE_TAG_EFFECT, body);
  return file;
}
