// SDL's image, font and sound libraries are opened when first used instead of linked. A headless run that
// draws nothing and plays no sound then never loads them, nor the thirty-odd libraries they bring (image
// codecs, a synthesizer, font shaping, sound decoders): some 4 MB of resident pages of a 23 MB process.
// Every function of theirs that the engine calls is defined here with the library's signature and hands
// the call to the library's own, looked up on the first call. A library that cannot be opened is reported
// once; its functions then fail as the library's do (null, -1, with SDL's error set) and the engine's usual
// fallbacks apply (no sound, no text, no pictures). The browser build links them (static libraries).
#if !defined(__EMSCRIPTEN__)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "engine/log/Log.h"

namespace engine::extension_libraries {

class Library {
 public:
  Library(const char* soname, const char* what) : _soname(soname), _what(what) {}

  // The library's function `name`, or nullptr (with SDL's error set) when the library or the function is
  // missing. Thread-safe: images are decoded on background threads too.
  void* Symbol(const char* name) {
    std::call_once(_opened, [this] {
      _handle = dlopen(_soname, RTLD_NOW | RTLD_LOCAL);
      if (!_handle) {
        const char* why = dlerror();
        engine::Log::Errorf("cannot load {} ({}): {}; the game goes on without {}", _soname, _what,
                            why ? why : "unknown error", _what);
      }
    });
    if (!_handle) {
      SDL_SetError("%s is not available", _soname);
      return nullptr;
    }
    void* fn = dlsym(_handle, name);
    if (!fn) SDL_SetError("%s has no %s", _soname, name);
    return fn;
  }

 private:
  const char* _soname;
  const char* _what;
  std::once_flag _opened;
  void* _handle = nullptr;
};

inline Library& Image() {
  static Library lib("libSDL2_image-2.0.so.0", "pictures");
  return lib;
}
inline Library& Font() {
  static Library lib("libSDL2_ttf-2.0.so.0", "text");
  return lib;
}
inline Library& Sound() {
  static Library lib("libSDL2_mixer-2.0.so.0", "sound");
  return lib;
}

template <typename Fn>
Fn Find(Library& lib, const char* name) {
  return reinterpret_cast<Fn>(lib.Symbol(name));
}

}  // namespace engine::extension_libraries

// One forwarding definition per function: FORWARD for those returning a value (`failed` when the library
// is missing), FORWARD_VOID for the others.
#define FORWARD(lib, ret, name, params, args, failed)                                                       \
  extern "C" ret SDLCALL name params {                                                                      \
    static const auto fn =                                                                                  \
        engine::extension_libraries::Find<ret(SDLCALL*) params>(engine::extension_libraries::lib(), #name); \
    return fn ? fn args : failed;                                                                           \
  }
#define FORWARD_VOID(lib, name, params, args)                                                                \
  extern "C" void SDLCALL name params {                                                                      \
    static const auto fn =                                                                                   \
        engine::extension_libraries::Find<void(SDLCALL*) params>(engine::extension_libraries::lib(), #name); \
    if (fn) fn args;                                                                                         \
  }

FORWARD(Image, int, IMG_Init, (int flags), (flags), 0)
FORWARD(Image, SDL_Surface*, IMG_Load, (const char* file), (file), nullptr)
FORWARD(Image, SDL_Surface*, IMG_Load_RW, (SDL_RWops * src, int freesrc), (src, freesrc), nullptr)
FORWARD(Image, int, IMG_SavePNG, (SDL_Surface * surface, const char* file), (surface, file), -1)

FORWARD(Font, int, TTF_Init, (void), (), -1)
FORWARD(Font, int, TTF_WasInit, (void), (), 0)
FORWARD(Font, TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize), nullptr)
FORWARD(Font, TTF_Font*, TTF_OpenFontRW, (SDL_RWops * src, int freesrc, int ptsize), (src, freesrc, ptsize),
        nullptr)
FORWARD_VOID(Font, TTF_CloseFont, (TTF_Font * font), (font))
FORWARD_VOID(Font, TTF_SetFontStyle, (TTF_Font * font, int style), (font, style))
FORWARD_VOID(Font, TTF_SetFontWrappedAlign, (TTF_Font * font, int align), (font, align))
FORWARD(Font, int, TTF_FontHeight, (const TTF_Font* font), (font), 0)
FORWARD(Font, int, TTF_FontLineSkip, (const TTF_Font* font), (font), 0)
FORWARD(Font, int, TTF_SizeUTF8, (TTF_Font * font, const char* text, int* w, int* h), (font, text, w, h), -1)
FORWARD(Font, SDL_Surface*, TTF_RenderUTF8_Blended, (TTF_Font * font, const char* text, SDL_Color fg),
        (font, text, fg), nullptr)
FORWARD(Font, SDL_Surface*, TTF_RenderUTF8_Blended_Wrapped,
        (TTF_Font * font, const char* text, SDL_Color fg, Uint32 wrapLength), (font, text, fg, wrapLength),
        nullptr)

FORWARD(Sound, int, Mix_Init, (int flags), (flags), 0)
FORWARD_VOID(Sound, Mix_Quit, (void), ())
FORWARD(Sound, int, Mix_OpenAudioDevice,
        (int frequency, Uint16 format, int channels, int chunksize, const char* device, int allowed_changes),
        (frequency, format, channels, chunksize, device, allowed_changes), -1)
FORWARD_VOID(Sound, Mix_CloseAudio, (void), ())
FORWARD(Sound, int, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels),
        (frequency, format, channels), 0)
FORWARD(Sound, int, Mix_AllocateChannels, (int numchans), (numchans), 0)
FORWARD(Sound, Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops * src, int freesrc), (src, freesrc), nullptr)
FORWARD(Sound, Mix_Chunk*, Mix_QuickLoad_RAW, (Uint8 * mem, Uint32 len), (mem, len), nullptr)
FORWARD_VOID(Sound, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
FORWARD(Sound, int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops), -1)
FORWARD(Sound, int, Mix_Volume, (int channel, int volume), (channel, volume), 0)
FORWARD(Sound, int, Mix_HaltChannel, (int channel), (channel), 0)
FORWARD_VOID(Sound, Mix_Pause, (int channel), (channel))
FORWARD_VOID(Sound, Mix_Resume, (int channel), (channel))
FORWARD(Sound, int, Mix_Paused, (int channel), (channel), 0)
FORWARD(Sound, int, Mix_Playing, (int channel), (channel), 0)

#endif  // !__EMSCRIPTEN__
