# sunnyleaf_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [LABELS <labels...>])
# Builds a QtTest executable and registers it with CTest. Widget and web tests
# need a display: the test script runs ctest under xvfb-run. Every test finds
# Ruffle as `npm ci` installs it, so a player page has a working Flash control.
function(sunnyleaf_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  # tests/testmain.h, the main every test shares.
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  # A test's own source only drives the code under test, which keeps the build's
  # flags: lighter optimisation and line tables alone halve its compile time.
  # -Og still defines __OPTIMIZE__, so the precompiled Qt headers stay usable.
  target_compile_options(${T_NAME} PRIVATE "$<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og;-g1>")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # ctest starts the costliest tests first; a fresh build has no timings of its own.
  set(_cost 0)
  if(DEFINED SUNNYLEAF_TEST_COST_${T_NAME})
    set(_cost ${SUNNYLEAF_TEST_COST_${T_NAME}})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    COST ${_cost}
    RESOURCE_LOCK "${SUNNYLEAF_TEST_LOCK_${T_NAME}}"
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

# Precompiled Qt headers. Parsing Qt's headers is about half of compiling one of
# our sources, so two carrier libraries each precompile a common set once (Qt Core
# alone, and Core with Widgets) and every other target that links Qt reuses one of
# them. GCC takes a precompiled header only when the user defines at least its
# macros with the same compile flags: the carriers link nothing but the Qt module
# itself, so they carry the fewest macros. A source that cannot use it falls back
# to reading the headers (-Winvalid-pch names it; the normal build makes that an
# error, so the set stays in use).
option(SUNNYLEAF_PCH "Precompile the common Qt headers once per build tree" ON)
if(SUNNYLEAF_PCH)
  # -pthread defines _REENTRANT, which the headers look at: the targets that get it
  # from a library and those that do not would need two headers. All get it.
  add_compile_options(-pthread)
endif()

set(_sunnyleaf_pch_core
  <algorithm> <functional> <memory> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList>
  <QLoggingCategory> <QMap> <QMutex> <QObject> <QPointer> <QProcess>
  <QRegularExpression> <QSaveFile> <QSet> <QSettings> <QStandardPaths>
  <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer> <QUrl> <QVariant>)
set(_sunnyleaf_pch_widgets
  <QApplication> <QGridLayout> <QKeyEvent> <QLabel> <QLineEdit> <QPainter>
  <QPushButton> <QVBoxLayout> <QWidget>)

# Sets `out` to "widgets", "core" or "" by the Qt modules in the link closure of
# `target` (our own targets are followed; Qt's are known by name).
function(_sunnyleaf_qt_kind target out)
  set(_seen "")
  set(_todo ${target})
  set(_kind "")
  while(_todo)
    list(POP_FRONT _todo _t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t MATCHES "^Qt6::(Widgets|WebEngineWidgets|MultimediaWidgets|SvgWidgets|OpenGLWidgets|PrintSupport)$")
      set(${out} widgets PARENT_SCOPE)
      return()
    elseif(_t MATCHES "^Qt6::")
      set(_kind core)
    elseif(TARGET ${_t})
      get_target_property(_imported ${_t} IMPORTED)
      if(NOT _imported)
        get_target_property(_l ${_t} LINK_LIBRARIES)
        get_target_property(_il ${_t} INTERFACE_LINK_LIBRARIES)
        foreach(_x IN LISTS _l _il)
          if(_x)
            list(APPEND _todo ${_x})
          endif()
        endforeach()
      endif()
    endif()
  endwhile()
  set(${out} "${_kind}" PARENT_SCOPE)
endfunction()

function(_sunnyleaf_targets_in dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    _sunnyleaf_targets_in(${_d} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# With SUNNYLEAF_UNITY, every library of ours compiles as combined sources;
# called once all targets exist. A test's program is one source already.
function(sunnyleaf_unity_libraries)
  if(NOT SUNNYLEAF_UNITY)
    return()
  endif()
  _sunnyleaf_targets_in(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY" AND NOT _t MATCHES "^sunnyleaf_pch_")
      set_target_properties(${_t} PROPERTIES UNITY_BUILD ON)
    endif()
  endforeach()
endfunction()

# Called once all targets exist.
function(sunnyleaf_precompile_qt)
  if(NOT SUNNYLEAF_PCH)
    return()
  endif()
  set(_src ${CMAKE_BINARY_DIR}/pch/carrier.cpp)
  file(CONFIGURE OUTPUT ${_src} CONTENT "// The precompiled headers' carrier: no code of its own.\n")
  add_library(sunnyleaf_pch_core STATIC ${_src})
  target_link_libraries(sunnyleaf_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(sunnyleaf_pch_core PRIVATE ${_sunnyleaf_pch_core})
  add_library(sunnyleaf_pch_widgets STATIC ${_src})
  target_link_libraries(sunnyleaf_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(sunnyleaf_pch_widgets PRIVATE ${_sunnyleaf_pch_core} ${_sunnyleaf_pch_widgets})
  set(_flags -Winvalid-pch)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    # ccache then hashes the precompiled header instead of the text it replaces.
    list(APPEND _flags -fpch-preprocess)
  endif()
  foreach(_c sunnyleaf_pch_core sunnyleaf_pch_widgets)
    set_target_properties(${_c} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_compile_options(${_c} PRIVATE ${_flags})
  endforeach()

  _sunnyleaf_targets_in(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR _t MATCHES "^sunnyleaf_pch_")
      continue()
    endif()
    _sunnyleaf_qt_kind(${_t} _kind)
    if(_kind)
      target_precompile_headers(${_t} REUSE_FROM sunnyleaf_pch_${_kind})
      target_compile_options(${_t} PRIVATE ${_flags})
      _sunnyleaf_moc_headers(${_t} _headers)
      if(NOT _headers)
        # AUTOMOC's file for headers is empty then (each test includes its own
        # .moc), and reading the precompiled header would be all its compile time.
        get_target_property(_bin ${_t} BINARY_DIR)
        set_source_files_properties(${_bin}/${_t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${_t}
                                    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
endfunction()

# Sets `out` to true when a header AUTOMOC scans for `target` (one in its sources,
# or one beside a source with the source's name) declares a Qt object.
function(_sunnyleaf_moc_headers target out)
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_candidates "")
  foreach(_s IN LISTS _srcs)
    if(_s MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY ${_dir} OUTPUT_VARIABLE _p)
    if(_p MATCHES "\\.(h|hh|hpp|hxx)$")
      list(APPEND _candidates ${_p})
    elseif(_p MATCHES "^(.*)\\.(cpp|cc|cxx)$")
      list(APPEND _candidates ${CMAKE_MATCH_1}.h ${CMAKE_MATCH_1}_p.h)
    endif()
  endforeach()
  foreach(_h IN LISTS _candidates)
    if(EXISTS ${_h})
      file(STRINGS ${_h} _hit REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(_hit)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
