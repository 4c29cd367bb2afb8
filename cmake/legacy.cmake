# The legacy deliverables (build/dist/*.mexglx, *.mexw32, pairstash.mexmaci64),
# built with Debian's cross toolchains by legacy/build.sh, and their tests.
set(LEGACY_OUT ${CMAKE_BINARY_DIR}/legacy)
set(DIST_OUT ${CMAKE_BINARY_DIR}/dist)
file(GLOB_RECURSE LEGACY_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/host/*.h ${CMAKE_SOURCE_DIR}/host/*.c ${CMAKE_SOURCE_DIR}/host/*.cpp
  ${CMAKE_SOURCE_DIR}/projection/* ${CMAKE_SOURCE_DIR}/lbfgs/* ${CMAKE_SOURCE_DIR}/legacy/*
  ${CMAKE_SOURCE_DIR}/tests/runner/* ${CMAKE_SOURCE_DIR}/tests/support/*)
set(LEGACY_FILES
  ${DIST_OUT}/boxclamp.mexglx ${DIST_OUT}/ballshrink.mexglx
  ${DIST_OUT}/boxclamp.mexw32 ${DIST_OUT}/ballshrink.mexw32
  ${DIST_OUT}/pairstash.mexmaci64)
add_custom_command(
  OUTPUT ${LEGACY_FILES}
  COMMAND bash ${CMAKE_SOURCE_DIR}/legacy/build.sh ${CMAKE_SOURCE_DIR} ${LEGACY_OUT} ${DIST_OUT}
  DEPENDS ${LEGACY_INPUTS}
  COMMENT "Building the legacy deliverables into build/dist"
  VERBATIM)
add_custom_target(legacy ALL DEPENDS ${LEGACY_FILES})

add_test(NAME legacy_structure COMMAND bash ${CMAKE_SOURCE_DIR}/legacy/check_structure.sh ${DIST_OUT})
add_test(NAME mexglx_case_table
  COMMAND bash ${CMAKE_SOURCE_DIR}/legacy/run_linux32.sh ${LEGACY_OUT} ${CASES_DIR}/projection.cases)
add_test(NAME mexw32_case_table
  COMMAND bash ${CMAKE_SOURCE_DIR}/legacy/run_win32.sh ${LEGACY_OUT} ${CASES_DIR}/projection.cases)
# A cold machine first makes the emulated PC's disk (a few minutes, once).
set_tests_properties(mexw32_case_table PROPERTIES TIMEOUT 1800)
if(CASE_RUNNER_MACHO)
  add_executable(macho_loader_tests tests/macho/macho_loader_test.cpp tests/macho/macho_loader.cpp)
  target_compile_definitions(macho_loader_tests PRIVATE MACHO_BUNDLE="${DIST_OUT}/pairstash.mexmaci64")
  target_link_libraries(macho_loader_tests PRIVATE GTest::gtest_main pthread)
  add_dependencies(macho_loader_tests legacy)
  add_test(NAME macho_loader_tests COMMAND macho_loader_tests)
  add_test(NAME macos_bundle_case_table
    COMMAND case_runner --skip-copied --host-dir ${CMAKE_BINARY_DIR}/native ${DIST_OUT} .mexmaci64 ${CASES_DIR}/pairstash.cases)
endif()
