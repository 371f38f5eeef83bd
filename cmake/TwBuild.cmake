# Build rules shared by every module.

# Our own code builds warning-free; third-party code is compiled without these flags.
function(tw_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

if(WIN32)
  # Each binary carries its own C++ runtime: nothing of libstdc++, libgcc or winpthread is shared
  # across a DLL boundary, and the bundle needs no MinGW DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
endif()

# Debian's header-only libraries live in /usr/include, which must not reach the MinGW compiler
# whole. Each is exposed through a folder of its own that links just that library's headers.
function(tw_header_library target include_subdir)
  set(dir ${CMAKE_BINARY_DIR}/thirdparty/${target})
  if(NOT EXISTS /usr/include/${include_subdir})
    message(FATAL_ERROR "/usr/include/${include_subdir} is missing: run scripts/setup")
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK /usr/include/${include_subdir} ${dir}/${include_subdir} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${dir})
endfunction()

tw_header_library(tw_nlohmann_json nlohmann)
tw_header_library(tw_stb stb)
