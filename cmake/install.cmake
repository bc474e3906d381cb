# `cmake --install` lays out the client folder under the prefix, per user and writable by its
# user (the updater replaces files in it and the client keeps its settings there), with a
# desktop entry and an icon where the freedesktop conventions look for them:
#   PREFIX/share/vessoly/                    Vessoly, libFolderZip.so, upgrading/upgrading, update-key.pem
#   PREFIX/share/applications/vessoly.desktop
#   PREFIX/share/icons/hicolor/*/apps/vessoly.{svg,png}
# The prefix is ~/.local unless another is given.

# Nothing was ever installed before this rule existed, so a build folder still on CMake's
# /usr/local default is moved to the per-user default once.
if(DEFINED ENV{HOME} AND (CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR
   (CMAKE_INSTALL_PREFIX STREQUAL "/usr/local" AND NOT DEFINED VESSOLY_INSTALL_PREFIX_CHOSEN)))
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix: the client folder is PREFIX/share/vessoly" FORCE)
endif()
set(VESSOLY_INSTALL_PREFIX_CHOSEN ON CACHE INTERNAL "")
set(VESSOLY_INSTALL_CLIENT_DIR "share/vessoly" CACHE STRING "The client folder, relative to the install prefix")

set(_client ${VESSOLY_INSTALL_CLIENT_DIR})
install(TARGETS Vessoly RUNTIME DESTINATION ${_client})
install(TARGETS FolderZip LIBRARY DESTINATION ${_client})
install(TARGETS upgrading RUNTIME DESTINATION ${_client}/upgrading)
install(FILES ${VESSOLY_UPDATE_KEY_FILE} DESTINATION ${_client} RENAME update-key.pem)

# The icon: the drawing, and pictures of the sizes desktops look for first.
set(_icon_svg ${PROJECT_SOURCE_DIR}/src/shell/desktop/vessoly.svg)
install(FILES ${_icon_svg} DESTINATION share/icons/hicolor/scalable/apps)
find_program(VESSOLY_RSVG_CONVERT rsvg-convert)
if(VESSOLY_RSVG_CONVERT)
  set(_pngs)
  foreach(_size 48 64 128 256)
    set(_png ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}/vessoly.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}
      COMMAND ${VESSOLY_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_icon_svg}
      DEPENDS ${_icon_svg} VERBATIM)
    list(APPEND _pngs ${_png})
    install(FILES ${_png} DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
  add_custom_target(vessoly_icons ALL DEPENDS ${_pngs})
else()
  message(WARNING "rsvg-convert not found: the install brings the scalable icon only")
endif()

# The desktop entry names the installed program by its absolute path, known only at install
# time (cmake --install --prefix).
install(CODE "
  set(VESSOLY_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/src/shell/desktop/vessoly.desktop.in\")
  set(VESSOLY_CLIENT_DIR \"${_client}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_desktop_entry.cmake\")
")
