# The installation: cmake --install <build> --prefix <P>. Included after every folder, so it
# names the targets the folders define. It lays out
#   <P>/lib/ombrix/              the driver libZorODBC.so, the platform stand-ins, the component
#                                servers and their registry ombrix.reg (beside the stand-ins, where
#                                the registry looks for it)
#   <P>/lib/ombrix/xlate/        the converter libraries, the translator servers, their messages,
#                                their configuration files and xlate_host, which lie together
#   <P>/share/ombrix/qre/        the engine's root (QREROOT): lib/qre_erro
#   <P>/share/ombrix/odbcinst.ini.template   the driver for odbcinst -i -d -f
# Each installed library and program finds the others through its $ORIGIN-relative run path.
# The registration tools run at install time and write the installed paths into the installed
# registry, which starts empty on every install.
include(GNUInstallDirs)
set(ZOR_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/ombrix)
set(ZOR_INSTALL_XLATE_DIR ${ZOR_INSTALL_DIR}/xlate)
set(ZOR_INSTALL_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/ombrix)

# zor_install_library(<target>): installs a shared library or program beside the stand-ins, or
# with the translators when the build puts it in their directory; sets ZOR_INSTALLED_AT (the
# directory under the prefix) on the target.
function(zor_install_library target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    else()
        get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    if(dir STREQUAL "${PROJECT_BINARY_DIR}/xlate")
        set(destination ${ZOR_INSTALL_XLATE_DIR})
        set(rpath "$ORIGIN;$ORIGIN/..")
    else()
        set(destination ${ZOR_INSTALL_DIR})
        set(rpath "$ORIGIN")
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}" ZOR_INSTALLED_AT ${destination})
    install(TARGETS ${target} LIBRARY DESTINATION ${destination} RUNTIME DESTINATION ${destination})
endfunction()

get_property(zor_platform_libraries GLOBAL PROPERTY ZOR_PLATFORM_LIBRARIES)
get_property(zor_registered_servers GLOBAL PROPERTY ZOR_REGISTERED_SERVERS)
# The deliverables that register no classes: the driver, the type-library merge, the library
# the converters and translators share, the converter libraries and the translators' host tool.
set(zor_plain_deliverables ZorODBC tlbmerge zor_xlate_common dgnconv3 dgnconv adconv xlate_host)
foreach(target IN LISTS zor_platform_libraries zor_plain_deliverables zor_registered_servers)
    if(TARGET ${target})
        zor_install_library(${target})
    endif()
endforeach()

# The translators' messages and configuration files, which the build copies into their
# directory when it is configured.
file(GLOB zor_xlate_files ${PROJECT_BINARY_DIR}/xlate/*.drx ${PROJECT_BINARY_DIR}/xlate/*.INI)
install(FILES ${zor_xlate_files} DESTINATION ${ZOR_INSTALL_XLATE_DIR})

# The engine's files, as the build lays them out under its engine root.
install(DIRECTORY ${ZOR_QREROOT}lib DESTINATION ${ZOR_INSTALL_SHARE_DIR}/qre)

# The registry: emptied, then every server registered at its installed path by its own tool
# (in the order the folders define them: a later registration may leave an earlier one alone).
install(CODE "
    set(zor_lib \"\${CMAKE_INSTALL_PREFIX}/${ZOR_INSTALL_DIR}\")
    set(zor_registry \"\$ENV{DESTDIR}\${zor_lib}/ombrix.reg\")
    file(REMOVE \"\${zor_registry}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${zor_lib}/ombrix.reg\")
    message(STATUS \"Registering the servers in: \${zor_registry}\")")
foreach(server IN LISTS zor_registered_servers)
    get_target_property(tool ${server} ZOR_REGISTER_TOOL)
    get_target_property(at ${server} ZOR_INSTALLED_AT)
    install(CODE "
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env \"OMBRIX_REGISTRY=\${zor_registry}\"
                    $<TARGET_FILE:${tool}> \"\${CMAKE_INSTALL_PREFIX}/${at}/$<TARGET_FILE_NAME:${server}>\"
            RESULT_VARIABLE zor_status)
        if(NOT zor_status EQUAL 0)
            message(FATAL_ERROR \"${tool} failed: \${zor_status}\")
        endif()")
endforeach()
install(CODE "file(REMOVE \"\${zor_registry}.lock\")")

# The driver's section for the driver manager's installer: odbcinst -i -d -f <template>.
install(CODE "
    set(zor_template \"\${CMAKE_INSTALL_PREFIX}/${ZOR_INSTALL_SHARE_DIR}/odbcinst.ini.template\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${zor_template}\")
    file(WRITE \"\$ENV{DESTDIR}\${zor_template}\" \"[ZorODBC]
Description = Ombrix ZorODBC, an ODBC 2 driver over the open CAD document
Driver = \${CMAKE_INSTALL_PREFIX}/${ZOR_INSTALL_DIR}/$<TARGET_FILE_NAME:ZorODBC>
\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${zor_template}\")")
