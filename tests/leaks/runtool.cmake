# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs every command of amicor-people that ends by itself over a copy of the demo address
# book. A run fails on an unexpected exit code or when a sanitizer or valgrind reports
# anything; with LeakSanitizer on (the sanitizer build), that includes every leak.
# "watch" is left out: it runs until interrupted, and a process killed by a signal
# never reaches the leak check.
#
#   cmake -DTOOL=<amicor-people> -DCARDS=<demo cards> -DWORK=<scratch folder>
#         [-DVALGRIND=<valgrind>] -P runtool.cmake

foreach(var TOOL CARDS WORK)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(data ${WORK}/data)
set(cards ${data}/amicorvcard)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${cards})
file(COPY ${CARDS}/ DESTINATION ${cards})
set(new_card ${WORK}/new.vcf)
file(WRITE ${new_card} "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nova Leak\r\nEMAIL:nova@example.org\r\nEND:VCARD\r\n")

set(launcher)
if(VALGRIND)
    set(launcher ${VALGRIND} --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect
        --show-leak-kinds=definite,indirect --error-exitcode=99)
endif()

set(failures 0)
# run(<expected exit code> <args>...)
function(run expected)
    set(input)
    if(ARGV1 STREQUAL "add" AND ARGV2 STREQUAL "-")
        set(input INPUT_FILE ${new_card})
    endif()
    execute_process(COMMAND ${launcher} ${TOOL} --data-dir ${data} ${ARGN}
        ${input}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
        TIMEOUT 300)
    set(problem)
    if(NOT code STREQUAL expected)
        set(problem "exit code ${code}, expected ${expected}")
    elseif(err MATCHES "LeakSanitizer|AddressSanitizer|runtime error:|definitely lost|indirectly lost|Invalid (read|write)")
        set(problem "a memory error was reported")
    endif()
    if(problem)
        string(JOIN " " command ${ARGN})
        message(SEND_ERROR "amicor-people ${command}: ${problem}\n${err}")
        math(EXPR failures "${failures} + 1")
        set(failures ${failures} PARENT_SCOPE)
    else()
        string(JOIN " " command ${ARGN})
        message(STATUS "amicor-people ${command}: ok")
    endif()
endfunction()

set(ana "vcard:/${cards}/home/ana.vcf")
set(ana_work "vcard:/${cards}/work/ana-mueller.vcf")
run(0 list)
run(0 --json list)
run(0 contacts)
run(0 --json contacts)
run(0 show ${ana})
run(1 show vcard:/nowhere/at/all.vcf)
run(0 duplicates)
run(0 --json duplicates)
run(0 merge ${ana} ${ana_work})
run(0 show amicor://1)
run(0 --json show amicor://1)
run(0 unmerge amicor://1)
run(0 merge --duplicates --yes)
run(0 list)
run(0 add ${new_card})
run(0 add -)
run(1 add ${WORK}/no-such-file.vcf)
run(0 delete --yes "vcard:/${cards}/own/contact.vcard")
run(1 delete "vcard:/${cards}/../escape.vcf")
run(2 no-such-command)
run(2 merge ${ana})

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} run(s) of amicor-people failed")
endif()
