/*
 * Repacks the frame's 32-bit pixels into a tight three-byte buffer, then passes it to libpng's
 * simplified write API.
 */
#include "png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tunnelux_tools {

bool writePng(const tunnelux::FrameBuffer& fb, const std::string& path) {
    std::vector<unsigned char> rgb(static_cast<size_t>(fb.width) * fb.height * 3);
    // Relies on `color` holding at most width * height pixels, the size `rgb` was given.
    for (size_t i = 0; i < fb.color.size(); ++i) {
        uint32_t c = fb.color[i];
        // Shifts make the byte order independent of the host: 0x00FF8040 becomes FF, 80, 40.
        rgb[i * 3 + 0] = static_cast<unsigned char>((c >> 16) & 0xFF);
        rgb[i * 3 + 1] = static_cast<unsigned char>((c >> 8) & 0xFF);
        rgb[i * 3 + 2] = static_cast<unsigned char>(c & 0xFF);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(fb.width);
    image.height = static_cast<png_uint_32>(fb.height);
    image.format = PNG_FORMAT_RGB;
    // The 0 keeps samples 8-bit; the positive stride means top row first, without row padding.
    int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), fb.width * 3, nullptr);
    png_image_free(&image);
    return ok != 0;
}

}  // namespace tunnelux_tools
