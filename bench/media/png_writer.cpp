#include "bench/media/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace tarnwick::bench {

namespace {

struct Target {
    OutputFile* file;
    std::string* error;
};

// libpng reports errors by longjmp; the message is kept for the caller.
void on_png_error(png_structp png, png_const_charp message)
{
    auto* target = static_cast<Target*>(png_get_error_ptr(png));
    if (target->error->empty()) {
        *target->error = message;
    }
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, png_size_t size)
{
    auto* target = static_cast<Target*>(png_get_io_ptr(png));
    if (!target->file->write(data, size)) {
        png_error(png, "the file could not be written");
    }
}

void on_png_flush(png_structp) {}

// Everything that must survive the longjmp stays outside this function's locals.
bool encode(Target& target, const Image& image, const std::vector<png_bytep>& rows)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, on_png_error, on_png_warning);
    if (png == nullptr) {
        *target.error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &target, on_png_write, on_png_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(OutputFile& file, const Image& image, std::string& error)
{
    if (image.width() <= 0 || image.height() <= 0) {
        error = "an empty picture has no PNG form";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
    const std::size_t stride = static_cast<std::size_t>(image.width()) * 3;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = const_cast<png_bytep>(image.bytes().data() + row * stride);
    }
    std::string reason;
    Target target{&file, &reason};
    if (!encode(target, image, rows)) {
        // A failed write knows its reason better than the encoder.
        error = file.failed() ? file.error() : reason;
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const Image& image, std::string& error)
{
    OutputFile file;
    return file.open(path, error) && write_png(file, image, error) && file.commit(error);
}

}  // namespace tarnwick::bench
