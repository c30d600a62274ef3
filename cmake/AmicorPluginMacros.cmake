# SPDX-License-Identifier: LGPL-2.1-or-later
# Installed with the Amicor package and loaded by find_package(Amicor): builds and installs
# data-source plug-ins outside the Amicor source tree.

# amicor_add_datasource_plugin(<target> SOURCES <files>... [NO_INSTALL])
#
# A plug-in module for the namespace "amicor/datasource" linked against Amicor::Backend.
# The sources declare the factory with VX_DECLARE_PLUGIN(<name>, "<file>.json", ...)
# and include their own .moc file; the metadata file is a source like the others.
#
# The module is built into <build>/plugins/amicor/datasource/, so that QT_PLUGIN_PATH=<build>/plugins
# tries it before it is installed, and installs into ${AMICOR_DATASOURCE_PLUGIN_DIR} below
# CMAKE_INSTALL_PREFIX: with the prefix Amicor is installed in, Amicor finds it unaided;
# elsewhere, add <prefix>/${AMICOR_PLUGIN_DIR} to QT_PLUGIN_PATH.
function(amicor_add_datasource_plugin target)
    cmake_parse_arguments(ARG "NO_INSTALL" "" "SOURCES" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "amicor_add_datasource_plugin(${target}) needs SOURCES")
    endif()
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Amicor::Backend)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        AUTOMOC ON
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins/amicor/datasource)
    # The factory macro hides Q_OBJECT and the metadata file from AutoMoc's scan: name both,
    # so that moc runs on the file and runs again when the metadata changes.
    set_property(TARGET ${target} APPEND PROPERTY AUTOMOC_MACRO_NAMES VX_DECLARE_PLUGIN)
    set_property(TARGET ${target} APPEND PROPERTY AUTOMOC_DEPEND_FILTERS
        "VX_DECLARE_PLUGIN" "VX_DECLARE_PLUGIN[ \t\r\n]*\\([^,]*,[ \t\r\n]*\"([^\"]+)\"")
    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${target} LIBRARY DESTINATION ${AMICOR_DATASOURCE_PLUGIN_DIR})
    endif()
endfunction()
