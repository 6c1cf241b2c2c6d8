# Chart-side phases: the measuring function (for log_bench and others) and chart_bench.
if(TAVREL_BUILD_GUI)
  add_library(chart_phases STATIC ${CMAKE_CURRENT_LIST_DIR}/chart_phases.cpp)
  target_include_directories(chart_phases
    PUBLIC ${CMAKE_CURRENT_LIST_DIR}
    PRIVATE ${PROJECT_SOURCE_DIR}/chart)
  target_link_libraries(chart_phases
    PUBLIC log chart Qt6::Widgets
    PRIVATE QCustomPlotQt6::QCustomPlotQt6 project_warnings)

  add_executable(chart_bench ${CMAKE_CURRENT_LIST_DIR}/chart_bench.cpp)
  target_link_libraries(chart_bench PRIVATE chart_phases log Qt6::Widgets project_warnings)
endif()
