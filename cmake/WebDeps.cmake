# The browser build's libraries: built by scripts/web-deps into build/web/deps/prefix, from Debian's source
# packages (emscripten's ports download from the internet). Defines the same targets the desktop build
# finds on the system, so every library links the same way in both builds.
set(FACEDROP_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web/deps" CACHE PATH "scripts/web-deps' output folder")
set(_prefix "${FACEDROP_WEB_DEPS}/prefix")
foreach(lib SDL2 SDL2_image SDL2_mixer SDL2_ttf freetype sqlite3)
  if(NOT EXISTS "${_prefix}/lib/lib${lib}.a")
    message(FATAL_ERROR "${_prefix}/lib/lib${lib}.a is missing: run scripts/web-deps first")
  endif()
endforeach()

# emcc needs its writable cache at every compile and link, and Debian's node modules for its JavaScript
# tools, also when ninja runs without the preset's environment; ccache, the keys for precompiled headers
# (as in the desktop build).
set(_em_env "${CMAKE_COMMAND}" -E env "EM_CACHE=${FACEDROP_WEB_DEPS}/em-cache" EM_FROZEN_CACHE=0
            NODE_PATH=/usr/share/nodejs
            CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
if(FACEDROP_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${_em_env} "${FACEDROP_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_em_env} "${FACEDROP_CCACHE}")
else()
  set(CMAKE_C_COMPILER_LAUNCHER ${_em_env})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_em_env})
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${_em_env})

# Compiles start clang as em++ itself would, with the flags em++ adds for this build's options (`em++
# -fexceptions --cflags`, this build's cache as the system root): em++ is a python program that costs a
# third of a CPU second for every file only to start clang so. Links still go through em++. A probe file
# compiled both ways must give the same object, or every compile goes through em++.
set(_em_opts -fexceptions)
separate_arguments(_em_user UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}")
set(_em_probe_dir "${CMAKE_BINARY_DIR}/CMakeFiles/em-direct")
file(MAKE_DIRECTORY "${_em_probe_dir}")
file(WRITE "${_em_probe_dir}/probe.cpp"
     "#include <string>\n#include <stdexcept>\nint probe(int n) { try { if (n) throw std::runtime_error(std::to_string(n)); }"
     " catch (const std::exception& e) { return static_cast<int>(e.what()[0]); } return 0; }\n")
set(_em_env_run ${CMAKE_COMMAND} -E env "EM_CACHE=${FACEDROP_WEB_DEPS}/em-cache" EM_FROZEN_CACHE=0)
execute_process(COMMAND ${_em_env_run} "${CMAKE_CXX_COMPILER}" ${_em_opts} --cflags
                OUTPUT_VARIABLE _em_cflags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _em_rc)
find_program(FACEDROP_WEB_CLANGXX clang++-14)
set(_em_direct OFF)
if(_em_rc EQUAL 0 AND FACEDROP_WEB_CLANGXX)
  separate_arguments(_em_cflags_list UNIX_COMMAND "${_em_cflags}")
  file(REMOVE "${_em_probe_dir}/em.o" "${_em_probe_dir}/clang.o")
  execute_process(COMMAND ${_em_env_run} "${CMAKE_CXX_COMPILER}" ${_em_user} ${_em_opts} -std=c++20 -c probe.cpp
                          -o em.o WORKING_DIRECTORY "${_em_probe_dir}" RESULT_VARIABLE _em_rc)
  execute_process(COMMAND "${FACEDROP_WEB_CLANGXX}" ${_em_cflags_list} ${_em_user} ${_em_opts} -std=c++20 -c probe.cpp
                          -o clang.o WORKING_DIRECTORY "${_em_probe_dir}" RESULT_VARIABLE _em_rc2)
  if(_em_rc EQUAL 0 AND _em_rc2 EQUAL 0)
    file(SHA256 "${_em_probe_dir}/em.o" _em_a)
    file(SHA256 "${_em_probe_dir}/clang.o" _em_b)
    if(_em_a STREQUAL _em_b)
      set(_em_direct ON)
    endif()
  endif()
endif()
if(_em_direct)
  set(CMAKE_CXX_COMPILE_OBJECT
      "${FACEDROP_WEB_CLANGXX} ${_em_cflags} <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
else()
  message(STATUS "clang started directly does not compile as em++ does: compiling through em++")
endif()

# The link optimises the whole program once more (binaryen), the build's one long serial step: at -O2
# instead of the compiles' -O3 it takes half the time (about 55 against 110 CPU s), for the same frame
# times in bench/web and a smaller download.
add_link_options(-O2)

# A throw must unwind as on the desktop (this emcc ignores exceptions unless told).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(Threads::Threads INTERFACE IMPORTED)  # no threads in this build

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${_prefix}/lib/libsqlite3.a"
                                                 INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include")

# The header-only libraries, copied from the machine's packages (never /usr/include itself).
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include"
                                           INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
add_library(spdlog::spdlog INTERFACE IMPORTED)
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include"
                                                INTERFACE_COMPILE_DEFINITIONS SPDLOG_FMT_EXTERNAL
                                                INTERFACE_LINK_LIBRARIES fmt::fmt)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include")
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include")

# SDL2 with its satellites, under the name pkg-config gives them on the desktop.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include/SDL2;${_prefix}/include"
  INTERFACE_LINK_LIBRARIES
    "${_prefix}/lib/libSDL2_ttf.a;${_prefix}/lib/libfreetype.a;${_prefix}/lib/libSDL2_image.a;${_prefix}/lib/libSDL2_mixer.a;${_prefix}/lib/libSDL2.a")

# This emcc's C++ library has only <experimental/coroutine>: a shim maps the standard names onto it.
include(CheckIncludeFileCXX)
set(CMAKE_REQUIRED_FLAGS "-std=c++20")
check_include_file_cxx(coroutine FACEDROP_HAS_COROUTINE)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT FACEDROP_HAS_COROUTINE)
  include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/engine/platform/web/compat")
endif()
