qrv_add_test(NAME trace_desktop_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_test.cpp ${CMAKE_CURRENT_LIST_DIR}/desktop_test.cpp
  LIBS qrv_platform)
