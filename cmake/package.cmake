# What `cmake --install` puts in the prefix: the three tools in bin, the demo's media in
# share/quenvail, the API headers in include/quenvail (one -I for <windows.h>, <d3d9.h>,
# <Cg/cgD3D9.h> ...), the static libraries in lib, the CMake package quenvail (targets
# quenvail::quenvail, quenvail::entry and one per layer) and the pkg-config file quenvail.pc.
include(CMakePackageConfigHelpers)

# The layers, in link order (each before what it calls), as quenvail::<layer>.
set(qv_layers qv_cg qv_cg_compiler qv_d3dx qv_d3dx_math qv_d3d9 qv_shader_contract qv_files
    qv_win32 qv_messages)
foreach(layer ${qv_layers} qv_entry)
  string(REGEX REPLACE "^qv_" "" short ${layer})
  set_target_properties(${layer} PROPERTIES EXPORT_NAME ${short} OUTPUT_NAME quenvail_${short})
endforeach()
set_target_properties(qv_platform_headers PROPERTIES EXPORT_NAME headers)

# quenvail::quenvail: every library a Direct3D 9 + Cg program needs, with their dependencies
# carried, and no main (quenvail::entry has one that calls WinMain).
add_library(qv_package INTERFACE)
set_target_properties(qv_package PROPERTIES EXPORT_NAME quenvail)
target_link_libraries(qv_package INTERFACE ${qv_layers})
add_library(quenvail::quenvail ALIAS qv_package)
add_library(quenvail::entry ALIAS qv_entry)

set(qv_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quenvail)
install(TARGETS ${qv_layers} qv_entry qv_platform_headers qv_package EXPORT quenvailTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quenvail)
install(EXPORT quenvailTargets NAMESPACE quenvail:: DESTINATION ${qv_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/quenvailConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/quenvailConfig.cmake
                              INSTALL_DESTINATION ${qv_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quenvailConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quenvailConfig.cmake
              ${PROJECT_BINARY_DIR}/quenvailConfigVersion.cmake
        DESTINATION ${qv_package_dir})

# pkg-config: the same libraries, the entry first so that a program without a main of its own
# takes it (an archive member is linked only when something still needs it).
set(qv_pc_libs "-lquenvail_entry")
foreach(layer ${qv_layers})
  string(REGEX REPLACE "^qv_" "" short ${layer})
  string(APPEND qv_pc_libs " -lquenvail_${short}")
endforeach()
file(RELATIVE_PATH qv_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quenvail.pc.in ${PROJECT_BINARY_DIR}/quenvail.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quenvail.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS quenvail-demo quenvail-render quenvail-shaderc
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/media/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quenvail)
