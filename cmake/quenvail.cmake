# Shared build settings and the helpers every folder uses.

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra $<$<BOOL:${QV_WERROR}>:-Werror>)

# QV_VERSION: the project version as a string, for the programs' --version.
add_library(qv_version INTERFACE)
target_compile_definitions(qv_version INTERFACE QV_VERSION="${PROJECT_VERSION}")

# qv_library(NAME DIR <folder> [PUBLIC_FOLDER] [EXCLUDE <regex>] [DEPS <targets...>])
# A static library of every .cpp in <folder>. The folder is the library's own: other targets see
# only the public headers under platform/include (or, with PUBLIC_FOLDER, the folder itself,
# for a library whose every header is its interface), so a layer that includes another's
# internal header fails to compile. NAME_internals adds the folder for the layer's own tests,
# benchmarks and fuzzers (tools/check-layers.sh keeps it out of everything else).
function(qv_library name)
  cmake_parse_arguments(ARG "PUBLIC_FOLDER" "DIR;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE $<BUILD_INTERFACE:qv_warnings>)
  if(ARG_PUBLIC_FOLDER)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${ARG_DIR}>)
  else()
    target_include_directories(${name} PRIVATE ${ARG_DIR})
  endif()
  add_library(${name}_internals INTERFACE)
  target_include_directories(${name}_internals INTERFACE ${ARG_DIR})
  target_link_libraries(${name}_internals INTERFACE ${name})
endfunction()

# Adds every child folder of the current one that has a CMakeLists.txt.
function(qv_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
