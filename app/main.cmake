# The application shell on the window framework (start-up, main frame, the run against
# the simulated notebook) and the program executable `quorvane` (build/bin/quorvane).
add_library(qrv_app STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/qrv3_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/main_frame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/notebook_seam.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/command_service.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/profile_listing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/command_client.cpp)
qrv_target_defaults(qrv_app)
target_include_directories(qrv_app PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qrv_app PUBLIC qrv_ui qrv_sim qrv_netconfig qrv_driver qrv_app_core qrv_profile_file qrv_framework)

add_executable(quorvane ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
qrv_target_defaults(quorvane)
target_link_libraries(quorvane PRIVATE qrv_app)
