# Warning and sanitizer flags for the project's own targets (not for third-party code).
function(qrv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor
                         -Wcast-align -Wunused -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
    # g++ 12 at -O3 (the Release build) warns about libstdc++'s own inlined code with sizes it
    # can never have: an overlapping copy (-Wrestrict) in `"text" + std::string` whenever the
    # right side is a temporary, as in `"t" + std::to_string(n)`, and a write past the end
    # (-Wstringop-overflow) when `vector<uint8_t>::insert` appends a string's bytes.
    # The fault is that compiler release's, so these two are off for it alone; a real overlap or
    # overflow is still caught at run time by the sanitizer build.
    if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
  endif()
  if(QRV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Undefined behaviour ends the process at its first report (-fno-sanitize-recover), so it fails
# the test or the fuzz run that met it instead of scrolling past.
if(QRV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QRV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QRV_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds a GoogleTest binary of one room and registers its cases with CTest.
#   qrv_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...] [TIMEOUT seconds] [SERIAL])
# Without TIMEOUT each case has CTest's default (QRV_TEST_TIMEOUT, or `ctest --timeout`);
# a binary whose cases need longer names it, with the reason beside the call.
function(qrv_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  qrv_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props "")
  if(T_TIMEOUT)
    list(APPEND props TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  # SERIAL: alone on the machine (a test that reads the shared display back).
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # Parameterised cases are named by their suites' name generators; CMake's "pretty
  # values" would put the printed parameter (raw bytes for a record) into the name.
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()
