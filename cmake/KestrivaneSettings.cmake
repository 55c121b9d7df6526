# Build profile and build secrets. None of the secrets' values live in the repository:
# pass them with -D, or put them in an untracked local.cmake beside this file's parent.
include_guard(GLOBAL)

set(KESTRIVANE_PROFILE "main" CACHE STRING "Build profile: main, remote or voice (anything else is main)")
set(KESTRIVANE_PROFILES "" CACHE STRING "Several profiles from one tree, e.g. \"main;remote;voice\" (overrides KESTRIVANE_PROFILE)")
set(KESTRIVANE_API_URL "" CACHE STRING "Base address of the vendor web service, ending with /api/v1/")
set(KESTRIVANE_API_KEY "" CACHE STRING "Web-service API key (44-character Base64)")
set(KESTRIVANE_CIPHER_KEY "" CACHE STRING "String-cipher key (44-character Base64 of 32 bytes)")
set(KESTRIVANE_EMAIL "" CACHE STRING "Vendor contact address")
set(KESTRIVANE_LEGAL_MAKER "Kestrivane" CACHE STRING "Maker named in the legal notice")
set(KESTRIVANE_FIREBASE_OPTIONS "" CACHE STRING "Identity-service options per platform (JSON text)")
option(KESTRIVANE_BUILD_TESTS "Build the tests" ON)
option(KESTRIVANE_BUILD_BENCH "Build the benchmarks" ON)

if(EXISTS "${CMAKE_SOURCE_DIR}/local.cmake")
  include("${CMAKE_SOURCE_DIR}/local.cmake")
endif()

# Profile names compare without regard to case; empty or unknown is main.
function(kestrivane_normalize_profile input out)
  string(TOLOWER "${input}" p)
  if(NOT p STREQUAL "remote" AND NOT p STREQUAL "voice")
    set(p "main")
  endif()
  set(${out} "${p}" PARENT_SCOPE)
endfunction()

if(KESTRIVANE_PROFILES)
  set(_profiles "")
  foreach(p IN LISTS KESTRIVANE_PROFILES)
    kestrivane_normalize_profile("${p}" np)
    list(APPEND _profiles "${np}")
  endforeach()
  list(REMOVE_DUPLICATES _profiles)
else()
  kestrivane_normalize_profile("${KESTRIVANE_PROFILE}" _p)
  set(_profiles "${_p}")
endif()
set(KESTRIVANE_BUILT_PROFILES "${_profiles}" CACHE INTERNAL "")
list(GET _profiles 0 KESTRIVANE_TEST_PROFILE)

# A build without a cipher key gets a development key, made once per build tree.
set(KESTRIVANE_EFFECTIVE_CIPHER_KEY "${KESTRIVANE_CIPHER_KEY}")
if(NOT KESTRIVANE_EFFECTIVE_CIPHER_KEY)
  set(_devkey_file "${CMAKE_BINARY_DIR}/dev-cipher-key.txt")
  if(NOT EXISTS "${_devkey_file}")
    execute_process(COMMAND sh -c "head -c 32 /dev/urandom | base64 -w0"
                    OUTPUT_VARIABLE _key OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    file(WRITE "${_devkey_file}" "${_key}")
  endif()
  file(READ "${_devkey_file}" KESTRIVANE_EFFECTIVE_CIPHER_KEY)
  string(STRIP "${KESTRIVANE_EFFECTIVE_CIPHER_KEY}" KESTRIVANE_EFFECTIVE_CIPHER_KEY)
endif()

# Where a profile's executable and library go: one profile builds into bin/ of its tree;
# several from one tree go to <tree>/<profile>/bin.
function(kestrivane_output_dir profile out)
  list(LENGTH KESTRIVANE_BUILT_PROFILES n)
  if(n GREATER 1)
    set(${out} "${CMAKE_BINARY_DIR}/${profile}/bin" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_BINARY_DIR}/bin" PARENT_SCOPE)
  endif()
endfunction()

function(kestrivane_artifact_dir out)
  list(LENGTH KESTRIVANE_BUILT_PROFILES n)
  if(n GREATER 1)
    set(${out} "${CMAKE_BINARY_DIR}/${KESTRIVANE_TEST_PROFILE}/test-artifacts" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_BINARY_DIR}/test-artifacts" PARENT_SCOPE)
  endif()
endfunction()
