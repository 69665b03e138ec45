# Shared build settings and the helpers every folder uses.

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra $<$<BOOL:${QV_WERROR}>:-Werror>)

# QV_VERSION: the project version as a string, for the programs' --version.
add_library(qv_version INTERFACE)
target_compile_definitions(qv_version INTERFACE QV_VERSION="${PROJECT_VERSION}")

# qv_library(NAME DIR <folder> [EXCLUDE <regex>] [DEPS <targets...>])
# A static library of every .cpp in <folder>; an interface library while the folder has none.
function(qv_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE qv_warnings)
    target_include_directories(${name} PUBLIC ${ARG_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_include_directories(${name} INTERFACE ${ARG_DIR})
  endif()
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
