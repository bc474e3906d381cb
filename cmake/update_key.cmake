# The platform's update public key. The updater installs only archives signed with the matching
# private key, so the key is part of the installation: the build puts it into the client folder
# as update-key.pem. A build for the platform names the platform's PEM file; a development build
# (demo, tests) makes its own key pair once, in its build folder, and signs its releases with it.
#
# Sets VESSOLY_UPDATE_KEY_FILE (the public key the client folder gets) and
# VESSOLY_UPDATE_SIGNING_KEY (the private key of a development build, empty otherwise).
set(VESSOLY_UPDATE_KEY "" CACHE FILEPATH
    "PEM file of the platform's update public key (EC P-256), installed as update-key.pem")
option(VESSOLY_DEVELOPMENT_BUILD
       "A development build: without VESSOLY_UPDATE_KEY it makes its own update key pair" OFF)

find_program(VESSOLY_OPENSSL_PROGRAM openssl)

# Fails the configuration unless FILE holds an EC P-256 public key and no private key.
function(vessoly_check_update_key file)
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "VESSOLY_UPDATE_KEY: no such file: ${file}")
  endif()
  file(READ "${file}" _pem)
  if(_pem MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "VESSOLY_UPDATE_KEY: ${file} holds a private key; the client gets the public key only "
                        "(openssl ec -in PRIVATE.pem -pubout -out update-key.pem)")
  endif()
  if(NOT VESSOLY_OPENSSL_PROGRAM)
    message(FATAL_ERROR "VESSOLY_UPDATE_KEY: the openssl program is needed to check the key")
  endif()
  execute_process(COMMAND ${VESSOLY_OPENSSL_PROGRAM} pkey -pubin -in "${file}" -noout -text
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _text ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0 OR NOT _text MATCHES "(prime256v1|P-256)")
    message(FATAL_ERROR "VESSOLY_UPDATE_KEY: ${file} is not a PEM EC P-256 public key")
  endif()
endfunction()

set(VESSOLY_UPDATE_SIGNING_KEY "")
if(VESSOLY_UPDATE_KEY)
  get_filename_component(VESSOLY_UPDATE_KEY_FILE "${VESSOLY_UPDATE_KEY}" ABSOLUTE)
elseif(VESSOLY_DEVELOPMENT_BUILD)
  set(_dir ${CMAKE_BINARY_DIR}/update-key)
  set(VESSOLY_UPDATE_KEY_FILE ${_dir}/update-key.pem)
  set(VESSOLY_UPDATE_SIGNING_KEY ${_dir}/update-signing-key.pem)
  if(NOT EXISTS ${VESSOLY_UPDATE_KEY_FILE} OR NOT EXISTS ${VESSOLY_UPDATE_SIGNING_KEY})
    if(NOT VESSOLY_OPENSSL_PROGRAM)
      message(FATAL_ERROR "a development build needs the openssl program to make its update key pair")
    endif()
    file(MAKE_DIRECTORY ${_dir})
    execute_process(COMMAND ${VESSOLY_OPENSSL_PROGRAM} ecparam -name prime256v1 -genkey -noout
                            -out ${VESSOLY_UPDATE_SIGNING_KEY}.new
                    RESULT_VARIABLE _rc1 ERROR_VARIABLE _err1)
    file(CHMOD ${VESSOLY_UPDATE_SIGNING_KEY}.new PERMISSIONS OWNER_READ OWNER_WRITE)
    execute_process(COMMAND ${VESSOLY_OPENSSL_PROGRAM} ec -in ${VESSOLY_UPDATE_SIGNING_KEY}.new -pubout
                            -out ${VESSOLY_UPDATE_KEY_FILE}.new
                    RESULT_VARIABLE _rc2 ERROR_VARIABLE _err2)
    if(NOT _rc1 EQUAL 0 OR NOT _rc2 EQUAL 0)
      message(FATAL_ERROR "cannot make the development update key pair: ${_err1}${_err2}")
    endif()
    file(RENAME ${VESSOLY_UPDATE_SIGNING_KEY}.new ${VESSOLY_UPDATE_SIGNING_KEY})
    file(RENAME ${VESSOLY_UPDATE_KEY_FILE}.new ${VESSOLY_UPDATE_KEY_FILE})
    message(STATUS "Development update key pair made in ${_dir}")
  endif()
else()
  message(FATAL_ERROR
    "No update key: name the platform's update public key with -DVESSOLY_UPDATE_KEY=/path/to/update-key.pem, "
    "or configure a development build with -DVESSOLY_DEVELOPMENT_BUILD=ON, which makes its own key pair "
    "(./run.sh does). Without the key no update can ever be installed.")
endif()
vessoly_check_update_key("${VESSOLY_UPDATE_KEY_FILE}")

# The client folder of the build holds the key as the installed one does.
configure_file(${VESSOLY_UPDATE_KEY_FILE} ${VESSOLY_BIN_DIR}/update-key.pem COPYONLY NO_SOURCE_PERMISSIONS)
