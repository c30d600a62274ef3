# SPDX-License-Identifier: LGPL-2.1-or-later
include(${CMAKE_CURRENT_LIST_DIR}/../common/scratchinstall.cmake)

function(expect text pattern what)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${what}: no match for \"${pattern}\" in:\n${text}")
    endif()
endfunction()

# probe(<components> <build folder>): configures the probe project asking for <components>.
function(probe components folder)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROBE_DIR} -B ${WORK_DIR}/${folder} -G ${GENERATOR}
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_INSTALL_PREFIX=${prefix} "-DPROBE_COMPONENTS=${components}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
    set(rc ${rc} PARENT_SCOPE)
    set(out "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

# The example plug-in: find_package(Amicor) alone, every symbol resolved at link time.
run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/jsonsource -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_INSTALL_PREFIX=${prefix}
    -DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-undefined "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/jsonsource)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/jsonsource)
file(GLOB_RECURSE vcard_plugin ${prefix}/*/AmicorVCard.so)
file(GLOB_RECURSE json_plugin ${prefix}/*/amicor_datasource_json.so)
get_filename_component(vcard_dir "${vcard_plugin}" DIRECTORY)
get_filename_component(json_dir "${json_plugin}" DIRECTORY)
if(NOT json_dir OR NOT json_dir STREQUAL vcard_dir)
    message(FATAL_ERROR "the example plug-in went to \"${json_plugin}\", not next to \"${vcard_plugin}\"")
endif()

# A plug-in whose metadata is broken, built through the same package function.
probe(Backend probe)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the probe project does not configure:\n${out}")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/probe)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/probe)

file(MAKE_DIRECTORY $ENV{HOME} $ENV{XDG_DATA_HOME}/amicorjson $ENV{XDG_DATA_HOME}/amicorvcard)
file(COPY ${EXAMPLE_DIR}/contacts.json DESTINATION $ENV{XDG_DATA_HOME}/amicorjson)
file(COPY ${DEMO_CARDS}/home/ana.vcf DESTINATION $ENV{XDG_DATA_HOME}/amicorvcard)

# No QT_PLUGIN_PATH: the installed tool finds every plug-in of its prefix.
run(${prefix}/bin/amicor-people --verbose list)
message("${out}")
expect("${out}" "json:grace\tGrace Hopper\tgrace@navy.example.org\t1\n" "JSON contact in the persons list")
expect("${out}" "json:ada\tAda Lovelace\t" "JSON contact in the persons list")
expect("${out}" "vcard:/[^\t]*/ana.vcf\tAna" "vCard contact in the persons list")
set(warning "ignoring \"[^\"]*/amicor_datasource_badmetadata.so\": its metadata is not valid: \"VxPlugin\" / \"Id\" is not a string")
expect("${err}" "${warning}" "warning about the bad plug-in")
string(REGEX MATCHALL "amicor_datasource_badmetadata" mentions "${err}")
list(LENGTH mentions count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "the bad plug-in is reported ${count} times, not once:\n${err}")
endif()

run(${prefix}/bin/amicor-people sources)
message("${out}")
expect("${out}" "source\tjson\t[^\t\n]*/amicor_datasource_json.so\nsource\tvcard\t[^\t\n]*/AmicorVCard.so\n" "sources")
expect("${out}" "failed\t[^\t]*/amicor_datasource_badmetadata.so\tits metadata is not valid" "failed plug-in in sources")

# The example follows its file: rewrite it, then break it, while amicor-people watches
# (each wait is for a line of output, not for a fixed time).
set(contacts $ENV{XDG_DATA_HOME}/amicorjson/contacts.json)
file(WRITE ${WORK_DIR}/changed.json [=[
[ { "id": "grace", "name": "Grace Brewster Hopper" }, { "id": "hedy", "name": "Hedy Lamarr" } ]
]=])
set(watch_log ${WORK_DIR}/watch.log)
execute_process(COMMAND sh -c [=[
    "$1" --verbose watch > "$2" 2>&1 & pid=$!
    # waitfor PATTERN FILE [COUNT]: until FILE has more than COUNT (default 0) lines matching PATTERN.
    waitfor() { i=0; until [ "$(grep -c "$1" "$2")" -gt "${3:-0}" ]; do i=$((i + 1)); [ $i -gt 300 ] && return 1; sleep 0.1; done; }
    waitfor Watching "$2" && cp "$3" "$4" && waitfor hedy "$2" && waitfor 'removed.*json:ada' "$2" || { kill $pid; exit 1; }
    # Copying may have shown a half-written file already: wait for one more report.
    reports=$(grep -c 'cannot read the contacts' "$2")
    echo '[ { "id": "grace", ' > "$4" && waitfor 'cannot read the contacts' "$2" "$reports"
    rc=$?; kill $pid; exit $rc
]=] watch ${prefix}/bin/amicor-people ${watch_log} ${WORK_DIR}/changed.json ${contacts}
    RESULT_VARIABLE rc)
file(READ ${watch_log} watched)
message("${watched}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "amicor-people watch did not show the rewritten JSON file")
endif()
expect("${watched}" "added[^\n]*json:hedy" "new JSON contact")
expect("${watched}" "changed[^\n]*json:grace[^\n]*Grace Brewster Hopper" "changed JSON contact")
# A file that does not parse is reported and changes nothing.
if(watched MATCHES "removed[^\n]*json:(grace|hedy)")
    message(FATAL_ERROR "a JSON file that does not parse removed contacts")
endif()

# find_package() names what it cannot give.
probe("Backend;NoSuchPart" unknown)
if(rc EQUAL 0)
    message(FATAL_ERROR "find_package(Amicor COMPONENTS NoSuchPart) succeeded")
endif()
# CMake re-wraps the message: words are apart by any white space.
expect("${out}" "Amicor has no component NoSuchPart\\.[ \n]+Installed components: Backend, Core" "unknown component")
# Last, as it takes a component out of the scratch prefix.
file(GLOB widgets_targets ${prefix}/*/cmake/Amicor/AmicorWidgetsTargets.cmake ${prefix}/*/*/cmake/Amicor/AmicorWidgetsTargets.cmake)
if(widgets_targets)
    file(REMOVE ${widgets_targets})
endif()
probe(Widgets missing)
if(rc EQUAL 0)
    message(FATAL_ERROR "find_package(Amicor COMPONENTS Widgets) succeeded without the Widgets component")
endif()
expect("${out}" "The Amicor component Widgets is not installed in[ \n]+[^ \n]*/prefix" "missing component")
