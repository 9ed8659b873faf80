# The video recorder, where FFmpeg's headers are found: its headers only. The
# libraries (libavformat, libavcodec, libavutil) are opened when a video is
# asked for (output/ffmpeg_library.h), so the program starts without them.
# Without the headers the build says that it records no video.
find_path(ONDRIVEX_FFMPEG_INCLUDE libavformat/avformat.h)
find_path(ONDRIVEX_FFMPEG_CODEC_INCLUDE libavcodec/avcodec.h)
find_path(ONDRIVEX_FFMPEG_UTIL_INCLUDE libavutil/avconfig.h)
if(ONDRIVEX_FFMPEG_INCLUDE AND ONDRIVEX_FFMPEG_CODEC_INCLUDE AND ONDRIVEX_FFMPEG_UTIL_INCLUDE)
  set(ONDRIVEX_HAS_VIDEO ON)
  target_sources(ondrivex_output PRIVATE output/video.cpp output/ffmpeg_library.cpp)
  target_include_directories(ondrivex_output SYSTEM PRIVATE ${ONDRIVEX_FFMPEG_INCLUDE}
                             ${ONDRIVEX_FFMPEG_CODEC_INCLUDE} ${ONDRIVEX_FFMPEG_UTIL_INCLUDE})
  target_link_libraries(ondrivex_output PRIVATE ${CMAKE_DL_LIBS})
  message(STATUS "ondrivex: video recording on (FFmpeg's libraries loaded at run time)")
else()
  set(ONDRIVEX_HAS_VIDEO OFF)
  target_sources(ondrivex_output PRIVATE output/video_unavailable.cpp)
  message(STATUS "ondrivex: video recording off (FFmpeg's headers not found; install libavformat-dev, libavcodec-dev and libavutil-dev)")
endif()
