# Unity builds: each library and program compiles its sources a batch at a
# time, which cuts the whole tree's build to a fraction. The files below keep
# compiling alone because their file-local helpers share names with a
# neighbour's (small lookup tables, `Row`, `Table`, `kCells`, log shorthands);
# generated parsers are always left alone.
set(VH_UNITY_SKIP
  characters/action_controllers.cpp
  characters/overhead_plate.cpp
  characters/stat_rules.cpp
  effects/game_effect_samples.cpp
  scene/render/scene_renderer.cpp
  game/stage/scene.cpp
  game/stage/shadows.cpp
  game/world/world_engine.cpp
  link/event_batches.cpp
  link/test_game_server.cpp
  middleware/ds/gds_app.cpp
  middleware/ds/gds_stub.cpp
  middleware/ds/gsy_game_list.cpp
  middleware/lobby/lobby_client.cpp
  middleware/net/gnw_channel.cpp
  middleware/net/gnw_tcp_socket.cpp
  middleware/net/gnw_twin_socket.cpp
  middleware/net/gnw_udp_channel.cpp
  tests/game/stage_files/trigger_file_test.cpp
  tests/middleware/net/twin_socket_test.cpp
  tests/screens/mission_notes_test.cpp
  tests/server/server_object_test.cpp
  tests/server/versus_arena_test.cpp
  tests/settings_tool/config_dialog_test.cpp
  tools/samplegen/actor_content.cpp
  tools/samplegen/arena_content.cpp
  tools/samplegen/arena_server_content.cpp
  tools/samplegen/character_content.cpp
  tools/samplegen/database_content.cpp
  tools/samplegen/ingame_content.cpp
  tools/samplegen/ingame_window_content.cpp
  tools/samplegen/network_screen_content.cpp
  tools/samplegen/options_screen_content.cpp
  tools/samplegen/stage_content.cpp
  ui/text_balloon_manager.cpp
)

# Targets made of one screen a file, where every file names its helpers
# alike (`Find`, `Clicked`, its picture table): each file compiles alone.
set(VH_UNITY_OFF_TARGETS frontend_screens ingame_screens ingame_windows screens_front_end)

# Marks the listed files, and every generated source, of every target under
# `dir` to compile on their own.
function(vh_apply_unity_skip dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    if(t IN_LIST VH_UNITY_OFF_TARGETS)
      set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(tdir ${t} SOURCE_DIR)
    foreach(s ${srcs})
      if(IS_ABSOLUTE ${s})
        set(abs ${s})
      else()
        set(abs ${tdir}/${s})
      endif()
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
      if(rel IN_LIST VH_UNITY_SKIP OR abs MATCHES "^${CMAKE_BINARY_DIR}/")
        set_source_files_properties(${abs} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    vh_apply_unity_skip(${d})
  endforeach()
endfunction()
