# The window: the form class and its Designer form, on top of the commands.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(gui STATIC TForma.cpp TForma.h TForma.ui StartUp.cpp StartUp.h)
set_target_properties(gui PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui PUBLIC commands Qt6::Widgets)
