# Data protection, machine facts, the named mutex and library loading.
add_library(qrvtestlib SHARED ${CMAKE_CURRENT_SOURCE_DIR}/test_library.cpp)
qrv_target_defaults(qrvtestlib)

qrv_add_test(NAME platform_machine_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_protection_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/machine_facts_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/named_mutex_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/shared_library_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/machine_dir_test.cpp
  LIBS qrv_platform)
add_dependencies(platform_machine_tests qrvtestlib)
