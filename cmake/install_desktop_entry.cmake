# Run by `cmake --install`: writes the desktop entry for the client folder under the prefix in
# use (CMAKE_INSTALL_PREFIX is the --prefix given). In: VESSOLY_DESKTOP_TEMPLATE, VESSOLY_CLIENT_DIR.
if(IS_ABSOLUTE "${VESSOLY_CLIENT_DIR}")
  set(_folder "${VESSOLY_CLIENT_DIR}")
else()
  set(_folder "${CMAKE_INSTALL_PREFIX}/${VESSOLY_CLIENT_DIR}")
endif()
file(TO_CMAKE_PATH "${_folder}" _folder)
# A relative --prefix is relative to where the installation runs.
set(_here "$ENV{PWD}")
if(NOT _here)
  set(_here "${CMAKE_CURRENT_SOURCE_DIR}")
endif()
file(REAL_PATH "${_folder}" _folder BASE_DIRECTORY "${_here}")
if(_folder MATCHES "[\r\n\t]")
  message(FATAL_ERROR "the client folder ${_folder} cannot be named in a desktop entry")
endif()

# The desktop entry's rules: an argument of Exec is quoted, and inside the quotes ", `, $ and \
# take a backslash; then every backslash of the value is doubled (string escapes), and % is
# written %%. Other string values only double their backslashes.
function(_desktop_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
set(_arg "${_folder}/Vessoly")
string(REPLACE "\\" "\\\\" _arg "${_arg}")
string(REPLACE "\"" "\\\"" _arg "${_arg}")
string(REPLACE "`" "\\`" _arg "${_arg}")
string(REPLACE "$" "\\$" _arg "${_arg}")
_desktop_string("\"${_arg}\"" VESSOLY_DESKTOP_EXEC)
string(REPLACE "%" "%%" VESSOLY_DESKTOP_EXEC "${VESSOLY_DESKTOP_EXEC}")
_desktop_string("${_folder}" VESSOLY_DESKTOP_PATH)

file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" _prefix BASE_DIRECTORY "${_here}")
set(_target "$ENV{DESTDIR}${_prefix}/share/applications/vessoly.desktop")
message(STATUS "Installing: ${_target}")
configure_file("${VESSOLY_DESKTOP_TEMPLATE}" "${_target}" @ONLY NO_SOURCE_PERMISSIONS)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_target}")
