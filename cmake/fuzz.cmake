# One libFuzzer target per module: the entry, its kernel and the stand-in
# host in one binary under AddressSanitizer and UndefinedBehaviorSanitizer,
# seeded from the shared case table.
# FUZZ_SANITIZERS empty gives targets several times faster, for runs of
# many millions of inputs; the stand-in host's guards still catch writes
# outside an array.
set(FUZZ_SANITIZERS "address,undefined" CACHE STRING "Sanitizers the fuzz targets run under, beside the fuzzer")
if(FUZZ_SANITIZERS)
  set(FUZZ_FLAGS -fsanitize=fuzzer,${FUZZ_SANITIZERS} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
else()
  set(FUZZ_FLAGS -fsanitize=fuzzer)
endif()
add_executable(write_seeds tests/fuzz/write_seeds.cpp tests/fuzz/fuzz_input.cpp tests/support/case_table.cpp)
target_include_directories(write_seeds PRIVATE ${PROJECT_SOURCE_DIR})

# Each target compiles its module's entry and host code with the fuzzer's
# instrumentation, beside the stand-in host, and links every kernel (the
# check compares with both rules), compiled so once for all targets.
conetools_sources(fuzz_kernel_sources ${CONETOOLS_KERNEL_SOURCES})
add_library(fuzz_kernels OBJECT ${fuzz_kernel_sources})
target_include_directories(fuzz_kernels PRIVATE ${PROJECT_SOURCE_DIR}/${CONETOOLS_INCLUDE_DIR})
target_compile_options(fuzz_kernels PRIVATE ${FUZZ_FLAGS})
foreach(module IN LISTS CONETOOLS_MODULES)
  conetools_sources(module_sources ${CONETOOLS_${module}_ENTRY} ${CONETOOLS_HOST_SOURCES})
  add_executable(${module}_fuzz ${ENTRY_CHECK_SOURCES} ${module_sources})
  target_link_libraries(${module}_fuzz PRIVATE fuzz_kernels)
  target_include_directories(${module}_fuzz PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${CONETOOLS_INCLUDE_DIR})
  target_compile_definitions(${module}_fuzz PRIVATE FUZZ_MODULE="${module}" STANDIN_BUILDING)
  target_compile_options(${module}_fuzz PRIVATE ${FUZZ_FLAGS})
  target_link_options(${module}_fuzz PRIVATE ${FUZZ_FLAGS})
  set(seeds ${CMAKE_BINARY_DIR}/seeds/${module})
  add_custom_command(OUTPUT ${seeds}/seed-0
    COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
    COMMAND write_seeds ${module} ${seeds} ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases
    DEPENDS write_seeds ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases)
  add_custom_target(${module}_seeds ALL DEPENDS ${seeds}/seed-0)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/corpus/${module})
  # Inputs that once found a fault or that reach a form the corpus does not
  # (groups laid out as slices of x), and the corpus a long run kept
  # (minimized), run first, every time.
  set(kept)
  foreach(folder regressions corpus)
    if(EXISTS ${PROJECT_SOURCE_DIR}/tests/fuzz/${folder}/${module})
      list(APPEND kept ${PROJECT_SOURCE_DIR}/tests/fuzz/${folder}/${module})
    endif()
  endforeach()
  add_test(NAME ${module}_fuzz
    COMMAND ${module}_fuzz -max_total_time=${FUZZ_SECONDS} -print_final_stats=1 -timeout=10 -rss_limit_mb=4096
            ${CMAKE_BINARY_DIR}/corpus/${module} ${seeds} ${kept})
endforeach()
