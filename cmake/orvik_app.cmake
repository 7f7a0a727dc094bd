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
# The modules' sources are libraries of their own (below).
list(FILTER ORVIK_CORE_SOURCES EXCLUDE REGEX "/src/platform/(devices|network|secure_store)/module/")

add_library(orvik_core STATIC ${ORVIK_CORE_SOURCES})
target_include_directories(orvik_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(orvik_core PUBLIC ORVIK_VERSION="${PROJECT_VERSION}")
target_link_libraries(orvik_core PUBLIC
  qorm Qt6::Core Qt6::Gui Qt6::Concurrent QCoro6::Core nlohmann_json::nlohmann_json)
orvik_unity(orvik_core)
# Where an installation puts the modules, from the executable's folder.
set(ORVIK_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/orvik")
file(RELATIVE_PATH _modules_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${ORVIK_MODULE_INSTALL_DIR}")
set_property(SOURCE src/platform/modules/module_loader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVIK_MODULE_INSTALL_DIR=\"${_modules_from_bin}\"")

# A module is built next to the executable, where the loader looks first.
function(orvik_module name)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  install(TARGETS ${name} LIBRARY DESTINATION "${ORVIK_MODULE_INSTALL_DIR}")
endfunction()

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
orvik_module(orvik_devices)
set_property(SOURCE src/platform/devices/device_module_loader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVIK_DEVICE_MODULE_FILE=\"${CMAKE_SHARED_MODULE_PREFIX}orvik_devices${CMAKE_SHARED_MODULE_SUFFIX}\"")

# HTTP, the chat's WebSocket, the label printer's TCP and the network information go through Qt
# Network and Qt WebSockets, which bring Kerberos and the proxy resolver with them: they live in the
# network module (platform/network/network_module.h), opened after the first frame or at the first
# request, so a start loads none of them. Built like the devices module.
orvik_sources(ORVIK_NETWORK_SOURCES src/platform/network/module)
set(_network_entry "${CMAKE_CURRENT_SOURCE_DIR}/src/platform/network/module/module_entry.cpp")
list(REMOVE_ITEM ORVIK_NETWORK_SOURCES "${_network_entry}")
add_library(orvik_network_impl STATIC ${ORVIK_NETWORK_SOURCES} src/utils/signal_latch.h)
set_target_properties(orvik_network_impl PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(orvik_network_impl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(orvik_network_impl PUBLIC Qt6::Core Qt6::Network Qt6::WebSockets QCoro6::Core)
orvik_unity(orvik_network_impl)
add_library(orvik_network MODULE "${_network_entry}")
target_link_libraries(orvik_network PRIVATE orvik_network_impl)
orvik_module(orvik_network)
# The keyring's entries go through QtKeychain once the start-up's own lookup has been used: it lives in
# the keyring module (platform/secure_store/keyring_module.h), opened at that first use.
orvik_sources(ORVIK_KEYRING_SOURCES src/platform/secure_store/module)
set(_keyring_entry "${CMAKE_CURRENT_SOURCE_DIR}/src/platform/secure_store/module/module_entry.cpp")
list(REMOVE_ITEM ORVIK_KEYRING_SOURCES "${_keyring_entry}")
add_library(orvik_keyring_impl STATIC ${ORVIK_KEYRING_SOURCES})
set_target_properties(orvik_keyring_impl PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(orvik_keyring_impl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(orvik_keyring_impl PUBLIC Qt6::Core QCoro6::Core qt6keychain)
orvik_unity(orvik_keyring_impl)
add_library(orvik_keyring MODULE "${_keyring_entry}")
target_link_libraries(orvik_keyring PRIVATE orvik_keyring_impl)
orvik_module(orvik_keyring)
set_property(SOURCE src/platform/secure_store/keyring_module_loader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVIK_KEYRING_MODULE_FILE=\"${CMAKE_SHARED_MODULE_PREFIX}orvik_keyring${CMAKE_SHARED_MODULE_SUFFIX}\"")

# Tests and benchmarks reach their servers and the keyring through these two too: a copy of each sits
# next to their binaries (the devices module does not: its tests open it from here, or test its absence).
foreach(_module orvik_network orvik_keyring)
  foreach(_dir tests bench)
    add_custom_command(TARGET ${_module} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/${_dir}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${_module}>" "${CMAKE_BINARY_DIR}/${_dir}/")
  endforeach()
endforeach()
set_property(SOURCE src/platform/network/network_module_loader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVIK_NETWORK_MODULE_FILE=\"${CMAKE_SHARED_MODULE_PREFIX}orvik_network${CMAKE_SHARED_MODULE_SUFFIX}\"")

# QR codes shown on screen (QR login codes) are drawn from libqrencode's symbols; only its header
# is used here: the library is opened at the first code (see qr_code_image.cpp).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_include_directories(orvik_core PRIVATE ${QRENCODE_INCLUDE_DIRS})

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
# The executable starts without the modules, but its devices and its network need them.
add_dependencies(orvik orvik_devices orvik_network orvik_keyring)
install(TARGETS orvik RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/devserver/CMakeLists.txt")
  add_subdirectory(devserver)
endif()

if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
