# A test build signs its fixtures with a key of its own: a fresh Ed25519 key pair is made in the
# build folder (never in the sources), and the program is built with its public half. Tests find
# the private half through VELLUMARK_TEST_SIGNING_KEY.
find_program(OPENSSL_EXECUTABLE openssl REQUIRED)

set(VELLUMARK_TEST_SIGNING_KEY "${CMAKE_BINARY_DIR}/test-signing/ed25519-private.pem")
set(test_public_der "${CMAKE_BINARY_DIR}/test-signing/ed25519-public.der")
if(NOT EXISTS "${VELLUMARK_TEST_SIGNING_KEY}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/test-signing")
  execute_process(COMMAND "${OPENSSL_EXECUTABLE}" genpkey -algorithm ed25519
                          -out "${VELLUMARK_TEST_SIGNING_KEY}"
                  RESULT_VARIABLE genpkey_result ERROR_VARIABLE genpkey_error)
  if(NOT genpkey_result EQUAL 0)
    message(FATAL_ERROR "cannot make the test signing key: ${genpkey_error}")
  endif()
  file(CHMOD "${VELLUMARK_TEST_SIGNING_KEY}" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()

execute_process(COMMAND "${OPENSSL_EXECUTABLE}" pkey -in "${VELLUMARK_TEST_SIGNING_KEY}" -pubout
                        -outform DER -out "${test_public_der}"
                RESULT_VARIABLE pkey_result ERROR_VARIABLE pkey_error)
if(NOT pkey_result EQUAL 0)
  message(FATAL_ERROR "cannot read the test signing key: ${pkey_error}")
endif()
# The DER form of an Ed25519 public key is a fixed 12-byte header and the 32 key bytes.
file(READ "${test_public_der}" test_public_hex HEX)
string(LENGTH "${test_public_hex}" test_public_length)
if(NOT test_public_length EQUAL 88 OR NOT test_public_hex MATCHES "^302a300506032b6570032100")
  message(FATAL_ERROR "unexpected public key form in ${test_public_der}")
endif()
string(SUBSTRING "${test_public_hex}" 24 64 VELLUMARK_PUBLIC_KEY_HEX)
message(STATUS "Test build: built-in public key ${VELLUMARK_PUBLIC_KEY_HEX} (private half in ${VELLUMARK_TEST_SIGNING_KEY})")
