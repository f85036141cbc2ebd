# Runs at install time (cmake --install, with any --prefix and DESTDIR): writes the machine
# settings pointing at the installed directories, and seeds the plant's project folder.
#
# The directories follow the prefix given at install time, so one build installs correctly
# anywhere. As for every program, a prefix of /usr keeps its configuration in /etc and its
# state in /var. Paths written into the settings are final ones, without DESTDIR.

# A directory of the installation: absolute as configured, else under the prefix (/ for /usr).
function(calden_install_dir out directory)
    if(IS_ABSOLUTE "${directory}")
        set(${out} "${directory}" PARENT_SCOPE)
    elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(${out} "/${directory}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${directory}" PARENT_SCOPE)
    endif()
endfunction()

# Strings of a settings file escape backslashes and double quotes.
function(calden_reg_escape out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

calden_install_dir(sysconf_dir "${CALDEN_SYSCONFDIR}")
calden_install_dir(state_dir "${CALDEN_LOCALSTATEDIR}")
if(IS_ABSOLUTE "${CALDEN_DATADIR}")
    set(data_dir "${CALDEN_DATADIR}/calden")
else()
    set(data_dir "${CMAKE_INSTALL_PREFIX}/${CALDEN_DATADIR}/calden")
endif()
set(project_dir "${state_dir}/lib/calden/projects")

calden_reg_escape(PROJECT_DIR "${project_dir}")
calden_reg_escape(DATA_DIR "${data_dir}")
set(settings "$ENV{DESTDIR}${sysconf_dir}/xdg/calden/machine.reg")
message(STATUS "Installing: ${settings}")
configure_file("${CALDEN_PACKAGING_DIR}/machine.reg.in" "${settings}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${settings}")

# The project folder belongs to the plant, not to the installation: it is seeded from the demo
# once and never written again by an install. A staged install (DESTDIR, as when a package is
# built) leaves it to the package, which also makes it the engineers' shared folder.
if("$ENV{DESTDIR}" STREQUAL "" AND NOT EXISTS "${project_dir}")
    message(STATUS "Seeding the project folder: ${project_dir}")
    file(MAKE_DIRECTORY "${project_dir}")
    file(GLOB demo_files "${data_dir}/demo/projects/*")
    file(COPY ${demo_files} DESTINATION "${project_dir}")
endif()
