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
endfunction()
