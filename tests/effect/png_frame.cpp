/*
 * Converts between packed 32-bit pixels and rows of RGB bytes, leaving the file work to libpng's
 * simplified API; both directions use the same byte order, and the top byte of a pixel is not
 * stored.
 */
#include "png_frame.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tunnelux {

bool writePngFrame(const FrameBuffer& fb, const std::string& path) {
    std::vector<uint8_t> rgb(fb.color.size() * 3);
    for (size_t i = 0; i < fb.color.size(); ++i) {
        // The cast keeps the low 8 bits after each shift: 0x00102030 becomes the bytes 0x10, 0x20,
        // 0x30.
        rgb[3 * i + 0] = static_cast<uint8_t>(fb.color[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(fb.color[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(fb.color[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(fb.width);
    image.height = static_cast<png_uint_32>(fb.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool readPngFrame(const std::string& path, FrameBuffer& fb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must follow the header read, which fills in the file's own format, and precede
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // Replaced only after decoding succeeds, so a failed read leaves the caller's frame as it was.
    fb = FrameBuffer(static_cast<int>(image.width), static_cast<int>(image.height));
    for (size_t i = 0; i < fb.color.size(); ++i)
        fb.color[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    return true;
}

}  // namespace tunnelux
