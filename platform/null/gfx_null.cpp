// The null graphics backend: devices whose resources live in memory. It
// checks every call as the real device does, counts draws and keeps a
// back buffer that Clear fills, so tests can run the renderer without GL.
#include <platform/gfx.h>

#include <algorithm>

#include "platform/common/gfx_device_base.h"

namespace plat::gfx {
namespace {

// Provides a graphics system and device that work on plain memory. NullSystem answers adapter,
// mode and format queries from a copy of its configuration and creates NullDevice objects from the
// same data. The device builds on DeviceBase and adds one 32-bit pixel array for the back buffer,
// which is filled by NativeClear, read by ReadPixels and rebuilt whenever the device is reset.
class NullDevice final : public detail::DeviceBase {
  public:
    NullDevice(const PresentParams& p, const Caps& caps, int videoMemory) : DeviceBase(p, caps, videoMemory) {
        Resize();
    }
    const char* BackendName() const override { return "null"; }

    Result ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>* out) override {
        // The rectangle must lie wholly inside the back buffer; it is refused rather than clipped.
        // On a 640-wide buffer, x = 600 with w = 40 passes and w = 41 does not. A refused call
        // leaves the output vector as it was.
        if (!out || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > params_.backBufferWidth ||
            y + h > params_.backBufferHeight)
            return Result::InvalidCall;
        out->clear();
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                out->push_back(back_[static_cast<size_t>(row * params_.backBufferWidth + col)]);
        return Result::Ok;
    }

  protected:
    void NativeClear(uint32_t flags, uint32_t color, float) override {
        // Only a colour clear of the back buffer itself leaves a trace. Depth and stencil clears,
        // and clears while a render target is set, change no pixels here.
        if (!(flags & kClearTarget) || renderTarget_) return;
        // The viewport is cut at the right and bottom edges only, so its x and y must already be
        // non-negative for the indexing below.
        const int x1 = std::min(viewport_.x + viewport_.width, params_.backBufferWidth);
        const int y1 = std::min(viewport_.y + viewport_.height, params_.backBufferHeight);
        for (int y = viewport_.y; y < y1; ++y)
            for (int x = viewport_.x; x < x1; ++x)
                back_[static_cast<size_t>(y * params_.backBufferWidth + x)] = color | 0xFF000000u;
    }
    void NativeReset() override { Resize(); }

  private:
    void Resize() {
        // Takes the size from params_, which must hold the new values by the time NativeReset
        // runs. The old contents are not kept: the buffer starts again as opaque black.
        back_.assign(
            static_cast<size_t>(params_.backBufferWidth) * static_cast<size_t>(params_.backBufferHeight),
            0xFF000000u);
    }
    std::vector<uint32_t> back_;
};

class NullSystem final : public System {
  public:
    explicit NullSystem(const NullSystemConfig& c) : config_(c) {
        // An empty mode list is filled with two formats in three sizes, six modes at 60 in all,
        // listed format by format. A list given by the caller is left as it is.
        if (config_.modes.empty())
            for (Format f : {Format::R5G6B5, Format::X8R8G8B8})
                for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}})
                    config_.modes.push_back(DisplayMode{w, h, 60, f});
    }
    const char* BackendName() const override { return "null"; }
    int AdapterCount() const override { return config_.adapterCount; }
    bool GetAdapterIdentifier(int adapter, AdapterIdentifier* out) const override {
        if (!Valid(adapter) || !out) return false;
        out->driver = "null";
        out->description = "Null graphics device";
        // The bytes are filled with the adapter number plus one, so adapter 0 gets all ones and
        // adapter 1 all twos; this lets callers tell adapters apart.
        std::fill(std::begin(out->guid), std::end(out->guid), static_cast<uint8_t>(adapter + 1));
        return true;
    }
    bool GetDesktopMode(int adapter, DisplayMode* out) const override {
        if (!Valid(adapter) || !out) return false;
        *out = config_.desktop;
        return true;
    }
    int ModeCount(int adapter) const override {
        return Valid(adapter) ? static_cast<int>(config_.modes.size()) : 0;
    }
    bool GetMode(int adapter, int index, DisplayMode* out) const override {
        // ModeCount is 0 for an unknown adapter, and index must be below it, so the access that
        // follows stays inside the list.
        if (!Valid(adapter) || !out || index < 0 || index >= ModeCount(adapter)) return false;
        *out = config_.modes[static_cast<size_t>(index)];
        return true;
    }
    bool GetDeviceCaps(int adapter, DeviceType, Caps* out) const override {
        if (!Valid(adapter) || !out) return false;
        *out = config_.caps;
        return true;
    }
    bool CheckDeviceType(int adapter, DeviceType, Format display, Format backBuffer, bool) const override {
        // No conversion between formats is offered: display and back buffer must match and take at
        // least two bytes a pixel.
        return Valid(adapter) && display == backBuffer && FormatBytes(display) >= 2;
    }
    bool CheckDeviceFormat(int adapter, DeviceType, Format, uint32_t usage, ResourceType,
                           Format format) const override {
        if (!Valid(adapter)) return false;
        // The depth-stencil usage bit selects the list to search. Resource type and display format
        // play no part in the answer.
        const auto& list = (usage & kUsageDepthStencil) ? config_.depthFormats : config_.textureFormats;
        return std::find(list.begin(), list.end(), format) != list.end();
    }
    bool CheckDepthStencilMatch(int adapter, DeviceType, Format, Format, Format depth) const override {
        return Valid(adapter) && std::find(config_.depthFormats.begin(), config_.depthFormats.end(), depth) !=
                                     config_.depthFormats.end();
    }
    std::unique_ptr<Device> CreateDevice(int adapter, DeviceType, WindowHandle, uint32_t,
                                         const PresentParams& params, Result* result) override {
        Result r = Result::Ok;
        std::unique_ptr<Device> device;
        // An unknown adapter, a forced failure and an empty back buffer all end in NotAvailable
        // with a null device. The result pointer is optional.
        if (!Valid(adapter) || config_.failCreateDevice || params.backBufferWidth <= 0 ||
            params.backBufferHeight <= 0)
            r = Result::NotAvailable;
        else
            device = std::make_unique<NullDevice>(params, config_.caps, config_.videoMemoryBytes);
        if (result) *result = r;
        return device;
    }

  private:
    bool Valid(int adapter) const { return adapter >= 0 && adapter < config_.adapterCount; }
    NullSystemConfig config_;
};

}  // namespace

std::unique_ptr<System> MakeNullSystem(const NullSystemConfig& config) {
    return std::make_unique<NullSystem>(config);
}

}  // namespace plat::gfx
