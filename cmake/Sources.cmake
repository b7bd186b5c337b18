# Source placement rules shared by the src/ folders. Each folder is one static library
# vellorin_<folder> holding its Qt-free files; vellorin_core links them all.
#   *.cpp / *.c              -> vellorin_<folder> (never includes Qt)
#   f<Name>.cpp, *.ui, qt/*  -> vellorin_gui (forms, widgets)
#   main.cpp                 -> left to the folder's own CMakeLists
# The warning options of the program's own sources (VELLORIN_SOURCE_WARNINGS, set at the top).
function(vellorin_source_warnings target)
  target_compile_options(${target} PRIVATE ${VELLORIN_SOURCE_WARNINGS})
endfunction()

function(vellorin_add_folder_library folder)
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
  set(_lib vellorin_${folder})
  if(_core)
    add_library(${_lib} STATIC ${_core})
  else()
    add_library(${_lib} INTERFACE)
  endif()
  if(_core)
    vellorin_source_warnings(${_lib})
    target_include_directories(${_lib} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${_lib} PUBLIC ${ARGN})
  else()
    target_include_directories(${_lib} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${_lib} INTERFACE ${ARGN})
  endif()
  target_link_libraries(vellorin_core INTERFACE ${_lib})
  if(_gui AND TARGET vellorin_gui)
    target_sources(vellorin_gui PRIVATE ${_gui})
  endif()
endfunction()

# A GoogleTest executable whose cases CTest lists one by one. Links vellorin_core unless
# LINK names narrower libraries (so a folder's tests build while other folders are in flux).
function(vellorin_add_gtest name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  if(NOT ARG_LINK)
    set(ARG_LINK vellorin_core)
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VELLORIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VELLORIN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${name}.")
endfunction()

# A Qt Test executable run off-screen.
function(vellorin_add_qtest name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE vellorin_gui Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VELLORIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VELLORIN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_test(NAME ${name} COMMAND ${name})
  # Qt and fontconfig keep caches alive until exit; leak reports there are not ours.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
