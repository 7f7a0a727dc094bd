# The application: orvik_core (no widgets), orvik_ui (widgets, screens, navigation and app), the executable,
# and the Qt-based test binaries. Sources are globbed by folder so the layering is decided here, once.

set(CMAKE_AUTOMOC ON)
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

# The receipt printer: Bluetooth LE.
find_package(Qt6 6.4 REQUIRED COMPONENTS Bluetooth)
target_link_libraries(orvik_core PUBLIC Qt6::Bluetooth)

# Sounds (the games' celebration tones) go to the default audio output through Qt Multimedia.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
target_link_libraries(orvik_core PUBLIC Qt6::Multimedia)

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
target_link_libraries(orvik PRIVATE orvik_ui)

if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/devserver/CMakeLists.txt")
  add_subdirectory(devserver)
endif()

if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
