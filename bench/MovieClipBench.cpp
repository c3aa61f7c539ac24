// Movie clips: the player's decoding (CVideoPlayer::DecodeFrame and Update)
// of a 640 x 480 clip of 300 frames into the recording backend's frame
// textures, against a plain loop that decodes the same clip with
// libavcodec and converts each picture with libswscale into one buffer.
// The clip is made by libavcodec's own MPEG-4 Part 2 encoder: a gradient
// that moves with every frame, a key frame every 30.
//
// BM_PlayerAgainstPlain plays the clip through each in turn, so that the
// load of a shared machine falls on both alike, and reports the calling
// thread's processor time of each (player_ms, plain_ms) and their ratio
// (player_over_plain). The clip is made before any timing.
//
// The goal: the player takes at most 1.2 times the plain loop.
//   build/release/bench/MovieClipBench
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "core/errors/ResultCodes.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/divx/DivxMediaLib.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"
#include "sound/video/VideoPlayer.h"
#include "tools/movie/ClipWriter.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 300;

LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

void Gradient(void*, int frame, BYTE* pixels, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
      p[0] = static_cast<BYTE>(x + frame * 3);
      p[1] = static_cast<BYTE>(y + frame * 2);
      p[2] = static_cast<BYTE>((x + y) / 2 + frame);
      p[3] = 0;
    }
  }
}

const std::vector<BYTE>& Clip() {
  static const std::vector<BYTE> clip = [] {
    movieclips::SClipRecipe recipe;
    recipe.nWidth = kWidth;
    recipe.nHeight = kHeight;
    recipe.nFrames = kFrames;
    recipe.nKeyInterval = 30;
    recipe.nQuantiser = 4;
    recipe.pfnPicture = &Gradient;
    std::vector<BYTE> bytes = movieclips::WriteClip(recipe);
    if (bytes.empty()) std::abort();
    return bytes;
  }();
  return clip;
}

BOOL OpenClip(const char*, SDivxClipBytes* bytes) {
  bytes->pData = Clip().data();
  bytes->nSize = Clip().size();
  return TRUE;
}

LONGLONG g_llNanoseconds = 0;
LONGLONG Counter() { return g_llNanoseconds; }

CW3Device* BenchDevice() {
  static CW3Device* device = [] {
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.record = false;
    XxxD3DNullConfigure(config);
    HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, IgnoreMessages);
    auto* display = new CW3Display;  // lives as long as the process
    SW3DisplaySettings settings{};
    CW3Device* made = nullptr;
    if (window == nullptr || display->Init(TRUE) != XXX_OK ||
        display->FillPresentParams(64, 64, 32, TRUE, window, &settings) != XXX_OK ||
        display->CreateDevice(&settings, &made) != XXX_OK) {
      std::abort();
    }
    return made;
  }();
  return device;
}

// The player's clock and clip opener for the time of a benchmark.
class CPlayerBenchSetup {
 public:
  CPlayerBenchSetup() {
    Clip();
    XxxSetDivxBackend(EXxxDivxBackend::Real);
    DivxSetClipOpener(&OpenClip);
    XxxSetPerformanceCounterSource(&Counter);
  }
  ~CPlayerBenchSetup() {
    XxxSetPerformanceCounterSource(nullptr);
    DivxSetClipOpener(nullptr);
  }
  CPlayerBenchSetup(const CPlayerBenchSetup&) = delete;
  CPlayerBenchSetup& operator=(const CPlayerBenchSetup&) = delete;
};

// The whole clip through the player, a frame each 1/30 s of its clock.
void PlayClip(CW3Device* device) {
  se::CVideoPlayer player;
  if (player.Open("clip.avi", device, nullptr, nullptr) != XXX_OK) std::abort();
  g_llNanoseconds = 0;
  player.Restart();
  int shown = 0;
  while (!player.IsStopped()) {
    player.DecodeFrame();
    g_llNanoseconds += 33333334;
    BYTE newFrame = 0;
    benchmark::DoNotOptimize(player.Update(&newFrame));
    shown += newFrame;
  }
  if (shown != kFrames) std::abort();
  player.Close();
}

void BM_PlayerDecodeAndUpdate(benchmark::State& state) {
  CW3Device* device = BenchDevice();
  const CPlayerBenchSetup setup;
  for (auto _ : state) PlayClip(device);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlayerDecodeAndUpdate)->Unit(benchmark::kMillisecond);

struct SReader {
  const std::vector<BYTE>* bytes;
  int64_t position;
};

int ReadPlain(void* opaque, uint8_t* buffer, int size) {
  auto* r = static_cast<SReader*>(opaque);
  const int64_t left = static_cast<int64_t>(r->bytes->size()) - r->position;
  if (left <= 0) return AVERROR_EOF;
  const int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buffer, r->bytes->data() + r->position, static_cast<std::size_t>(n));
  r->position += n;
  return n;
}

// The whole clip demuxed, decoded and converted into one buffer.
void PlainDecodeClip(std::vector<BYTE>& out) {
  const std::vector<BYTE>& clip = Clip();
  SReader reader{&clip, 0};
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(32768));
  AVIOContext* io = avio_alloc_context(ioBuffer, 32768, 0, &reader, &ReadPlain, nullptr, nullptr);
  AVFormatContext* format = avformat_alloc_context();
  format->pb = io;
  if (avformat_open_input(&format, nullptr, av_find_input_format("avi"), nullptr) < 0) std::abort();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[0]->codecpar);
  decoder->thread_count = 1;
  if (avcodec_open2(decoder, codec, nullptr) < 0) std::abort();
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler = nullptr;
  int decoded = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      scaler = sws_getCachedContext(scaler, kWidth, kHeight, static_cast<AVPixelFormat>(frame->format), kWidth,
                                    kHeight, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
      uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
      int pitches[4] = {kWidth * 4, 0, 0, 0};
      sws_scale(scaler, frame->data, frame->linesize, 0, kHeight, planes, pitches);
      ++decoded;
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    avcodec_send_packet(decoder, packet);
    av_packet_unref(packet);
    drain();
  }
  avcodec_send_packet(decoder, nullptr);
  drain();
  if (decoded != kFrames) std::abort();
  benchmark::DoNotOptimize(out.data());
  sws_freeContext(scaler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  av_freep(&io->buffer);
  avio_context_free(&io);
}

void BM_PlainDecodeLoop(benchmark::State& state) {
  Clip();
  std::vector<BYTE> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) PlainDecodeClip(out);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainDecodeLoop)->Unit(benchmark::kMillisecond);

// The calling thread's processor time in seconds.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_PlayerAgainstPlain(benchmark::State& state) {
  CW3Device* device = BenchDevice();
  const CPlayerBenchSetup setup;
  std::vector<BYTE> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
  double plain = 0.0;
  double player = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    PlainDecodeClip(out);
    const double middle = ThreadSeconds();
    PlayClip(device);
    plain += middle - start;
    player += ThreadSeconds() - middle;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plain / runs * 1000.0;
  state.counters["player_ms"] = player / runs * 1000.0;
  state.counters["player_over_plain"] = plain > 0.0 ? player / plain : 0.0;
}
BENCHMARK(BM_PlayerAgainstPlain)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
