# build/dist/SHA256SUMS: the checksums of what build/dist holds for users
# (the Octave package, the release archive for MATLAB, whose folder carries
# its own list, and the legacy builds), and its test.
set(DIST_CHECKSUMS ${DIST_OUT}/SHA256SUMS)
set(DIST_LISTED ${PACKAGE_TARBALL} ${MATLAB_ARCHIVE} ${LEGACY_FILES})
set(DIST_LISTED_NAMES)
foreach(file IN LISTS DIST_LISTED)
  file(RELATIVE_PATH name ${DIST_OUT} ${file})
  list(APPEND DIST_LISTED_NAMES ${name})
endforeach()
add_custom_command(OUTPUT ${DIST_CHECKSUMS}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/write_checksums.sh ${DIST_OUT} ${DIST_LISTED_NAMES}
  DEPENDS ${DIST_LISTED} ${PROJECT_SOURCE_DIR}/scripts/write_checksums.sh
  COMMENT "Writing the checksums of build/dist, ${DIST_CHECKSUMS}"
  VERBATIM)
add_custom_target(dist_checksums ALL DEPENDS ${DIST_CHECKSUMS})
add_dependencies(dist_checksums octave_package matlab_release crossbuild)
add_test(NAME dist_checksums
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/manifest/check_checksums.sh ${DIST_OUT} ${DIST_LISTED_NAMES})
