# The generators the browser build runs, taken from a native build of this project: they run
# on this computer while the build makes code for the browser.
set(BIORHYTHM_HOST_TOOLS_DIR "" CACHE PATH "A native build folder of biorhythm with its generators built")
if(NOT BIORHYTHM_HOST_TOOLS_DIR)
    message(FATAL_ERROR "The browser build needs BIORHYTHM_HOST_TOOLS_DIR, a native build folder "
                        "with the generators built (make web does this)")
endif()
foreach(tool text_font:text_font_gen graph_fonts:graph_font_gen title_picture:title_picture icon:icon)
    string(REPLACE ":" ";" folder_and_name ${tool})
    list(GET folder_and_name 0 folder)
    list(GET folder_and_name 1 name)
    set(location ${BIORHYTHM_HOST_TOOLS_DIR}/tools/${folder}/${name})
    if(NOT EXISTS ${location})
        message(FATAL_ERROR "Generator ${location} is missing: build it natively first (make web does)")
    endif()
    add_executable(${name} IMPORTED)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${location})
endforeach()
