# One libFuzzer target per module: the entry, its kernel and the stand-in
# host in one binary under AddressSanitizer and UndefinedBehaviorSanitizer,
# seeded from the shared case table.
set(FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_executable(write_seeds tests/fuzz/write_seeds.cpp tests/fuzz/fuzz_input.cpp tests/support/case_table.cpp)

set(FUZZ_COMMON tests/fuzz/entry_fuzz.cpp tests/fuzz/fuzz_input.cpp tests/support/case_table.cpp
    tests/support/standin_inputs.cpp host/standin/standin_arrays.cpp host/standin/standin_errors.cpp
    host/host_errors.cpp ${KERNEL_SOURCES})
set(FUZZ_ENTRY_boxclamp projection/boxclamp.cpp projection/projection_entry.cpp)
set(FUZZ_ENTRY_ballshrink projection/ballshrink.cpp projection/projection_entry.cpp)
set(FUZZ_ENTRY_pairstash lbfgs/pairstash.cpp)

foreach(module boxclamp ballshrink pairstash)
  add_executable(${module}_fuzz ${FUZZ_COMMON} ${FUZZ_ENTRY_${module}})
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
  add_test(NAME ${module}_fuzz
    COMMAND ${module}_fuzz -max_total_time=${FUZZ_SECONDS} -print_final_stats=1 -timeout=10 -rss_limit_mb=4096
            ${CMAKE_BINARY_DIR}/corpus/${module} ${seeds})
endforeach()
