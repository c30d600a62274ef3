# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the build into a scratch prefix and runs a QML test that imports the module
# from there, with QML_IMPORT_PATH as its only way to find it.
include(${CMAKE_CURRENT_LIST_DIR}/../common/scratchinstall.cmake)
set(module ${prefix}/${QML_DIR}/org/vantor/people)
foreach(file qmldir AmicorDeclarative.qmltypes libqml_org_vantor_people_AmicorDeclarative.so)
    if(NOT EXISTS ${module}/${file})
        message(FATAL_ERROR "not installed: ${module}/${file}")
    endif()
endforeach()

# One card with a 2 by 2 PNG photo.
file(WRITE ${WORK_DIR}/data/amicorvcard/ada.vcf
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n"
    "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGM4EGUDRAwQCgAnhgVZJzctXQAAAABJRU5ErkJggg==\r\n"
    "END:VCARD\r\n")
file(MAKE_DIRECTORY ${WORK_DIR}/home ${WORK_DIR}/runtime)
file(CHMOD ${WORK_DIR}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(ENV{HOME} ${WORK_DIR}/home)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(ENV{XDG_RUNTIME_DIR} ${WORK_DIR}/runtime)
set(ENV{QML_IMPORT_PATH} ${prefix}/${QML_DIR})
# No QT_PLUGIN_PATH: the installed libraries find the plug-ins of their own prefix.
set(ENV{QT_PLUGIN_PATH} "")
run(${QMLTESTRUNNER} -input ${TEST_FILE})
message("${out}${err}")
