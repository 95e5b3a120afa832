# kelvara_add_plugin(<target> FILE <file name> FOLDER <folder under Plugins/> SOURCES ...
#                    [EXPORTS symbol ...] [TEST_ENVIRONMENT VAR=value ...])
#
# Builds a plug-in library that exports QueryModule (and whatever EXPORTS adds) and nothing else:
# hidden visibility, the platform library linked in statically, and a linker version script. Each
# plug-in therefore carries its own generator state and statics. TEST_ENVIRONMENT is set for the
# plug-in's conformance test.
set(KELVARA_SONIQUE_FOLDER "Sonique Plugins")
# .dll plug-ins go to a folder that the settings scan opens through the engine.
set(KELVARA_DLL_FOLDER "BassBox Plugins")

function(kelvara_add_plugin target)
  cmake_parse_arguments(PLUGIN "" "FILE;FOLDER" "SOURCES;EXPORTS;LIBRARIES;TEST_ENVIRONMENT" ${ARGN})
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
  # libc always recorded as needed: the linker's --as-needed drops it from a plug-in that calls
  # only libm and the C++ runtime, yet its static destructors run through libc's __cxa_finalize.
  target_link_libraries(${target} PRIVATE kelvara_contract kelvara_platform ${PLUGIN_LIBRARIES}
                        "-Wl,--push-state,--no-as-needed,-lc,--pop-state")
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${PLUGIN_FILE}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${KELVARA_PLUGIN_ROOT}/${PLUGIN_FOLDER}"
    LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE "-Wl,--version-script=${version_script}")
  install(TARGETS ${target} LIBRARY DESTINATION "${KELVARA_INSTALL_DIR}/Plugins/${PLUGIN_FOLDER}")
  set_property(GLOBAL APPEND PROPERTY KELVARA_PLUGINS ${target})
  set_property(GLOBAL PROPERTY KELVARA_TEST_ENVIRONMENT_${target} ${PLUGIN_TEST_ENVIRONMENT})
endfunction()

# kelvara_add_plugin_core(<target> SOURCES ... [LIBRARIES ...])
#
# A plug-in's stages as a static library that both the plug-in and its tests link, so that tests
# can reach each stage directly. Hidden visibility: nothing of it leaves the plug-in library.
function(kelvara_add_plugin_core target)
  cmake_parse_arguments(CORE "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${target} STATIC ${CORE_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC kelvara_contract kelvara_platform ${CORE_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# kelvara_add_plugin_tests(<target> PLUGIN <plug-in target> SOURCES ... [LIBRARIES ...])
#
# Tests of a plug-in, with the test harness; the built plug-in file's path reaches them as
# <PLUG-IN TARGET IN CAPITALS>_PATH (for example GRAMBEL_PATH).
function(kelvara_add_plugin_tests target)
  cmake_parse_arguments(TESTS "" "PLUGIN" "SOURCES;LIBRARIES" ${ARGN})
  kelvara_add_test(${target} SOURCES ${TESTS_SOURCES}
                   LIBRARIES kelvara_plugin_harness ${TESTS_LIBRARIES})
  string(TOUPPER ${TESTS_PLUGIN} plugin_upper)
  target_compile_definitions(${target} PRIVATE ${plugin_upper}_PATH="$<TARGET_FILE:${TESTS_PLUGIN}>")
  add_dependencies(${target} ${TESTS_PLUGIN})
endfunction()
