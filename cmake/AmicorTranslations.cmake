# SPDX-License-Identifier: LGPL-2.1-or-later
# amicor_add_translations(<target> CATALOGUE <name> LANGUAGES <lang>... [SOURCES <file>...])
#
# The user-visible texts of <target>, translated with Qt Linguist. The TS files are
# <source dir>/translations/<name>_<lang>.ts. `cmake --build <build> --target
# update_translations` (or <target>_lupdate) refreshes them from the target's sources (and
# SOURCES, such as QML files) with lupdate; every build compiles them with lrelease and
# embeds the catalogues in <target> as
#     ":/org.vantor.amicor/translations/<name>_<lang>.qm"
# for the target to load with QTranslator::load(QLocale(), "<name>", "_", that folder).
#
# Besides tr(), qsTr() and their kin, lupdate reads amicorText(context, text), with which
# the libraries write the texts of their catalogue domain: a context of "" is a text without
# one.
find_package(Qt6 6.4 REQUIRED COMPONENTS LinguistTools)

set(AMICOR_TRANSLATIONS_PREFIX "/org.vantor.amicor/translations")

function(amicor_add_translations target)
    cmake_parse_arguments(ARG "" "CATALOGUE" "LANGUAGES;SOURCES" ${ARGN})
    if(NOT ARG_CATALOGUE OR NOT ARG_LANGUAGES)
        message(FATAL_ERROR "amicor_add_translations(${target}) needs CATALOGUE and LANGUAGES")
    endif()
    set(ts_files)
    foreach(language IN LISTS ARG_LANGUAGES)
        list(APPEND ts_files ${CMAKE_CURRENT_SOURCE_DIR}/translations/${ARG_CATALOGUE}_${language}.ts)
    endforeach()
    get_target_property(target_sources ${target} SOURCES)
    qt6_add_translations(${target}
        TS_FILES ${ts_files}
        SOURCES ${target_sources} ${ARG_SOURCES}
        RESOURCE_PREFIX ${AMICOR_TRANSLATIONS_PREFIX}
        # No line numbers: a TS file changes only when a text does.
        LUPDATE_OPTIONS -locations none -no-obsolete -tr-function-alias translate+=amicorText
        LRELEASE_OPTIONS -silent)
endfunction()
