# Compiler settings shared by every target of the project.
include_directories(${PROJECT_SOURCE_DIR})
add_compile_options(-Wall -Wextra)
option(QOR_WERROR "Treat compiler warnings as errors (the CI build)" OFF)
if(QOR_WERROR)
  add_compile_options(-Werror)
endif()

# Debug information is most of every test executable, and each one links the engine whole: compressed,
# a build takes a third of the disk.
add_compile_options(-gz)
add_link_options(-gz)

if(QOR_SANITIZE)
  # -O1 keeps reports exact enough while the suite runs several times faster than at -O0.
  add_compile_options(-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Line tables are all a report needs; full debug information made this build the largest on disk.
  add_compile_options(-g1)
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
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
