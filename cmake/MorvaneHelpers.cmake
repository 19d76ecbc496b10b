# morvane_program(name) marks an executable as a member of the program folder: it finds
# libmvutil.so beside itself wherever the folder is copied or installed.
function(morvane_program target)
    # The build tree is laid out as the installed folder, so one RUNPATH of exactly "$ORIGIN"
    # serves both (CMake would otherwise pad it with empty entries, which search the current
    # folder).
    set_target_properties(${target} PROPERTIES
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN"
        RUNTIME_OUTPUT_DIRECTORY ${MORVANE_BIN_DIR})
    install(TARGETS ${target} RUNTIME DESTINATION lib/morvane)
endfunction()

# morvane_module(name sources...) builds the static library of one app folder from the sources
# listed (scripts/check_layers.sh fails on a source no CMakeLists.txt names); headers are
# included as "<folder>/<Class>.h" from the app directory.
function(morvane_module target)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
endfunction()
