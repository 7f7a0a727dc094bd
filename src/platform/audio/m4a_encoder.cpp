/*
 * Encodes interleaved 16-bit stereo PCM as AAC in an M4A file, calling libav through a table of
 * functions looked up at run time. open() sets up the codec, the container and the file in a
 * State. write() splits the PCM into one float queue per channel, encodeFrame() sends full frames
 * from there to the codec, and drainPackets() passes the resulting packets to the container.
 * finish() must follow to flush the codec and complete the file, as a State destroyed before that
 * deletes it.
 */
#include "platform/audio/m4a_encoder.h"

#include <QFile>
#include <QLibrary>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// libav is opened at the first recording, not linked: linked, it would add some sixty libraries for
// the dynamic loader to map at every start, before the first frame. The headers give the types and
// the library versions the program was built against; the same major versions are opened here.
struct LibAv {
  // Each pointer takes its type from the header's declaration, so calls are type-checked as if
  // linked. A function added here also needs a resolve() line in libAv(), or its pointer stays
  // null.
  decltype(&::av_channel_layout_copy) av_channel_layout_copy = nullptr;
  decltype(&::av_channel_layout_default) av_channel_layout_default = nullptr;
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
  decltype(&::av_frame_make_writable) av_frame_make_writable = nullptr;
  decltype(&::av_strerror) av_strerror = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_rescale_ts) av_packet_rescale_ts = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_find_encoder) avcodec_find_encoder = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avcodec_parameters_from_context) avcodec_parameters_from_context = nullptr;
  decltype(&::avcodec_receive_packet) avcodec_receive_packet = nullptr;
  decltype(&::avcodec_send_frame) avcodec_send_frame = nullptr;
  decltype(&::av_interleaved_write_frame) av_interleaved_write_frame = nullptr;
  decltype(&::av_write_trailer) av_write_trailer = nullptr;
  decltype(&::avformat_alloc_output_context2) avformat_alloc_output_context2 = nullptr;
  decltype(&::avformat_free_context) avformat_free_context = nullptr;
  decltype(&::avformat_new_stream) avformat_new_stream = nullptr;
  decltype(&::avformat_write_header) avformat_write_header = nullptr;
  decltype(&::avio_closep) avio_closep = nullptr;
  decltype(&::avio_open) avio_open = nullptr;
};

const LibAv& libAv() {
  // Kept to the end of the run: a QLibrary going away does not unload its library.
  static std::vector<std::unique_ptr<QLibrary>> kept;
  // Filled once, by the first call. If the lambda throws, the static stays uninitialised and the
  // next call tries again.
  static const LibAv api = [] {
    LibAv api;
    auto open = [](const QString& name, int major) -> QLibrary& {
      // The major version matters because this code reads and writes fields of libav's structs
      // directly, and their layout may change between major versions.
      auto library = std::make_unique<QLibrary>(name, major);
      if (!library->load()) {
        throw std::runtime_error("cannot load lib" + name.toStdString() + ": " +
                                 library->errorString().toStdString());
      }
      kept.push_back(std::move(library));
      return *kept.back();
    };
    auto resolve = [](QLibrary& library, const char* symbol, auto& function) {
      // `function` is a reference to a table entry, so the reference is stripped to get the
      // pointer type for the cast.
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(symbol));
      if (!function) throw std::runtime_error(std::string("libav lacks ") + symbol);
    };
    QLibrary& avutil = open(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
    resolve(avutil, "av_channel_layout_copy", api.av_channel_layout_copy);
    resolve(avutil, "av_channel_layout_default", api.av_channel_layout_default);
    resolve(avutil, "av_frame_alloc", api.av_frame_alloc);
    resolve(avutil, "av_frame_free", api.av_frame_free);
    resolve(avutil, "av_frame_get_buffer", api.av_frame_get_buffer);
    resolve(avutil, "av_frame_make_writable", api.av_frame_make_writable);
    resolve(avutil, "av_strerror", api.av_strerror);
    QLibrary& avcodec = open(QStringLiteral("avcodec"), LIBAVCODEC_VERSION_MAJOR);
    resolve(avcodec, "av_packet_alloc", api.av_packet_alloc);
    resolve(avcodec, "av_packet_free", api.av_packet_free);
    resolve(avcodec, "av_packet_rescale_ts", api.av_packet_rescale_ts);
    resolve(avcodec, "avcodec_alloc_context3", api.avcodec_alloc_context3);
    resolve(avcodec, "avcodec_find_encoder", api.avcodec_find_encoder);
    resolve(avcodec, "avcodec_free_context", api.avcodec_free_context);
    resolve(avcodec, "avcodec_open2", api.avcodec_open2);
    resolve(avcodec, "avcodec_parameters_from_context", api.avcodec_parameters_from_context);
    resolve(avcodec, "avcodec_receive_packet", api.avcodec_receive_packet);
    resolve(avcodec, "avcodec_send_frame", api.avcodec_send_frame);
    QLibrary& avformat = open(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
    resolve(avformat, "av_interleaved_write_frame", api.av_interleaved_write_frame);
    resolve(avformat, "av_write_trailer", api.av_write_trailer);
    resolve(avformat, "avformat_alloc_output_context2", api.avformat_alloc_output_context2);
    resolve(avformat, "avformat_free_context", api.avformat_free_context);
    resolve(avformat, "avformat_new_stream", api.avformat_new_stream);
    resolve(avformat, "avformat_write_header", api.avformat_write_header);
    resolve(avformat, "avio_closep", api.avio_closep);
    resolve(avformat, "avio_open", api.avio_open);
    return api;
  }();
  return api;
}

std::string libavText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  libAv().av_strerror(code, text, sizeof text);
  return text;
}

void check(int code, const char* what) {
  // libav reports failure as a negative code; zero and positive results are successes.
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
  // Bytes of a stereo frame not yet whole: 0 to 3 between writes.
  QByteArray partialFrame;
  // Counted in samples per channel, matching the codec's time base of 1/kSampleRate. After a first
  // frame of 1,024 samples it is 1024.
  int64_t nextPts = 0;

  // Also runs on a State that open() left half built: the libav free functions accept pointers
  // that are still null.
  ~State() {
    libAv().av_packet_free(&packet);
    libAv().av_frame_free(&frame);
    libAv().avcodec_free_context(&codec);
    if (format) {
      // Freeing the format context does not close the file, so that comes first. After finish() pb
      // is already null.
      if (format->pb) libAv().avio_closep(&format->pb);
      libAv().avformat_free_context(format);
    }
    // The path is set just before the file is opened, so an earlier failure in open() leaves a
    // file already at that path alone.
    if (!finished && !path.isEmpty()) QFile::remove(path);
  }

  // A frame sent may yield no packet or several, so this reads until the codec wants more input
  // (EAGAIN) or is fully flushed (EOF).
  void drainPackets() {
    for (;;) {
      const int got = libAv().avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      check(got, "AAC encoder");
      // Packet times come in the codec's time base, but avformat_write_header may have given the
      // stream another one.
      libAv().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This takes over the packet's data and leaves the packet blank, ready for the next round.
      check(libAv().av_interleaved_write_frame(format, packet), "M4A writer");
    }
  }

  // `samples` must not exceed the codec's frame_size, which is the room in the frame's buffer, nor
  // the number queued.
  void encodeFrame(int samples) {
    // The codec may still hold a reference to the buffer of the frame sent before; in that case
    // this gives the frame a new one.
    check(libAv().av_frame_make_writable(frame), "AAC frame");
    frame->nb_samples = samples;
    auto* l = reinterpret_cast<float*>(frame->data[0]);
    auto* r = reinterpret_cast<float*>(frame->data[1]);
    std::copy_n(left.begin(), samples, l);
    std::copy_n(right.begin(), samples, r);
    left.erase(left.begin(), left.begin() + samples);
    right.erase(right.begin(), right.begin() + samples);
    frame->pts = nextPts;
    nextPts += samples;
    check(libAv().avcodec_send_frame(codec, frame), "AAC encoder");
    drainPackets();
  }
};

M4aEncoder::M4aEncoder() = default;
M4aEncoder::~M4aEncoder() = default;

bool M4aEncoder::isOpen() const { return _state && !_state->finished; }

void M4aEncoder::open(const QString& path) {
  libAv();  // throws when libav cannot be loaded, before any state needs it
  // Before the new file is made: dropping an unfinished recording deletes its file, which would
  // otherwise hit the new one when both have the same path.
  _state.reset();
  // Built aside and moved into _state at the end, so a throw on the way frees everything and
  // leaves the encoder closed.
  auto state = std::make_unique<State>();
  const QByteArray file = QFile::encodeName(path);
  // "ipod" is libavformat's name for its M4A flavour of MP4; naming it means the path's extension
  // does not choose the format.
  check(libAv().avformat_alloc_output_context2(&state->format, nullptr, "ipod", file.constData()),
        "M4A writer");
  const AVCodec* aac = libAv().avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!aac) throw std::runtime_error("no AAC encoder available");
  state->codec = libAv().avcodec_alloc_context3(aac);
  if (!state->codec) throw std::runtime_error("AAC encoder: out of memory");
  // Planar float, which is why the samples are queued per channel.
  state->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  state->codec->sample_rate = kSampleRate;
  state->codec->bit_rate = kBitRate;
  state->codec->profile = FF_PROFILE_AAC_LOW;
  libAv().av_channel_layout_default(&state->codec->ch_layout, kChannels);
  state->codec->time_base = AVRational{1, kSampleRate};
  // Such containers keep the codec's setup data in the file header instead of in the stream. The
  // flag has to be set before the codec is opened.
  if (state->format->oformat->flags & AVFMT_GLOBALHEADER)
    state->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(libAv().avcodec_open2(state->codec, aac, nullptr), "AAC encoder");

  state->stream = libAv().avformat_new_stream(state->format, nullptr);
  if (!state->stream) throw std::runtime_error("M4A writer: out of memory");
  state->stream->time_base = state->codec->time_base;
  // After avcodec_open2, so that the setup data the codec produced is copied too.
  check(libAv().avcodec_parameters_from_context(state->stream->codecpar, state->codec),
        "M4A writer");

  state->frame = libAv().av_frame_alloc();
  state->packet = libAv().av_packet_alloc();
  if (!state->frame || !state->packet) throw std::runtime_error("AAC encoder: out of memory");
  state->frame->format = AV_SAMPLE_FMT_FLTP;
  state->frame->sample_rate = kSampleRate;
  check(libAv().av_channel_layout_copy(&state->frame->ch_layout, &state->codec->ch_layout),
        "AAC frame");
  // frame_size is known once the codec is open. Format, layout and sample count must be set before
  // the buffer is allocated, as they determine its size.
  state->frame->nb_samples = state->codec->frame_size;
  check(libAv().av_frame_get_buffer(state->frame, 0), "AAC frame");

  // From here on a failure removes the file again.
  state->path = path;
  check(libAv().avio_open(&state->format->pb, file.constData(), AVIO_FLAG_WRITE), "M4A file");
  check(libAv().avformat_write_header(state->format, nullptr), "M4A writer");
  state->headerWritten = true;
  _state = std::move(state);
}

// Input may be cut anywhere, even inside a sample. With a frame_size of 1,024, a first call with
// 4,098 bytes encodes 1,024 stereo frames and keeps 2 bytes for the next call.
void M4aEncoder::write(const QByteArray& pcm) {
  if (!isOpen()) throw std::logic_error("M4aEncoder::write before open");
  State& s = *_state;
  s.partialFrame += pcm;
  constexpr int frameBytes = kChannels * 2;
  const qsizetype frames = s.partialFrame.size() / frameBytes;
  const auto* samples = reinterpret_cast<const qint16*>(s.partialFrame.constData());
  for (qsizetype i = 0; i < frames; ++i) {
    // Maps -32768 to -1.0 and 32767 to just under 1.0. The indexing relies on exactly two
    // channels.
    s.left.push_back(float(samples[2 * i]) / 32768.0F);
    s.right.push_back(float(samples[2 * i + 1]) / 32768.0F);
  }
  s.partialFrame.remove(0, frames * frameBytes);
  const int frameSize = s.codec->frame_size;
  while (int(s.left.size()) >= frameSize) s.encodeFrame(frameSize);
}

// If a step throws, `finished` stays false and the file is removed with the State. An incomplete
// stereo frame left in partialFrame is not encoded.
void M4aEncoder::finish() {
  if (!isOpen()) throw std::logic_error("M4aEncoder::finish before open");
  State& s = *_state;
  // write() has sent every full frame, so this remainder is shorter than frame_size; the codec
  // accepts a short frame just as the last one.
  if (!s.left.empty()) s.encodeFrame(int(s.left.size()));
  // A null frame tells the codec that the input has ended, so it releases the packets it still
  // holds.
  check(libAv().avcodec_send_frame(s.codec, nullptr), "AAC encoder");
  s.drainPackets();
  // Writes the index that players need to find the samples, so it has to follow the last packet.
  check(libAv().av_write_trailer(s.format), "M4A writer");
  // Closing writes out buffered bytes, so its result is checked before the file counts as
  // finished.
  check(libAv().avio_closep(&s.format->pb), "M4A file");
  s.finished = true;
}
