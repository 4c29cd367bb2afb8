# Writes what the CMake targets compile each module from, for the manifest
# check (tests/manifest/check_builds.sh), and adds that check as a test.
# target_relative_sources(TARGET OUT [EXCLUDE regex]): the target's sources
# relative to the project, as one space-separated string.
function(target_relative_sources target out)
  get_target_property(sources ${target} SOURCES)
  if(ARGC GREATER 3)
    list(FILTER sources EXCLUDE REGEX "${ARGV3}")
  endif()
  set(result)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    list(APPEND result ${relative})
  endforeach()
  string(REPLACE ";" " " result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(report "")
target_relative_sources(conetools_kernels kernels)
string(APPEND report "kernels: ${kernels}\n")
foreach(module IN LISTS CONETOOLS_MODULES)
  target_relative_sources(${module}_native native)
  string(APPEND report "native ${module}: ${native}\n")
  if(TARGET ${module}_octave)
    target_relative_sources(${module}_octave octave)
    string(APPEND report "octave ${module}: ${octave}\n")
  endif()
  if(TARGET ${module}_fuzz)
    # The fuzz target also holds the fuzzer and the stand-in host, and
    # links the kernels compiled for the fuzzers.
    target_relative_sources(${module}_fuzz fuzz EXCLUDE "(^|/)tests/")
    target_relative_sources(fuzz_kernels fuzz_kernels)
    string(APPEND report "fuzz ${module}: ${fuzz} ${fuzz_kernels}\n")
  endif()
endforeach()
# The code-generation flags the kernels get, warnings and the sanitizer
# builds' instrumentation aside.
get_target_property(kernel_options conetools_kernels COMPILE_OPTIONS)
list(FILTER kernel_options INCLUDE REGEX "^-f")
list(FILTER kernel_options EXCLUDE REGEX "sanitize|omit-frame-pointer")
list(REMOVE_DUPLICATES kernel_options)
string(REPLACE ";" " " kernel_options "${kernel_options}")
string(APPEND report "flags: ${kernel_options}\n")
file(WRITE ${CMAKE_BINARY_DIR}/manifest/cmake.txt "${report}")

add_test(NAME manifest_check
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/manifest/check_builds.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
