# kelvara_embed_pictures(<target> SET <set>)
#
# Compiles one of our sets of built-in pictures into <target> (for now the set "zandor"). At build
# time kelvara-pictures writes <set>_pictures.h and <set>_pictures.cpp into a folder of the
# calling directory's build tree; the source is added to <target> and the folder to its include
# path (PUBLIC, so tests that link a plug-in's core library see it too). The target's code then
# says #include "<set>_pictures.h"; the header's first comment lists the arrays and their sizes,
# all in namespace <set>_pictures. They are drawn again only when kelvara-pictures changes.
function(kelvara_embed_pictures target)
  cmake_parse_arguments(EMBED "" "SET" "" ${ARGN})
  if(NOT EMBED_SET)
    message(FATAL_ERROR "kelvara_embed_pictures(${target}): SET <name> is required")
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_pictures)
  set(header ${folder}/${EMBED_SET}_pictures.h)
  set(source ${folder}/${EMBED_SET}_pictures.cpp)
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND kelvara-pictures --embed ${EMBED_SET} --header ${header} --source ${source}
    DEPENDS kelvara-pictures
    COMMENT "Drawing the ${EMBED_SET} pictures for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header} ${source})
  target_include_directories(${target} PUBLIC ${folder})
endfunction()
