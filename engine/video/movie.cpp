/*
 * Plays one media stream at a time and turns its video frames into a renderer texture. Movie is a
 * thin front that clamps the volume and forwards to Q2WVideoDDK, which owns the stream, the
 * playback state and the texture index. A caller opens a file, sets a rectangle with some area,
 * then plays. From there Update drains the stream's events and handles its end, while
 * RefreshTexture takes the frame that is due and hands out the texture.
 */
#include "engine/video/movie.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tables.h"

// ---------------------------------------------------------------- player

Q2WVideoDDK::Q2WVideoDDK(plat::WindowHandle window) {
    window_ = window;
}

Q2WVideoDDK::~Q2WVideoDDK() {
    Stop();
    ReleaseTexture();
    stream_.reset();
}

int Q2WVideoDDK::Open(const char* path) {
    return OpenWith(path, plat::MediaOptions{});
}

// The new stream is opened before the old one is touched, so a null path or a file that cannot be
// opened answers 0 and leaves the current playback as it was.
int Q2WVideoDDK::OpenWith(const char* path, const plat::MediaOptions& options) {
    if (path == nullptr) return 0;
    std::string error;
    const std::string resolved = plat::ResolvePath(path);
    auto stream = plat::OpenMediaStream(resolved, window_, kMediaEventMessage, options, &error);
    if (!stream) {
        plat::DebugPrintf("Error: Q2WVideoDDK::Open(): %s: %s\n", plat::EscapeLogText(path).c_str(),
                          plat::EscapeLogText(error).c_str());
        return 0;
    }
    Stop();
    // RefreshTexture goes on returning the last texture while no new frame is due, so one kept
    // here would show the previous movie's picture after the switch.
    ReleaseTexture();
    stream_ = std::move(stream);
    state_ = 0;
    audioOnly_ = stream_->HasVideo() ? 0 : 1;
    return 1;
}

// Mode 2 loops; other modes play once. The rectangle starts as all zeros, so this answers 0 until
// SetVideoRect has given one with area.
int Q2WVideoDDK::Play(int mode) {
    if (!stream_) return 0;
    loop_ = mode == 2 ? 1 : 0;
    // Music needs a rectangle too: every caller gives the whole window.
    if (left_ >= right_ || top_ >= bottom_) return 0;
    if (!stream_->Run()) return 0;
    state_ = 2;
    return 1;
}

// Answers 1 when nothing is running, as there is nothing to do; 0 means the stream refused and the
// state is unchanged.
int Q2WVideoDDK::Pause() {
    if (!stream_ || state_ != 2) return 1;
    if (!stream_->Pause()) return 0;
    state_ = 1;
    return 1;
}

int Q2WVideoDDK::Stop() {
    if (!stream_ || state_ == 0) return 1;
    if (!stream_->Stop()) return 0;
    state_ = 0;
    return 1;
}

int Q2WVideoDDK::Update() {
    if (!stream_) return 0;
    int status = 0;
    int code = 0;
    while (stream_->TakeEvent(&code)) {
        status = 1;
        if (code != plat::kMediaComplete) continue;
        if (loop_) {
            // When rewinding fails, a full stop and start is tried instead; passing 2 keeps loop_
            // set for the next end.
            if (!stream_->Rewind()) {
                Stop();
                Play(2);
            }
            state_ = 2;
        } else {
            // A finished stream is halted too, so nothing of it runs on.
            stream_->Stop();
            state_ = 0;
        }
    }
    return status;
}

// The level maps linearly onto hundredths of a decibel, then onto an amplitude factor: 1 gives 0
// and a factor of 1, while 0.5 gives -5000, or -50 dB, and a factor of about 0.0032.
void Q2WVideoDDK::SetVolome(float level) {
    if (!stream_) return;
    const int hundredths = static_cast<int>(level * 10000.0f - 10000.0f);
    // A stream without sound has no volume: nothing to report.
    if (!stream_->SetVolume(static_cast<float>(std::pow(10.0, hundredths / 2000.0)))) return;
    volume_ = hundredths;
}

int Q2WVideoDDK::SetVideoRect(int left, int top, int right, int bottom) {
    if (left > right || top > bottom) return 0;
    left_ = left, top_ = top, right_ = right, bottom_ = bottom;
    return 1;
}

void Q2WVideoDDK::ReleaseTexture() {
    if (texture_) DeleteDeviceTexture(device_, texture_);
    texture_ = 0;
    device_ = 0;
}

uint32_t Q2WVideoDDK::RefreshTexture(uint32_t renderDevice, int* width, int* height, int rect[4]) {
    if (!stream_ || audioOnly_ || state_ == 0 || left_ >= right_ || top_ >= bottom_) return 0;
    RenderDevice* d = LookupRenderDevice(renderDevice);
    if (!d || !d->device || !d->opaqueFormat) return 0;
    int w = 0, h = 0;
    if (stream_->TakeVideoFrame(&frame_, &w, &h)) {
        ++uploaded_;
        // A texture is tied to one device and one frame size, so a change of either drops it and
        // the code below makes a new one.
        if (texture_ && (device_ != renderDevice || w != textureW_ || h != textureH_)) ReleaseTexture();
        DeviceTexture* t = texture_ ? LookupDeviceTexture(texture_) : nullptr;
        if (!t) {
            // The first frame makes the texture; later frames are written into it.
            std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
            for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i)
                std::memcpy(&bgr[i * 3], &frame_[i * 4], 3);
            texture_ =
                CreateDeviceTexture(renderDevice, nullptr, bgr.data(), nullptr, w, h, 0, 0, 0, 0, 0, 0, 1);
            if (!texture_) return 0;
            device_ = renderDevice;
            textureW_ = w;
            textureH_ = h;
        } else {
            TextureImage& img = t->image;
            gfx::LockedRect lock;
            if (d->device->LockRect(img.systemCopy, 0, &lock, 0) == gfx::Result::Ok) {
                SetTexelLayout(d, d->opaqueFormat->format);
                const int texelBytes = gfx::FormatBytes(d->opaqueFormat->format);
                for (int y = 0; y < h; ++y) {
                    uint8_t* row = static_cast<uint8_t*>(lock.bits) + static_cast<ptrdiff_t>(y) * lock.pitch;
                    const uint8_t* src = &frame_[static_cast<size_t>(y) * w * 4];
                    for (int x = 0; x < w; ++x, src += 4) {
                        // Frame bytes lie blue, green, red and one ignored byte, so the indices
                        // run backwards to pass red first.
                        const uint32_t v = PackTexel(d, src[2], src[1], src[0]);
                        std::memcpy(row + x * texelBytes, &v, static_cast<size_t>(texelBytes));
                    }
                }
                d->device->UnlockRect(img.systemCopy, 0);
                d->device->AddDirtyRect(img.systemCopy);
                if (img.videoCopy) {
                    d->device->AddDirtyRect(img.videoCopy);
                    d->device->UpdateTexture(img.systemCopy, img.videoCopy);
                }
            }
        }
    }
    // With no new frame due the last one stays up, which also keeps the picture while paused.
    if (!texture_) return 0;
    *width = textureW_;
    *height = textureH_;
    rect[0] = left_, rect[1] = top_, rect[2] = right_, rect[3] = bottom_;
    return texture_;
}

// ---------------------------------------------------------------- movie

Movie::Movie(plat::WindowHandle window) : player_(std::make_unique<Q2WVideoDDK>(window)) {}

Movie::~Movie() {
    player_.reset();
}

// The path is recorded before the attempt, so Path names the last file asked for even if opening
// it failed.
int Movie::Open(const char* path) {
    path_ = path ? path : "";
    return player_ ? player_->Open(path) : 0;
}
int Movie::Play(int mode) {
    return player_ ? player_->Play(mode) : 0;
}
int Movie::Stop() {
    return player_ ? player_->Stop() : 0;
}
int Movie::SetVideoRect(int left, int top, int right, int bottom) {
    return player_ ? player_->SetVideoRect(left, top, right, bottom) : 0;
}
int Movie::Update() {
    return player_ ? player_->Update() : 0;
}
int Movie::GetState() const {
    return player_ ? player_->GetState() : 0;
}

void Movie::SetVolume(float level) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(level >= 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    volume_ = level;
    if (player_) player_->SetVolome(level);
}
