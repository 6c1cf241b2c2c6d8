# Chart-side phases: the measuring function (for log_bench and others) and chart_bench.
if(TAVREL_BUILD_GUI)
  add_library(chart_phases STATIC ${CMAKE_CURRENT_LIST_DIR}/chart_phases.cpp)
  target_include_directories(chart_phases
    PUBLIC ${CMAKE_CURRENT_LIST_DIR}
    PRIVATE ${PROJECT_SOURCE_DIR}/chart)
  target_link_libraries(chart_phases
    PUBLIC log chart Qt6::Widgets
    PRIVATE app QCustomPlotQt6::QCustomPlotQt6 project_warnings)
  # The follow phase drives the window's follower, a private header of app/.
  target_include_directories(chart_phases PRIVATE ${PROJECT_SOURCE_DIR}/app)

  add_executable(chart_bench ${CMAKE_CURRENT_LIST_DIR}/chart_bench.cpp)
  target_link_libraries(chart_bench PRIVATE chart_phases log Qt6::Widgets project_warnings)

  # frame_xcb: the window on an X server, each wheel step and drag timed to its finished paint.
  add_executable(frame_xcb ${CMAKE_CURRENT_LIST_DIR}/frame_xcb.cpp)
  target_include_directories(frame_xcb PRIVATE ${PROJECT_SOURCE_DIR}/app)  # the columns menu, private to app/
  target_link_libraries(frame_xcb PRIVATE app chart QCustomPlotQt6::QCustomPlotQt6 Qt6::Widgets project_warnings)
endif()
