#include "platform/audio/m4a_encoder.h"

#include <QFile>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

std::string libavText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void check(int code, const char* what) {
  if (code < 0) throw std::runtime_error(std::string(what) + ": " + libavText(code));
}

}  // namespace

struct M4aEncoder::State {
  QString path;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool headerWritten = false;
  bool finished = false;
  // Samples per channel, planar, not yet handed to the encoder.
  std::vector<float> left, right;
  QByteArray partialFrame;
  int64_t nextPts = 0;

  ~State() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    if (!finished && !path.isEmpty()) QFile::remove(path);
  }

  void drainPackets() {
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      check(got, "AAC encoder");
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      check(av_interleaved_write_frame(format, packet), "M4A writer");
    }
  }

  void encodeFrame(int samples) {
    check(av_frame_make_writable(frame), "AAC frame");
    frame->nb_samples = samples;
    auto* l = reinterpret_cast<float*>(frame->data[0]);
    auto* r = reinterpret_cast<float*>(frame->data[1]);
    std::copy_n(left.begin(), samples, l);
    std::copy_n(right.begin(), samples, r);
    left.erase(left.begin(), left.begin() + samples);
    right.erase(right.begin(), right.begin() + samples);
    frame->pts = nextPts;
    nextPts += samples;
    check(avcodec_send_frame(codec, frame), "AAC encoder");
    drainPackets();
  }
};

M4aEncoder::M4aEncoder() = default;
M4aEncoder::~M4aEncoder() = default;

bool M4aEncoder::isOpen() const { return _state && !_state->finished; }

void M4aEncoder::open(const QString& path) {
  _state.reset();
  auto state = std::make_unique<State>();
  const QByteArray file = QFile::encodeName(path);
  check(avformat_alloc_output_context2(&state->format, nullptr, "ipod", file.constData()),
        "M4A writer");
  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!aac) throw std::runtime_error("no AAC encoder available");
  state->codec = avcodec_alloc_context3(aac);
  if (!state->codec) throw std::runtime_error("AAC encoder: out of memory");
  state->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  state->codec->sample_rate = kSampleRate;
  state->codec->bit_rate = kBitRate;
  state->codec->profile = FF_PROFILE_AAC_LOW;
  av_channel_layout_default(&state->codec->ch_layout, kChannels);
  state->codec->time_base = AVRational{1, kSampleRate};
  if (state->format->oformat->flags & AVFMT_GLOBALHEADER)
    state->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(state->codec, aac, nullptr), "AAC encoder");

  state->stream = avformat_new_stream(state->format, nullptr);
  if (!state->stream) throw std::runtime_error("M4A writer: out of memory");
  state->stream->time_base = state->codec->time_base;
  check(avcodec_parameters_from_context(state->stream->codecpar, state->codec), "M4A writer");

  state->frame = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->frame || !state->packet) throw std::runtime_error("AAC encoder: out of memory");
  state->frame->format = AV_SAMPLE_FMT_FLTP;
  state->frame->sample_rate = kSampleRate;
  check(av_channel_layout_copy(&state->frame->ch_layout, &state->codec->ch_layout), "AAC frame");
  state->frame->nb_samples = state->codec->frame_size;
  check(av_frame_get_buffer(state->frame, 0), "AAC frame");

  // From here on a failure removes the file again.
  state->path = path;
  check(avio_open(&state->format->pb, file.constData(), AVIO_FLAG_WRITE), "M4A file");
  check(avformat_write_header(state->format, nullptr), "M4A writer");
  state->headerWritten = true;
  _state = std::move(state);
}

void M4aEncoder::write(const QByteArray& pcm) {
  if (!isOpen()) throw std::logic_error("M4aEncoder::write before open");
  State& s = *_state;
  s.partialFrame += pcm;
  constexpr int frameBytes = kChannels * 2;
  const qsizetype frames = s.partialFrame.size() / frameBytes;
  const auto* samples = reinterpret_cast<const qint16*>(s.partialFrame.constData());
  for (qsizetype i = 0; i < frames; ++i) {
    s.left.push_back(float(samples[2 * i]) / 32768.0F);
    s.right.push_back(float(samples[2 * i + 1]) / 32768.0F);
  }
  s.partialFrame.remove(0, frames * frameBytes);
  const int frameSize = s.codec->frame_size;
  while (int(s.left.size()) >= frameSize) s.encodeFrame(frameSize);
}

void M4aEncoder::finish() {
  if (!isOpen()) throw std::logic_error("M4aEncoder::finish before open");
  State& s = *_state;
  if (!s.left.empty()) s.encodeFrame(int(s.left.size()));
  check(avcodec_send_frame(s.codec, nullptr), "AAC encoder");
  s.drainPackets();
  check(av_write_trailer(s.format), "M4A writer");
  check(avio_closep(&s.format->pb), "M4A file");
  s.finished = true;
}
