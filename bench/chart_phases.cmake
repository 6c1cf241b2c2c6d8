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
endif()
