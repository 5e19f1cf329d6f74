# One static library per layer or subsystem. Sources are picked up from the
# module's folder, so adding a file to a module needs no edit here.

# Compiler strictness, set once for every target of the project.
function(kestrova_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KESTROVA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Turns on the sanitizers KESTROVA_SANITIZE names for every target made
# after the call (the project's own code; Qt and the system libraries stay
# as they are).
function(kestrova_sanitize)
  if(KESTROVA_SANITIZE STREQUAL "")
    return()
  elseif(KESTROVA_SANITIZE STREQUAL "address")
    set(flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  elseif(KESTROVA_SANITIZE STREQUAL "thread")
    set(flags -fsanitize=thread)
  else()
    message(FATAL_ERROR "KESTROVA_SANITIZE must be address, thread or empty, not '${KESTROVA_SANITIZE}'")
  endif()
  add_compile_options(${flags} -fno-omit-frame-pointer)
  add_link_options(${flags})
endfunction()

# kestrova_module(<target> <folder> [QT] [DEPS <targets>...])
# Builds the .cpp files of src/<folder> into a static library. QT turns on
# moc/uic for the module and keeps user-visible strings deliberate.
function(kestrova_module target folder)
  cmake_parse_arguments(M "QT" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  set(has_cpp FALSE)
  foreach(f IN LISTS srcs)
    if(f MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    # Not built yet: an interface target keeps the dependency graph whole.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  kestrova_strict(${target})
  if(M_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC OFF)
    target_compile_definitions(${target} PRIVATE
      QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
      QT_NO_URL_CAST_FROM_STRING)
  endif()
endfunction()
