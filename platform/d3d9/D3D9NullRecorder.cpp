// The recording backend's knobs, call log, draw log and reports.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9NullInternal.h"

namespace {

// Keeps the process-wide state behind the recording backend: its configuration, queued results,
// logs of calls and draws, and reports. One recorder, made on first use, holds it under one mutex.
// Test-side functions change the configuration or queue failures; the backend's calls pass through
// BeginCall, which may inject a queued failure and log the call, and then EndCall, which stores
// the final result by index. Whoever changes the record knob or the failure list must call Settled
// before letting the lock go, because the lock-free shortcuts read only the flags it refreshes.
struct SFailure {
  std::string method;
  // Matching calls still to come, counting the one that fails: 1 fails the next call, 3 lets two
  // pass first.
  int remaining;
  HRESULT result;
};

// Also stands in when a null reporter is set, so Report can call its reporter without a null
// check.
void ReportToStandardError(void*, const char* line) { std::fprintf(stderr, "%s\n", line); }

struct SRecorder {
  // Guards the fields below except the atomics, which may be read without it. It is not recursive:
  // code that holds it must not call a function here that takes it again.
  std::mutex lock;
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  std::deque<HRESULT> cooperativeLevels;
  std::deque<HRESULT> resets;
  std::vector<SFailure> failures;
  std::vector<SXxxD3DCall> calls;
  std::vector<SXxxD3DDraw> draws;
  std::vector<std::string> reports;
  PFNXXXD3DNULLREPORTER reporter = ReportToStandardError;
  void* reporterContext = nullptr;
  // Starts at 1 because 0 is the answer for an object that is not tracked.
  DWORD nextId = 1;
  // What a call may read without the lock: whether calls and draws are
  // logged, and whether a call can do nothing but pass (nothing logged,
  // no failure queued). Kept by Settled under the lock.
  std::atomic<bool> recording{true};
  std::atomic<bool> quiet{false};

  // Call with the lock held; only the recorder's construction does without, as no other thread can
  // reach it yet. Example: with record off and one failure queued, recording and quiet are both
  // false, so calls still enter BeginCall; once the failure has fired and been erased, quiet turns
  // true and CCall skips BeginCall altogether.
  void Settled() {
    recording.store(config.record);
    quiet.store(!config.record && failures.empty());
    NXxxD3DNull::g_bCallsQuiet.store(quiet.load());
  }
};

// The static's initializer runs once even if several threads arrive together. The recorder is
// never deleted, so objects destroyed during process exit can still use it. Settled runs before
// the pointer is handed out, so the flags match the default configuration from the start.
SRecorder& Recorder() {
  static auto* recorder = [] {
    auto* made = new SRecorder;  // lives until the process ends
    made->Settled();
    return made;
  }();
  return *recorder;
}

// strncpy writes no terminator when the text fills the space, hence the explicit one: size 4 with
// "abcd" gives "abc". The size must be at least 1.
void CopyText(char* target, size_t size, const char* text) {
  std::strncpy(target, text, size - 1);
  target[size - 1] = '\0';
}

}  // namespace

SXxxD3DNullConfig XxxD3DNullDefaultConfig() {
  SXxxD3DNullConfig config;
  D3DCAPS9& caps = config.caps;
  // Capabilities not set below stay zero, which means not supported or no limit given.
  std::memset(&caps, 0, sizeof caps);
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA | D3DCAPS2_CANMANAGERESOURCE |
               D3DCAPS2_DYNAMICTEXTURES;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                 D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                 D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                 D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
  caps.SrcBlendCaps = caps.DestBlendCaps = 0x1FFF;
  caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                     D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP;
  caps.TextureFilterCaps = caps.CubeTextureFilterCaps = 0x03030300u;
  caps.TextureAddressCaps = 0x3Fu;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  caps.MaxVolumeExtent = 256;
  caps.MaxTextureRepeat = 8192;
  caps.MaxTextureAspectRatio = 4096;
  caps.MaxAnisotropy = 16;
  caps.MaxVertexW = 1.0e10f;
  caps.GuardBandLeft = caps.GuardBandTop = -8192.0f;
  caps.GuardBandRight = caps.GuardBandBottom = 8192.0f;
  caps.StencilCaps = 0x1FF;
  caps.FVFCaps = 8;  // texture coordinate sets
  caps.TextureOpCaps = 0x03FFFFFFu;  // every operation 1 to 26
  caps.MaxTextureBlendStages = 8;
  caps.MaxSimultaneousTextures = 8;
  caps.VertexProcessingCaps = 0x7B;
  caps.MaxActiveLights = 8;
  caps.MaxUserClipPlanes = 6;
  caps.MaxVertexBlendMatrices = 4;
  caps.MaxVertexBlendMatrixIndex = 0;
  caps.MaxPointSize = 64.0f;
  caps.MaxPrimitiveCount = 0x000FFFFFu;
  caps.MaxVertexIndex = 0x00FFFFFFu;
  caps.MaxStreams = 16;
  caps.MaxStreamStride = 255;
  caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
  caps.MaxVertexShaderConst = 256;
  // No pixel shader is built in; a test that needs them sets the version.
  caps.PixelShaderVersion = D3DPS_VERSION(0, 0);
  caps.PixelShader1xMaxValue = 8.0f;
  caps.MasterAdapterOrdinal = 0;
  caps.AdapterOrdinalInGroup = 0;
  caps.NumberOfAdaptersInGroup = 1;
  caps.DeclTypes = 0x3FF;
  caps.NumSimultaneousRTs = 1;
  // Filled by position: flags, dynamic flow control depth, temporary registers, static flow
  // control depth. The pixel shader line below adds the instruction slots at the end.
  caps.VS20Caps = {0, 24, 12, 4};
  caps.PS20Caps = {0, 0, 12, 0, 96};
  caps.MaxVShaderInstructionsExecuted = 65535;

  // 268,435,456 bytes.
  config.availableTextureMem = 256u * 1024u * 1024u;

  SXxxD3DNullAdapter adapter;
  // Only the identifier is cleared bytewise; the adapter also holds a container of modes, which
  // must not be overwritten like that.
  std::memset(&adapter.identifier, 0, sizeof adapter.identifier);
  CopyText(adapter.identifier.Driver, sizeof adapter.identifier.Driver, "vorna-null");
  CopyText(adapter.identifier.Description, sizeof adapter.identifier.Description, "Headless Display Adapter");
  CopyText(adapter.identifier.DeviceName, sizeof adapter.identifier.DeviceName, "\\\\.\\DISPLAY1");
  adapter.identifier.VendorId = 0xFFFF;
  adapter.identifier.DeviceId = 0x0001;
  adapter.identifier.WHQLLevel = 1;
  adapter.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  // Gives ten modes, the five sizes in 32-bit and then the same five in 16-bit. The desktop mode
  // above is the third of them; keep it in the list when changing the sizes.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    for (const auto& size : sizes) adapter.modes.push_back({size[0], size[1], 60, format});
  }
  config.adapters.push_back(adapter);

  config.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  config.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                           D3DFMT_A4R4G4B4, D3DFMT_R8G8B8, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8,
                           D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
  config.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
  // Bit n-1 stands for n samples: 2 sets bit 1 and 4 sets bit 3, so the mask is 0x0A.
  config.multiSampleMask = (1u << (2 - 1)) | (1u << (4 - 1));
  return config;
}

// Replaces the whole configuration; to change one knob, start from XxxD3DNullGetConfig. Queued
// results and logs stay, so calls logged earlier can still be read after record is turned off.
void XxxD3DNullConfigure(const SXxxD3DNullConfig& config) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  recorder.config = config;
  recorder.Settled();
}

SXxxD3DNullConfig XxxD3DNullGetConfig() { return NXxxD3DNull::Config(); }

// Results are handed out in the order queued, one per PopCooperativeLevel. No Settled is needed:
// the pop takes the lock whatever the quiet flag says.
void XxxD3DNullQueueCooperativeLevel(HRESULT result) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  recorder.cooperativeLevels.push_back(result);
}

void XxxD3DNullQueueReset(HRESULT result) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  recorder.resets.push_back(result);
}

// The method must equal the name the call passes to CCall, letter for letter. A count below 1 is
// raised to 1, since BeginCall decrements before it compares with 0 and would step past it.
void XxxD3DNullFailCall(const std::string& method, int n, HRESULT result) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  recorder.failures.push_back({method, n < 1 ? 1 : n, result});
  // Without this, calls would go on skipping BeginCall while record is off, and the failure would
  // not fire.
  recorder.Settled();
}

// The reporter with its context and the identifier counter are left as they are, so objects made
// before and after do not share identifiers.
void XxxD3DNullRestoreDefaults() {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  recorder.config = XxxD3DNullDefaultConfig();
  recorder.cooperativeLevels.clear();
  recorder.resets.clear();
  recorder.failures.clear();
  recorder.calls.clear();
  recorder.draws.clear();
  recorder.reports.clear();
  recorder.Settled();
}

std::string SXxxD3DCall::Text() const {
  std::string text = method + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(args[i]);
  }
  // The text needs 16 bytes with its terminator: seven characters before the digits, eight digits,
  // one zero. A call Clear with arguments 1 and 2 and result 0 reads "Clear(1, 2) -> 0x00000000".
  char result_text[24];
  std::snprintf(result_text, sizeof result_text, ") -> 0x%08X", static_cast<unsigned>(result));
  return text + result_text;
}

// Returns a copy taken under the lock, so the caller can walk it while other threads go on
// logging.
std::vector<SXxxD3DCall> XxxD3DNullCalls() {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  return recorder.calls;
}

std::vector<SXxxD3DCall> XxxD3DNullCallsOf(const std::string& method) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  std::vector<SXxxD3DCall> calls;
  for (const SXxxD3DCall& call : recorder.calls) {
    if (call.method == method) calls.push_back(call);
  }
  return calls;
}

// Reports and queued failures stay. A call begun before the clear still holds its old index, which
// EndCall checks against the new size.
void XxxD3DNullClearCalls() {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  recorder.calls.clear();
  recorder.draws.clear();
}

std::vector<SXxxD3DDraw> XxxD3DNullDraws() {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  return recorder.draws;
}

std::vector<std::string> XxxD3DNullReports() {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  return recorder.reports;
}

// A null reporter also drops the context. A Report already under way on another thread may still
// call the earlier reporter with its context after this returns.
void XxxD3DNullSetReporter(PFNXXXD3DNULLREPORTER reporter, void* context) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  recorder.reporter = reporter != nullptr ? reporter : ReportToStandardError;
  recorder.reporterContext = reporter != nullptr ? context : nullptr;
}

DWORD XxxD3DNullObjectId(IUnknown* object) {
  // A cross-cast: IUnknown and CNullTracked are separate bases of the backend's objects, so a
  // static cast would not do. A null pointer casts to null and answers 0.
  auto* tracked = dynamic_cast<CNullTracked*>(object);
  return tracked != nullptr ? tracked->m_id : 0;
}

namespace NXxxD3DNull {

std::atomic<bool> g_bCallsQuiet{false};

SXxxD3DNullConfig Config() {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  return recorder.config;
}

// Returns the log index for EndCall, or SIZE_MAX when nothing is logged. The first call arrives
// here even if it will turn out quiet, because the global flag is false until Recorder() has run.
size_t BeginCall(const char* method, std::initializer_list<DWORD> args, HRESULT* injected) {
  SRecorder& recorder = Recorder();
  *injected = D3D_OK;
  // Nothing logged and no failure queued: the call passes without the lock.
  if (recorder.quiet.load(std::memory_order_relaxed)) return SIZE_MAX;
  std::lock_guard<std::mutex> guard(recorder.lock);
  // Runs before the record test, so failures are injected with logging off too. Entries after the
  // one that fires are not counted down by that call: with counts 1 and 2 queued for one method,
  // the first call fails, the second passes and the third fails.
  for (auto it = recorder.failures.begin(); it != recorder.failures.end(); ++it) {
    if (it->method == method && --it->remaining == 0) {
      *injected = it->result;
      recorder.failures.erase(it);
      recorder.Settled();
      // The erase made the iterator invalid, so the loop must end here.
      break;
    }
  }
  if (!recorder.config.record) return SIZE_MAX;
  // The injected result stands in the log until EndCall replaces it with the final one.
  recorder.calls.push_back({method, std::vector<DWORD>(args), *injected});
  return recorder.calls.size() - 1;
}

void EndCall(size_t index, HRESULT result) {
  if (index == SIZE_MAX) return;  // not logged
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  if (index < recorder.calls.size()) recorder.calls[index].result = result;
}

// On an empty queue it answers false and leaves the result untouched, so the caller must test the
// return value first.
bool PopCooperativeLevel(HRESULT* result) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  if (recorder.cooperativeLevels.empty()) return false;
  *result = recorder.cooperativeLevels.front();
  recorder.cooperativeLevels.pop_front();
  return true;
}

bool PopReset(HRESULT* result) {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  if (recorder.resets.empty()) return false;
  *result = recorder.resets.front();
  recorder.resets.pop_front();
  return true;
}

void RecordDraw(SXxxD3DDraw draw) {
  SRecorder& recorder = Recorder();
  if (!recorder.recording.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> guard(recorder.lock);
  // Checked again under the lock, as the configuration may have changed since the flag was read.
  if (!recorder.config.record) return;
  recorder.draws.push_back(std::move(draw));
}

bool RecordingDraws() { return Recorder().recording.load(std::memory_order_relaxed); }

// Calls are also not quiet while a failure is queued with record off; the test here spares the
// cast then.
DWORD RecordedObjectId(IUnknown* object) {
  return Recorder().recording.load(std::memory_order_relaxed) ? XxxD3DNullObjectId(object) : 0;
}

void Report(const std::string& line) {
  PFNXXXD3DNULLREPORTER reporter;
  void* context;
  {
    SRecorder& recorder = Recorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    recorder.reports.push_back(line);
    reporter = recorder.reporter;
    context = recorder.reporterContext;
  }
  // Called after the lock is released, so a reporter may itself use the recorder, for instance to
  // read the reports; under the lock that would deadlock.
  reporter(context, line.c_str());
}

DWORD NextObjectId() {
  SRecorder& recorder = Recorder();
  std::lock_guard<std::mutex> guard(recorder.lock);
  return recorder.nextId++;
}

}  // namespace NXxxD3DNull
