// The media library's real backend: AVI clips of MPEG-4 Part 2 video,
// demuxed by libavformat from the opener's bytes through a read callback of
// ours, decoded by libavcodec and turned into X8R8G8B8 rows by libswscale.
//
// The decoder keeps one decoded picture; the clip's current frame moves
// without decoding (NextFrame, GotoFrame's target), and DoFrame decodes
// forward from the held picture when the current frame lies ahead of it
// and no later key frame lies between, else seeks to the key frame at or
// before the current frame and decodes forward from there.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/divx/DivxInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace {

// Bytes of the demuxer's read buffer.
constexpr int kIoBufferBytes = 32768;
// Packets one decode may read before it gives up (a damaged clip whose
// packets never make a picture).
constexpr int kMaxPacketsPerPicture = 4096;
// Pictures one positioning may decode forward before it gives up.
constexpr INT kMaxForwardPictures = 100000;
// The scaler's vector paths write whole blocks of pixels, past the end of a
// row whose width is not a multiple of the block. A picture whose width is
// a multiple of this many pixels is scaled straight into the caller's
// buffer; any other into rows of ours, this many pixels wider than the
// picture and aligned to it, with spare rows below, and copied out.
constexpr int kScalerRowSlack = 64;
constexpr int kScalerSpareRows = 2;

struct SDivxAvClip final : SDivxClip {
  ~SDivxAvClip() override {
    sws_freeContext(pScaler);
    av_frame_free(&pFrame);
    av_packet_free(&pPacket);
    avcodec_free_context(&pDecoder);
    avformat_close_input(&pFormat);
    if (pIo != nullptr) {
      av_freep(&pIo->buffer);
      avio_context_free(&pIo);
    }
    if (bytes.pfnRelease != nullptr) bytes.pfnRelease(bytes.pContext);
  }

  DWORD Open(const char* pszName);

  DWORD GetContentInfo(SDivxContentInfo* pInfo) override {
    *pInfo = info;
    return DIVX_OK;
  }
  DWORD ModeSet(DWORD dwMode) override { return dwMode == DIVX_MODE_VIDEO ? DIVX_OK : DIVX_E_MODE; }
  DWORD SetOutputVideoFormat(DWORD dwFormat) override {
    return dwFormat == DIVX_OUTPUT_X8R8G8B8 ? DIVX_OK : DIVX_E_MODE;
  }
  DWORD SetVideoBuffer(BYTE* pBuffer) override {
    pVideo = pBuffer;
    return DIVX_OK;
  }
  DWORD SetAudioBuffer(BYTE* pBuffer) override {
    pAudio = pBuffer;
    return DIVX_OK;
  }
  DWORD DoFrame() override;
  DWORD NextFrame() override {
    if (nCurrent >= info.nFrameCount) return DIVX_E_ENDOFCLIP;
    ++nCurrent;
    return DIVX_OK;
  }
  DWORD GotoFrame(DWORD dwFrame) override {
    if (dwFrame >= static_cast<DWORD>(info.nFrameCount)) {
      nCurrent = info.nFrameCount;
      return DIVX_E_ENDOFCLIP;
    }
    nCurrent = static_cast<INT>(dwFrame);
    return Position(nCurrent);
  }

  // Reading the bytes.
  static int Read(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  // The frame number of a stream time and back.
  INT FrameOf(int64_t time) const;
  int64_t TimeOf(INT frame) const;
  // The held picture becomes the next one the decoder gives; false at the
  // end of the stream or on a damaged one.
  bool DecodeNext();
  // The held picture becomes the frame's (or the first after it that the
  // stream has).
  DWORD Position(INT frame);
  // The stream time of the key frame at or before the frame, from the
  // demuxer's index; false when the index has none.
  bool KeyFrameBefore(INT frame, INT* keyFrame) const;

  SDivxClipBytes bytes;
  int64_t nReadPosition = 0;
  AVIOContext* pIo = nullptr;
  AVFormatContext* pFormat = nullptr;
  AVStream* pStream = nullptr;
  AVCodecContext* pDecoder = nullptr;
  AVPacket* pPacket = nullptr;
  AVFrame* pFrame = nullptr;
  SwsContext* pScaler = nullptr;
  std::vector<uint8_t> scaled;  // the scaler's rows, see kScalerRowSlack
  AVRational frameRate{0, 1};
  SDivxContentInfo info;
  BYTE* pVideo = nullptr;
  BYTE* pAudio = nullptr;
  INT nCurrent = 0;
  INT nHeld = -1;       // the frame of the held picture, -1 without one
  INT nNextGuess = 0;   // the frame a picture without a time stamp counts as
  bool bDraining = false;
};

int SDivxAvClip::Read(void* opaque, uint8_t* buffer, int size) {
  auto* clip = static_cast<SDivxAvClip*>(opaque);
  const int64_t total = static_cast<int64_t>(clip->bytes.nSize);
  if (clip->nReadPosition >= total || size <= 0) return AVERROR_EOF;
  const int64_t count = std::min<int64_t>(size, total - clip->nReadPosition);
  std::memcpy(buffer, clip->bytes.pData + clip->nReadPosition, static_cast<std::size_t>(count));
  clip->nReadPosition += count;
  return static_cast<int>(count);
}

int64_t SDivxAvClip::Seek(void* opaque, int64_t offset, int whence) {
  auto* clip = static_cast<SDivxAvClip*>(opaque);
  const int64_t total = static_cast<int64_t>(clip->bytes.nSize);
  if ((whence & AVSEEK_SIZE) != 0) return total;
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = clip->nReadPosition; break;
    case SEEK_END: base = total; break;
    default: return AVERROR(EINVAL);
  }
  if (offset > total || offset < -total) return AVERROR(EINVAL);
  const int64_t position = base + offset;
  if (position < 0 || position > total) return AVERROR(EINVAL);
  clip->nReadPosition = position;
  return position;
}

DWORD SDivxAvClip::Open(const char* pszName) {
  // The libraries' own messages stay quiet: failures come back as results.
  av_log_set_level(AV_LOG_QUIET);
  PFN_DIVXOPENCLIP opener = DivxGetClipOpener();
  if (opener == nullptr || !opener(pszName, &bytes) || bytes.pData == nullptr) return DIVX_E_NOFILE;
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (ioBuffer == nullptr) return DIVX_E_MEMORY;
  pIo = avio_alloc_context(ioBuffer, kIoBufferBytes, 0, this, &SDivxAvClip::Read, nullptr, &SDivxAvClip::Seek);
  if (pIo == nullptr) {
    av_free(ioBuffer);
    return DIVX_E_MEMORY;
  }
  pFormat = avformat_alloc_context();
  if (pFormat == nullptr) return DIVX_E_MEMORY;
  pFormat->pb = pIo;
  pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Only AVI, only MPEG-4 Part 2, and no protocol: nothing but our bytes.
  pFormat->format_whitelist = av_strdup("avi");
  pFormat->codec_whitelist = av_strdup("mpeg4");
  pFormat->protocol_whitelist = av_strdup("");
  const AVInputFormat* avi = av_find_input_format("avi");
  if (avi == nullptr) return DIVX_E_FORMAT;
  if (avformat_open_input(&pFormat, nullptr, avi, nullptr) < 0) {
    // avformat_open_input frees the context on failure.
    pFormat = nullptr;
    return DIVX_E_FORMAT;
  }
  for (unsigned i = 0; i < pFormat->nb_streams; ++i) {
    AVStream* stream = pFormat->streams[i];
    if (pStream == nullptr && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        stream->codecpar->codec_id == AV_CODEC_ID_MPEG4) {
      pStream = stream;
    } else {
      stream->discard = AVDISCARD_ALL;
    }
  }
  if (pStream == nullptr) return DIVX_E_FORMAT;
  const AVCodecParameters* parameters = pStream->codecpar;
  if (parameters->width <= 0 || parameters->height <= 0 ||
      parameters->width > static_cast<int>(DIVX_MAX_PICTURE_SIDE) ||
      parameters->height > static_cast<int>(DIVX_MAX_PICTURE_SIDE)) {
    return DIVX_E_FORMAT;
  }
  frameRate = pStream->avg_frame_rate;
  if (frameRate.num <= 0 || frameRate.den <= 0) frameRate = pStream->r_frame_rate;
  if ((frameRate.num <= 0 || frameRate.den <= 0) && pStream->time_base.num > 0 && pStream->time_base.den > 0) {
    frameRate = av_inv_q(pStream->time_base);
  }
  if (frameRate.num <= 0 || frameRate.den <= 0) return DIVX_E_FORMAT;
  const int64_t frames = pStream->nb_frames;
  if (frames < 0 || frames > std::numeric_limits<INT>::max()) return DIVX_E_FORMAT;
  info.dwWidth = static_cast<DWORD>(parameters->width);
  info.dwHeight = static_cast<DWORD>(parameters->height);
  info.dFrameRate = av_q2d(frameRate);
  info.nFrameCount = static_cast<INT>(frames);

  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  if (codec == nullptr) return DIVX_E_FORMAT;
  pDecoder = avcodec_alloc_context3(codec);
  if (pDecoder == nullptr) return DIVX_E_MEMORY;
  if (avcodec_parameters_to_context(pDecoder, parameters) < 0) return DIVX_E_FORMAT;
  pDecoder->thread_count = 1;
  // The decoder's pictures are the clip's, with the edges and alignment of
  // its buffers and its scratch rows (a few hundred); anything larger is a
  // damaged stream that would take memory beyond the clip's picture.
  pDecoder->max_pixels =
      static_cast<int64_t>(parameters->width + 256) * (std::max(parameters->height, 512) + 256);
  pDecoder->pkt_timebase = pStream->time_base;
  if (avcodec_open2(pDecoder, codec, nullptr) < 0) return DIVX_E_FORMAT;
  pPacket = av_packet_alloc();
  pFrame = av_frame_alloc();
  if (pPacket == nullptr || pFrame == nullptr) return DIVX_E_MEMORY;
  return DIVX_OK;
}

INT SDivxAvClip::FrameOf(int64_t time) const {
  const int64_t start = pStream->start_time != AV_NOPTS_VALUE ? pStream->start_time : 0;
  const int64_t frame = av_rescale_q(time - start, pStream->time_base, av_inv_q(frameRate));
  return static_cast<INT>(std::clamp<int64_t>(frame, -1, std::numeric_limits<INT>::max()));
}

int64_t SDivxAvClip::TimeOf(INT frame) const {
  const int64_t start = pStream->start_time != AV_NOPTS_VALUE ? pStream->start_time : 0;
  return start + av_rescale_q(frame, av_inv_q(frameRate), pStream->time_base);
}

bool SDivxAvClip::DecodeNext() {
  int packets = 0;
  for (;;) {
    const int received = avcodec_receive_frame(pDecoder, pFrame);
    if (received == 0) {
      const int64_t time = pFrame->best_effort_timestamp;
      nHeld = time != AV_NOPTS_VALUE ? FrameOf(time) : nNextGuess;
      if (nHeld < 0) nHeld = nNextGuess;
      nNextGuess = nHeld + 1;
      return true;
    }
    if (received != AVERROR(EAGAIN) || bDraining) {
      nHeld = -1;
      return false;
    }
    if (++packets > kMaxPacketsPerPicture) {
      nHeld = -1;
      return false;
    }
    if (av_read_frame(pFormat, pPacket) < 0) {
      // The end: what the decoder still holds comes out.
      bDraining = true;
      avcodec_send_packet(pDecoder, nullptr);
      continue;
    }
    if (pPacket->stream_index == pStream->index) avcodec_send_packet(pDecoder, pPacket);
    av_packet_unref(pPacket);
  }
}

bool SDivxAvClip::KeyFrameBefore(INT frame, INT* keyFrame) const {
  const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(pStream, TimeOf(frame), AVSEEK_FLAG_BACKWARD);
  if (entry == nullptr) return false;
  *keyFrame = FrameOf(entry->timestamp);
  return true;
}

DWORD SDivxAvClip::Position(INT frame) {
  INT keyFrame = 0;
  const bool ahead = nHeld >= 0 && nHeld <= frame;
  if (!ahead || (KeyFrameBefore(frame, &keyFrame) && keyFrame > nHeld)) {
    // Back to the key frame at or before the target.
    if (av_seek_frame(pFormat, pStream->index, TimeOf(frame), AVSEEK_FLAG_BACKWARD) < 0) {
      if (av_seek_frame(pFormat, pStream->index, TimeOf(0), AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
        return DIVX_E_DECODE;
      }
    }
    avcodec_flush_buffers(pDecoder);
    bDraining = false;
    nHeld = -1;
    nNextGuess = KeyFrameBefore(frame, &keyFrame) ? keyFrame : 0;
  }
  for (INT n = 0; nHeld < frame; ++n) {
    if (n > kMaxForwardPictures || !DecodeNext()) return DIVX_E_DECODE;
  }
  return DIVX_OK;
}

DWORD SDivxAvClip::DoFrame() {
  if (pVideo == nullptr) return DIVX_E_NOBUFFER;
  if (nCurrent >= info.nFrameCount) return DIVX_E_ENDOFCLIP;
  if (nHeld != nCurrent) {
    const DWORD positioned = Position(nCurrent);
    if (positioned != DIVX_OK) return positioned;
  }
  // A picture of another size than the clip's (a damaged or changed
  // stream) is not shown.
  if (pFrame->width != static_cast<int>(info.dwWidth) || pFrame->height != static_cast<int>(info.dwHeight) ||
      pFrame->format < 0) {
    return DIVX_E_DECODE;
  }
  const int width = static_cast<int>(info.dwWidth);
  const int height = static_cast<int>(info.dwHeight);
  pScaler = sws_getCachedContext(pScaler, width, height, static_cast<AVPixelFormat>(pFrame->format), width, height,
                                 AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
  if (pScaler == nullptr) return DIVX_E_DECODE;
  if (width % kScalerRowSlack == 0) {
    uint8_t* planes[4] = {pVideo, nullptr, nullptr, nullptr};
    int pitches[4] = {width * 4, 0, 0, 0};
    return sws_scale(pScaler, pFrame->data, pFrame->linesize, 0, height, planes, pitches) == height ? DIVX_OK
                                                                                                    : DIVX_E_DECODE;
  }
  const int rowPixels = (width + kScalerRowSlack - 1) / kScalerRowSlack * kScalerRowSlack + kScalerRowSlack;
  const std::size_t pitch = static_cast<std::size_t>(rowPixels) * 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // One alignment's worth in front, so the first row starts aligned.
  scaled.resize(pitch * static_cast<std::size_t>(height + kScalerSpareRows) + kScalerRowSlack);
  uint8_t* first = scaled.data();
  first += (kScalerRowSlack - reinterpret_cast<std::uintptr_t>(first) % kScalerRowSlack) % kScalerRowSlack;
  uint8_t* planes[4] = {first, nullptr, nullptr, nullptr};
  int pitches[4] = {static_cast<int>(pitch), 0, 0, 0};
  if (sws_scale(pScaler, pFrame->data, pFrame->linesize, 0, height, planes, pitches) != height) return DIVX_E_DECODE;
  for (int y = 0; y < height; ++y) {
    std::memcpy(pVideo + static_cast<std::size_t>(y) * rowBytes, first + static_cast<std::size_t>(y) * pitch, rowBytes);
  }
  return DIVX_OK;
}

}  // namespace

SDivxClip* XxxDivxOpenRealClip(const char* pszName, DWORD* pdwError) {
  auto* clip = new (std::nothrow) SDivxAvClip();
  if (clip == nullptr) {
    *pdwError = DIVX_E_MEMORY;
    return nullptr;
  }
  const DWORD result = clip->Open(pszName);
  if (result != DIVX_OK) {
    delete clip;
    *pdwError = result;
    return nullptr;
  }
  *pdwError = DIVX_OK;
  return clip;
}
