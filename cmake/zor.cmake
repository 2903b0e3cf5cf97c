# zor_module(<name> SOURCES ... [DEPS ...]): a static library of the system, headers reached
# from the source root ("engine/runtime/heap.h").
function(zor_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zor_test(<name> SOURCES ... [DEPS ...]): one GoogleTest executable registered with CTest.
function(zor_test name)
    if(NOT ZOR_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "ZOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# zor_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark executable (release builds).
function(zor_bench name)
    if(NOT ZOR_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# zor_platform(<name> SOURCES ... [DEPS ...]): a stand-in of the platform. Shared, with every
# symbol visible, so that all components loaded into one process share one platform state
# (one registry, one running application, one set of global blocks), as the real one does.
function(zor_platform name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    # cmake/install.cmake installs every stand-in beside the servers.
    set_property(GLOBAL APPEND PROPERTY ZOR_PLATFORM_LIBRARIES ${name})
endfunction()

# zor_com_server(<name> SOURCES ... [DEPS ...] EXPORTS <symbol> ...): a shared library
# deliverable (a COM in-process server, a converter library) that exports exactly the listed
# symbols. Everything else, template instances of the standard library included, stays inside
# through a linker version script, so no library answers for another's entry points; the test
# <name>.exports checks the dynamic symbol table.
function(zor_com_server name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;EXPORTS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
    list(JOIN ARG_EXPORTS ";\n    " names)
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${names};\n  local: *;\n};\n")
    # -Bsymbolic: a library's own calls of its exports stay its own, as on Windows.
    target_link_options(${name} PRIVATE "LINKER:--version-script=${script}" "LINKER:--no-undefined" "LINKER:-Bsymbolic")
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
    if(ZOR_TESTS)
        add_test(NAME ${name}.exports
            COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${name}> "-DEXPORTS=${ARG_EXPORTS}"
                    -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
    endif()
endfunction()

# zor_register_server(<server> <tool>): after every link of the server, run the registration
# tool, which registers the server's classes in the build tree's registry (the default registry
# file beside the platform libraries, platform/win32/ombrix.reg of the build tree) with
# com_register_server. The tool takes the server's path as its one argument. cmake/install.cmake
# runs it again at install time, for the installed server and the installed registry.
function(zor_register_server server tool)
    add_dependencies(${server} ${tool})
    set_property(GLOBAL APPEND PROPERTY ZOR_REGISTERED_SERVERS ${server})
    set_property(TARGET ${server} PROPERTY ZOR_REGISTER_TOOL ${tool})
    add_custom_command(TARGET ${server} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env --unset=OMBRIX_REGISTRY $<TARGET_FILE:${tool}> $<TARGET_FILE:${server}>
        COMMENT "Registering the classes of ${server}"
        VERBATIM)
endfunction()
