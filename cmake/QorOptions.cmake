# Compiler settings shared by every target of the project.
include_directories(${PROJECT_SOURCE_DIR})
add_compile_options(-Wall -Wextra)
option(QOR_WERROR "Treat compiler warnings as errors (the CI build)" OFF)
if(QOR_WERROR)
  add_compile_options(-Werror)
endif()

if(QOR_DEBUG_INFO)
  # Debug information is most of every test executable, and each one links the engine whole:
  # compressed, a build takes a third of the disk.
  add_compile_options(-gz)
  add_link_options(-gz)
else()
  # A build that only runs the tests (CI) compiles a third faster and links several times faster
  # without it; -g0 comes after the build type's -g.
  add_compile_options(-g0)
endif()

# lld links the test executables, each with the whole engine, several times faster than GNU ld.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QOR_HAVE_LLD)
if(QOR_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(QOR_SANITIZE)
  # -O1 keeps reports exact enough while the suite runs several times faster than at -O0.
  add_compile_options(-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(QOR_DEBUG_INFO)
    # Line tables are all a report needs; full debug information made this build the largest on disk.
    add_compile_options(-g1)
  endif()
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's vptr check rejects a legal pointer-to-member call through the base of a derived loader
    # (LoaderAction on a GL loader); clang, which builds the fuzz targets, still checks it.
    add_compile_options(-fno-sanitize=vptr)
  endif()
endif()

if(QOR_TSAN)
  if(QOR_SANITIZE)
    message(FATAL_ERROR "QOR_TSAN and QOR_SANITIZE cannot be combined")
  endif()
  add_compile_options(-O1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QOR_FUZZ)
  # Undefined behaviour stops the run as a crash does, so that the fuzzer saves the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every target compiles in batches of files: most of a file's time goes into parsing the same
# headers, so both CI builds take far less time (-DCMAKE_UNITY_BUILD=OFF compiles file by file).
# File-local names therefore need names of their own in each library and executable.  GCC takes a
# batched file's local types for a header's, hence the warning left out.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
