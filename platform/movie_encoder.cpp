// The movie writer: MPEG-1 pictures and MPEG audio layer II sound in an AVI file, made in memory with
// FFmpeg's encoders in their bit-exact mode, written under a temporary name and renamed.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace vantrelle::platform {
namespace {

// Everything one encoding run holds, freed together.
struct Encoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    // True from a successful avio_open until Encode starts its own close, so the destructor closes
    // the file on the paths that fail in between.
    bool ioOpen = false;

    ~Encoding() {
        // The file handle lives in the format context, so it must be closed before that context is
        // freed below.
        if (ioOpen) avio_closep(&format->pb);
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&soundFrame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_free_context(format);
    }
};

// Sends `frame` (null: the end) to `codec` and writes every packet it gives back.
bool Drain(Encoding& e, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    // A null frame puts the codec into its flushing state; after that it takes no more frames.
    if (avcodec_send_frame(codec, frame) < 0) return false;
    while (true) {
        const int rc = avcodec_receive_packet(codec, e.packet);
        // EAGAIN means the codec wants another frame first, EOF that a flush has handed out its
        // last packet. Both are normal ends of the loop.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        // The codec counts in its own units (1/25 s or 1/44100 s, say), while the muxer may have
        // picked another stream time base when the header was written.
        av_packet_rescale_ts(e.packet, codec->time_base, stream->time_base);
        e.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the same one can
        // be reused on the next turn.
        if (av_interleaved_write_frame(e.format, e.packet) < 0) return false;
    }
}

bool SetUpVideo(Encoding& e, const MovieRecipe& r) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) return false;
    e.videoStream = avformat_new_stream(e.format, nullptr);
    e.video = avcodec_alloc_context3(codec);
    if (!e.videoStream || !e.video) return false;
    e.video->width = r.width;
    e.video->height = r.height;
    e.video->time_base = AVRational{1, r.framesPerSecond};
    e.video->framerate = AVRational{r.framesPerSecond, 1};
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->gop_size = 12;
    // Without B-frames, packets leave the encoder in display order.
    e.video->max_b_frames = 0;
    // A quarter of a bit per pixel: 320 × 240 at 25 frames a second gives 480,000 bits a second.
    e.video->bit_rate = int64_t(r.width) * r.height * r.framesPerSecond / 4;
    // One thread keeps the output independent of how many cores the machine has.
    e.video->thread_count = 1;
    e.video->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(e.video, codec, nullptr) < 0) return false;
    // Must follow avcodec_open2, which fills in values the stream's parameters are copied from.
    if (avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0) return false;
    e.videoStream->time_base = e.video->time_base;
    e.frame = av_frame_alloc();
    if (!e.frame) return false;
    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = r.width;
    e.frame->height = r.height;
    if (av_frame_get_buffer(e.frame, 0) < 0) return false;
    // Both sizes are equal, so this changes just the pixel format. YUV420P halves the colour
    // planes both ways, which suits the even sizes WriteMovie insists on.
    e.scale = sws_getContext(r.width, r.height, AV_PIX_FMT_BGR24, r.width, r.height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    return e.scale != nullptr;
}

bool SetUpAudio(Encoding& e) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec) return false;
    e.audioStream = avformat_new_stream(e.format, nullptr);
    e.audio = avcodec_alloc_context3(codec);
    if (!e.audioStream || !e.audio) return false;
    e.audio->sample_rate = kMovieSoundRate;
    e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (av_channel_layout_copy(&e.audio->ch_layout, &stereo) < 0) return false;
    e.audio->bit_rate = 192000;
    e.audio->time_base = AVRational{1, kMovieSoundRate};
    e.audio->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(e.audio, codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(e.audioStream->codecpar, e.audio) < 0) return false;
    e.audioStream->time_base = e.audio->time_base;
    e.soundFrame = av_frame_alloc();
    if (!e.soundFrame) return false;
    e.soundFrame->format = AV_SAMPLE_FMT_S16;
    // The codec sets frame_size when it is opened: 1152 samples per channel for layer II. The
    // buffer allocated below depends on it.
    e.soundFrame->nb_samples = e.audio->frame_size;
    if (av_channel_layout_copy(&e.soundFrame->ch_layout, &stereo) < 0) return false;
    e.soundFrame->sample_rate = kMovieSoundRate;
    return av_frame_get_buffer(e.soundFrame, 0) >= 0;
}

// Encodes the sound frames that start before `untilFrame` (44,100 Hz frames); `next` is the first not yet
// sent. After the sound's end, one padded frame and no more.
bool EncodeSoundUntil(Encoding& e, const PcmSound& s, int64_t untilFrame, int64_t& next) {
    // At 25 pictures a second the first call has untilFrame 1764 and sends the blocks at 0 and
    // 1152, leaving `next` at 2304; the second, with 3528, sends those at 2304 and 3456.
    const int size = e.audio->frame_size;
    const int64_t total = int64_t(s.Frames());
    while (next < untilFrame && next < total) {
        // The encoder may still hold a reference to the block sent before; this gives the frame a
        // buffer of its own in that case.
        if (av_frame_make_writable(e.soundFrame) < 0) return false;
        auto* out = reinterpret_cast<int16_t*>(e.soundFrame->data[0]);
        for (int i = 0; i < size; ++i) {
            const int64_t f = next + i;
            // Zeros stay in place past the end: a sound of 3000 frames fills 696 of its third
            // block and leaves 456 silent.
            int16_t l = 0, rr = 0;
            if (f < total) {
                l = s.samples[size_t(f) * size_t(s.channels)];
                // A mono sound goes to both sides.
                rr = s.channels > 1 ? s.samples[size_t(f) * size_t(s.channels) + 1] : l;
            }
            out[2 * i] = l;
            out[2 * i + 1] = rr;
        }
        e.soundFrame->pts = next;
        if (!Drain(e, e.audio, e.audioStream, e.soundFrame)) return false;
        next += size;
    }
    return true;
}

bool Encode(Encoding& e, const MovieRecipe& r, const std::string& partPath, std::string& error) {
    if (avformat_alloc_output_context2(&e.format, nullptr, "avi", nullptr) < 0 || !e.format) {
        error = "no AVI writer";
        return false;
    }
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    e.packet = av_packet_alloc();
    if (!e.packet || !SetUpVideo(e, r)) {
        error = "cannot set up the MPEG-1 encoder";
        return false;
    }
    // A sound with another rate or channel count is left out, and the movie gets no audio stream.
    const bool withSound = r.sound && r.sound->sampleRate == kMovieSoundRate && (r.sound->channels == 1 || r.sound->channels == 2);
    if (withSound && !SetUpAudio(e)) {
        error = "cannot set up the MPEG audio encoder";
        return false;
    }
    // Opened after both encoders are set up, so a failed setup creates no file.
    if (avio_open(&e.format->pb, partPath.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = "cannot create " + partPath;
        return false;
    }
    e.ioOpen = true;
    // Both streams must exist by now, since the header describes them.
    if (avformat_write_header(e.format, nullptr) < 0) {
        error = "cannot write the AVI header";
        return false;
    }
    std::vector<uint8_t> bgr(size_t(r.width) * size_t(r.height) * 3);
    int64_t soundNext = 0;
    for (int i = 0; i < r.frameCount; ++i) {
        // Whatever drawFrame leaves untouched comes out black rather than showing the previous
        // picture.
        std::fill(bgr.begin(), bgr.end(), uint8_t(0));
        if (r.drawFrame) r.drawFrame(i, bgr);
        if (av_frame_make_writable(e.frame) < 0) return false;
        const uint8_t* src[1] = {bgr.data()};
        const int srcStride[1] = {r.width * 3};
        sws_scale(e.scale, src, srcStride, 0, r.height, e.frame->data, e.frame->linesize);
        e.frame->pts = i;
        if (!Drain(e, e.video, e.videoStream, e.frame)) {
            error = "the MPEG-1 encoder failed";
            return false;
        }
        // Sound is sent up to the end of this picture, keeping the two interleaved. Counting from
        // the start stops rounding from adding up: at 24 pictures a second the limits are 1837,
        // then 3675.
        if (withSound && !EncodeSoundUntil(e, *r.sound, int64_t(i + 1) * kMovieSoundRate / r.framesPerSecond, soundNext)) {
            error = "the MPEG audio encoder failed";
            return false;
        }
    }
    // Order matters: the picture encoder is flushed, the sound left beyond the last picture is
    // sent, its encoder is flushed, and the trailer comes last.
    if (!Drain(e, e.video, e.videoStream, nullptr) ||
        (withSound && (!EncodeSoundUntil(e, *r.sound, INT64_MAX, soundNext) || !Drain(e, e.audio, e.audioStream, nullptr))) ||
        av_write_trailer(e.format) < 0) {
        error = "cannot finish the movie";
        return false;
    }
    // Cleared first so the destructor won't close again. The result of this close counts, as
    // buffered bytes may fail to reach the disk here.
    e.ioOpen = false;
    if (avio_closep(&e.format->pb) < 0) {
        error = "cannot write " + partPath;
        return false;
    }
    return true;
}

}  // namespace

bool WriteMovie(const std::string& path, const MovieRecipe& recipe, std::string& error) {
    const MovieRecipe& r = recipe;
    if (r.width < 16 || r.width > 4096 || r.height < 16 || r.height > 4096 || r.width % 2 || r.height % 2 ||
        (r.framesPerSecond != 24 && r.framesPerSecond != 25 && r.framesPerSecond != 30) || r.frameCount < 1) {
        error = "unsupported movie recipe";
        return false;
    }
    // This level applies to FFmpeg in the whole process, not just to this call.
    av_log_set_level(AV_LOG_QUIET);
    // The AVI writer goes back to fill in its sizes, so it writes a file of its own: a temporary name beside
    // the movie, renamed once complete.
    const std::string partPath = path + ".part";
    bool written;
    {
        // The inner scope ends the encoding, and closes the file on failure too, before the rename
        // or removal below.
        Encoding e;
        written = Encode(e, r, partPath, error);
    }
    std::error_code ec;
    if (written) std::filesystem::rename(partPath, path, ec);
    if (written && ec) {
        error = "cannot rename " + partPath + ": " + ec.message();
        written = false;
    }
    // Also reached after a failed rename; the message was built above, so reusing `ec` loses
    // nothing.
    if (!written) std::filesystem::remove(partPath, ec);
    return written;
}

}  // namespace vantrelle::platform
