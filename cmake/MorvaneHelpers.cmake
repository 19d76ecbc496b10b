# morvane_program(name [COMMAND]) marks an executable as a member of the program folder: it finds
# libmvutil.so beside itself wherever the folder is copied or installed. A COMMAND is also
# reachable as <prefix>/bin/<name>, a relative symbolic link into the folder; the program finds
# its folder from the link's target (/proc/self/exe), so the folder stays whole.
function(morvane_program target)
    cmake_parse_arguments(PARSE_ARGV 1 _program "COMMAND" "" "")
    # The build tree is laid out as the installed folder, so one RUNPATH of exactly "$ORIGIN"
    # serves both (CMake would otherwise pad it with empty entries, which search the current
    # folder).
    set_target_properties(${target} PROPERTIES
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN"
        RUNTIME_OUTPUT_DIRECTORY ${MORVANE_BIN_DIR})
    install(TARGETS ${target} RUNTIME DESTINATION lib/morvane)
    if(_program_COMMAND)
        install(CODE "
            set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${target}\")
            message(STATUS \"Installing: \${_link}\")
            file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
            file(CREATE_LINK ../lib/morvane/${target} \"\${_link}\" SYMBOLIC)
            list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")
        ")
    endif()
endfunction()

# morvane_module(name folder) builds the static library of one app folder from every source
# in it; headers are included as "<folder>/<Class>.h" from the app directory.
function(morvane_module target)
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
endfunction()

# morvane_install_configured(<source> <destination> <name> [GZIP]) installs <source> as
# <prefix>/<destination>/<name> with @MORVANE_PREFIX@, @MORVANE_LIB_DIR@ and @PROJECT_VERSION@
# replaced. The replacement happens at install time, so the installed files name the prefix
# they were really installed under (--prefix, the package's /usr) and DESTDIR stays out of them.
# GZIP compresses the result, as manual pages are shipped.
function(morvane_install_configured source destination name)
    cmake_parse_arguments(PARSE_ARGV 3 _configured "GZIP" "" "")
    get_filename_component(_source ${source} ABSOLUTE)
    if(_configured_GZIP)
        # Configured beside its destination, so that installations into several prefixes at
        # once never share the uncompressed file.
        set(_write "
            set(_plain \"\${_target}\")
            configure_file(\"${_source}\" \"\${_plain}\" @ONLY)
            set(_target \"\${_target}.gz\")
            execute_process(COMMAND gzip -9nf \"\${_plain}\" RESULT_VARIABLE _gzip)
            if(NOT _gzip EQUAL 0)
                message(FATAL_ERROR \"gzip failed on \${_plain}\")
            endif()")
    else()
        set(_write "
            configure_file(\"${_source}\" \"\${_target}\" @ONLY)")
    endif()
    install(CODE "
        set(MORVANE_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
        set(MORVANE_LIB_DIR \"\${CMAKE_INSTALL_PREFIX}/lib/morvane\")
        set(PROJECT_VERSION \"${PROJECT_VERSION}\")
        set(_folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
        set(_target \"\${_folder}/${name}\")
        ${_write}
        message(STATUS \"Installing: \${_target}\")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_target}\")
    ")
endfunction()
