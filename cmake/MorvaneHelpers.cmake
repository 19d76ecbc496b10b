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

# morvane_module(name folder) builds the static library of one app folder from every source
# in it; headers are included as "<folder>/<Class>.h" from the app directory.
function(morvane_module target)
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
endfunction()
