# The cross-built deliverables (the legacy builds in build/dist/legacy:
# *.mexglx, *.mexw32 and the bundle pairstash.mexmaci64, kept apart so that
# no one takes them for the current ones; and the current-interface modules
# in build/matlab),
# built with Debian's cross toolchains by crossbuild/build.sh, and their
# tests: each runs the case table for real.
set(CROSSBUILD_OUT ${CMAKE_BINARY_DIR}/crossbuild)
set(DIST_OUT ${CMAKE_BINARY_DIR}/dist)
set(LEGACY_OUT ${DIST_OUT}/legacy)
file(GLOB_RECURSE CROSSBUILD_INPUTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/host/* ${PROJECT_SOURCE_DIR}/include/* ${PROJECT_SOURCE_DIR}/entries/*
  ${PROJECT_SOURCE_DIR}/kernels/* ${PROJECT_SOURCE_DIR}/crossbuild/* ${PROJECT_SOURCE_DIR}/tests/runner/*
  ${PROJECT_SOURCE_DIR}/tests/support/* ${PROJECT_SOURCE_DIR}/tests/standin/* ${PROJECT_SOURCE_DIR}/tests/macho/*)
set(LEGACY_FILES
  ${LEGACY_OUT}/boxclamp.mexglx ${LEGACY_OUT}/ballshrink.mexglx
  ${LEGACY_OUT}/boxclamp.mexw32 ${LEGACY_OUT}/ballshrink.mexw32
  ${LEGACY_OUT}/pairstash.mexmaci64)
set(CROSSBUILD_FILES ${LEGACY_FILES})
foreach(module IN LISTS CONETOOLS_MODULES)
  list(APPEND CROSSBUILD_FILES ${MATLAB_OUT}/${module}.mexa64 ${MATLAB_OUT}/${module}.mexw64
       ${MATLAB_OUT}/${module}.mexmaci64 ${MATLAB_OUT}/${module}.mexmaca64)
endforeach()
add_custom_command(
  OUTPUT ${CROSSBUILD_FILES}
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/build.sh ${PROJECT_SOURCE_DIR} ${CROSSBUILD_OUT} ${LEGACY_OUT} ${MATLAB_OUT}
  DEPENDS ${CROSSBUILD_INPUTS} ${CONETOOLS_MANIFEST}
  COMMENT "Cross-building the legacy deliverables into build/dist/legacy and the current-interface modules into build/matlab"
  VERBATIM)
add_custom_target(crossbuild ALL DEPENDS ${CROSSBUILD_FILES})

# The release archive for MATLAB users (make dist): build/matlab as the
# folder conetools.
set(MATLAB_ARCHIVE ${DIST_OUT}/conetools-matlab-${PROJECT_VERSION}.zip)
add_custom_command(OUTPUT ${MATLAB_ARCHIVE}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make_matlab_release.sh ${MATLAB_OUT} ${MATLAB_ARCHIVE}
  DEPENDS ${CROSSBUILD_FILES} ${MATLAB_TEXTS} ${PROJECT_SOURCE_DIR}/scripts/make_matlab_release.sh
  COMMENT "Writing the release archive for MATLAB users ${MATLAB_ARCHIVE}")
add_custom_target(matlab_release ALL DEPENDS ${MATLAB_ARCHIVE})
# The archive's rule names the cross-built files and the texts, so this target
# carries a copy of their rules too: built after the targets that own them, it
# finds them made and does not run those rules a second time beside them.
add_dependencies(matlab_release crossbuild matlab_folder)
add_test(NAME matlab_release_archive
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/manifest/check_release.sh ${PROJECT_SOURCE_DIR} ${MATLAB_ARCHIVE} ${MATLAB_OUT})

add_test(NAME crossbuild_structure
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/check_structure.sh ${LEGACY_OUT} ${MATLAB_OUT})
# The current-interface modules against the facts of MATLAB's own builds.
add_test(NAME matlab_conformance
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/check_conformance.sh ${MATLAB_OUT})
add_test(NAME mexglx_case_table
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/run_linux32.sh ${CROSSBUILD_OUT} ${CASES_DIR}/projection.cases)
add_test(NAME mexw32_case_table
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/run_win32.sh ${CROSSBUILD_OUT} ${CASES_DIR}/projection.cases)
# A cold machine first makes the emulated PC's disk (a few minutes, once).
set_tests_properties(mexw32_case_table PROPERTIES TIMEOUT 1800)
# The current interface: .mexa64 through the runner here, whose stand-in host
# libraries the modules bind to; .mexw64 under wine with the Windows runner.
add_test(NAME mexa64_case_table
  COMMAND case_runner --current-interface --large-history --skip-copied ${MATLAB_OUT} .mexa64
          ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases)
set_tests_properties(mexa64_case_table PROPERTIES ENVIRONMENT LD_LIBRARY_PATH=${CMAKE_BINARY_DIR}/native)
add_test(NAME mexw64_case_table
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/run_win64.sh ${CROSSBUILD_OUT}
          ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases)
# The macOS bundles: Intel's through the runner here, Apple silicon's through
# the 64-bit ARM runner under qemu-aarch64.
add_test(NAME mexmaca64_case_table
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/run_arm64.sh ${CROSSBUILD_OUT} ${MATLAB_OUT}
          ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases)
# The kernel tests, the differential test against the documented sort and
# the kept fuzz inputs built for 64-bit ARM Linux, under qemu-aarch64: every
# target the arm64 build has (NEON), bit for bit.
add_test(NAME arm64_kernel_tests
  COMMAND bash ${PROJECT_SOURCE_DIR}/crossbuild/arm64_kernel_tests.sh ${PROJECT_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/arm64-kernel-tests ${CASES_DIR} ${PROJECT_SOURCE_DIR}/tests/fuzz)
set_tests_properties(arm64_kernel_tests PROPERTIES TIMEOUT 1800)
if(CASE_RUNNER_MACHO)
  add_executable(macho_loader_tests tests/macho/macho_loader_test.cpp tests/macho/macho_loader.cpp)
  target_compile_definitions(macho_loader_tests PRIVATE MACHO_BUNDLE="${LEGACY_OUT}/pairstash.mexmaci64")
  target_link_libraries(macho_loader_tests PRIVATE GTest::gtest_main pthread)
  add_dependencies(macho_loader_tests crossbuild)
  add_test(NAME macho_loader_tests COMMAND macho_loader_tests)
  add_test(NAME mexmaci64_case_table
    COMMAND case_runner --current-interface --large-history --skip-copied --host-dir ${CMAKE_BINARY_DIR}/native
            ${MATLAB_OUT} .mexmaci64 ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases)
  add_test(NAME macos_bundle_case_table
    COMMAND case_runner --skip-copied --host-dir ${CMAKE_BINARY_DIR}/native ${LEGACY_OUT} .mexmaci64
            ${CASES_DIR}/pairstash.cases)
endif()
