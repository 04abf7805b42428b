/*
 * Writes an Image to a file as an 8-bit RGB PNG through libpng. write_png checks the size, opens
 * the file and builds one row pointer per image row, then hands these to encode, which drives
 * libpng. libpng reports a failure by calling on_png_error, which stores the message in the
 * caller's `error` string and jumps back to the setjmp in encode; encode then frees the encoder
 * and returns false. The file is closed explicitly at the end so that a failed final flush is also
 * reported.
 */
#include "bench/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tarnwick::bench {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp; the message is kept for the caller.
void on_png_error(png_structp png, png_const_charp message)
{
    // This is the caller's `error` string, registered as the error pointer when the write struct
    // is created in encode.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // Does not return: control resumes at the setjmp in encode, which then sees 1.
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Everything that must survive the longjmp stays outside this function's locals.
bool encode(std::FILE* file, const Image& image, const std::vector<png_bytep>& rows, PngCompression compression,
            std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    if (png == nullptr) {
        error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first reached, and nonzero only after on_png_error jumps back, by
    // which time `error` holds libpng's message.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Fast means level 1 with no row filtering; best leaves libpng's defaults.
    if (compression == PngCompression::fast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Image& image, std::string& error, PngCompression compression)
{
    if (image.width() <= 0 || image.height() <= 0) {
        error = "an empty picture has no PNG form";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    // The image bytes must be packed RGB rows: with width 100 the stride is 300, so row 2 starts
    // at byte 600.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
    const std::size_t stride = static_cast<std::size_t>(image.width()) * 3;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = const_cast<png_bytep>(image.bytes().data() + row * stride);
    }
    if (!encode(file.get(), image, rows, compression, error)) {
        return false;
    }
    // Released first so FileCloser does not close it a second time; an error on any earlier return
    // is still closed by FileCloser.
    if (std::fclose(file.release()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
