# Project-wide compile settings and the helpers that declare modules and test programs.

add_library(parapet_options INTERFACE)
target_compile_features(parapet_options INTERFACE cxx_std_20)
target_include_directories(parapet_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_compile_definitions(parapet_options INTERFACE GLM_FORCE_LEFT_HANDED GLM_ENABLE_EXPERIMENTAL)
target_compile_options(parapet_options INTERFACE -Wall -Wextra -Wpedantic)
# Shadowed names, lossy or sign-changing conversions, C casts, and class hierarchies that
# delete or hide wrongly: on by default (and errors with PARAPET_WERROR).
if(PARAPET_STRICT_WARNINGS)
  target_compile_options(parapet_options INTERFACE -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
  # The conversion pair guards the product code; test programs (PARAPET_TEST_PROGRAM) index
  # vectors and build fixtures with int counters freely.
  target_compile_options(parapet_options INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:PARAPET_TEST_PROGRAM>>>:-Wconversion$<SEMICOLON>-Wsign-conversion>)
endif()
if(PARAPET_WERROR)
  target_compile_options(parapet_options INTERFACE -Werror)
endif()
# g++ 12 at -O2/-O3 reports -Wrestrict on plain std::string concatenation inside libstdc++
# (a known false positive that would bury real warnings); it is off for those compilers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(parapet_options INTERFACE -Wno-restrict)
endif()
if(PARAPET_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PARAPET_FUZZ needs clang (the fuzz preset uses clang++-16)")
  endif()
  # Coverage for the fuzzer in every library, the sanitizers with it; the fuzz targets add the
  # fuzzer's main when they link.
  target_compile_options(parapet_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(parapet_options INTERFACE -fsanitize=address,undefined)
endif()
if(PARAPET_SANITIZE)
  target_compile_options(parapet_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(parapet_options INTERFACE -fsanitize=address,undefined)
endif()
# ThreadSanitizer (the tsan preset): only the threaded test programs are built (the list
# PARAPET_TSAN_TESTS in tests/CMakeLists.txt, built together by the target tsan_tests).
option(PARAPET_TSAN "Build with ThreadSanitizer" OFF)
if(PARAPET_TSAN)
  if(PARAPET_SANITIZE)
    message(FATAL_ERROR "PARAPET_TSAN and PARAPET_SANITIZE cannot be combined")
  endif()
  target_compile_options(parapet_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(parapet_options INTERFACE -fsanitize=thread)
  # Asio's fenced blocks are fences ThreadSanitizer cannot model; its scheduler's own mutex
  # already orders handlers, so they go in this build.
  target_compile_definitions(parapet_asio INTERFACE ASIO_DISABLE_FENCED_BLOCK)
endif()

# parapet_module(<target> DIR <dir> [DEPS <targets...>])
# One static library per source folder, so a module and its tests build on their own.
function(parapet_module target)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC parapet_options ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE parapet_options ${M_DEPS})
  endif()
endfunction()

# parapet_test(<name> DIR <dir> LABEL <label> [SUPPORT <target>] [DEPS <targets...>])
# One test program per tested folder; each GoogleTest case becomes a CTest test. SUPPORT is the
# harness library (default parapet_test_support; engine tests take the engine-only one).
function(parapet_test name)
  cmake_parse_arguments(T "" "DIR;LABEL;SUPPORT" "DEPS" ${ARGN})
  if(NOT T_SUPPORT)
    set(T_SUPPORT parapet_test_support)
  endif()
  if(PARAPET_TSAN AND NOT name IN_LIST PARAPET_TSAN_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(PARAPET_TSAN)
    add_dependencies(tsan_tests ${name})
  endif()
  target_link_libraries(${name} PRIVATE ${T_DEPS} ${T_SUPPORT} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES PARAPET_TEST_PROGRAM ON)  # see the strict warnings above
  set(extra_properties)
  if(PARAPET_SANITIZE AND T_LABEL STREQUAL "render")
    # LeakSanitizer's exit-time scan crashes on the dynamic TLS of Mesa's driver under this
    # glibc (a bogus DTLS range, depending on layout), so programs that load a GL driver keep
    # AddressSanitizer but skip the leak check; every other program is leak-checked.
    set(extra_properties ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${T_LABEL} ${extra_properties}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
