# The stand-in host, the modules built against it, and the C++ tests.

# ---- the stand-in host, as the three host libraries ----
add_library(mx SHARED tests/standin/standin_arrays.cpp)
target_compile_definitions(mx PRIVATE STANDIN_BUILDING)
target_include_directories(mx PUBLIC ${PROJECT_SOURCE_DIR})
add_library(mex SHARED tests/standin/standin_errors.cpp)
target_compile_definitions(mex PRIVATE STANDIN_BUILDING)
target_link_libraries(mex PRIVATE mx)
add_library(mat SHARED tests/standin/standin_mat.c)
set_target_properties(mx mex mat PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/native)

# ---- the modules, built against the stand-in host ----
foreach(module IN LISTS CONETOOLS_MODULES)
  conetools_sources(entry ${CONETOOLS_${module}_ENTRY} ${CONETOOLS_HOST_SOURCES})
  add_library(${module}_native MODULE ${entry})
  target_link_libraries(${module}_native PRIVATE conetools_kernels mx mex mat)
  set_target_properties(${module}_native PROPERTIES
    PREFIX "" OUTPUT_NAME ${module} SUFFIX ".standin.so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/native)
endforeach()

enable_testing()
find_package(GTest REQUIRED)

add_library(case_table STATIC tests/support/case_table.cpp tests/support/standin_inputs.cpp tests/support/entry_call.cpp)
target_include_directories(case_table PUBLIC ${PROJECT_SOURCE_DIR})

# ---- kernel tests, also on the kernels built without x86 intrinsics ----
set(KERNEL_TEST_SOURCES tests/kernel/projection_kernel_test.cpp tests/kernel/lbfgs_kernel_test.cpp
    tests/kernel/max_norm_differential_test.cpp tests/kernel/euclidean_lanes_test.cpp
    tests/kernel/max_norm_lanes_test.cpp tests/kernel/targets_test.cpp tests/kernel/kernel_test_main.cpp)
add_library(conetools_kernels_portable STATIC ${kernel_sources})
target_compile_definitions(conetools_kernels_portable PUBLIC CONETOOLS_PORTABLE)
target_include_directories(conetools_kernels_portable PUBLIC ${PROJECT_SOURCE_DIR}/${CONETOOLS_INCLUDE_DIR})
foreach(variant kernel_tests:conetools_kernels kernel_tests_portable:conetools_kernels_portable)
  string(REPLACE ":" ";" parts ${variant})
  list(GET parts 0 test)
  list(GET parts 1 library)
  add_executable(${test} ${KERNEL_TEST_SOURCES})
  target_include_directories(${test} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${test} PRIVATE ${library} case_table GTest::gtest pthread)
  add_test(NAME ${test} COMMAND ${test} --cases ${CASES_DIR})
endforeach()

# Two threads make their first kernel calls at once, under ThreadSanitizer
# (GCC's; in the main build only, since it cannot share a process with
# AddressSanitizer).
if(NOT CONETOOLS_SANITIZE AND NOT CONETOOLS_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_executable(first_calls_race_test tests/kernel/first_calls_race_test.cpp ${kernel_sources})
  target_include_directories(first_calls_race_test PRIVATE ${PROJECT_SOURCE_DIR}/${CONETOOLS_INCLUDE_DIR})
  target_compile_options(first_calls_race_test PRIVATE -fsanitize=thread)
  target_link_options(first_calls_race_test PRIVATE -fsanitize=thread)
  target_link_libraries(first_calls_race_test PRIVATE pthread)
  add_test(NAME first_calls_race COMMAND first_calls_race_test)
  set_tests_properties(first_calls_race PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()

# What the fuzz targets check an entry's call with, beside the module's
# entry and host sources (entry_fuzz.cpp).
set(ENTRY_CHECK_SOURCES tests/fuzz/entry_fuzz.cpp tests/fuzz/fuzz_input.cpp tests/support/case_table.cpp
    tests/support/standin_inputs.cpp tests/support/entry_call.cpp tests/standin/standin_arrays.cpp tests/standin/standin_errors.cpp)

# ---- the case table through the built modules on the stand-in host ----
add_executable(case_runner tests/runner/case_runner.cpp tests/runner/module_acceptance.cpp)
target_link_libraries(case_runner PRIVATE case_table mx mex ${CMAKE_DL_LIBS})
# On x86-64 Linux the runner also loads the macOS bundle, with our own loader.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_sources(case_runner PRIVATE tests/macho/macho_loader.cpp)
  target_compile_definitions(case_runner PRIVATE CASE_RUNNER_MACHO)
  set(CASE_RUNNER_MACHO ON)
endif()
add_test(NAME standin_case_table
  COMMAND case_runner --large-history ${CMAKE_BINARY_DIR}/native .standin.so ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases)
find_program(VALGRIND valgrind)
if(VALGRIND AND NOT CONETOOLS_SANITIZE AND NOT CONETOOLS_FUZZ)
  add_test(NAME standin_case_table_memcheck
    COMMAND ${VALGRIND} --quiet --error-exitcode=1 --leak-check=full
            --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
            $<TARGET_FILE:case_runner> ${CMAKE_BINARY_DIR}/native .standin.so
            ${CASES_DIR}/projection.cases ${CASES_DIR}/pairstash.cases)
endif()

# ---- the kernels as another C++ project takes them ----
# Once, in the main build: the consumer builds the sources itself, so the
# sanitizer and fuzz builds would run it unchanged.
if(NOT CONETOOLS_SANITIZE AND NOT CONETOOLS_FUZZ)
  add_test(NAME kernels_for_cxx_projects
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/consumer/build_consumer.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/consumer)
endif()
