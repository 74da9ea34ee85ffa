# Build-time configuration: identity, origins and update channel.
# The defaults form the development profile: every origin points at the
# stand-in services on the loopback interface. A production build sets https
# origins and must set its own update public key (configuring fails without
# one, or with the development key), e.g.
#   cmake --preset release -DQUOLM_CORE_API_ORIGIN=https://api.example.com \
#         -DQUOLM_UPDATE_PUBLIC_KEY=<contents of release.configured> ...

set(QUOLM_DEV_ORIGIN "http://127.0.0.1:8787")

set(QUOLM_CORE_API_ORIGIN "${QUOLM_DEV_ORIGIN}" CACHE STRING "Origin of the core API (scheme://host[:port])")
set(QUOLM_STAGING_CORE_API_ORIGIN "${QUOLM_DEV_ORIGIN}" CACHE STRING "Origin of the staging core API")
set(QUOLM_WEBSITE_ORIGIN "${QUOLM_DEV_ORIGIN}" CACHE STRING "Origin of the website (store, account pages)")
set(QUOLM_VOICE_ORIGIN "${QUOLM_DEV_ORIGIN}" CACHE STRING "Origin of the voice web host and caption service")
# The real-time audio kit's service hosts the UI layer may reach over https and
# wss, ";"-separated; "*.example.com" admits every sub-domain. Empty in the
# development profile, where the room kit is simulated by the stand-in services.
set(QUOLM_AUDIO_KIT_HOSTS "" CACHE STRING "Audio kit service hosts ([*.]host[:port], ;-separated)")
set(QUOLM_UPDATE_ENDPOINT_TEMPLATE
    "${QUOLM_CORE_API_ORIGIN}/api/v1/desktop/updates/raruri/{{target}}/{{arch}}/{{current_version}}"
    CACHE STRING "Update endpoint; {{target}}, {{arch}} and {{current_version}} are filled in at run time")
# The public half of devserver/fixtures/update-signing.key, whose secret half
# is in the repository: only a build for the loopback stand-in services may
# trust it.
set(QUOLM_DEV_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNUVFM0QxRUZGMDUzMDY4NgpSV1NHQmxQdzc5SGpYcnRYTjVUdVM2SWI3QjVjd0dacWRKMEdmRC9kTTBKNTQ0dWtHYXJDb3NiTgo=")
include(${CMAKE_CURRENT_LIST_DIR}/UpdateKeyPolicy.cmake)
quolm_is_loopback_origin("${QUOLM_CORE_API_ORIGIN}" _quolm_loopback_core_api)
if(_quolm_loopback_core_api)
  set(_quolm_default_update_key "${QUOLM_DEV_UPDATE_PUBLIC_KEY}")
else()
  set(_quolm_default_update_key "")
endif()
set(QUOLM_UPDATE_PUBLIC_KEY "${_quolm_default_update_key}"
    CACHE STRING "Base64 of the minisign-format Ed25519 public key that every update must verify against")
quolm_check_update_key("${QUOLM_CORE_API_ORIGIN}" "${QUOLM_UPDATE_PUBLIC_KEY}" "${QUOLM_DEV_UPDATE_PUBLIC_KEY}")

set(QUOLM_PRODUCT_NAME "Quolm Raruri")
set(QUOLM_VERSION "${PROJECT_VERSION}")
set(QUOLM_IDENTIFIER "com.ruruzovided.client")
set(QUOLM_COMPANY "ruruzovided")
set(QUOLM_CREDENTIAL_SERVICE "Quolm Raruri Client")
set(QUOLM_CAPABILITY_DESCRIPTION "Quolm Raruri Windows desktop client")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in ${CMAKE_BINARY_DIR}/generated/quolm/BuildConfig.h @ONLY)
add_library(quolm_buildconfig INTERFACE)
target_include_directories(quolm_buildconfig INTERFACE ${CMAKE_BINARY_DIR}/generated)
