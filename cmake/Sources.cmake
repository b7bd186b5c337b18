# Source placement rules shared by the src/ folders:
#   *.cpp / *.c          -> vellorin_core (never includes Qt)
#   f<Name>.cpp, *.ui,   -> vellorin_gui (forms, widgets and anything else under qt/)
#   qt/*.cpp
function(vellorin_add_folder_sources)
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(_core "")
  set(_gui "")
  foreach(_f IN LISTS _all)
    get_filename_component(_n ${_f} NAME)
    if(_n STREQUAL "main.cpp")
      continue()
    elseif(_n MATCHES "^f[A-Z]")
      list(APPEND _gui ${_f})
    else()
      list(APPEND _core ${_f})
    endif()
  endforeach()
  file(GLOB _qt CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/f[A-Z]*.h)
  list(APPEND _gui ${_qt})
  if(_core)
    target_sources(vellorin_core PRIVATE ${_core})
  endif()
  if(_gui AND TARGET vellorin_gui)
    target_sources(vellorin_gui PRIVATE ${_gui})
  endif()
endfunction()

# A GoogleTest executable whose cases CTest lists one by one.
function(vellorin_add_gtest name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vellorin_core GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VELLORIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VELLORIN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()

# A Qt Test executable run off-screen.
function(vellorin_add_qtest name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vellorin_gui Qt6::Test)
  target_compile_definitions(${name} PRIVATE VELLORIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VELLORIN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_test(NAME ${name} COMMAND ${name})
  # Qt and fontconfig keep caches alive until exit; leak reports there are not ours.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
