# Project-wide compile settings and the helpers that declare modules and test programs.

add_library(parapet_options INTERFACE)
target_compile_features(parapet_options INTERFACE cxx_std_20)
target_include_directories(parapet_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_compile_definitions(parapet_options INTERFACE GLM_FORCE_LEFT_HANDED GLM_ENABLE_EXPERIMENTAL)
target_compile_options(parapet_options INTERFACE -Wall -Wextra -Wpedantic)
# Shadowed names, lossy or sign-changing conversions, C casts, and class hierarchies that
# delete or hide wrongly: on by default (and errors with PARAPET_WERROR).
if(PARAPET_STRICT_WARNINGS)
  target_compile_options(parapet_options INTERFACE -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual)
endif()
if(PARAPET_WERROR)
  target_compile_options(parapet_options INTERFACE -Werror)
endif()
# g++ 12 at -O2/-O3 reports -Wrestrict on plain std::string concatenation inside libstdc++
# (a known false positive that would bury real warnings); it is off for those compilers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(parapet_options INTERFACE -Wno-restrict)
endif()
if(PARAPET_SANITIZE)
  target_compile_options(parapet_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(parapet_options INTERFACE -fsanitize=address,undefined)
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
  file(GLOB sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_DEPS} ${T_SUPPORT} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${T_LABEL}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
