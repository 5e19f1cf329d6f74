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
  set_property(GLOBAL APPEND PROPERTY KESTROVA_MODULES "${target}|${folder}")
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

# kestrova_floors(<rooms of the lowest floor> <rooms of the next> ...)
# The floors of the house, bottom first: one argument a floor, its rooms (the
# folders of src/ that kestrova_module builds) separated by spaces. The
# include check (scripts/check_includes.sh) reads the same call. Once every
# target is defined, each link between two module libraries that CMake will
# really make is checked against the floors, wherever it was written: a
# library links only libraries of rooms on lower floors.
function(kestrova_floors)
  set_property(GLOBAL PROPERTY KESTROVA_FLOORS "${ARGN}")
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL kestrova_check_floors)")
endfunction()

function(kestrova_check_floors)
  get_property(floors GLOBAL PROPERTY KESTROVA_FLOORS)
  get_property(modules GLOBAL PROPERTY KESTROVA_MODULES)
  set(order "")
  set(level 0)
  foreach(floor IN LISTS floors)
    string(REPLACE " " ";" rooms "${floor}")
    foreach(room IN LISTS rooms)
      set("floor_of_${room}" ${level})
    endforeach()
    string(REPLACE " " ", " shown "${floor}")
    if(order)
      string(APPEND order " < ")
    endif()
    string(APPEND order "${shown}")
    math(EXPR level "${level} + 1")
  endforeach()

  set(targets "")
  foreach(entry IN LISTS modules)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 room)
    if(NOT DEFINED "floor_of_${room}")
      message(SEND_ERROR "the library ${target} (src/${room}) stands on no floor of kestrova_floors")
      continue()
    endif()
    set("room_of_${target}" "${room}")
    list(APPEND targets ${target})
  endforeach()

  foreach(target IN LISTS targets)
    set(room "${room_of_${target}}")
    set(linked "")
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${target} ${prop})
      if(libs)
        list(APPEND linked ${libs})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES linked)
    foreach(lib IN LISTS linked)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(NOT DEFINED "room_of_${lib}" OR lib STREQUAL target)
        continue()
      endif()
      set(other "${room_of_${lib}}")
      set(here_floor "${floor_of_${room}}")
      set(there_floor "${floor_of_${other}}")
      if(there_floor EQUAL here_floor)
        message(SEND_ERROR "${target} links ${lib}, but ${room} and ${other} are on one floor; "
                           "move what both need into a room below both (${order})")
      elseif(there_floor GREATER here_floor)
        message(SEND_ERROR "${target} links ${lib}, but ${other} is above ${room} (${order})")
      endif()
    endforeach()
  endforeach()
endfunction()
