// Movies and music streams. A Movie plays one media file: its sound through
// the audio device and its video, when it has any, as a texture the root
// draws over the main view when it presents. The stream reports its end by
// posting the media event message (0x87D2) to the engine window; the window
// procedure then calls Update and reads GetState. Main thread only.
#pragma once

#include <platform/media.h>
#include <platform/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The window message a stream posts when it has events waiting.
constexpr uint32_t kMediaEventMessage = 0x87D2;

// A player of one stream; its state is 0 stopped, 1 paused, 2 running.
class VideoPlayer {
  public:
    virtual ~VideoPlayer() = default;
    virtual int Open(const char* path) = 0;
    virtual int Play(int mode) = 0;
    virtual int Pause() = 0;
    virtual int Stop() = 0;
    virtual int Update() = 0;
    virtual void SetVolome(float level) = 0;

  protected:
    std::unique_ptr<plat::MediaStream> stream_;
    int state_ = 0;
    plat::WindowHandle window_ = nullptr;
    int audioOnly_ = 0;
};

class Q2WVideoDDK : public VideoPlayer {
  public:
    explicit Q2WVideoDDK(plat::WindowHandle window);
    ~Q2WVideoDDK() override;

    int Open(const char* path) override;
    // Opens with stream options (a movie without its sound).
    int OpenWith(const char* path, const plat::MediaOptions& options);
    int Play(int mode) override;
    int Pause() override;
    int Stop() override;
    int Update() override;
    void SetVolome(float level) override;

    // 0 and no change when left > right or top > bottom.
    int SetVideoRect(int left, int top, int right, int bottom);
    // 1 stopped, 2 paused, 3 running.
    int GetState() const { return state_ + 1; }

    // Uploads the video frame that is due into the movie's texture (made on
    // the render device at the first frame); the texture (renderer index),
    // its size and the rectangle to cover. 0 when there is nothing to show.
    uint32_t RefreshTexture(uint32_t renderDevice, int* width, int* height, int rect[4]);
    void ReleaseTexture();

    int Looping() const { return loop_; }
    // Frames written into the texture so far.
    int FramesUploaded() const { return uploaded_; }
    int VolumeLevel() const { return volume_; }
    int AudioOnly() const { return audioOnly_; }
    plat::MediaStream* Stream() const { return stream_.get(); }

  private:
    int loop_ = 0;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    int volume_ = 0;  // hundredths of a decibel, -10000..0
    uint32_t device_ = 0, texture_ = 0;
    int textureW_ = 0, textureH_ = 0;
    std::vector<uint8_t> frame_;
    int uploaded_ = 0;
};

class Movie {
  public:
    explicit Movie(plat::WindowHandle window);
    virtual ~Movie();

    int Open(const char* path);
    int Play(int mode);
    int Stop();
    int SetVideoRect(int left, int top, int right, int bottom);
    int Update();
    int GetState() const;
    void SetVolume(float level);

    float Volume() const { return volume_; }
    Q2WVideoDDK* Player() const { return player_.get(); }
    // The file last opened.
    const std::string& Path() const { return path_; }

  private:
    float volume_ = 0.0f;
    std::string path_;
    std::unique_ptr<Q2WVideoDDK> player_;
};
