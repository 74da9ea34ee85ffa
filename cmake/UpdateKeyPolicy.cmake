# Which update key a build may carry. The development key's secret half is in
# the repository, so only a build whose core API origin is the loopback
# interface (the stand-in services) may trust it; any other build must be
# configured with a key of its own.

# Sets <out> to TRUE when <origin>'s host is "localhost", in 127.0.0.0/8 or
# "[::1]", whatever the scheme and port.
function(quolm_is_loopback_origin origin out)
  set(loopback FALSE)
  if(origin MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://([^/?#@]*)([/?#].*)?$")
    string(TOLOWER "${CMAKE_MATCH_1}" authority)
    if(authority MATCHES "^localhost(:[0-9]+)?$")
      set(loopback TRUE)
    elseif(authority MATCHES "^127\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)(:[0-9]+)?$")
      # Each part of a dotted address is one byte.
      if(CMAKE_MATCH_1 LESS 256 AND CMAKE_MATCH_2 LESS 256 AND CMAKE_MATCH_3 LESS 256)
        set(loopback TRUE)
      endif()
    elseif(authority MATCHES "^\\[(0*:)*:?0*1\\](:[0-9]+)?$")
      set(loopback TRUE)
    endif()
  endif()
  set(${out} ${loopback} PARENT_SCOPE)
endfunction()

# Stops the configuration when <key> must not be trusted with <origin>: no
# key at all, the development key with an origin that is not loopback, or a
# value that is not Base64.
function(quolm_check_update_key origin key development_key)
  quolm_is_loopback_origin("${origin}" loopback)
  if("${key}" STREQUAL "")
    message(FATAL_ERROR
      "QUOLM_UPDATE_PUBLIC_KEY is not set. A build for the core API origin \"${origin}\" "
      "needs the update public key of its releases: pass -DQUOLM_UPDATE_PUBLIC_KEY=<configured form> "
      "(quolm-sign keygen --configured writes it).")
  endif()
  if(NOT key MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "QUOLM_UPDATE_PUBLIC_KEY is not Base64: expected the configured form of a "
                        "minisign public key (quolm-sign keygen --configured writes it).")
  endif()
  if(NOT loopback AND "${key}" STREQUAL "${development_key}")
    message(FATAL_ERROR
      "QUOLM_UPDATE_PUBLIC_KEY is the development update key, whose secret half is in the repository; "
      "a build for the core API origin \"${origin}\" must not trust it. Pass the public key of your "
      "release signing key.")
  endif()
endfunction()
