// FFmpeg's libraries as the video recorder calls them: one table of their
// functions, bound when a video is asked for (libavformat, libavcodec and
// libavutil of the major versions whose headers the program was built with
// are opened then), so that the program itself does not link them and a run
// that records no video needs no FFmpeg.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <string>

namespace output {

// Every function of each library the recorder calls.
#define ONDRIVEX_AVFORMAT_FUNCTIONS(F)                                          \
  F(avformat_version)                                                           \
  F(avformat_alloc_output_context2)                                             \
  F(avformat_free_context)                                                      \
  F(avformat_new_stream) F(avformat_write_header) F(av_interleaved_write_frame) \
      F(av_write_trailer) F(avio_alloc_context) F(avio_context_free) F(avio_flush)
#define ONDRIVEX_AVCODEC_FUNCTIONS(F)                                                      \
  F(avcodec_version)                                                                       \
  F(avcodec_find_encoder_by_name)                                                          \
  F(avcodec_alloc_context3)                                                                \
  F(avcodec_free_context) F(avcodec_open2) F(avcodec_parameters_from_context)              \
      F(avcodec_send_frame) F(avcodec_receive_packet) F(av_packet_alloc) F(av_packet_free) \
          F(av_packet_rescale_ts) F(av_packet_unref)
#define ONDRIVEX_AVUTIL_FUNCTIONS(F)                                                        \
  F(avutil_version)                                                                         \
  F(av_frame_alloc)                                                                         \
  F(av_frame_free)                                                                          \
  F(av_frame_get_buffer) F(av_frame_make_writable) F(av_channel_layout_copy) F(av_dict_set) \
      F(av_dict_free) F(av_malloc) F(av_freep) F(av_log_set_level) F(av_strerror)

struct FfmpegLibrary {
#define ONDRIVEX_AV_FIELD(name) decltype(&::name) name = nullptr;
  ONDRIVEX_AVFORMAT_FUNCTIONS(ONDRIVEX_AV_FIELD)
  ONDRIVEX_AVCODEC_FUNCTIONS(ONDRIVEX_AV_FIELD)
  ONDRIVEX_AVUTIL_FUNCTIONS(ONDRIVEX_AV_FIELD)
#undef ONDRIVEX_AV_FIELD
};

// FFmpeg, loaded on the first call and kept for the run; nullptr with the
// reason (which names the package to install) in `why`.
const FfmpegLibrary* load_ffmpeg(std::string& why);

}  // namespace output
