// Movie decoding and encoding over FFmpeg's libavformat, libavcodec, libswscale and libswresample.
#include "platform/movie_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vantrelle::platform {
namespace {

// FFmpeg's freeing functions take the address of a pointer and null it. The deleters pass their
// own parameter for that, as unique_ptr has already given the pointer up.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScaleFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResampleFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFreer>;
using ResamplePtr = std::unique_ptr<SwrContext, ResampleFreer>;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// One elementary stream of a file with its decoder: frames come out in order until the end or the first
// fault, after which the stream stays ended.
class StreamDecoder {
public:
    // Each step needs the one before: container, stream information, choice of stream, decoder,
    // packet. A failure part way leaves the finished parts in their smart pointers, which free
    // them with the object.
    bool Open(const std::string& path, AVMediaType type, std::string& error) {
        AVFormatContext* raw = nullptr;
        int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        if (rc < 0) {
            error = "cannot open " + path + ": " + AvError(rc);
            return false;
        }
        // Ownership is taken only after a successful open, because avformat_open_input frees the
        // context itself when it fails.
        format_.reset(raw);
        if ((rc = avformat_find_stream_info(raw, nullptr)) < 0) {
            error = "no stream information in " + path + ": " + AvError(rc);
            return false;
        }
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(raw, type, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) {
            error = path + (type == AVMEDIA_TYPE_VIDEO ? " has no picture" : " has no sound");
            return false;
        }
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), raw->streams[stream_]->codecpar) < 0) {
            error = "cannot set up the decoder of " + path;
            return false;
        }
        // One thread keeps the decoding on the caller's thread.
        codec_->thread_count = 1;
        // Tells the decoder the unit of the packets' time stamps; it has to be known before the
        // codec is opened.
        codec_->pkt_timebase = raw->streams[stream_]->time_base;
        if ((rc = avcodec_open2(codec_.get(), codec, nullptr)) < 0) {
            error = "cannot open the decoder of " + path + ": " + AvError(rc);
            return false;
        }
        packet_.reset(av_packet_alloc());
        if (!packet_) return false;
        return true;
    }

    // The next decoded frame into `frame`; false at the end or after a fault.
    bool Next(AVFrame* frame) {
        // Asks for a frame first and feeds a packet only when the decoder wants more (EAGAIN),
        // since one packet may yield no frame or several. Any other code, the end included, sets
        // ended_, and only Rewind clears it.
        while (!ended_) {
            const int rc = avcodec_receive_frame(codec_.get(), frame);
            if (rc == 0) return true;
            if (rc != AVERROR(EAGAIN)) break;
            if (!Feed()) break;
        }
        ended_ = true;
        return false;
    }

    bool Rewind() {
        if (av_seek_frame(format_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
        // Drops frames held from the old position and takes the decoder out of its drained state;
        // without this it would keep reporting the end after a full play.
        avcodec_flush_buffers(codec_.get());
        ended_ = false;
        flushed_ = false;
        return true;
    }

    AVCodecContext* Codec() const { return codec_.get(); }
    // The container keeps no time stamps of its own (AVI).
    bool CountsFrames() const { return format_->iformat && std::strcmp(format_->iformat->name, "avi") == 0; }
    AVStream* Stream() const { return format_->streams[stream_]; }

private:
    // Hands the decoder the next packet of our stream (the end of the file as a flush). False on a fault.
    bool Feed() {
        // The flush packet is sent once; a decoder still asking for input after it has nothing
        // more to get.
        if (flushed_) return false;
        while (true) {
            const int rc = av_read_frame(format_.get(), packet_.get());
            if (rc < 0) {
                // A read error is handled like the end of the file, so the frames the decoder
                // still holds come out first.
                flushed_ = true;
                return avcodec_send_packet(codec_.get(), nullptr) >= 0;
            }
            if (packet_->stream_index != stream_) {
                // Each packet read carries a reference that must be dropped before the next read,
                // also when it belongs to another stream.
                av_packet_unref(packet_.get());
                continue;
            }
            const int sent = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            return sent >= 0;
        }
    }

    FormatPtr format_;
    CodecPtr codec_;
    PacketPtr packet_;
    int stream_ = -1;
    bool ended_ = false;
    bool flushed_ = false;
};

// Works with two frame slots. Peek decodes into ahead_ and reports its time, Take moves that frame
// to current_, and Convert scales current_ as often as asked. The caller can thus look at the next
// frame's time while the present picture stays available.
class FfmpegMovieVideo final : public MovieVideo {
public:
    bool Open(const std::string& path, std::string& error) {
        if (!decoder_.Open(path, AVMEDIA_TYPE_VIDEO, error)) return false;
        ahead_.reset(av_frame_alloc());
        current_.reset(av_frame_alloc());
        const AVCodecContext* c = decoder_.Codec();
        if (!ahead_ || !current_ || c->width <= 0 || c->height <= 0 || c->width > 16384 || c->height > 16384) {
            error = path + " has no usable picture size";
            return false;
        }
        return true;
    }
    int Width() const override { return decoder_.Codec()->width; }
    int Height() const override { return decoder_.Codec()->height; }

    bool Peek(int64_t& timeMs) override {
        // Repeated calls report the same frame until Take. The time is worked out once per decoded
        // frame, because AheadTimeMs advances the frame count.
        if (!haveAhead_) {
            if (!decoder_.Next(ahead_.get())) return false;
            haveAhead_ = true;
            aheadMs_ = AheadTimeMs();
        }
        timeMs = aheadMs_;
        return true;
    }

    void Take() override {
        if (!haveAhead_) return;
        // av_frame_move_ref overwrites its target without freeing it, so the old picture's buffers
        // are released first.
        av_frame_unref(current_.get());
        av_frame_move_ref(current_.get(), ahead_.get());
        haveAhead_ = false;
        haveCurrent_ = true;
    }

    bool Convert(int width, int height, std::span<uint8_t> bgr, size_t stride) override {
        if (!haveCurrent_ || width < 1 || height < 1 || width > 16384 || height > 16384) return false;
        // The last row needs no padding: width 3, height 2 and stride 12 need 12 + 9 = 21 bytes,
        // not 24.
        if (stride < size_t(width) * 3 || bgr.size() < stride * size_t(height - 1) + size_t(width) * 3) return false;
        const AVFrame* f = current_.get();
        if (f->width <= 0 || f->height <= 0) return false;
        // sws_getCachedContext returns the old context if size and format are unchanged, or else
        // frees it and makes a new one. Hence release() before the call, so that it is not freed
        // twice. Size and format come from the frame itself, not from the codec.
        scale_.reset(sws_getCachedContext(scale_.release(), f->width, f->height, AVPixelFormat(f->format), width,
                                          height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scale_) return false;
        uint8_t* planes[4] = {bgr.data(), nullptr, nullptr, nullptr};
        int strides[4] = {int(stride), 0, 0, 0};
        // With a positive stride from the start of the buffer, the top row is written first. A
        // result other than the full height counts as failure.
        return sws_scale(scale_.get(), f->data, f->linesize, 0, f->height, planes, strides) == height;
    }

private:
    // Gives the time of the frame in ahead_ in milliseconds, from the frame count or from its time
    // stamp. Must run exactly once per frame, in order.
    int64_t AheadTimeMs() {
        const AVStream* stream = decoder_.Stream();
        int64_t pts = ahead_->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = ahead_->pts;
        AVRational rate = stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
        int64_t ms;
        // An AVI file has no time stamps, only frames at its declared rate (the ones the demuxer makes up
        // for MPEG pictures run a frame late), so its frames are counted; other files keep their own times.
        if (decoder_.CountsFrames() && rate.num > 0 && rate.den > 0) {
            // Computed from the total count, not by adding up rounded frame lengths, so no error
            // builds up: at 30000/1001 frames per second, frame 100 is at 100 * 1000 * 1001 /
            // 30000 = 3336 ms.
            ms = framesCounted_ * 1000 * rate.den / rate.num;
        } else if (pts == AV_NOPTS_VALUE || stream->time_base.den == 0) {
            // With neither a stamp nor a rate, 25 frames per second is assumed, 40 ms each.
            if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
            ms = framesCounted_ * 1000 * rate.den / rate.num;
        } else {
            ms = av_rescale_q(pts, stream->time_base, AVRational{1, 1000});
            // Times count from the first stamped frame, as many files do not start at 0: with a
            // time base of 1/90000, stamps 126000 and 129600 are 1400 and 1440 ms, reported as 0
            // and 40.
            if (firstMs_ == AV_NOPTS_VALUE) firstMs_ = ms;
            ms -= firstMs_;
        }
        // Counted for stamped frames too, so that a later frame without a stamp gets a time that
        // fits its position.
        ++framesCounted_;
        return std::max<int64_t>(ms, 0);
    }

    StreamDecoder decoder_;
    FramePtr ahead_;
    FramePtr current_;
    ScalePtr scale_;
    bool haveAhead_ = false;
    bool haveCurrent_ = false;
    int64_t aheadMs_ = 0;
    int64_t framesCounted_ = 0;
    int64_t firstMs_ = AV_NOPTS_VALUE;
};

// Turns whatever the file holds into 16-bit stereo at kMovieSoundRate. Decode pulls a frame from
// decoder_, runs it through resample_ and leaves the result in pending_; Read hands that out in
// pieces of the size the caller wants.
class FfmpegMovieSound final : public SoundStream {
public:
    bool Open(const std::string& path, std::string& error) {
        if (!decoder_.Open(path, AVMEDIA_TYPE_AUDIO, error)) return false;
        frame_.reset(av_frame_alloc());
        if (!frame_ || !MakeResampler()) {
            error = "cannot convert the sound of " + path;
            return false;
        }
        return true;
    }
    int SampleRate() const override { return kMovieSoundRate; }
    int Channels() const override { return 2; }

    // Fills `out` across as many decoded frames as it takes and comes back short only when Decode
    // reports the end. Lengths are in stereo frames of two samples, hence the * 2 for positions
    // and n * 4 for bytes.
    size_t Read(std::span<int16_t> out) override {
        const size_t want = out.size() / 2;
        size_t done = 0;
        while (done < want) {
            if (pendingPos_ < pending_.size() / 2) {
                const size_t n = std::min(want - done, pending_.size() / 2 - pendingPos_);
                std::memcpy(out.data() + done * 2, pending_.data() + pendingPos_ * 2, n * 4);
                pendingPos_ += n;
                done += n;
                continue;
            }
            if (!Decode()) break;
        }
        return done;
    }

    bool Rewind() override {
        // The resampler is made anew because the old one may still hold samples from before the
        // seek.
        if (!decoder_.Rewind() || !MakeResampler()) return false;
        pending_.clear();
        pendingPos_ = 0;
        drained_ = false;
        return true;
    }

private:
    bool MakeResampler() {
        const AVCodecContext* c = decoder_.Codec();
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};  // copying into a layout first frees what it held
        if (c->ch_layout.nb_channels <= 0 || c->ch_layout.nb_channels > 8 || c->sample_rate < 1000 ||
            c->sample_rate > 384000)
            return false;
        if (av_channel_layout_copy(&in, &c->ch_layout) < 0) return false;
        // Some files give only a channel count; the usual layout for that count is used, so two
        // channels become left and right.
        if (in.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, in.nb_channels);
        SwrContext* raw = nullptr;
        const int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, kMovieSoundRate, &in, c->sample_fmt,
                                           c->sample_rate, 0, nullptr);
        // Noted before the uninit below, which clears the channel count.
        const bool mono = in.nb_channels == 1;
        av_channel_layout_uninit(&in);
        // Stored before the check, so that the context is freed on the failure paths as well.
        resample_.reset(raw);
        if (rc < 0 || !raw) return false;
        // A mono sound goes to both sides at its full level, as the engine's other mono sounds do (the
        // resampler's own mix lowers it by 3 dB).
        static constexpr double kBothSides[2] = {1.0, 1.0};
        // The matrix has to be set before swr_init, which would otherwise build its own. Stride 1
        // because each output side has a single input coefficient.
        if (mono && swr_set_matrix(raw, kBothSides, 1) < 0) return false;
        return swr_init(raw) >= 0;
    }

    // Decodes one frame into `pending_` (or, at the end, what the resampler still holds). False at the end.
    bool Decode() {
        pending_.clear();
        pendingPos_ = 0;
        if (drained_) return false;
        const bool got = decoder_.Next(frame_.get());
        if (got && (frame_->ch_layout.nb_channels != decoder_.Codec()->ch_layout.nb_channels ||
                    frame_->sample_rate != decoder_.Codec()->sample_rate))
            return (drained_ = true, false);  // a layout change mid-stream is treated as damage
        const int inFrames = got ? frame_->nb_samples : 0;
        // An upper bound that includes samples the resampler holds from earlier calls; the buffer
        // is cut to the real number afterwards.
        const int room = swr_get_out_samples(resample_.get(), inFrames);
        if (room < 0) return (drained_ = true, false);
        // One frame more than the bound, matching the room + 1 passed below, so the buffer is not
        // empty even when room is 0. A room of 1000 gives 2002 samples, or 1001 frames.
        pending_.resize(size_t(room) * 2 + 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pending_.data())};
        // A null input with 0 frames makes the resampler give up its delayed tail.
        const int made = swr_convert(resample_.get(), outPlanes, room + 1,
                                     got ? const_cast<const uint8_t**>(frame_->extended_data) : nullptr, inFrames);
        if (got) av_frame_unref(frame_.get());
        if (made < 0) return (drained_ = true, false);
        pending_.resize(size_t(made) * 2);
        if (!got) drained_ = true;
        // A consumed frame may yield no output yet; true then tells Read to try again. At the end
        // the flushed tail still returns true, and the next call stops at drained_.
        return made > 0 || got;
    }

    StreamDecoder decoder_;
    FramePtr frame_;
    ResamplePtr resample_;
    std::vector<int16_t> pending_;
    // Counted in stereo frames, while pending_.size() counts single samples.
    size_t pendingPos_ = 0;
    // Set after the final flush or on a fault; from then on Decode returns false until Rewind.
    bool drained_ = false;
};

}  // namespace

std::unique_ptr<MovieVideo> OpenMovieVideo(const std::string& path, std::string& error) {
    // The level applies to the whole process, not only to this movie.
    av_log_set_level(AV_LOG_QUIET);
    auto video = std::make_unique<FfmpegMovieVideo>();
    if (!video->Open(path, error)) return nullptr;
    return video;
}

// Opens the file a second time with its own reading position, so sound and picture can be read and
// rewound independently.
std::unique_ptr<SoundStream> OpenMovieSound(const std::string& path, std::string& error) {
    av_log_set_level(AV_LOG_QUIET);
    auto sound = std::make_unique<FfmpegMovieSound>();
    if (!sound->Open(path, error)) return nullptr;
    return sound;
}

}  // namespace vantrelle::platform
