# SPDX-License-Identifier: LGPL-2.1-or-later
include(${CMAKE_CURRENT_LIST_DIR}/../common/scratchinstall.cmake)
foreach(header abstractcontact.h allcontactsmonitor.h contactmonitor.h basepersonsdatasource.h personsmodel.h
               persondetailsview.h persondetailsdialog.h mergedialog.h mergedelegate.h abstractfieldwidgetfactory.h
               vxextendableitemdelegate.h vxpixmapsequencewidget.h)
    if(NOT EXISTS ${prefix}/include/Amicor/${header})
        message(FATAL_ERROR "missing installed header ${header}")
    endif()
endforeach()
file(GLOB_RECURSE vcard_plugin ${prefix}/lib*/AmicorVCard.so)
if(NOT vcard_plugin MATCHES "qt6/plugins/amicor/datasource/AmicorVCard.so")
    message(FATAL_ERROR "vCard plug-in not installed in the Qt plug-in folder: ${vcard_plugin}")
endif()

file(GLOB widget_plugin_dir LIST_DIRECTORIES true ${prefix}/lib*/qt6/plugins/amicor/widgets ${prefix}/lib/*/qt6/plugins/amicor/widgets)
if(NOT IS_DIRECTORY "${widget_plugin_dir}")
    message(FATAL_ERROR "no field-widget plug-in folder amicor/widgets in the Qt plug-in folder")
endif()

# Consumers see include/ only and write <Amicor/...>: include/Amicor on their path would let
# generic names such as global.h shadow other libraries' headers.
file(GLOB package_targets ${prefix}/lib*/cmake/Amicor/Amicor*Targets.cmake ${prefix}/lib/*/cmake/Amicor/Amicor*Targets.cmake)
foreach(targets IN LISTS package_targets)
    file(READ ${targets} exported)
    if(exported MATCHES "include/Amicor[\";]")
        message(FATAL_ERROR "include/Amicor is on the consumers' include path in ${targets}")
    endif()
endforeach()

# Every installed header compiles on its own that way, so the headers that include each
# other resolve inside the installed folder.
file(GLOB installed_headers RELATIVE ${prefix}/include/Amicor ${prefix}/include/Amicor/*.h)
set(probe ${WORK_DIR}/headers)
file(MAKE_DIRECTORY ${probe})
set(probe_sources)
foreach(header IN LISTS installed_headers)
    string(MAKE_C_IDENTIFIER ${header} name)
    file(WRITE ${probe}/${name}.cpp "#include <Amicor/${header}>\n")
    list(APPEND probe_sources ${name}.cpp)
endforeach()
list(JOIN probe_sources " " probe_sources)
file(WRITE ${probe}/CMakeLists.txt "cmake_minimum_required(VERSION 3.21)
project(AmicorHeaders LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(Amicor REQUIRED COMPONENTS Backend Core Widgets CardDavAccounts)
add_library(headers OBJECT ${probe_sources})
target_link_libraries(headers PRIVATE Amicor::Backend Amicor::Core Amicor::Widgets Amicor::CardDavAccounts Amicor::VxContacts)
")
run(${CMAKE_COMMAND} -S ${probe} -B ${probe}/build -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${probe}/build)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
# No QT_PLUGIN_PATH: the installed libraries find the plug-ins of their own prefix.
set(ENV{QT_PLUGIN_PATH} "")
run(${WORK_DIR}/build/downstream)
message("${out}")
