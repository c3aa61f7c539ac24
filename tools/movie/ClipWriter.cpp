/*
 * Encodes a numbered run of pictures as MPEG-4 video and muxes it into an AVI file held in memory.
 * WriteClip sets up the muxer, its memory output, the encoder and the stream, in that order, and
 * writes the header. Each frame is then painted as 32-bit pixels, converted to YUV420P and sent to
 * the encoder, and Drain passes the finished packets to the muxer. The muxer's output arrives
 * through WriteBytes and SeekBytes, which share one position. SWriter owns the library objects, so
 * an early return with an empty result frees whatever was built so far.
 */
#include "tools/movie/ClipWriter.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace movieclips {
namespace {

// The output in memory, seekable, so that the muxer writes its index and
// its header's frame count.
struct SMemoryOutput {
  std::vector<BYTE> bytes;
  int64_t position = 0;
};

int WriteBytes(void* opaque, uint8_t* buffer, int size) {
  auto* out = static_cast<SMemoryOutput*>(opaque);
  const std::size_t end = static_cast<std::size_t>(out->position) + static_cast<std::size_t>(size);
  // Grows only when the write passes the end, so a write after seeking back overwrites in place: 4
  // bytes at position 48 of a 1000-byte output leave its size at 1000.
  if (out->bytes.size() < end) out->bytes.resize(end);
  std::memcpy(out->bytes.data() + out->position, buffer, static_cast<std::size_t>(size));
  out->position = static_cast<int64_t>(end);
  return size;
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
  auto* out = static_cast<SMemoryOutput*>(opaque);
  // A size query answers without moving the position, so it is handled before the switch.
  if ((whence & AVSEEK_SIZE) != 0) return static_cast<int64_t>(out->bytes.size());
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = out->position; break;
    case SEEK_END: base = static_cast<int64_t>(out->bytes.size()); break;
    default: return -1;
  }
  // A position past the end is accepted; the next write's resize fills the gap with zeros.
  if (base + offset < 0) return -1;
  out->position = base + offset;
  return out->position;
}

// Frames beyond the end of the colour list are black. On a little-endian machine 0x00FF8040 is
// copied as the bytes 40 80 FF 00, the blue, green, red, unused order that the scaler is told to
// expect.
void PlainColour(const SClipRecipe& recipe, int frame, BYTE* pixels) {
  const DWORD colour = static_cast<std::size_t>(frame) < recipe.colours.size()
                           ? recipe.colours[static_cast<std::size_t>(frame)]
                           : 0u;
  const std::size_t count = static_cast<std::size_t>(recipe.nWidth) * static_cast<std::size_t>(recipe.nHeight);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(pixels + i * 4, &colour, 4);
}

// Everything the writing holds, freed together.
struct SWriter {
  ~SWriter() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    if (io != nullptr) {
      // The buffer is freed through the context because the library may have replaced the one it
      // was given, and avio_context_free leaves it alone.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // Hands every packet the encoder has ready to the muxer.
  bool Drain() {
    for (;;) {
      const int received = avcodec_receive_packet(encoder, packet);
      // Both codes mean success here: the encoder wants another frame, or it has been flushed
      // completely.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (received < 0) return false;
      // Writing the header may change the stream's time base, so timestamps in encoder ticks are
      // converted first.
      av_packet_rescale_ts(packet, encoder->time_base, format->streams[0]->time_base);
      packet->stream_index = 0;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }

  SMemoryOutput output;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* encoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
};

}  // namespace

std::vector<BYTE> WriteClip(const SClipRecipe& recipe) {
  if (recipe.nWidth <= 0 || recipe.nHeight <= 0 || recipe.nFrameRate <= 0 || recipe.nFrames < 0) return {};
  SWriter w;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (codec == nullptr) return {};
  if (avformat_alloc_output_context2(&w.format, nullptr, "avi", nullptr) < 0) return {};
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(32768));
  if (ioBuffer == nullptr) return {};
  w.io = avio_alloc_context(ioBuffer, 32768, 1, &w.output, nullptr, &WriteBytes, &SeekBytes);
  // Until the context exists the buffer has no owner in SWriter, so this path frees it by hand.
  if (w.io == nullptr) {
    av_free(ioBuffer);
    return {};
  }
  w.io->seekable = AVIO_SEEKABLE_NORMAL;
  w.format->pb = w.io;
  w.format->flags |= AVFMT_FLAG_CUSTOM_IO;

  w.encoder = avcodec_alloc_context3(codec);
  if (w.encoder == nullptr) return {};
  w.encoder->width = recipe.nWidth;
  w.encoder->height = recipe.nHeight;
  w.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick lasts one frame, which lets the frame index serve as the timestamp below.
  w.encoder->time_base = AVRational{1, recipe.nFrameRate};
  w.encoder->framerate = AVRational{recipe.nFrameRate, 1};
  // An interval of 0 or less becomes 1, making every frame a key frame.
  w.encoder->gop_size = std::max(1, recipe.nKeyInterval);
  w.encoder->max_b_frames = 0;
  w.encoder->thread_count = 1;
  w.encoder->flags |= AV_CODEC_FLAG_QSCALE;
  // With the QSCALE flag the quality is fixed, given in lambda units of 118 per quantiser step:
  // quantiser 2 gives 236.
  w.encoder->global_quality = FF_QP2LAMBDA * std::clamp(recipe.nQuantiser, 2, 31);
  if (avcodec_open2(w.encoder, codec, nullptr) < 0) return {};

  AVStream* stream = avformat_new_stream(w.format, nullptr);
  if (stream == nullptr) return {};
  stream->time_base = w.encoder->time_base;
  stream->avg_frame_rate = w.encoder->framerate;
  // Copied after the encoder is opened, so that the stream also receives what opening filled in.
  if (avcodec_parameters_from_context(stream->codecpar, w.encoder) < 0) return {};
  if (avformat_write_header(w.format, nullptr) < 0) return {};

  w.packet = av_packet_alloc();
  w.frame = av_frame_alloc();
  if (w.packet == nullptr || w.frame == nullptr) return {};
  w.frame->format = AV_PIX_FMT_YUV420P;
  w.frame->width = recipe.nWidth;
  w.frame->height = recipe.nHeight;
  if (av_frame_get_buffer(w.frame, 0) < 0) return {};
  // Both sizes are equal, so only the pixel format changes.
  w.scaler = sws_getContext(recipe.nWidth, recipe.nHeight, AV_PIX_FMT_BGR0, recipe.nWidth, recipe.nHeight,
                            AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  if (w.scaler == nullptr) return {};
  std::vector<BYTE> pixels(static_cast<std::size_t>(recipe.nWidth) * static_cast<std::size_t>(recipe.nHeight) * 4);
  for (int k = 0; k < recipe.nFrames; ++k) {
    if (recipe.pfnPicture != nullptr) {
      recipe.pfnPicture(recipe.pContext, k, pixels.data(), recipe.nWidth, recipe.nHeight);
    } else {
      PlainColour(recipe, k, pixels.data());
    }
    // The encoder may still hold a reference to the previous picture's buffers; this gives the
    // frame its own before they are overwritten.
    if (av_frame_make_writable(w.frame) < 0) return {};
    const uint8_t* source[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int pitches[4] = {recipe.nWidth * 4, 0, 0, 0};
    sws_scale(w.scaler, source, pitches, 0, recipe.nHeight, w.frame->data, w.frame->linesize);
    w.frame->pts = k;
    if (avcodec_send_frame(w.encoder, w.frame) < 0 || !w.Drain()) return {};
  }
  // A null frame starts the flush, and the packets it releases must reach the muxer before the
  // trailer.
  if (avcodec_send_frame(w.encoder, nullptr) < 0 || !w.Drain()) return {};
  if (av_write_trailer(w.format) < 0) return {};
  // Pushes out what is still in the I/O buffer before the bytes are copied.
  avio_flush(w.io);
  return w.output.bytes;
}

}  // namespace movieclips
