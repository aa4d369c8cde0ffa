# The libraries' levels, bottom to top (docs/ARCHITECTURE.md); the same
# table as scripts/check-layers.sh, which checks the includes. A library may
# link only libraries of a lower level: the configuration fails otherwise.
set(WX_LAYERS
    "platform=0" "platformgui=0" "net=0"
    "settings=1"
    "data=2"
    "ui=3" "updatecore=3"
    "core=4"
    "services=5"
    "wxexpress_logic=6"
    "wxexpress_print=7"
    "shell=8"
    "wxexpress_ui=9" "cli=9")

function(wx_check_layers)
    foreach(entry IN LISTS WX_LAYERS)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 name)
        list(GET pair 1 value)
        set(level_${name} ${value})
    endforeach()
    foreach(entry IN LISTS WX_LAYERS)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 target)
        if(NOT TARGET ${target})
            message(FATAL_ERROR "cmake/Layers.cmake names ${target}, which is no target")
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT links)
            continue()
        endif()
        foreach(link IN LISTS links)
            if(DEFINED level_${link} AND NOT level_${link} LESS level_${target})
                message(FATAL_ERROR
                    "${target} (level ${level_${target}}) links ${link} (level ${level_${link}}): "
                    "a library links only libraries below it (docs/ARCHITECTURE.md)")
            endif()
        endforeach()
    endforeach()
endfunction()
