# The stage's file readers (scene, adjacency and trigger files) and the
# trigger objects: a library of their own so the readers link without the
# stage, its engine scene or the game world (fuzz targets and tests use them
# alone).
vh_library(game_stage_files
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_file.cpp ${CMAKE_CURRENT_LIST_DIR}/trigger_file.cpp
          ${CMAKE_CURRENT_LIST_DIR}/trigger_objects.cpp
  LIBS platform_sys)
