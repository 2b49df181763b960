# Every third-party library comes from Debian's packages (scripts/setup installs them).
# See docs/dependencies.md for why each one is here and how it is found.
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(nlohmann_json REQUIRED)
# Text measurement and the glyph atlas of the UI toolkit.
find_package(Freetype REQUIRED)
find_package(PkgConfig REQUIRED)
# stb: the Debian library carries the implementations (never define STB_*_IMPLEMENTATION).
pkg_check_modules(stb REQUIRED IMPORTED_TARGET stb)
# The desktop backend: window, input and GL context through SDL2, GL functions through libepoxy.
find_package(SDL2 CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
# The immediate-mode GUI of the desktop debug overlay (a static library with its SDL2 and GL3 backends).
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
# Bullet: the collision module only (BulletCollision + LinearMath). Module mode, because
# Debian's config file has wrong paths; the headers are marked system so their warnings stay out.
find_package(Bullet REQUIRED)
add_library(Bullet::Collision INTERFACE IMPORTED)
target_include_directories(Bullet::Collision SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(Bullet::Collision INTERFACE ${BULLET_COLLISION_LIBRARY} ${BULLET_MATH_LIBRARY})
# Audio: OpenAL Soft for output (the OpenAL driver only), libsndfile to decode clips.
find_package(OpenAL REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(CURL REQUIRED)
# Lua 5.4, the C++ build: a Lua error is a C++ exception, so destructors in bound functions run.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4-c++)
# Standalone Asio (header-only, no CMake file): the TCP client, the development game server.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(parapet_asio INTERFACE)
# /usr/include is searched already (and must not become -isystem: it breaks libstdc++'s include_next).
if(NOT ASIO_INCLUDE_DIR STREQUAL "/usr/include")
  target_include_directories(parapet_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
endif()
target_compile_definitions(parapet_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(parapet_asio INTERFACE Threads::Threads)
# The hot update: XML files with XPath queries, and MD5 digests through OpenSSL's EVP.
find_package(pugixml REQUIRED)
# cpp-httplib: the test HTTP server and the development log server. Not header-only: its
# compile flags (OpenSSL, zlib, brotli) must match the shared library, so the pkg-config
# target carries them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)  # the HTTPS test server and its throw-away certificates
if(PARAPET_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PARAPET_BENCH)
  find_package(benchmark REQUIRED)
endif()
