# The libraries of the Windows build. pugixml, simdjson, PCRE2 and libjpeg-turbo are static builds
# from Debian's own source packages (scripts/windows-deps puts them into a cache outside the
# tree); Boost is header-only as it is used here, so Debian's headers serve as they are.
set(KESTROVA_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built Windows libraries (scripts/windows-deps)")
if(NOT KESTROVA_WINDOWS_DEPS OR NOT EXISTS "${KESTROVA_WINDOWS_DEPS}/include")
  message(FATAL_ERROR "The Windows libraries are missing: build with scripts/build-windows, or pass "
                      "-DKESTROVA_WINDOWS_DEPS=<the prefix that 'bash scripts/windows-deps' prints>.")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${KESTROVA_WINDOWS_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${KESTROVA_WINDOWS_DEPS}")

find_package(simdjson CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
if(NOT TARGET pugixml::pugixml)
  add_library(pugixml::pugixml INTERFACE IMPORTED)
  target_link_libraries(pugixml::pugixml INTERFACE pugixml::static)
endif()
find_package(libjpeg-turbo CONFIG REQUIRED)
add_library(kestrova::turbojpeg INTERFACE IMPORTED)
target_link_libraries(kestrova::turbojpeg INTERFACE libjpeg-turbo::turbojpeg-static)

find_path(KESTROVA_PCRE2_INCLUDE pcre2.h REQUIRED)
find_library(KESTROVA_PCRE2_LIBRARY NAMES pcre2-8-static pcre2-8 REQUIRED)
add_library(kestrova::pcre2 INTERFACE IMPORTED)
target_include_directories(kestrova::pcre2 INTERFACE ${KESTROVA_PCRE2_INCLUDE})
target_link_libraries(kestrova::pcre2 INTERFACE ${KESTROVA_PCRE2_LIBRARY})
target_compile_definitions(kestrova::pcre2 INTERFACE PCRE2_STATIC)

# Only the boost folder: the rest of /usr/include belongs to Linux.
set(boost_include ${CMAKE_BINARY_DIR}/boost-include)
if(NOT EXISTS ${boost_include}/boost)
  file(MAKE_DIRECTORY ${boost_include})
  file(CREATE_LINK /usr/include/boost ${boost_include}/boost SYMBOLIC)
endif()
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${boost_include})

# The window needs the static Qt for MinGW (scripts/windows-qt, configured through its toolchain
# file); without it the program is built without a window.
if(KESTROVA_UI)
  find_package(Qt6 QUIET COMPONENTS Widgets)
  if(NOT Qt6Widgets_FOUND)
    message(WARNING "No Qt 6 for Windows: kestrova.exe is built without its window. Build with "
                    "scripts/build-windows, which finds or makes one (scripts/windows-qt).")
    set(KESTROVA_UI OFF CACHE BOOL "" FORCE)
  endif()
endif()
set(KESTROVA_BENCH OFF CACHE BOOL "" FORCE)
