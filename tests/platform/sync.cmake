qrv_add_test(NAME sync_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_contract_test.cpp ${CMAKE_CURRENT_LIST_DIR}/virtual_clock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/handle_table_test.cpp
  LIBS qrv_platform)
