# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS). CPack 3.25 writes the
# md5sums of the -dbgsym package with the absolute paths of its staging folder, so dpkg could
# check none of its files; this rebuilds that package with the paths as installed, and with its
# documentation folder a link to the main package's (which it depends on), as Debian's own
# -dbgsym packages have it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot unpack ${package}")
  endif()
  file(READ "${tree}/DEBIAN/md5sums" sums)
  string(REGEX REPLACE "  [^\n]*/(usr/lib/debug/)" "  \\1" sums "${sums}")
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK kelvara "${tree}/usr/share/doc/kelvara-dbgsym" SYMBOLIC)
  # gzip, as cpack made it: xz would take long over a build with full debug information.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "cannot rebuild ${package}")
  endif()
endforeach()
