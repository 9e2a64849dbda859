// The only file that includes FFmpeg. Movies are opened as local files only,
// through a fixed list of container readers: a game's movie cannot make the
// decoder follow a playlist or reach any other protocol.
#include "platform/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <new>

namespace kestrel::platform {

namespace {

// The container readers a movie may use: AVI, MPEG program and transport
// streams, raw MPEG video, ASF/WMV, QuickTime/MP4, Matroska and Ogg.
constexpr const char* kMovieFormats = "avi,mpeg,mpegts,mpegvideo,m4v,asf,mov,matroska,ogg";
// Packets read without any picture or sound coming out before the file is taken as ended.
constexpr int kMaxPacketsWithoutOutput = 100000;
// Bound of the packets of one stream kept while reading ahead for the other:
// far more than the second or so by which files store one ahead.
constexpr size_t kMaxKeptPacketBytes = size_t{16} << 20;
constexpr size_t kMaxKeptPackets = 8192;
// Sound outside these limits is not a real movie's and is not played.
constexpr int kLowestSoundRate = 1000;
constexpr int kHighestSoundRate = 384000;
constexpr int kMostSoundChannels = 16;

void QuietLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

void CheckMemory(int result) {
  if (result == AVERROR(ENOMEM)) throw std::bad_alloc();
}

// Opens a decoder for `stream`; null when there is none or it refuses.
AVCodecContext* OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) throw std::bad_alloc();
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  context->max_pixels = static_cast<int64_t>(kMaxMovieSide) * kMaxMovieSide;
  context->pkt_timebase = stream->time_base;
  const int opened = avcodec_open2(context, codec, nullptr);
  if (opened < 0) {
    avcodec_free_context(&context);
    CheckMemory(opened);
    return nullptr;
  }
  return context;
}

double Seconds(int64_t timestamp, AVRational timeBase) { return static_cast<double>(timestamp) * av_q2d(timeBase); }

}  // namespace

bool MoviePlaybackAvailable() { return av_find_input_format("avi") != nullptr; }

// One decoded stream with the packets read ahead for it.
struct MovieDecoder::Track {
  AVCodecContext* codec = nullptr;
  int index = -1;
  std::deque<AVPacket*> kept;  // read while looking for the other stream, not yet decoded
  size_t keptBytes = 0;
  bool flushSent = false;
  bool ended = false;

  ~Track() {
    for (AVPacket* p : kept) av_packet_free(&p);
    avcodec_free_context(&codec);
  }
  bool Open() const { return codec != nullptr && !ended; }
  bool Full() const { return keptBytes >= kMaxKeptPacketBytes || kept.size() >= kMaxKeptPackets; }
  void Keep(AVPacket* packet) {
    AVPacket* copy = av_packet_alloc();
    if (copy == nullptr) throw std::bad_alloc();
    av_packet_move_ref(copy, packet);
    try {
      kept.push_back(copy);
    } catch (...) {
      av_packet_free(&copy);
      throw;
    }
    keptBytes += static_cast<size_t>(std::max(copy->size, 0));
  }
  // Sends the packet to the decoder; false when the decoder must give out frames first.
  bool Send(const AVPacket* packet) {
    const int sent = avcodec_send_packet(codec, packet);
    CheckMemory(sent);
    return sent != AVERROR(EAGAIN);  // a damaged packet is refused and skipped
  }
};

struct MovieDecoder::State {
  AVFormatContext* format = nullptr;
  Track video;
  Track audio;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;    // scratch for decoding
  AVFrame* waiting = nullptr;  // the picture decoded ahead
  bool hasWaiting = false;
  AVFrame* picture = nullptr;  // the picture taken last
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  // The input the resampler was made for.
  int resamplerFormat = -1;
  int resamplerRate = 0;
  AVChannelLayout resamplerLayout{};
  uint32_t soundRate = 0;
  double startTime = 0;  // seconds of the container's first timestamp
  bool endOfFile = false;

  ~State() {
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    av_frame_free(&picture);
    av_frame_free(&waiting);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
  }

  // Decodes the next frame of `track` into `out`, reading the file as far as
  // needed and keeping the other stream's packets met on the way.
  Read Receive(Track& track, AVFrame* out) {
    if (!track.Open()) return Read::End;
    Track& other = &track == &video ? audio : video;
    for (int budget = 0; budget < kMaxPacketsWithoutOutput; ++budget) {
      const int received = avcodec_receive_frame(track.codec, out);
      if (received >= 0) return Read::Ok;
      CheckMemory(received);
      if (received == AVERROR_EOF || track.flushSent) break;
      // Any other refusal wants more input (a damaged frame is skipped).
      if (!track.kept.empty()) {
        AVPacket* next = track.kept.front();
        if (!track.Send(next)) continue;
        track.kept.pop_front();
        track.keptBytes -= static_cast<size_t>(std::max(next->size, 0));
        av_packet_free(&next);
        continue;
      }
      if (endOfFile) {
        avcodec_send_packet(track.codec, nullptr);  // drains what the decoder still holds
        track.flushSent = true;
        continue;
      }
      if (other.Open() && other.Full()) return Read::Later;
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        CheckMemory(read);
        endOfFile = true;  // the end, or a read error, which ends the movie the same way
        continue;
      }
      if (packet->stream_index == track.index) {
        if (!track.Send(packet)) {
          track.Keep(packet);
          continue;
        }
      } else if (packet->stream_index == other.index && other.Open()) {
        other.Keep(packet);
      }
      av_packet_unref(packet);
    }
    track.ended = true;
    return Read::End;
  }

  // Makes the resampler anew when a frame's format differs from the last one's.
  bool PrepareResampler(const AVFrame* input) {
    if (resampler != nullptr && input->format == resamplerFormat && input->sample_rate == resamplerRate &&
        av_channel_layout_compare(&input->ch_layout, &resamplerLayout) == 0) {
      return true;
    }
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    resamplerFormat = -1;
    // A damaged header can claim any rate; the resampler would spend minutes
    // building a filter for a billion-hertz stream, so such sound is left out.
    if (input->sample_rate < kLowestSoundRate || input->sample_rate > kHighestSoundRate ||
        input->ch_layout.nb_channels <= 0 || input->ch_layout.nb_channels > kMostSoundChannels)
      return false;
    AVChannelLayout inLayout{};
    if (input->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&inLayout, input->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&inLayout, &input->ch_layout) < 0)
      return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int result = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(soundRate), &inLayout,
                                     static_cast<AVSampleFormat>(input->format), input->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    CheckMemory(result);
    if (result < 0 || (result = swr_init(resampler)) < 0) {
      CheckMemory(result);
      swr_free(&resampler);
      return false;
    }
    resamplerFormat = input->format;
    resamplerRate = input->sample_rate;
    av_channel_layout_copy(&resamplerLayout, &input->ch_layout);
    return true;
  }
};

MovieDecoder::MovieDecoder(const std::string& path, uint32_t soundRate) : state_(std::make_unique<State>()) {
  QuietLibraryOnce();
  State& s = *state_;
  s.soundRate = std::max<uint32_t>(soundRate, 8000);
  if (path.empty()) throw MediaError("VFW_E_NOT_FOUND");
  s.format = avformat_alloc_context();
  if (s.format == nullptr) throw std::bad_alloc();
  s.format->protocol_whitelist = av_strdup("file");
  s.format->format_whitelist = av_strdup(kMovieFormats);
  if (s.format->protocol_whitelist == nullptr || s.format->format_whitelist == nullptr) throw std::bad_alloc();
  // "file:" keeps a name with a colon from being read as another protocol.
  const std::string url = "file:" + path;
  const int opened = avformat_open_input(&s.format, url.c_str(), nullptr, nullptr);
  if (opened < 0) {
    // avformat_open_input freed the context.
    CheckMemory(opened);
    if (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || opened == AVERROR(EISDIR) || opened == AVERROR(EIO) ||
        opened == AVERROR(ENOTDIR)) {
      throw MediaError("VFW_E_NOT_FOUND");
    }
    throw MediaError("VFW_E_UNKNOWN_FILE_TYPE");
  }
  const int info = avformat_find_stream_info(s.format, nullptr);
  CheckMemory(info);
  if (info < 0) throw MediaError("VFW_E_UNKNOWN_FILE_TYPE");
  if (s.format->start_time != AV_NOPTS_VALUE) s.startTime = Seconds(s.format->start_time, AVRational{1, AV_TIME_BASE});

  const int video = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && (s.format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
    const AVCodecParameters* p = s.format->streams[video]->codecpar;
    if (p->width <= kMaxMovieSide && p->height <= kMaxMovieSide) {
      s.video.codec = OpenDecoder(s.format->streams[video]);
      if (s.video.codec != nullptr) s.video.index = video;
    }
  }
  const int audio = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, video >= 0 ? video : -1, nullptr, 0);
  if (audio >= 0) {
    s.audio.codec = OpenDecoder(s.format->streams[audio]);
    if (s.audio.codec != nullptr) s.audio.index = audio;
  }
  if (s.video.codec == nullptr && s.audio.codec == nullptr) throw MediaError("VFW_E_CANNOT_RENDER");
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  s.waiting = av_frame_alloc();
  s.picture = av_frame_alloc();
  if (s.packet == nullptr || s.frame == nullptr || s.waiting == nullptr || s.picture == nullptr)
    throw std::bad_alloc();
}

MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::HasPicture() const { return state_->video.codec != nullptr; }

bool MovieDecoder::HasSound() const { return state_->audio.codec != nullptr; }

MovieDecoder::Read MovieDecoder::PeekPicture() {
  State& s = *state_;
  if (s.hasWaiting) return Read::Ok;
  const Read read = s.Receive(s.video, s.waiting);
  if (read != Read::Ok) return read;
  AVStream* stream = s.format->streams[s.video.index];
  const AVRational rate = av_guess_frame_rate(s.format, stream, s.waiting);
  const double duration = (rate.num > 0 && rate.den > 0) ? av_q2d(av_inv_q(rate)) : 0.0;
  const int64_t timestamp = s.waiting->best_effort_timestamp;
  if (timestamp != AV_NOPTS_VALUE)
    pictureTime_ = Seconds(timestamp, stream->time_base) - s.startTime;
  else
    pictureTime_ += pictureDuration_;
  pictureDuration_ = duration;
  s.hasWaiting = true;
  return Read::Ok;
}

void MovieDecoder::TakePicture() {
  State& s = *state_;
  if (!s.hasWaiting) return;
  av_frame_unref(s.picture);
  av_frame_move_ref(s.picture, s.waiting);
  s.hasWaiting = false;
}

MovieDecoder::Read MovieDecoder::NextSound() {
  State& s = *state_;
  const Read read = s.Receive(s.audio, s.frame);
  if (read != Read::Ok) return read;
  sound_.clear();
  AVStream* stream = s.format->streams[s.audio.index];
  const int64_t timestamp = s.frame->best_effort_timestamp;
  soundTime_ = timestamp != AV_NOPTS_VALUE ? Seconds(timestamp, stream->time_base) - s.startTime : soundEndTime_;
  soundEndTime_ = soundTime_;
  if (s.frame->sample_rate > 0)
    soundEndTime_ = soundTime_ + static_cast<double>(s.frame->nb_samples) / s.frame->sample_rate;
  if (s.frame->nb_samples > 0 && s.PrepareResampler(s.frame)) {
    const int room = swr_get_out_samples(s.resampler, s.frame->nb_samples);
    if (room > 0) {
      sound_.resize(static_cast<size_t>(room) * 2);
      auto* out = reinterpret_cast<uint8_t*>(sound_.data());
      const int converted = swr_convert(s.resampler, &out, room, const_cast<const uint8_t**>(s.frame->extended_data),
                                        s.frame->nb_samples);
      CheckMemory(converted);
      sound_.resize(converted > 0 ? static_cast<size_t>(converted) * 2 : 0);
    }
  }
  av_frame_unref(s.frame);
  return Read::Ok;
}

bool MovieDecoder::ScalePicture(uint16_t* pixels, int width, int height, int rowStride) {
  State& s = *state_;
  const AVFrame* picture = s.picture;
  if (pixels == nullptr || picture == nullptr || picture->width <= 0 || picture->height <= 0 || picture->format < 0)
    return false;
  if (width < 1 || height < 1 || width > kMaxMovieSide || height > kMaxMovieSide) return false;
  s.scaler =
      sws_getCachedContext(s.scaler, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                           width, height, AV_PIX_FMT_RGB565, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr) return false;
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  int strides[4] = {rowStride, 0, 0, 0};
  return sws_scale(s.scaler, picture->data, picture->linesize, 0, picture->height, planes, strides) > 0;
}

void MovieSoundStream::MixInto(float* accumulator, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused_) return;
  const size_t n = std::min(frames, queue_.size() / 2);
  for (size_t i = 0; i < n * 2; ++i) accumulator[i] += static_cast<float>(queue_[i]);
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n * 2));
  played_ += frames;  // a dry queue plays silence, and time goes on
}

void MovieSoundStream::Push(const int16_t* samples, size_t frames, uint64_t atFrame) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t limit = static_cast<size_t>(rate_) * kMaxQueuedSeconds * 2;
  // Sound blocks of a file rarely meet to the frame; a gap shorter than this is no silence.
  const uint64_t tolerance = rate_ / 100;
  const uint64_t queuedEnd = played_ + queue_.size() / 2;
  if (atFrame > queuedEnd + tolerance) {
    const uint64_t gap = std::min<uint64_t>(atFrame - queuedEnd, limit / 2);
    queue_.insert(queue_.end(), static_cast<size_t>(gap) * 2, int16_t{0});
  }
  queue_.insert(queue_.end(), samples, samples + frames * 2);
  if (queue_.size() > limit)
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - limit));
}

void MovieSoundStream::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
}

size_t MovieSoundStream::QueuedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() / 2;
}

uint64_t MovieSoundStream::PlayedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return played_;
}

}  // namespace kestrel::platform
