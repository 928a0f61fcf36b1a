# The Windows build: the platform-free core parts the Windows code needs, the Windows output code
# (src/output/windows) and its tests, which run under Wine (tests/suites/windows.sh).

set(KESTROVA_WINDOWS_CORE_SOURCES
  src/output/assignment_code.cpp
  src/output/device_factory.cpp
  src/output/fixed_vjoy_api.cpp
  src/output/key_names.cpp
  src/output/log_input_simulation.cpp
  src/output/log_vigem_api.cpp
  src/output/log_vjoy_api.cpp
  src/output/output_log.cpp
  src/output/platform_services.cpp
  src/output/queued_input_simulation.cpp
  src/output/simulation_factory.cpp
  src/output/us_key_names.cpp
  src/output/vigem.cpp
  src/output/vjoy.cpp)
add_library(kestrova_core STATIC ${KESTROVA_WINDOWS_CORE_SOURCES})
target_include_directories(kestrova_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(kestrova_core PUBLIC KESTROVA_VERSION="${PROJECT_VERSION}" UNICODE _UNICODE
                           WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

file(GLOB KESTROVA_WINDOWS_SOURCES CONFIGURE_DEPENDS src/output/windows/*.cpp)
add_library(kestrova_windows STATIC ${KESTROVA_WINDOWS_SOURCES})
target_link_libraries(kestrova_windows PUBLIC kestrova_core user32 shell32)

if(KESTROVA_TESTS)
  enable_testing()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  add_subdirectory(tests/windows)
endif()
