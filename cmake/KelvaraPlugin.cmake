# kelvara_add_plugin(<target> FILE <file name> FOLDER <folder under Plugins/> SOURCES ...)
#
# Builds a plug-in library that exports QueryModule (and whatever EXPORTS adds) and nothing else:
# hidden visibility, the platform library linked in statically, and a linker version script. Each
# plug-in therefore carries its own generator state and statics.
set(KELVARA_SONIQUE_FOLDER "Sonique Plugins")
# .dll plug-ins go to a folder that the settings scan opens through the engine.
set(KELVARA_DLL_FOLDER "BassBox Plugins")

function(kelvara_add_plugin target)
  cmake_parse_arguments(PLUGIN "" "FILE;FOLDER" "SOURCES;EXPORTS;LIBRARIES" ${ARGN})
  if(NOT PLUGIN_FOLDER)
    if(PLUGIN_FILE MATCHES "\\.dll$")
      set(PLUGIN_FOLDER ${KELVARA_DLL_FOLDER})
    else()
      set(PLUGIN_FOLDER ${KELVARA_SONIQUE_FOLDER})
    endif()
  endif()
  set(exports QueryModule ${PLUGIN_EXPORTS})
  list(JOIN exports "; " export_list)
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${version_script} "{ global: ${export_list}; local: *; };\n")

  add_library(${target} MODULE ${PLUGIN_SOURCES})
  target_link_libraries(${target} PRIVATE kelvara_contract kelvara_platform ${PLUGIN_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${PLUGIN_FILE}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${KELVARA_PLUGIN_ROOT}/${PLUGIN_FOLDER}"
    LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE "-Wl,--version-script=${version_script}")
  install(TARGETS ${target} LIBRARY DESTINATION "Plugins/${PLUGIN_FOLDER}")
  set_property(GLOBAL APPEND PROPERTY KELVARA_PLUGINS ${target})
endfunction()
