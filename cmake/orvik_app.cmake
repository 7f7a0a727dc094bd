# The application: orvik_core (no widgets), orvik_ui (widgets, screens, navigation and app), the executable,
# and the Qt-based test binaries. Sources are globbed by folder so the layering is decided here, once.

set(CMAKE_AUTOMOC ON)
include(GNUInstallDirs)
set(CMAKE_AUTORCC ON)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network WebSockets Concurrent Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network WebSockets)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Qt6Keychain REQUIRED)
qcoro_enable_coroutines()

set(ORVIK_CORE_DIRS config models services providers utils l10n game_logic printing data platform)
set(ORVIK_UI_DIRS app navigation widgets screens)

list(TRANSFORM ORVIK_CORE_DIRS PREPEND "src/" OUTPUT_VARIABLE _core_dirs)
list(TRANSFORM ORVIK_UI_DIRS PREPEND "src/" OUTPUT_VARIABLE _ui_dirs)
orvik_sources(ORVIK_CORE_SOURCES ${_core_dirs})
orvik_sources(ORVIK_UI_SOURCES ${_ui_dirs})
list(REMOVE_ITEM ORVIK_UI_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/src/app/main.cpp")
# The devices module's sources are a library of their own (below).
list(FILTER ORVIK_CORE_SOURCES EXCLUDE REGEX "/src/platform/devices/module/")

add_library(orvik_core STATIC ${ORVIK_CORE_SOURCES})
target_include_directories(orvik_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(orvik_core PUBLIC ORVIK_VERSION="${PROJECT_VERSION}")
target_link_libraries(orvik_core PUBLIC
  qorm Qt6::Core Qt6::Gui Qt6::Network Qt6::WebSockets Qt6::Concurrent
  QCoro6::Core QCoro6::Network QCoro6::WebSockets nlohmann_json::nlohmann_json qt6keychain)
orvik_unity(orvik_core)

# Desktop toasts: the freedesktop notification service on the session bus.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
find_package(QCoro6 REQUIRED COMPONENTS DBus)
target_link_libraries(orvik_core PUBLIC Qt6::DBus QCoro6::DBus)

# Sound, video and the receipt printer's Bluetooth LE go through Qt Multimedia and Qt Bluetooth, which
# bring some thirty libraries and their relocations with them: they live in the devices module
# (platform/devices/device_module.h), opened at the first use of a device, so a start loads none of them.
# Its sources are compiled once, into a static library that the module and the tests of the
# implementation link. The module needs nothing of orvik_core: only the headers of the interfaces it
# implements, and SignalLatch, whose meta-object it gets from a moc of its own.
find_package(Qt6 6.4 REQUIRED COMPONENTS Bluetooth Multimedia)
orvik_sources(ORVIK_DEVICES_SOURCES src/platform/devices/module)
set(_devices_entry "${CMAKE_CURRENT_SOURCE_DIR}/src/platform/devices/module/module_entry.cpp")
list(REMOVE_ITEM ORVIK_DEVICES_SOURCES "${_devices_entry}")
add_library(orvik_devices_impl STATIC ${ORVIK_DEVICES_SOURCES})
set_target_properties(orvik_devices_impl PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(orvik_devices_impl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(orvik_devices_impl PUBLIC
  Qt6::Core Qt6::Gui Qt6::DBus Qt6::Multimedia Qt6::Bluetooth QCoro6::Core QCoro6::DBus)
orvik_unity(orvik_devices_impl)
add_library(orvik_devices MODULE "${_devices_entry}" src/utils/signal_latch.h)
target_link_libraries(orvik_devices PRIVATE orvik_devices_impl)
# Next to the executable, where the loader looks first.
set_target_properties(orvik_devices PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
set(ORVIK_DEVICES_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/orvik")
file(RELATIVE_PATH _devices_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${ORVIK_DEVICES_INSTALL_DIR}")
set_property(SOURCE src/platform/devices/device_module_loader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVIK_DEVICE_MODULE_FILE=\"${CMAKE_SHARED_MODULE_PREFIX}orvik_devices${CMAKE_SHARED_MODULE_SUFFIX}\""
  "ORVIK_DEVICE_MODULE_INSTALL_DIR=\"${_devices_from_bin}\"")

# QR codes shown on screen (QR login codes) are drawn from libqrencode's symbols.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(orvik_core PUBLIC PkgConfig::QRENCODE)

# Recordings are encoded to AAC-LC in M4A by libavcodec/libavformat; one source file wraps them, kept
# out of the unity batches so their C headers and macros stay in it.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil)
# Only the headers: the libraries are opened at the first recording (see m4a_encoder.cpp).
target_include_directories(orvik_core PRIVATE ${LIBAV_INCLUDE_DIRS})
set_source_files_properties(src/platform/audio/m4a_encoder.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# Fixed hosts of the build: the default server, the download host (version manifest, public server list), the
# chat WebSocket endpoint and the public web host whose links the application opens.
set(ORVIK_DEFAULT_BASE_URL "https://server.orvik.example" CACHE STRING "Built-in default server (https origin)")
set(ORVIK_DOWNLOAD_ORIGIN "https://download.orvik.example" CACHE STRING "Download host (https origin)")
set(ORVIK_CHAT_WS_ENDPOINT "wss://chat.orvik.example" CACHE STRING "Chat WebSocket endpoint (wss URL)")
set(ORVIK_PUBLIC_WEB_HOST "www.orvik.example" CACHE STRING "Public web host of deep links")
set_property(SOURCE src/config/api_config.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVIK_DEFAULT_BASE_URL=\"${ORVIK_DEFAULT_BASE_URL}\""
  "ORVIK_DOWNLOAD_ORIGIN=\"${ORVIK_DOWNLOAD_ORIGIN}\""
  "ORVIK_CHAT_WS_ENDPOINT=\"${ORVIK_CHAT_WS_ENDPOINT}\""
  "ORVIK_PUBLIC_WEB_HOST=\"${ORVIK_PUBLIC_WEB_HOST}\"")

add_library(orvik_ui STATIC ${ORVIK_UI_SOURCES})
target_link_libraries(orvik_ui PUBLIC orvik_core Qt6::Widgets)
qt_add_resources(orvik_ui orvik_assets PREFIX "/" FILES assets/logo.png)
orvik_unity(orvik_ui)

add_executable(orvik src/app/main.cpp)
# Qt's own libraries first among the executable's: the loader looks every symbol up in that order,
# and most of the start's lookups are Qt's.
target_link_libraries(orvik PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core orvik_ui)
# The executable runs without the module, but its devices need it.
add_dependencies(orvik orvik_devices)
install(TARGETS orvik RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS orvik_devices LIBRARY DESTINATION "${ORVIK_DEVICES_INSTALL_DIR}")

if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/devserver/CMakeLists.txt")
  add_subdirectory(devserver)
endif()

if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
