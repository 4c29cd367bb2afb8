# The Octave modules: each entry, its kernels and the Octave adapter built as
# ordinary CMake targets with the include folders and link flags that
# mkoctfile reports, so that every header they include is a dependency; each
# lands in build/octave/<name>.mex with its help text beside it as <name>.m.
find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_CLI octave-cli REQUIRED)

function(mkoctfile_value variable out)
  execute_process(COMMAND ${MKOCTFILE} -p ${variable} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mkoctfile -p ${variable} failed")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
mkoctfile_value(INCFLAGS octave_include_flags)
mkoctfile_value(DL_LDFLAGS octave_link_flags)
set(octave_include_dirs)
foreach(flag IN LISTS octave_include_flags)
  if(flag MATCHES "^-I(.+)$")
    list(APPEND octave_include_dirs ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_ITEM octave_link_flags -shared)

# One Octave module <name>.mex in folder from the given sources (relative to
# the project), linking the kernel library.
function(conetools_octave_module target name folder)
  conetools_sources(sources ${ARGN})
  add_library(${target} MODULE ${sources})
  target_include_directories(${target} SYSTEM PRIVATE ${octave_include_dirs})
  target_link_libraries(${target} PRIVATE conetools_kernels)
  target_link_options(${target} PRIVATE ${octave_link_flags})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name} SUFFIX ".mex" LIBRARY_OUTPUT_DIRECTORY ${folder})
endfunction()

set(OCTAVE_OUT ${CMAKE_BINARY_DIR}/octave)
foreach(module IN LISTS CONETOOLS_MODULES)
  conetools_octave_module(${module}_octave ${module} ${OCTAVE_OUT}
    ${CONETOOLS_${module}_ENTRY} ${CONETOOLS_HOST_SOURCES} ${CONETOOLS_OCTAVE_ADAPTER})
  add_custom_command(TARGET ${module}_octave POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/help/${module}.m ${OCTAVE_OUT}/${module}.m)
endforeach()

# The floor the modules are measured against in Octave (make bench only):
# called and checked as a projection, it only copies x and reads and writes
# every member once.
conetools_octave_module(copyfloor_octave copyfloor ${CMAKE_BINARY_DIR}/bench/octave
  bench/copyfloor.cpp entries/projection_entry.cpp ${CONETOOLS_HOST_SOURCES} ${CONETOOLS_OCTAVE_ADAPTER})
set_target_properties(copyfloor_octave PROPERTIES EXCLUDE_FROM_ALL TRUE)

add_test(NAME octave_modules_current
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/octave/modules_current.sh ${PROJECT_SOURCE_DIR} ${OCTAVE_OUT})
# The modules built here through the case table and the checks only Octave
# shows (run_octave_tests.m).
add_test(NAME octave_tests
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet --eval
          "addpath('${PROJECT_SOURCE_DIR}/tests/octave'); exit(run_octave_tests('${OCTAVE_OUT}', '${CASES_DIR}'))")

# The Octave package (make dist), installed, loaded and tested in a scratch
# prefix; and the host-language build script, run into a scratch folder
# named relative to the current one, as the README calls it.
set(PACKAGE_TARBALL ${CMAKE_BINARY_DIR}/dist/conetools-${PROJECT_VERSION}.tar.gz)
file(GLOB_RECURSE PACKAGE_INPUTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/package/* ${PROJECT_SOURCE_DIR}/help/* ${PROJECT_SOURCE_DIR}/tests/octave/* ${PROJECT_SOURCE_DIR}/selftest/*
  ${PROJECT_SOURCE_DIR}/tests/cases/* ${PROJECT_SOURCE_DIR}/host/* ${PROJECT_SOURCE_DIR}/include/*
  ${PROJECT_SOURCE_DIR}/entries/* ${PROJECT_SOURCE_DIR}/kernels/*)
add_custom_command(OUTPUT ${PACKAGE_TARBALL}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make_dist.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/dist
  DEPENDS ${PACKAGE_INPUTS} ${CONETOOLS_MANIFEST} ${PROJECT_SOURCE_DIR}/scripts/make_dist.sh
  COMMENT "Writing the Octave package ${PACKAGE_TARBALL}")
add_custom_target(octave_package ALL DEPENDS ${PACKAGE_TARBALL})

add_test(NAME octave_package
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet ${PROJECT_SOURCE_DIR}/tests/octave/package_test.m
          ${PACKAGE_TARBALL} ${CMAKE_BINARY_DIR}/package-scratch)
# The same on the Octave of other Debian releases, each in a minimal chroot
# of that release kept in the cache folder: Debian 13 (Octave 9) and
# unstable (Octave 11). Making a chroot takes a few minutes, once.
foreach(release debian13:trixie unstable:sid)
  string(REPLACE ":" ";" release_parts ${release})
  list(GET release_parts 0 release_name)
  list(GET release_parts 1 release_suite)
  add_test(NAME octave_package_${release_name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/octave/package_on_release.sh ${release_suite} ${PACKAGE_TARBALL})
  set_tests_properties(octave_package_${release_name} PROPERTIES TIMEOUT 1800)
endforeach()
# The package as users build it elsewhere, in Debian 12 roots: on 32-bit x86
# (run natively), on 64-bit ARM (under qemu-user) with g++ and clang, and on
# x86-64 with clang; each also projects a seeded random layout of many groups
# and compares its bits with the same layout projected here.
# make test-architectures runs 32-bit ARM, POWER and z (big-endian) too.
foreach(platform i386:i386:g++ arm64:arm64:g++,clang++ clang:amd64:clang++)
  string(REPLACE ":" ";" platform_parts ${platform})
  list(GET platform_parts 0 platform_name)
  list(GET platform_parts 1 platform_arch)
  list(GET platform_parts 2 platform_compilers)
  add_test(NAME octave_package_${platform_name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/octave/package_on_release.sh --arch ${platform_arch}
            --cxx ${platform_compilers} --compare-with ${OCTAVE_OUT} bookworm ${PACKAGE_TARBALL})
  set_tests_properties(octave_package_${platform_name} PROPERTIES TIMEOUT 2400)
endforeach()
# What the package's build says when it cannot build.
add_test(NAME octave_package_probes
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/octave/package_probe.sh ${PACKAGE_TARBALL})

# What make demo and make bench run Octave through hides only Octave 7.3's
# exit line.
add_test(NAME octave_exit_line_hidden
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/octave/exit_line_hidden.sh)

add_test(NAME octave_build_script
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet --eval
          "addpath('${PROJECT_SOURCE_DIR}'); addpath('${PROJECT_SOURCE_DIR}/tests/octave'); cd('${CMAKE_BINARY_DIR}'); build_modules('build-script-modules'); exit(run_octave_tests('${CMAKE_BINARY_DIR}/build-script-modules', '${CASES_DIR}'))")

# The self-test script as it ships in build/matlab, with the case file it
# ships with, run here on the Octave modules
# (tests/octave/selftest_in_octave.sh); and
# build_modules as a host with the mex command runs it, through a stand-in
# mex that records what it is handed and builds with mkoctfile.
set(SELFTEST_SCRATCH ${CMAKE_BINARY_DIR}/selftest-scratch)
add_test(NAME matlab_selftest_in_octave
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/octave/selftest_in_octave.sh ${MATLAB_OUT} ${OCTAVE_OUT} ${SELFTEST_SCRATCH})
# The same self-test where an install goes wrong: missing, shadowed,
# unloadable and quarantined modules, each said once before any case runs.
add_test(NAME matlab_selftest_diagnosis
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet ${PROJECT_SOURCE_DIR}/tests/octave/selftest_diagnosis.m
          ${MATLAB_OUT} ${OCTAVE_OUT} ${CMAKE_BINARY_DIR}/selftest-diagnosis)
add_test(NAME octave_build_script_with_mex
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet ${PROJECT_SOURCE_DIR}/tests/octave/build_with_mex.m
          ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/build-script-mex ${MATLAB_OUT})

# The demo must still recover the true groups with both cones.
add_test(NAME octave_demo
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet ${PROJECT_SOURCE_DIR}/demo/demo.m ${CMAKE_BINARY_DIR})
