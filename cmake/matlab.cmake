# The folder a MATLAB user adds to the path, build/matlab: beside the
# current-interface modules (crossbuild/build.sh writes those) it holds their
# help texts, the README for MATLAB users, the toolbox's Contents.m (made from
# the package's DESCRIPTION, where the version lives), and the self-test with
# the case table it reads, conetools_cases.txt, made here from tests/cases.
set(MATLAB_OUT ${CMAKE_BINARY_DIR}/matlab)
file(GLOB CASE_FILES CONFIGURE_DEPENDS ${CASES_DIR}/*.cases)
list(SORT CASE_FILES)
set(MATLAB_TEXTS ${MATLAB_OUT}/conetools_selftest.m ${MATLAB_OUT}/conetools_cases.txt ${MATLAB_OUT}/README.md
    ${MATLAB_OUT}/Contents.m)
set(MATLAB_COPIES ${PROJECT_SOURCE_DIR}/selftest/conetools_selftest.m ${PROJECT_SOURCE_DIR}/matlab/README.md)
foreach(module IN LISTS CONETOOLS_MODULES)
  list(APPEND MATLAB_TEXTS ${MATLAB_OUT}/${module}.m)
  list(APPEND MATLAB_COPIES ${PROJECT_SOURCE_DIR}/help/${module}.m)
endforeach()
add_custom_command(OUTPUT ${MATLAB_TEXTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MATLAB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${MATLAB_COPIES} ${MATLAB_OUT}
  COMMAND sh -c "cat \"$@\" > ${MATLAB_OUT}/conetools_cases.txt" sh ${CASE_FILES}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/write_contents.sh ${PROJECT_SOURCE_DIR} ${MATLAB_OUT}/Contents.m
  DEPENDS ${MATLAB_COPIES} ${CASE_FILES} ${PROJECT_SOURCE_DIR}/package/DESCRIPTION ${CONETOOLS_MANIFEST}
          ${PROJECT_SOURCE_DIR}/scripts/write_contents.sh
  COMMENT "Writing the help texts, the README and the self-test into build/matlab"
  VERBATIM)
add_custom_target(matlab_folder ALL DEPENDS ${MATLAB_TEXTS})
