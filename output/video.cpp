// The video of a run, through FFmpeg's libraries, written as the run goes.
#include "output/video.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "output/as_shown.h"
#include "output/atomic_file.h"
#include "output/beam_frames.h"
#include "output/ffmpeg_library.h"
#include "sound/signal.h"

namespace output {
namespace {

// What each format is made of.
struct Recipe {
  const char* muxer;        // FFmpeg's name of the container
  const char* what;         // for messages
  const char* video;        // the encoder of the picture
  const char* video_name;   // ... as messages name it
  const char* audio;        // the encoder of the sound
  const char* audio_other;  // another of the same codec, or nullptr
  const char* audio_name;
  int audio_bit_rate;
  // Whether the sound's timestamps start after the encoder's priming. An
  // MP4's edit list puts the priming before zero; a WebM cannot hold a
  // time before zero, and its muxer would shift every stream by the
  // priming, the picture after the sound.
  bool sound_after_priming;
};

const Recipe& recipe(VideoFormat f) {
  static const Recipe MP4{"mp4", "an MP4", "libx264", "H.264 (libx264)", "aac", nullptr,
                          "AAC", 256000,   false};
  static const Recipe WEBM{"webm", "a WebM", "libvpx-vp9", "VP9 (libvpx-vp9)", "libopus", "opus",
                           "Opus", 256000,   true};
  return f == VideoFormat::mp4 ? MP4 : WEBM;
}

const AVCodec* audio_encoder(const FfmpegLibrary& av, const Recipe& r) {
  const AVCodec* c = av.avcodec_find_encoder_by_name(r.audio);
  if (c == nullptr && r.audio_other != nullptr) c = av.avcodec_find_encoder_by_name(r.audio_other);
  return c;
}

std::string av_error(const FfmpegLibrary& av, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av.av_strerror(code, text, sizeof text);
  return text;
}

// One picture as the video takes it: BT.601 YUV at studio range, the
// chroma of each 2 x 2 block from its mean colour.
void to_yuv420(const uint32_t* rgb, AVFrame& f) {
  const int w = SHOWN_WIDTH, h = SHOWN_HEIGHT;
  auto r_of = [](uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); };
  auto g_of = [](uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); };
  auto b_of = [](uint32_t c) { return static_cast<int>(c & 0xFF); };
  for (int y = 0; y < h; ++y) {
    uint8_t* row = f.data[0] + static_cast<ptrdiff_t>(y) * f.linesize[0];
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * w + x];
      row[x] =
          static_cast<uint8_t>(((66 * r_of(c) + 129 * g_of(c) + 25 * b_of(c) + 128) >> 8) + 16);
    }
  }
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* u = f.data[1] + static_cast<ptrdiff_t>(y) * f.linesize[1];
    uint8_t* v = f.data[2] + static_cast<ptrdiff_t>(y) * f.linesize[2];
    for (int x = 0; x < w / 2; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint32_t c = rgb[static_cast<size_t>(2 * y + dy) * w + 2 * x + dx];
          r += r_of(c), g += g_of(c), b += b_of(c);
        }
      }
      // The sums are four times the mean: the shifts take that out.
      u[x] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
      v[x] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
  }
}

class Video final : public run::Recorder {
 public:
  Video(std::string path, VideoFormat format, Look look)
      : path_(std::move(path)), recipe_(recipe(format)), signal_(0) {
    if (look.shape == Shape::beam) beam_frames_ = std::make_unique<BeamFrames>(look.afterglow_ms);
  }
  ~Video() override {
    close_all();
    file_.abandon();
  }

  bool start(const run::RunInfo& run, std::string& error) override {
    std::string why;
    av_ = load_ffmpeg(why);
    if (av_ == nullptr) {
      error = why;
      return false;
    }
    fps_ = run.retrace_hz > 0 ? static_cast<int>(std::lround(run.retrace_hz)) : 0;
    signal_ = sound::Signal(fps_);  // as the WAV's: an unpaced run is heard at 70 Hz
    if (fps_ == 0) fps_ = sound::UNPACED_FPS;
    beam_ = run.beam;
    if (beam_frames_) beam_frames_->start(run);
    if (!file_.open(path_, error)) return false;
    if (!open_muxer(error)) {
      close_all();
      file_.abandon();
      return false;
    }
    return true;
  }

  bool frame(const pc::PageView& page, uint64_t, std::string& error) override {
    if (format_ == nullptr) return true;  // failed before
    samples_.clear();
    if (beam_ != nullptr) {
      signal_.frame(beam_->shown(), beam_->center(), samples_);
    } else {
      signal_.frame({}, {}, samples_);
    }
    return put_picture(page, error) && put_sound(false, error);
  }

  bool finish(const pc::PageView& last, uint64_t, run::End, std::string& error) override {
    if (format_ == nullptr) return true;
    // A run that ended before its first frame: the page it shows, for a frame.
    if (frames_ == 0 && !frame(last, 1, error)) return false;
    if (!put_sound(true, error) || !drain(video_, video_stream_, nullptr, error) ||
        !drain(audio_, audio_stream_, nullptr, error)) {
      return false;
    }
    if (const int e = av_->av_write_trailer(format_); e < 0) return fail(e, error);
    av_->avio_flush(io_);
    if (io_->error < 0) return fail(io_->error, error);
    close_all();
    return file_.commit(error);
  }

 private:
  // The container, its two streams and their encoders, and the header.
  bool open_muxer(std::string& error) {
    const FfmpegLibrary& av = *av_;
    if (const int e = av.avformat_alloc_output_context2(&format_, nullptr, recipe_.muxer, nullptr);
        e < 0) {
      return fail(e, error);
    }
    constexpr int IO_BUFFER = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av.av_malloc(IO_BUFFER));
    io_ = av.avio_alloc_context(buffer, IO_BUFFER, 1, this, nullptr, &Video::write_packet,
                                file_.seekable() ? &Video::seek : nullptr);
    if (io_ == nullptr) return fail(AVERROR(ENOMEM), error);
    format_->pb = io_;
    // Each packet goes out as it is muxed: a killed run loses only the
    // fragment or cluster being made.
    format_->flush_packets = 1;
    const bool global_header = (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // The picture.
    const AVCodec* vc = av.avcodec_find_encoder_by_name(recipe_.video);
    video_ = av.avcodec_alloc_context3(vc);
    video_stream_ = av.avformat_new_stream(format_, nullptr);
    if (video_ == nullptr || video_stream_ == nullptr) return fail(AVERROR(ENOMEM), error);
    video_->width = SHOWN_WIDTH;
    video_->height = SHOWN_HEIGHT;
    video_->sample_aspect_ratio = {1, 1};
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->time_base = {1, fps_};
    video_->framerate = {fps_, 1};
    video_->gop_size = fps_;  // a key frame a second: a fragment or cluster each
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_SMPTE170M;
    video_->color_primaries = AVCOL_PRI_SMPTE170M;
    video_->color_trc = AVCOL_TRC_SMPTE170M;
    if (global_header) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (recipe_.video == std::string("libx264")) {
      av.av_dict_set(&options, "preset", "veryfast", 0);
      // Thin lines on black, as animation is: finer than the default,
      // with the first and last pictures over 35 dB against the exact ones.
      av.av_dict_set(&options, "crf", "18", 0);
      av.av_dict_set(&options, "tune", "animation", 0);
    } else {
      video_->bit_rate = 0;  // constant quality
      av.av_dict_set(&options, "deadline", "realtime", 0);
      av.av_dict_set(&options, "cpu-used", "8", 0);
      av.av_dict_set(&options, "crf", "30", 0);
      av.av_dict_set(&options, "row-mt", "1", 0);
      // Lines on black are screen content: smaller, and finer, so.
      av.av_dict_set(&options, "tune-content", "screen", 0);
      av.av_dict_set(&options, "tile-columns", "1", 0);
      av.av_dict_set(&options, "threads", "4", 0);
    }
    int e = av.avcodec_open2(video_, vc, &options);
    av.av_dict_free(&options);
    if (e < 0) return fail_codec(recipe_.video_name, e, error);
    video_stream_->time_base = video_->time_base;
    av.avcodec_parameters_from_context(video_stream_->codecpar, video_);

    // The sound.
    const AVCodec* ac = audio_encoder(av, recipe_);
    audio_ = av.avcodec_alloc_context3(ac);
    audio_stream_ = av.avformat_new_stream(format_, nullptr);
    if (audio_ == nullptr || audio_stream_ == nullptr) return fail(AVERROR(ENOMEM), error);
    audio_->sample_rate = sound::RATE;
    AVChannelLayout stereo{};
    stereo.order = AV_CHANNEL_ORDER_NATIVE;
    stereo.nb_channels = 2;
    stereo.u.mask = AV_CH_LAYOUT_STEREO;
    av.av_channel_layout_copy(&audio_->ch_layout, &stereo);
    audio_->sample_fmt = sample_format(ac);
    audio_->bit_rate = recipe_.audio_bit_rate;
    audio_->time_base = {1, sound::RATE};
    if ((ac->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0) {
      audio_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    }
    if (global_header) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((e = av.avcodec_open2(audio_, ac, nullptr)) < 0) {
      return fail_codec(recipe_.audio_name, e, error);
    }
    audio_stream_->time_base = audio_->time_base;
    av.avcodec_parameters_from_context(audio_stream_->codecpar, audio_);
    small_last_ = (ac->capabilities &
                   (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    chunk_ = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    if (recipe_.sound_after_priming) sound_start_ = audio_->initial_padding;

    picture_ = av.av_frame_alloc();
    sound_ = av.av_frame_alloc();
    packet_ = av.av_packet_alloc();
    if (picture_ == nullptr || sound_ == nullptr || packet_ == nullptr) {
      return fail(AVERROR(ENOMEM), error);
    }
    picture_->format = video_->pix_fmt;
    picture_->width = video_->width;
    picture_->height = video_->height;
    if ((e = av.av_frame_get_buffer(picture_, 0)) < 0) return fail(e, error);

    // An MP4 in fragments, each from a key frame, its header once the
    // first is cut (so that its edit lists start both streams at zero);
    // a WebM in clusters of about a second.
    if (recipe_.muxer == std::string("mp4")) {
      av.av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof",
                     0);
    } else {
      av.av_dict_set(&options, "cluster_time_limit", "1000", 0);
    }
    e = av.avformat_write_header(format_, &options);
    av.av_dict_free(&options);
    if (e < 0) return fail(e, error);
    return true;
  }

  // The encoder's sample format, the 16-bit samples' own where it takes them.
  static AVSampleFormat sample_format(const AVCodec* c) {
    if (c->sample_fmts == nullptr) return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat want :
         {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP}) {
      for (const AVSampleFormat* f = c->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == want) return want;
      }
    }
    return c->sample_fmts[0];
  }

  bool put_picture(const pc::PageView& page, std::string& error) {
    if (const int e = av_->av_frame_make_writable(picture_); e < 0) return fail(e, error);
    if (beam_frames_) {
      to_yuv420(beam_frames_->step(page).pixels(), *picture_);
    } else {
      to_yuv420(as_shown(page, SHOWN_WIDTH, SHOWN_HEIGHT).data(), *picture_);
    }
    picture_->pts = static_cast<int64_t>(frames_++);
    return drain(video_, video_stream_, picture_, error);
  }

  // The frame's samples into whole frames of the encoder; at the end, the
  // rest in a short last one (or padded with silence where the encoder
  // takes none shorter).
  bool put_sound(bool end, std::string& error) {
    pending_.insert(pending_.end(), samples_.begin(), samples_.end());
    samples_.clear();
    size_t at = 0;
    while (pending_.size() - at >= static_cast<size_t>(chunk_) || (end && at < pending_.size())) {
      size_t n = std::min(pending_.size() - at, static_cast<size_t>(chunk_));
      const size_t padded = n < static_cast<size_t>(chunk_) && !small_last_ ? chunk_ : n;
      if (!put_samples(&pending_[at], n, padded, error)) return false;
      at += n;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(at));
    return true;
  }

  bool put_samples(const sound::Sample* s, size_t n, size_t padded, std::string& error) {
    const FfmpegLibrary& av = *av_;
    av.av_frame_free(&sound_);
    sound_ = av.av_frame_alloc();
    if (sound_ == nullptr) return fail(AVERROR(ENOMEM), error);
    sound_->format = audio_->sample_fmt;
    sound_->sample_rate = audio_->sample_rate;
    sound_->nb_samples = static_cast<int>(padded);
    av.av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
    if (const int e = av.av_frame_get_buffer(sound_, 0); e < 0) return fail(e, error);
    for (size_t i = 0; i < padded; ++i) {
      const sound::Sample v = i < n ? s[i] : sound::Sample{0, 0};
      const int16_t pair[2] = {v.left, v.right};
      for (int c = 0; c < 2; ++c) {
        const float f = static_cast<float>(pair[c]) / 32768.0f;
        switch (audio_->sample_fmt) {
          case AV_SAMPLE_FMT_S16:
            reinterpret_cast<int16_t*>(sound_->data[0])[2 * i + c] = pair[c];
            break;
          case AV_SAMPLE_FMT_S16P:
            reinterpret_cast<int16_t*>(sound_->data[c])[i] = pair[c];
            break;
          case AV_SAMPLE_FMT_FLT:
            reinterpret_cast<float*>(sound_->data[0])[2 * i + c] = f;
            break;
          default:  // planar float
            reinterpret_cast<float*>(sound_->data[c])[i] = f;
            break;
        }
      }
    }
    sound_->pts = static_cast<int64_t>(samples_sent_) + sound_start_;
    samples_sent_ += padded;
    return drain(audio_, audio_stream_, sound_, error);
  }

  // Gives `frame` to the encoder (nullptr: the end) and muxes what it has made.
  bool drain(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    const FfmpegLibrary& av = *av_;
    const char* name = codec == video_ ? recipe_.video_name : recipe_.audio_name;
    if (const int e = av.avcodec_send_frame(codec, frame); e < 0) {
      return fail_codec(name, e, error);
    }
    for (;;) {
      const int e = av.avcodec_receive_packet(codec, packet_);
      if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
      if (e < 0) return fail_codec(name, e, error);
      if (codec == video_ && packet_->duration == 0) packet_->duration = 1;  // one frame
      av.av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
      packet_->stream_index = stream->index;
      if (const int w = av.av_interleaved_write_frame(format_, packet_); w < 0) {
        return fail(w, error);
      }
    }
  }

  // The muxer's bytes: appended to the file, or over what it holds (a
  // WebM's sizes and index at its end, where the output can seek).
  static int write_packet(void* self, uint8_t* data, int size) {
    auto* v = static_cast<Video*>(self);
    errno = 0;
    size_t n = static_cast<size_t>(size);
    if (v->at_ < v->end_) {
      const size_t over = std::min<size_t>(n, v->end_ - v->at_);
      if (!v->file_.write_at(v->at_, data, over)) return AVERROR(errno != 0 ? errno : EIO);
      v->at_ += over, data += over, n -= over;
    }
    if (n > 0) {
      if (std::fwrite(data, 1, n, v->file_.file()) != n || std::fflush(v->file_.file()) != 0) {
        return AVERROR(errno != 0 ? errno : EIO);
      }
      v->at_ += n;
      v->end_ = v->at_;
    }
    return size;
  }

  static int64_t seek(void* self, int64_t offset, int whence) {
    auto* v = static_cast<Video*>(self);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(v->end_);
    const int64_t from = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(v->at_)
                                              : static_cast<int64_t>(v->end_);
    const int64_t to = from + offset;
    if (to < 0 || to > static_cast<int64_t>(v->end_)) return AVERROR(EINVAL);
    v->at_ = static_cast<uint64_t>(to);
    return to;
  }

  // A write that failed says why by the file's reason (EFBIG, ENOSPC).
  bool fail(int code, std::string& error) {
    const int errnum = code < 0 && code > -4096 ? AVUNERROR(code) : 0;
    error = errnum != 0 || format_ == nullptr
                ? file_.failure(errnum != 0 ? errnum : EIO)
                : "cannot write " + path_ + ": " + av_error(*av_, code);
    close_all();
    file_.abandon();
    return false;
  }

  bool fail_codec(const char* codec, int code, std::string& error) {
    error = "cannot write " + path_ + ": the " + codec + " encoder failed (" +
            av_error(*av_, code) + ")";
    close_all();
    file_.abandon();
    return false;
  }

  void close_all() {
    if (av_ == nullptr) return;
    const FfmpegLibrary& av = *av_;
    av.av_packet_free(&packet_);
    av.av_frame_free(&picture_);
    av.av_frame_free(&sound_);
    av.avcodec_free_context(&video_);
    av.avcodec_free_context(&audio_);
    if (format_ != nullptr) {
      format_->pb = nullptr;
      av.avformat_free_context(format_);
      format_ = nullptr;
    }
    if (io_ != nullptr) {
      av.av_freep(&io_->buffer);
      av.avio_context_free(&io_);
    }
  }

  std::string path_;
  const Recipe& recipe_;
  const FfmpegLibrary* av_ = nullptr;
  int fps_ = sound::UNPACED_FPS;
  sound::Signal signal_;
  const run::Beam* beam_ = nullptr;          // the run's path, for the sound
  std::unique_ptr<BeamFrames> beam_frames_;  // with the beam: its pictures
  AtomicFile file_;
  uint64_t at_ = 0, end_ = 0;  // where the muxer writes next, and the bytes written
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
  uint64_t frames_ = 0;        // video frames sent
  uint64_t samples_sent_ = 0;  // sample pairs sent
  int64_t sound_start_ = 0;    // the first one's timestamp
  int chunk_ = 1024;           // the audio encoder's frame
  bool small_last_ = false;    // whether it takes a shorter last frame
  std::vector<sound::Sample> samples_;
  std::vector<sound::Sample> pending_;  // not yet a whole frame of the encoder
};

}  // namespace

bool can_record_video(VideoFormat format, std::string& why) {
  const FfmpegLibrary* av = load_ffmpeg(why);
  if (av == nullptr) return false;
  const Recipe& r = recipe(format);
  const char* lacking = av->avcodec_find_encoder_by_name(r.video) == nullptr ? r.video_name
                        : audio_encoder(*av, r) == nullptr                   ? r.audio_name
                                                                             : nullptr;
  if (lacking != nullptr) {
    why = std::string(r.what) + " needs FFmpeg's " + lacking +
          " encoder, which this machine's libavcodec lacks; install libavcodec" +
          std::to_string(LIBAVCODEC_VERSION_MAJOR) + " from Debian, which has it";
    return false;
  }
  return true;
}

std::unique_ptr<run::Recorder> make_video(std::string path, VideoFormat format, Look look) {
  return std::make_unique<Video>(std::move(path), format, look);
}

}  // namespace output
