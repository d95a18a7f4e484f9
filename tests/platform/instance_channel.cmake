qrv_add_test(NAME instance_channel_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/instance_channel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/runtime_dir_test.cpp
  LIBS qrv_platform)
