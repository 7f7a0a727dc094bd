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

# A target's moc runs as soon as its sources are known, not after the libraries it links have been
# compiled: nothing here generates a header, so the wait only kept the application's moc and its
# compiles, then the tests' moc and theirs, from starting while the cores had other work.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
# moc without the compiler's own include folders (cmake/moc_without_system_headers.sh.in says why).
get_target_property(_moc_configs Qt6::moc IMPORTED_CONFIGURATIONS)
set(ORVIK_REAL_MOC "")
foreach(_suffix "" _NONE _RELEASE)
  if(NOT ORVIK_REAL_MOC)
    get_target_property(ORVIK_REAL_MOC Qt6::moc IMPORTED_LOCATION${_suffix})
  endif()
endforeach()
if(NOT ORVIK_REAL_MOC OR NOT EXISTS "${ORVIK_REAL_MOC}")
  message(FATAL_ERROR "moc not found (Qt6::moc: ${ORVIK_REAL_MOC})")
endif()
set(ORVIK_MOC_DROPPED_CASES "")
foreach(_dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  string(APPEND ORVIK_MOC_DROPPED_CASES "    -I${_dir}) ;;\n")
endforeach()
set(_moc_wrapper "${CMAKE_BINARY_DIR}/moc_without_system_headers.sh")
configure_file(cmake/moc_without_system_headers.sh.in "${_moc_wrapper}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION "${_moc_wrapper}"
                                          IMPORTED_LOCATION_NONE "${_moc_wrapper}")
foreach(_config IN LISTS _moc_configs)
  set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION_${_config} "${_moc_wrapper}")
endforeach()

set(ORVIK_CORE_DIRS config models services providers utils l10n game_logic printing data platform)
set(ORVIK_UI_DIRS app navigation registry widgets screens)

list(TRANSFORM ORVIK_CORE_DIRS PREPEND "src/" OUTPUT_VARIABLE _core_dirs)
list(TRANSFORM ORVIK_UI_DIRS PREPEND "src/" OUTPUT_VARIABLE _ui_dirs)
orvik_sources(ORVIK_CORE_SOURCES ${_core_dirs})
orvik_sources(ORVIK_UI_SOURCES ${_ui_dirs})
list(REMOVE_ITEM ORVIK_UI_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/src/app/main.cpp")
# The end-to-end test's walk over every route is an executable of its own (orvik_walk, below).
list(REMOVE_ITEM ORVIK_UI_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/src/app/route_walk.cpp")
# The modules' sources are libraries of their own (below).
list(FILTER ORVIK_CORE_SOURCES EXCLUDE REGEX "/src/platform/(devices|network|secure_store)/module/")
# What only tests, tools/ and bench/ use is kept out of the shipped client by its file name: the fakes
# of devices, stores and players (fake_*) are orvik_fakes, the screens tool's render entries and their
# steps (*_render_entries, navigation/render_entry) are orvik_render_entries (below). Each file is
# compiled once, in its own library.
set(_orvik_fake_files "/fake_[^/]*\\.(cpp|h)$")
set(_orvik_render_entry_files "/([^/]*_render_entries|navigation/render_entry)\\.(cpp|h)$")
set(ORVIK_FAKE_SOURCES ${ORVIK_CORE_SOURCES} ${ORVIK_UI_SOURCES})
list(FILTER ORVIK_FAKE_SOURCES INCLUDE REGEX "${_orvik_fake_files}")
set(ORVIK_RENDER_ENTRY_SOURCES ${ORVIK_UI_SOURCES})
list(FILTER ORVIK_RENDER_ENTRY_SOURCES INCLUDE REGEX "${_orvik_render_entry_files}")
foreach(_list ORVIK_CORE_SOURCES ORVIK_UI_SOURCES)
  list(FILTER ${_list} EXCLUDE REGEX "${_orvik_fake_files}")
  list(FILTER ${_list} EXCLUDE REGEX "${_orvik_render_entry_files}")
endforeach()

add_library(orvik_core STATIC ${ORVIK_CORE_SOURCES})
target_include_directories(orvik_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(orvik_core PUBLIC ORVIK_VERSION="${PROJECT_VERSION}")
target_link_libraries(orvik_core PUBLIC
  qorm Qt6::Core Qt6::Gui Qt6::Concurrent QCoro6::Core nlohmann_json::nlohmann_json)
orvik_unity(orvik_core)
orvik_large_unity_batches(orvik_core)
# The physics games' rigid bodies; only game_logic/physics/ includes the engine.
find_package(box2d REQUIRED)
target_link_libraries(orvik_core PRIVATE box2d::box2d)
# Where an installation puts the modules, from the executable's folder.
set(ORVIK_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/orvik")
file(RELATIVE_PATH _modules_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${ORVIK_MODULE_INSTALL_DIR}")
set_property(SOURCE src/platform/modules/module_loader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "ORVIK_MODULE_INSTALL_DIR=\"${_modules_from_bin}\"")

# orvik_add_module(<name> <folder> LIBRARIES <libraries...> [MOC <headers...>] LOADER <source> DEFINE <macro>)
# A module of the application: its folder's sources (but module_entry.cpp) compiled once into
# <name>_impl, which the module and the tests of its implementation link, and the module <name> with
# the entry, built next to the executable, where the loader looks first. A module links none of our
# libraries: headers it uses from elsewhere (SignalLatch) get a moc of their own in the module. The
# loader's source learns the module's file name as <macro>.
function(orvik_add_module name folder)
  cmake_parse_arguments(M "" "LOADER;DEFINE" "LIBRARIES;MOC" ${ARGN})
  orvik_sources(_sources ${folder})
  set(_entry "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/module_entry.cpp")
  list(REMOVE_ITEM _sources "${_entry}")
  add_library(${name}_impl STATIC ${_sources})
  set_target_properties(${name}_impl PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}_impl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_impl PUBLIC ${M_LIBRARIES})
  orvik_unity(${name}_impl)
  add_library(${name} MODULE "${_entry}" ${M_MOC})
  target_link_libraries(${name} PRIVATE ${name}_impl)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  install(TARGETS ${name} LIBRARY DESTINATION "${ORVIK_MODULE_INSTALL_DIR}")
  set_property(SOURCE ${M_LOADER} APPEND PROPERTY COMPILE_DEFINITIONS
    "${M_DEFINE}=\"${CMAKE_SHARED_MODULE_PREFIX}${name}${CMAKE_SHARED_MODULE_SUFFIX}\"")
endfunction()

# Desktop toasts: the freedesktop notification service on the session bus.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
find_package(QCoro6 REQUIRED COMPONENTS DBus)
target_link_libraries(orvik_core PUBLIC Qt6::DBus QCoro6::DBus)

# Sound, video and the receipt printer's Bluetooth LE go through Qt Multimedia and Qt Bluetooth, which
# bring some thirty libraries and their relocations with them: they live in the devices module
# (platform/devices/device_module.h), opened at the first use of a device, so a start loads none of them.
# The motion sensors (Qt Sensors) and the position (Qt Positioning) live there too, for the same reason.
# The QR decoder of pictures and camera frames (zxing-cpp) lives there too, beside the camera.
find_package(Qt6 6.4 REQUIRED COMPONENTS Bluetooth Multimedia Sensors Positioning)
find_package(ZXing REQUIRED)
orvik_add_module(orvik_devices src/platform/devices/module
  LIBRARIES Qt6::Core Qt6::Gui Qt6::DBus Qt6::Multimedia Qt6::Bluetooth Qt6::Sensors Qt6::Positioning
    QCoro6::Core QCoro6::DBus ZXing::ZXing
  MOC src/utils/signal_latch.h
  LOADER src/platform/devices/device_module_loader.cpp DEFINE ORVIK_DEVICE_MODULE_FILE)
target_compile_definitions(orvik_devices_impl PUBLIC ZX_USE_UTF8)

# HTTP, the chat's WebSocket, the label printer's TCP and the network information go through Qt
# Network and Qt WebSockets, which bring Kerberos and the proxy resolver with them: they live in the
# network module (platform/network/network_module.h), loaded after the first frame and opened at the
# first request, so a start loads none of them.
orvik_add_module(orvik_network src/platform/network/module
  LIBRARIES Qt6::Core Qt6::Network Qt6::WebSockets QCoro6::Core
  MOC src/utils/signal_latch.h
  LOADER src/platform/network/network_module_loader.cpp DEFINE ORVIK_NETWORK_MODULE_FILE)

# The keyring's entries go through QtKeychain once the start-up's own lookup has been used: it lives in
# the keyring module (platform/secure_store/keyring_module.h), opened at that first use.
orvik_add_module(orvik_keyring src/platform/secure_store/module
  LIBRARIES Qt6::Core QCoro6::Core qt6keychain
  LOADER src/platform/secure_store/keyring_module_loader.cpp DEFINE ORVIK_KEYRING_MODULE_FILE)

# Tests and benchmarks reach their servers and the keyring through these two too: a copy of each sits
# next to their binaries (the devices module does not: its tests open it from here, or test its absence).
foreach(_module orvik_network orvik_keyring)
  foreach(_dir tests bench)
    add_custom_command(TARGET ${_module} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/${_dir}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${_module}>" "${CMAKE_BINARY_DIR}/${_dir}/")
  endforeach()
endforeach()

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

# The noise meter's spectrum is KissFFT's real transform: only its header is used here, the library is
# opened at the first transform (see real_fft.cpp), by the major version it was built with.
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
string(REGEX MATCH "^[0-9]+" ORVIK_KISSFFT_SOVERSION "${KISSFFT_VERSION}")
target_include_directories(orvik_core PRIVATE ${KISSFFT_INCLUDE_DIRS})
set_source_files_properties(src/platform/audio/real_fft.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
  COMPILE_DEFINITIONS "ORVIK_KISSFFT_SOVERSION=${ORVIK_KISSFFT_SOVERSION}")

# The H3 grid runs once per position fix and per new cell: compiled on its own, its small lattice
# steps are inlined, which the unity batches' size kept the compiler from doing (twice as fast).
set_source_files_properties(src/game_logic/h3/h3_index.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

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

# The outside map services (the map tiles game's street map and imagery, the explorer map's base
# layers and overlays, the points of interest, the geocoder, the radar, the elevations and the
# cadastre), one base address each. ORVIK_OUTSIDE_ORIGIN puts every one of them at one origin
# instead, each on the path the stand-in server serves it under (the client's one list of them,
# src/config/map_tile_config.cpp): scripts/run points them all at the stand-in so.
set(ORVIK_MAP_TILE_BASE "https://tile.openstreetmap.org" CACHE STRING "Street-map tile service base address")
set(ORVIK_IMAGERY_TILE_BASE "https://server.arcgisonline.com" CACHE STRING "Aerial imagery tile service base address")
set(ORVIK_ORTHOPHOTO_CZ_BASE "https://ags.cuzk.cz" CACHE STRING "Czech orthophoto WMS base address")
set(ORVIK_TOPO_TILE_BASE "https://tile.opentopomap.org" CACHE STRING "Topographic tile service base address")
set(ORVIK_DARK_TILE_BASE "https://basemaps.cartocdn.com" CACHE STRING "Dark basemap tile service base address")
set(ORVIK_HIKING_TILE_BASE "https://tile.waymarkedtrails.org" CACHE STRING "Hiking trails tile service base address")
set(ORVIK_CADASTRE_WMS_BASE "https://services.cuzk.cz" CACHE STRING "Czech cadastral map WMS base address")
set(ORVIK_HILLSHADE_TILE_BASE "https://server.arcgisonline.com" CACHE STRING "Hillshade tile service base address")
set(ORVIK_RAILWAY_TILE_BASE "https://tiles.openrailwaymap.org" CACHE STRING "Railway tile service base address")
set(ORVIK_GEOCODER_BASE "https://nominatim.openstreetmap.org" CACHE STRING "Reverse geocoding service base address")
set(ORVIK_RADAR_BASE "https://opendata.chmi.cz" CACHE STRING "Weather radar open-data service base address")
set(ORVIK_OVERPASS_BASE "https://overpass-api.de" CACHE STRING "Points of interest: main Overpass API service")
set(ORVIK_OVERPASS_SECOND_BASE "https://overpass.kumi.systems" CACHE STRING "Points of interest: second Overpass API service")
set(ORVIK_OVERPASS_THIRD_BASE "https://overpass.private.coffee" CACHE STRING "Points of interest: third Overpass API service")
set(ORVIK_OVERPASS_FOURTH_BASE "https://maps.mail.ru" CACHE STRING "Points of interest: fourth Overpass API service")
set(ORVIK_ELEVATION_BASE "https://api.opentopodata.org" CACHE STRING "Elevation service base address")
set(ORVIK_OUTSIDE_ORIGIN "" CACHE STRING
  "One origin for every outside service, each on the stand-in server's path (empty: each row's own base)")
set(_orvik_outside_definitions "ORVIK_OUTSIDE_ORIGIN=\"${ORVIK_OUTSIDE_ORIGIN}\"")
foreach(_setting ORVIK_MAP_TILE_BASE ORVIK_IMAGERY_TILE_BASE ORVIK_ORTHOPHOTO_CZ_BASE ORVIK_TOPO_TILE_BASE
                 ORVIK_DARK_TILE_BASE ORVIK_HIKING_TILE_BASE ORVIK_CADASTRE_WMS_BASE
                 ORVIK_HILLSHADE_TILE_BASE ORVIK_RAILWAY_TILE_BASE
                 ORVIK_GEOCODER_BASE ORVIK_RADAR_BASE
                 ORVIK_ELEVATION_BASE)
  list(APPEND _orvik_outside_definitions "${_setting}=\"${${_setting}}\"")
endforeach()
# The Czech cadastre's parcel lookup and its public viewer (the explorer map's tap on a parcel).
set(ORVIK_CADASTRE_IDENTIFY_BASE "https://ags.cuzk.cz" CACHE STRING "Czech cadastre identify service base address")
set(ORVIK_CADASTRE_VIEWER_BASE "https://nahlizenidokn.cuzk.cz" CACHE STRING "Czech cadastre public viewer base address")
foreach(_setting ORVIK_CADASTRE_IDENTIFY_BASE ORVIK_CADASTRE_VIEWER_BASE ORVIK_OVERPASS_BASE
                 ORVIK_OVERPASS_SECOND_BASE ORVIK_OVERPASS_THIRD_BASE ORVIK_OVERPASS_FOURTH_BASE)
  list(APPEND _orvik_outside_definitions "${_setting}=\"${${_setting}}\"")
endforeach()
set_property(SOURCE src/config/map_tile_config.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ${_orvik_outside_definitions})

add_library(orvik_ui STATIC ${ORVIK_UI_SOURCES})
target_link_libraries(orvik_ui PUBLIC orvik_core Qt6::Widgets)
qt_add_resources(orvik_ui orvik_assets PREFIX "/" FILES assets/logo.png)
orvik_unity(orvik_ui)
orvik_large_unity_batches(orvik_ui)
# The game pictures' blur runs for every background in every rendering: unoptimised it was a fifth
# of what the sanitized layout tests spend. Its own flags keep it out of the unity batches.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set_source_files_properties(src/screens/games/pictures/picture_blur.cpp PROPERTIES COMPILE_OPTIONS "-O2")
endif()

# The fakes and the render entries: linked by the tests, the screens tool, the benchmarks and the
# walk's executable, never by the client.
add_library(orvik_fakes STATIC ${ORVIK_FAKE_SOURCES})
target_link_libraries(orvik_fakes PUBLIC orvik_ui)
orvik_unity(orvik_fakes)
add_library(orvik_render_entries STATIC ${ORVIK_RENDER_ENTRY_SOURCES})
target_link_libraries(orvik_render_entries PUBLIC orvik_fakes)
orvik_unity(orvik_render_entries)
orvik_large_unity_batches(orvik_render_entries)

add_executable(orvik src/app/main.cpp)
# Qt's own libraries first among the executable's: the loader looks every symbol up in that order,
# and most of the start's lookups are Qt's.
target_link_libraries(orvik PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core orvik_ui)
# The executable starts without the modules, but its devices and its network need them.
add_dependencies(orvik orvik_devices orvik_network orvik_keyring)
install(TARGETS orvik RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The client with the walk over every route (app/route_walk.h) for the end-to-end run of the real
# binaries: the same start, the same libraries, and the render entries the walk takes its
# locations from. Beside the client, where the loader looks for the modules.
if(BUILD_TESTING)
  add_executable(orvik_walk src/app/main.cpp src/app/route_walk.cpp)
  target_compile_definitions(orvik_walk PRIVATE ORVIK_ROUTE_WALK)
  target_link_libraries(orvik_walk PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core orvik_render_entries)
  add_dependencies(orvik_walk orvik_devices orvik_network orvik_keyring)
endif()

if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/devserver/CMakeLists.txt")
  add_subdirectory(devserver)
  add_subdirectory(tools/screens)
endif()

if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
