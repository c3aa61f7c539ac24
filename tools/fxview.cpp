// fxview: draws one particle effect of a data folder over time.
//   fxview [-effect <name>] [-data <folder>] [-size <width>x<height>]
//          [-times <ms>,<ms>,...] [-backend null|opengl] [-screenshot <stem>]
//          [-draws]
// It opens the display and a windowed device as objview does, loads the
// effect through the device as a 3-D object (its textures from the same
// data folder), places it at the origin under objview's camera and light,
// and for each time sets the effect's clock, updates it, draws one frame
// cleared to the background colour and, with -screenshot, saves the frame
// as <stem>.<time>.tga. -draws prints, for each time, the indexed draws
// that the recording backend recorded. An effect that runs on its track
// ("UseTrack") is given the points of its script's track as its target
// strip. It ends with 0, or prints the text of the failure's code and ends
// with 1.
#include <cstdio>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3Object.h"
#include "files/ErrorMessageTable.h"
#include "particles/effect/ParticleEffect.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"
#include "tools/fxview/FxviewOptions.h"
#include "tools/objview/ViewerCommon.h"

namespace {

// objview's view: 10 units from the origin, 30 degrees down, turned 30.
constexpr float kFxviewDistance = 10.0f;
constexpr float kFxviewPitch = 30.0f;
constexpr float kFxviewYaw = 30.0f;

int FxviewRun(CViewerSession& session, const SFxviewOptions& options, CW3LineStrip* pStrip) {
  int status = session.Open(options.strBackend, options.iWidth, options.iHeight);
  if (status != 0) return status;
  status = session.LoadObject(options.strData, options.strEffect, true);
  if (status != 0) return status;
  CW3Object* object = session.GetObject();
  CW3Device* device = session.GetDevice();
  const EXxxD3DBackend backend = session.GetBackend();
  DWORD result = object->Realize();
  if (result != XXX_OK) return session.Failed("cannot prepare", options.strEffect, result);
  CParticleEffect* effect = object->GetEffectLink() != nullptr ? object->GetEffectLink()->GetEffect() : nullptr;
  if (effect == nullptr) return session.Failed("not an effect:", options.strEffect, XXX_E_BADFORMAT);
  if (effect->GetUseTrack()) {
    effect->GetTrack().PushPoints(pStrip);
    effect->SetTargetObject(pStrip);
  }
  result = session.PlaceLight();
  if (result != XXX_OK) return session.Failed("cannot place the light", "", result);
  session.PlaceCamera(kFxviewDistance, kFxviewPitch, kFxviewYaw);

  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  for (long time : options.Times) {
    if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
    result = device->BeginFrame(kViewerClearColour, nullptr, nullptr);
    if (result != XXX_OK) return session.Failed("cannot begin a frame", "", result);
    device->SetCamera(&session.GetCamera());
    // The clock: frames for a finite effect, milliseconds for an endless
    // one (the effect chooses); the frame of the time as the engine counts.
    const LONG frame = static_cast<LONG>(static_cast<double>(time) * static_cast<double>(0.03f));
    result = object->SetAnimFrame(0, frame, static_cast<LONG>(time));
    if (result != XXX_OK) return session.Failed("cannot set the time of", options.strEffect, result);
    effect->Update(static_cast<const D3DXMATRIX*>(&world), 0);
    result = object->Draw(world, 0xFFFFFFFFu, 1.0f, 1.0f);
    if (result != XXX_OK) return session.Failed("cannot draw", options.strEffect, result);
    const std::string shot = options.strScreenshotStem + "." + std::to_string(time) + ".tga";
    if (!options.strScreenshotStem.empty()) session.RequestShot(shot);
    result = device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    if (result != XXX_OK) return session.Failed("cannot end a frame", "", result);
    if (options.bDraws && backend == EXxxD3DBackend::Null) {
      std::printf("fxview: %ld ms\n", time);
      CViewerSession::PrintDraws();
    }
    if (!options.strScreenshotStem.empty() && !session.ShotWritten()) {
      return session.Failed("cannot save the screenshot", shot, kViewerShotNotSaved);
    }
  }
  if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
  std::printf("fxview: %s: %d layers, length %u ms, clock %u ms, %zu times\n", options.strEffect.c_str(),
              effect->GetLayerCount(), static_cast<unsigned>(effect->GetLength()),
              static_cast<unsigned>(effect->GetClockLength()), options.Times.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SFxviewOptions options;
  std::string why;
  if (!FxviewParseOptions(argc, argv, &options, &why)) {
    std::fprintf(stderr, "fxview: %s\n%s", why.c_str(), FxviewUsageText());
    return 2;
  }
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "fxview: the system object could not be initialised\n");
    return 1;
  }
  XxxInitMemoryControls();
  // Failures print the text of their code.
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  int status = 1;
  // The track's points outlive the session's effect.
  CW3LineStrip strip;
  try {
    CViewerSession session("fxview");
    status = FxviewRun(session, options, &strip);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "fxview: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    status = 1;
  }
  CViewerSession::PrintLog("fxview");
  XxxReleaseErrorMessages();
  return status;
}
