# Run by CPack on its staging folder before packing: strips every installed program as Debian's
# dh_strip does (symbols, and the .comment and .note sections that only name the compiler). Each
# package is staged in a folder of its own (one a component), so a program is looked for in all.
find_program(strip_program strip REQUIRED)
foreach(program usr/bin/biorhythm usr/libexec/biorhythm/biorhythm-window)
    file(GLOB staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${program}"
        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/${program}")
    if(NOT staged)
        message(FATAL_ERROR "strip.cmake: ${program} is not in the packages")
    endif()
    execute_process(
        COMMAND ${strip_program} --remove-section=.comment --remove-section=.note ${staged}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
