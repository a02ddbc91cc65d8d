// Image files: decoding to pixels, reading only the size, and writing PNG. Implemented with SDL_image
// (engine/render/sdl/SdlImageCodec.cpp).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

// Decodes encoded image bytes (PNG, JPEG, ...). False, with the reason, on bad data.
bool DecodeImage(std::string_view bytes, PixelBuffer& out, std::string* error = nullptr);
bool DecodeImageFile(const std::filesystem::path& path, PixelBuffer& out, std::string* error = nullptr);
// Readies the decoders once, on the main thread, before images are decoded on other threads (their
// first use would otherwise set them up from two threads at once).
void PrepareImageDecodingOnThreads();
// Width and height of encoded image bytes; reads only the header of a PNG (other formats are decoded).
bool ReadImageSize(std::string_view bytes, int& width, int& height, std::string* error = nullptr);
// Writes a PNG, replacing the file through a temporary one so a reader never sees half a file.
bool SavePng(const PixelBuffer& pixels, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace engine
