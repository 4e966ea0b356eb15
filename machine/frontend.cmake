# The front-ends (terminal and headless) are their own library, zavr_frontend.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/frontend)
