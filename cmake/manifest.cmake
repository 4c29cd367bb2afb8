# Reads modules.mk, the one list of modules, sources and numeric flags, into
# CMake lists: CONETOOLS_<NAME> for every "NAME = words" line. Sources stay
# relative to the project; conetools_sources() makes them absolute.
set(CONETOOLS_MANIFEST ${PROJECT_SOURCE_DIR}/modules.mk)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CONETOOLS_MANIFEST})
file(STRINGS ${CONETOOLS_MANIFEST} manifest_lines REGEX "^[A-Za-z0-9_]+ = ")
foreach(line IN LISTS manifest_lines)
  string(REGEX MATCH "^([A-Za-z0-9_]+) = (.*)$" matched "${line}")
  separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_2}")
  set(CONETOOLS_${CMAKE_MATCH_1} ${words})
endforeach()

# The kernel sources of every module, once each.
set(CONETOOLS_KERNEL_SOURCES)
foreach(module IN LISTS CONETOOLS_MODULES)
  list(APPEND CONETOOLS_KERNEL_SOURCES ${CONETOOLS_${module}_KERNEL})
endforeach()
list(REMOVE_DUPLICATES CONETOOLS_KERNEL_SOURCES)

# conetools_sources(OUT relative...) sets OUT to the absolute paths.
function(conetools_sources out)
  set(result)
  foreach(source IN LISTS ARGN)
    list(APPEND result ${PROJECT_SOURCE_DIR}/${source})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
