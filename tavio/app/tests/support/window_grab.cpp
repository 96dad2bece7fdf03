#include "tavio/app/tests/support/window_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace tavio::testing {
namespace {

// The 8-bit value of one colour channel of a pixel, from the image's mask for it.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  const unsigned long top = mask >> std::countr_zero(mask);
  return static_cast<std::uint8_t>(value * 255 / top);
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

WindowGrab::WindowGrab(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

WindowGrab::~WindowGrab() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<PpmImage> WindowGrab::region(const std::string& window, int left, int top, unsigned width,
                                           unsigned height) {
  if (display_ == nullptr) return std::nullopt;
  Window id = 0;
  try {
    id = std::stoul(window);
  } catch (...) {
    return std::nullopt;
  }
  // A window that is gone or not mapped yet answers with an X error: no picture, not an exit.
  XErrorHandler previous = XSetErrorHandler(ignore_errors);
  XImage* image = XGetImage(display_, id, left, top, width, height, AllPlanes, ZPixmap);
  XSync(display_, False);
  XSetErrorHandler(previous);
  if (image == nullptr) return std::nullopt;
  PpmImage pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.rgb.reserve(std::size_t{width} * height * 3);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      pixels.rgb.push_back(channel(pixel, image->red_mask));
      pixels.rgb.push_back(channel(pixel, image->green_mask));
      pixels.rgb.push_back(channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace tavio::testing
