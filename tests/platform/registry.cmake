# The registry: contract tests, and the crash test with its writer helper.
add_executable(registry_crash_writer ${CMAKE_CURRENT_SOURCE_DIR}/registry_crash_writer.cpp)
qrv_target_defaults(registry_crash_writer)
target_link_libraries(registry_crash_writer PRIVATE qrv_platform)

qrv_add_test(NAME registry_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/registry_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/registry_crash_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/disk_flushes.cpp
  LIBS qrv_platform)
add_dependencies(registry_tests registry_crash_writer)
target_compile_definitions(registry_tests PRIVATE QRV_CRASH_WRITER="$<TARGET_FILE:registry_crash_writer>")
