# The Octave modules: each entry, its kernel and the Octave adapter, compiled
# and linked by mkoctfile --mex into build/octave/<name>.mex, with the help
# text beside it as <name>.m.
find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_CLI octave-cli REQUIRED)

set(OCTAVE_OUT ${CMAKE_BINARY_DIR}/octave)
set(OCTAVE_CXXFLAGS "-O2 -std=c++17 -Wall -Wextra -ffp-contract=off -fno-math-errno")

function(add_octave_module name)
  set(sources)
  foreach(source ${ARGN})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${source})
  endforeach()
  set(objects ${OCTAVE_OUT}/obj-${name})
  file(MAKE_DIRECTORY ${objects})
  add_custom_command(
    OUTPUT ${OCTAVE_OUT}/${name}.mex ${OCTAVE_OUT}/${name}.m
    COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=${OCTAVE_CXXFLAGS}"
            ${MKOCTFILE} --mex -o ${OCTAVE_OUT}/${name}.mex ${sources}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/help/${name}.m ${OCTAVE_OUT}/${name}.m
    WORKING_DIRECTORY ${objects}
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/help/${name}.m
            ${CMAKE_SOURCE_DIR}/host/mex_api.h ${CMAKE_SOURCE_DIR}/host/host_errors.h
    COMMENT "mkoctfile --mex ${name}"
    VERBATIM)
  add_custom_target(${name}_octave ALL DEPENDS ${OCTAVE_OUT}/${name}.mex ${OCTAVE_OUT}/${name}.m)
endfunction()

set(OCTAVE_HOST host/adapter_octave.cpp host/host_errors.cpp)
add_octave_module(boxclamp projection/boxclamp.cpp projection/projection_entry.cpp ${MAX_NORM_RULE_SOURCES}
                  ${OCTAVE_HOST})
add_octave_module(ballshrink projection/ballshrink.cpp projection/projection_entry.cpp
                  projection/euclidean_rule.cpp ${OCTAVE_HOST})
add_octave_module(pairstash lbfgs/pairstash.cpp lbfgs/insert_correction_pair.cpp ${OCTAVE_HOST})

add_test(NAME octave_tests
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet --eval
          "addpath('${CMAKE_SOURCE_DIR}/tests/octave'); exit(run_octave_tests('${OCTAVE_OUT}', '${CASES_DIR}'))")

# The Octave package (make dist), installed, loaded and tested in a scratch
# prefix; and the host-language build script, run into a scratch folder.
file(STRINGS ${CMAKE_SOURCE_DIR}/package/DESCRIPTION PACKAGE_VERSION_LINE REGEX "^Version: ")
string(REPLACE "Version: " "" PACKAGE_VERSION "${PACKAGE_VERSION_LINE}")
set(PACKAGE_TARBALL ${CMAKE_BINARY_DIR}/dist/conetools-${PACKAGE_VERSION}.tar.gz)
file(GLOB_RECURSE PACKAGE_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/package/* ${CMAKE_SOURCE_DIR}/help/* ${CMAKE_SOURCE_DIR}/tests/octave/*
  ${CMAKE_SOURCE_DIR}/tests/cases/* ${CMAKE_SOURCE_DIR}/host/*.h ${CMAKE_SOURCE_DIR}/host/*.cpp
  ${CMAKE_SOURCE_DIR}/projection/* ${CMAKE_SOURCE_DIR}/lbfgs/*)
add_custom_command(OUTPUT ${PACKAGE_TARBALL}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make_dist.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/dist
  DEPENDS ${PACKAGE_INPUTS} ${CMAKE_SOURCE_DIR}/scripts/make_dist.sh
  COMMENT "Writing the Octave package ${PACKAGE_TARBALL}")
add_custom_target(octave_package ALL DEPENDS ${PACKAGE_TARBALL})

add_test(NAME octave_package
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet ${CMAKE_SOURCE_DIR}/tests/octave/package_test.m
          ${PACKAGE_TARBALL} ${CMAKE_BINARY_DIR}/package-scratch)
# The same on the Octave of other Debian releases, each in a minimal chroot
# of that release kept in the cache folder: Debian 13 (Octave 9) and
# unstable (Octave 11). Making a chroot takes a few minutes, once.
foreach(release debian13:trixie unstable:sid)
  string(REPLACE ":" ";" release_parts ${release})
  list(GET release_parts 0 release_name)
  list(GET release_parts 1 release_suite)
  add_test(NAME octave_package_${release_name}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/octave/package_on_release.sh ${release_suite} ${PACKAGE_TARBALL})
  set_tests_properties(octave_package_${release_name} PROPERTIES TIMEOUT 1800)
endforeach()

add_test(NAME octave_build_script
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet --eval
          "addpath('${CMAKE_SOURCE_DIR}'); addpath('${CMAKE_SOURCE_DIR}/tests/octave'); build_modules('${CMAKE_BINARY_DIR}/build-script-modules'); exit(run_octave_tests('${CMAKE_BINARY_DIR}/build-script-modules', '${CASES_DIR}'))")

# The demo must still recover the true groups with both cones.
add_test(NAME octave_demo
  COMMAND ${OCTAVE_CLI} --no-gui --norc --quiet ${CMAKE_SOURCE_DIR}/demo/demo.m ${CMAKE_BINARY_DIR})
