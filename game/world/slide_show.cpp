/*
 * Plays scripted picture sequences with fades and optional music. The constructor reads the script
 * into opening and closing entries, Prepare loads one entry into a front and a back image, and
 * Start makes it visible and sets the world's state. Update then runs the fades, while Advance
 * moves on from a held picture. Between pictures the back image already shows the coming one, so
 * the front can fade out, step and fade in over it. Stop hides the images and leaves a black
 * screen.
 */
#include "game/world/slide_show.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image2d/image2d_facade.h"
#include "game/world/game_world.h"
#include "game/world/loading_screen.h"
#include "game/world/media_player.h"
#include "game/world/world_engine.h"

namespace {

constexpr int kPictureWidth = 1024, kPictureHeight = 768;

Image2DHandle Image(uint32_t handle) {
    Image2DHandle h;
    h.Set(handle);
    return h;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

SlideShow::SlideShow(GameWorld* world) : world_(world) {
    timer.Stop();
    LoadScript();
}

SlideShow::~SlideShow() {
    // Destroying the images looks up the layer through the world, so the world must outlive this
    // object.
    ReleaseImages();
}

uint32_t SlideShow::Layer() const {
    return world_ != nullptr ? world_->ViewState().overlayLayer : 0;
}

void SlideShow::LoadScript() {
    // Open, read and close must all use the same number, 2. Without the entry the tables keep
    // their initial values.
    if (world_ == nullptr || !world_->OpenPackEntry("..\\data\\database\\slideshow.txt", 2)) return;
    std::vector<char> text;
    char chunk[4096];
    size_t got;
    // A slide-show script is a few lines; a runaway entry is cut at 1 MB.
    while ((got = world_->ReadPackEntry(2, chunk, sizeof chunk)) > 0 && text.size() < (1u << 20))
        text.insert(text.end(), chunk, chunk + got);
    world_->ClosePackEntry(2);
    ParseScript(text.data(), text.size());
}

void SlideShow::ParseScript(const char* text, size_t size) {
    // These live outside the loop so that short lines inherit values. After "0 begin a.bmp 5 12",
    // the line "0 end b.bmp" fills closing[0] with b.bmp, 5 frames and music 12.
    int number = 0, frames = 0, musicNumber = 0;
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n') ++end;
        // Lines are read at most 255 characters long.
        std::string line(text + at, std::min<size_t>(end - at, 255));
        // Continues after the newline, so whatever was cut from an overlong line is skipped and
        // not read as a line of its own.
        at = end + 1;
        std::vector<std::string> tokens;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            const size_t start = i;
            while (i < line.size() && !IsBlank(line[i])) ++i;
            if (i > start) tokens.emplace_back(line, start, i - start);
        }
        if (tokens.empty()) continue;
        if (plat::EqualsIgnoringCase(tokens[0], "Endoffile")) break;
        // number, kind, image, frame count, music; a missing value keeps the previous line's.
        if (tokens.size() > 0) number = std::atoi(tokens[0].c_str());
        // Only "begin" selects the opening table; any other word, or none, selects the closing
        // one.
        const bool begin = tokens.size() > 1 && plat::EqualsIgnoringCase(tokens[1], "begin");
        if (tokens.size() > 3) frames = std::atoi(tokens[3].c_str());
        if (tokens.size() > 4) musicNumber = std::atoi(tokens[4].c_str());
        // A row outside the table is dropped, but its frame count and music number have already
        // been taken over and carry on to the next line.
        if (number < 0 || number >= kShows) continue;
        Entry& e = begin ? opening[number] : closing[number];
        // A line without an image name leaves the entry's earlier name in place; a name too long
        // for the field is cut.
        if (tokens.size() > 2) std::snprintf(e.image, sizeof e.image, "%s", tokens[2].c_str());
        e.frames = frames;
        e.music = musicNumber;
    }
}

int SlideShow::Prepare(int n, int openingFlag) {
    if (n < 0 || n >= kShows) {
        // An unknown show unloads the previous one, so a following Start finds no front image and
        // does nothing.
        ReleaseImages();
        return 1;
    }
    return PrepareEntry(openingFlag == 1 ? opening[n] : closing[n]);
}

int SlideShow::PrepareEntry(const Entry& e) {
    const uint32_t layer = Layer();
    Layer2DHandle l;
    l.Set(layer);
    // The old pair is destroyed before the new handles overwrite it.
    ReleaseImages();
    const float sx = world_ != nullptr ? static_cast<float>(world_->ViewState().width) / kPictureWidth : 1.0f;
    const float sy =
        world_ != nullptr ? static_cast<float>(world_->ViewState().height) / kPictureHeight : 1.0f;
    uint32_t* images[2] = {&frontImage, &backImage};
    const int depth[2] = {21000, 20000};
    for (int i = 0; i < 2; ++i) {
        // The back image shows the same pictures a frame ahead: it copies the
        // front's decoded frames instead of decoding the files again.
        if (i == 0) {
            *images[i] = l.CreateImage(0);
            Image(*images[i]).Load(e.image, e.frames, kPictureWidth, kPictureHeight, 0);
        } else {
            *images[i] = Image(frontImage).Clone();
        }
        Image2DHandle image = Image(*images[i]);
        image.SetScale(sx, sy);
        // Both images stay hidden after loading: Start reveals the front, and the first hold
        // reveals the back.
        image.SetVisible(0);
        image.SetDrawOrder(0, 0, depth[i]);
    }
    hold = 3.0f;
    frameCount = e.frames;
    music = e.music;
    return 1;
}

int SlideShow::Start() {
    if (frontImage == 0) return 0;
    if (world_ != nullptr) world_engine::SetImageVisible(world_->ViewState().cursorImage, 0);
    EnterPhase(kFadingIn);
    fade = 0.0f;
    running = 1;
    Image(frontImage).SetVisible(1);
    if (world_ != nullptr) {
        world_->SetState(kStateSlideShow);
        // Music numbers below 1 mean no music. Stop makes the same test, so a silent show leaves
        // other music running.
        if (music >= 1 && world_->Media() != nullptr) world_->Media()->PlayTableMusic(music, 2);
    }
    return 0;
}

void SlideShow::EnterPhase(int p) {
    phase = p;
    switch (p) {
        case kFadingIn:
            // Ends the show once every picture has been left. With 3 pictures, frame is 3 after
            // the third fade-out begins, so the next fade-in stops the show.
            if (frame >= frameCount) Stop();
            break;
        case kFadingOut:
            // Counted as the fade-out begins, so from here frame is the index of the coming
            // picture.
            ++frame;
            break;
        case kHolding: {
            Image2DHandle back = Image(backImage);
            back.SetVisible(1);
            // The front is fully opaque during a hold, so the back can change unseen. While
            // picture 0 is held it is set to picture 1, which the fade-out then uncovers.
            back.SetFrame(frame + 1, 0, 0);
            break;
        }
        case kStopped:
            frame = 0;
            break;
        default:
            break;
    }
}

void SlideShow::Update(float) {
    if (!running || frontImage == 0) return;
    switch (phase) {
        case kFadingIn:
            // The step is per call and the elapsed time is ignored, so the fade's speed depends on
            // how often Update runs.
            fade += fadeRate;
            if (fade >= 1.0f) {
                fade = 1.0f;
                EnterPhase(kHolding);
            }
            break;
        case kFadingOut:
            fade -= fadeRate;
            if (fade <= 0.0f) {
                // The front changes picture only once it has faded out completely; a result other
                // than 1 means there is no further frame to show and ends the show.
                if (Image(frontImage).StepFrame(1, 0) != 1) {
                    Stop();
                } else {
                    EnterPhase(kFadingIn);
                    // The subtraction may have gone below zero, so the next fade-in starts from
                    // exactly 0.
                    fade = 0.0f;
                }
            }
            break;
        // A held picture has no time limit here; it stays until Advance is called.
        default:
            break;
    }
    Image(frontImage).SetOpacity(fade);
}

void SlideShow::Advance() {
    // Calls during a fade are ignored, so repeated input cannot skip a picture.
    if (phase == kHolding) EnterPhase(kFadingOut);
}

void SlideShow::Stop() {
    if (frontImage == 0) return;
    if (world_ != nullptr) world_engine::SetImageVisible(world_->ViewState().cursorImage, 1);
    timer.Stop();
    EnterPhase(kStopped);
    running = 0;
    for (uint32_t image : {frontImage, backImage}) {
        Image(image).SetVisible(0);
        // Back to the first frame, so that the same pictures can be started again. They stay
        // loaded until the next Prepare or a release.
        Image(image).SetFrame(0, 0, 0);
    }
    if (world_ != nullptr) {
        if (music >= 1 && world_->Media() != nullptr) world_->Media()->StopMusic();
        // Covers the view once the slides are hidden. The world's state is not changed here.
        world_->ShowBlackPicture();
    }
}

void SlideShow::ReleaseImages() {
    Layer2DHandle l;
    l.Set(Layer());
    for (uint32_t* image : {&frontImage, &backImage}) {
        // The handles are zeroed afterwards, so a second release destroys nothing.
        if (*image != 0) l.DestroyImage(*image);
        *image = 0;
    }
}

void SlideShow::HideAndRelease() {
    // Does not restore the cursor or stop the music. A running show needs Stop first, because Stop
    // returns at once when there is no front image.
    Image(frontImage).SetVisible(0);
    ReleaseImages();
}
