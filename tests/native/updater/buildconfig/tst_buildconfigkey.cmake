# Configures the build configuration alone (buildconfig/CMakeLists.txt) for
# each case below and checks that configuring passes or fails as it must:
# the development update key is trusted only by builds for the loopback
# stand-in services.
#
#   cmake -DQUOLM_SOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DGENERATOR=<generator> -P tst_buildconfigkey.cmake

foreach(required QUOLM_SOURCE_DIR WORK_DIR GENERATOR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()

set(project_dir ${CMAKE_CURRENT_LIST_DIR})
set(dev_key
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNUVFM0QxRUZGMDUzMDY4NgpSV1NHQmxQdzc5SGpYcnRYTjVUdVM2SWI3QjVjd0dacWRKMEdmRC9kTTBKNTQ0dWtHYXJDb3NiTgo=")
# A key of another signer (key id 0807060504030201).
set(other_key
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDgwNzA2MDUwNDAzMDIwMQpSV1FCQWdNRUJRWUhDQ0FoSWlNa0pTWW5LQ2txS3l3dExpOHdNVEl6TkRVMk56ZzVPanM4UFQ0Lwo=")
set(production "https://api.example.com")
set(failures 0)

# configure(<name> <build dir> <expect: pass|fail> <text the output must hold> [-D...])
function(configure name build expect text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -G "${GENERATOR}" -S ${project_dir} -B ${build}
            -DQUOLM_SOURCE_DIR=${QUOLM_SOURCE_DIR} ${ARGN}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(problem "")
  if(expect STREQUAL "pass" AND NOT result EQUAL 0)
    set(problem "configuring failed")
  elseif(expect STREQUAL "fail" AND result EQUAL 0)
    set(problem "configuring passed")
  elseif(NOT text STREQUAL "")
    # The message may be wrapped: compare without line breaks.
    string(REGEX REPLACE "[ \n]+" " " flat "${output}")
    string(FIND "${flat}" "${text}" at)
    if(at EQUAL -1)
      set(problem "the output does not say \"${text}\"")
    endif()
  endif()
  if(problem STREQUAL "")
    message(STATUS "PASS ${name}")
  else()
    message(STATUS "FAIL ${name}: ${problem}\n${output}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  endif()
endfunction()

# header_holds(<name> <build dir> <key>): the generated header carries key as
# the update key.
function(header_holds name build key)
  file(READ ${build}/generated/quolm/BuildConfig.h header)
  string(FIND "${header}" "updatePublicKey = \"${key}\"" at)
  if(at EQUAL -1)
    message(STATUS "FAIL ${name}: the generated header does not carry the expected key")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

configure("development profile: loopback default origin, default key" ${WORK_DIR}/default pass "")
header_holds("development profile carries the development key" ${WORK_DIR}/default "${dev_key}")
configure("loopback origin with the development key" ${WORK_DIR}/localhost pass ""
          -DQUOLM_CORE_API_ORIGIN=http://localhost:8787 -DQUOLM_UPDATE_PUBLIC_KEY=${dev_key})
configure("production origin with its own key" ${WORK_DIR}/own-key pass ""
          -DQUOLM_CORE_API_ORIGIN=${production} -DQUOLM_UPDATE_PUBLIC_KEY=${other_key})
header_holds("production build carries its own key" ${WORK_DIR}/own-key "${other_key}")
configure("production origin without a key" ${WORK_DIR}/no-key fail "QUOLM_UPDATE_PUBLIC_KEY is not set"
          -DQUOLM_CORE_API_ORIGIN=${production})
configure("production origin with the development key" ${WORK_DIR}/dev-key fail "is the development update key"
          -DQUOLM_CORE_API_ORIGIN=${production} -DQUOLM_UPDATE_PUBLIC_KEY=${dev_key})
configure("production origin with a key that is not Base64" ${WORK_DIR}/not-base64 fail "is not Base64"
          -DQUOLM_CORE_API_ORIGIN=${production} "-DQUOLM_UPDATE_PUBLIC_KEY=not a key")
configure("origin that only starts like a loopback address" ${WORK_DIR}/lookalike fail
          "is the development update key"
          -DQUOLM_CORE_API_ORIGIN=https://127.0.0.1.example.com -DQUOLM_UPDATE_PUBLIC_KEY=${dev_key})
# A development build folder reconfigured for production keeps the cached
# development key: that must fail too, not slip through.
configure("development folder first" ${WORK_DIR}/switched pass "")
configure("the same folder reconfigured with a production origin" ${WORK_DIR}/switched fail
          "is the development update key" -DQUOLM_CORE_API_ORIGIN=${production})

file(REMOVE_RECURSE ${WORK_DIR})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} build configuration case(s) failed")
endif()
message(STATUS "all build configuration cases passed")
