# The kernel tests and the kept fuzz inputs on an emulated processor with
# AVX-512 (emulated/avx512_pc), so that the AVX-512 paths are checked bit for
# bit on machines whose processors lack them: kernel_tests, and each
# projection's fuzz check driven over the kept inputs by replay_main.cpp.
foreach(module boxclamp ballshrink)
  conetools_sources(module_sources ${CONETOOLS_${module}_ENTRY} ${CONETOOLS_HOST_SOURCES})
  add_executable(${module}_replay ${ENTRY_CHECK_SOURCES} tests/fuzz/replay_main.cpp ${module_sources})
  target_link_libraries(${module}_replay PRIVATE conetools_kernels)
  target_include_directories(${module}_replay PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${CONETOOLS_INCLUDE_DIR})
  target_compile_definitions(${module}_replay PRIVATE FUZZ_MODULE="${module}" STANDIN_BUILDING)
endforeach()
add_test(NAME avx512_emulated
  COMMAND bash ${PROJECT_SOURCE_DIR}/emulated/avx512_pc/run_tests.sh ${CASES_DIR} $<TARGET_FILE:kernel_tests>
          ${PROJECT_SOURCE_DIR}/tests/fuzz $<TARGET_FILE:boxclamp_replay> $<TARGET_FILE:ballshrink_replay>)
# A first run on a machine makes the PC's Debian 13 folder (a few minutes).
set_tests_properties(avx512_emulated PROPERTIES TIMEOUT 3600)
