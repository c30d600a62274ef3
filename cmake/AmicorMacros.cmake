# SPDX-License-Identifier: LGPL-2.1-or-later
# Helpers shared by the libraries, plug-ins and tests of the project.

# amicor_add_library(<target> EXPORT_NAME <name> [BASE_NAME <export macro base>] [EXPORT_SET <set>]
#                    SOURCES ... PUBLIC_HEADERS ...)
# A shared library whose public headers install flat into include/Amicor/ and whose
# target is exported into the package as Amicor::<name>. Consumers include <Amicor/...>:
# only include/ is on their path, so that generic names (global.h, match.h) can't shadow
# other libraries' headers; the installed headers include each other with quotes.
function(amicor_add_library target)
    cmake_parse_arguments(ARG "" "EXPORT_NAME;BASE_NAME;EXPORT_SET" "SOURCES;PUBLIC_HEADERS" ${ARGN})
    set(own_export_set FALSE)
    if(NOT ARG_EXPORT_SET)
        set(ARG_EXPORT_SET Amicor${ARG_EXPORT_NAME}Targets)
        set(own_export_set TRUE)
    endif()
    if(NOT ARG_BASE_NAME)
        set(ARG_BASE_NAME ${target})
    endif()
    string(TOLOWER ${ARG_BASE_NAME} lower)
    add_library(${target} SHARED ${ARG_SOURCES} ${ARG_PUBLIC_HEADERS})
    add_library(Amicor::${ARG_EXPORT_NAME} ALIAS ${target})
    generate_export_header(${target} BASE_NAME ${ARG_BASE_NAME}
        EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${lower}_export.h)
    set_target_properties(${target} PROPERTIES
        EXPORT_NAME ${ARG_EXPORT_NAME}
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
        $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    install(TARGETS ${target} EXPORT ${ARG_EXPORT_SET}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${ARG_PUBLIC_HEADERS} ${CMAKE_CURRENT_BINARY_DIR}/${lower}_export.h
        DESTINATION ${AMICOR_INSTALL_INCLUDEDIR})
    if(own_export_set)
        install(EXPORT ${ARG_EXPORT_SET} NAMESPACE Amicor::
            DESTINATION ${AMICOR_INSTALL_CMAKEDIR})
    endif()
endfunction()

# amicor_add_plugin(<target> KIND <datasource|actions|widgets|...> SOURCES ... [NO_INSTALL])
# A Qt plug-in module that lands in <build>/plugins/amicor/<kind>/ and installs into
# the Qt plug-in folder of the prefix, so that the namespace "amicor/<kind>" finds it.
function(amicor_add_plugin target)
    cmake_parse_arguments(ARG "NO_INSTALL" "KIND;OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
    add_library(${target} MODULE ${ARG_SOURCES})
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY ${AMICOR_BUILD_PLUGINDIR}/amicor/${ARG_KIND})
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        # The factory macro hides its Q_OBJECT from AutoMoc's scan.
        AUTOMOC_MACRO_NAMES "Q_OBJECT;Q_GADGET;Q_NAMESPACE;Q_NAMESPACE_EXPORT;VX_DECLARE_PLUGIN"
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
        INSTALL_RPATH "$ORIGIN/../../../..")
    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${target} LIBRARY DESTINATION ${AMICOR_INSTALL_PLUGINDIR}/amicor/${ARG_KIND})
    endif()
endfunction()

# amicor_add_test(<name> SOURCES ... [LIBRARIES ...])
# A Qt Test executable run by ctest headless, with its own data and home folders
# inside the build tree so that no test can reach the user's files.
function(amicor_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBRARIES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(sandbox ${CMAKE_CURRENT_BINARY_DIR}/sandbox/${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_PLUGIN_PATH=${AMICOR_BUILD_PLUGINDIR};HOME=${sandbox}/home;XDG_DATA_HOME=${sandbox}/data;XDG_CONFIG_HOME=${sandbox}/config;XDG_CACHE_HOME=${sandbox}/cache;XDG_RUNTIME_DIR=${sandbox}/runtime;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1;${ARG_ENVIRONMENT}")
    file(MAKE_DIRECTORY ${sandbox}/home)
    # Qt insists on a private runtime folder.
    file(MAKE_DIRECTORY ${sandbox}/runtime)
    file(CHMOD ${sandbox}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
