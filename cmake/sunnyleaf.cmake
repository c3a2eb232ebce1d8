# sunnyleaf_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [LABELS <labels...>])
# Builds a QtTest executable and registers it with CTest. Widget and web tests
# need a display: the test script runs ctest under xvfb-run. Every test finds
# Ruffle as `npm ci` installs it, so a player page has a working Flash control.
function(sunnyleaf_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;QT_LOGGING_RULES=qt.webenginecontext.info=false;SUNNYLEAF_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};SUNNYLEAF_RUFFLE_DIR=${PROJECT_SOURCE_DIR}/node_modules/@ruffle-rs/ruffle")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(sunnyleaf_add_subfolders)
  file(GLOB _subdirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _subdirs)
  foreach(_d IN LISTS _subdirs)
    # fuzz/ is a clang project of its own, built by scripts/fuzz.sh.
    if(_d STREQUAL "fuzz")
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_d} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt)
      add_subdirectory(${_d})
    endif()
  endforeach()
endfunction()
