# Installation and packages: the encoder and the user programs into bin/, the
# framework's headers into include/tq/ (with their folders, so both
# <tq/core/List.h> and "core/List.h" resolve), its static libraries into
# lib/ (lib/<multiarch>/ on Debian), and a CMake package tq:: with one
# target per library and the umbrella tq::tq. CPack makes a .deb on the
# host and a .zip for Windows.
# (The folders themselves are chosen in InstallDirs.cmake, before any
# subproject includes GNUInstallDirs.)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Libraries in link order. Some exist only on one target (the Win32 stand-in)
# or come with later subsystems, so each is taken when it is defined.
set(TQ_INSTALL_LIBRARIES)
foreach(lib tq_win32 winapi core engine platform particles startup_globals app)
  if(TARGET ${lib})
    list(APPEND TQ_INSTALL_LIBRARIES ${lib})
  endif()
endforeach()

foreach(lib ${TQ_INSTALL_LIBRARIES})
  # Inside the tree the headers come from the source root; installed, from
  # include/ (<tq/core/List.h>) and include/tq ("core/List.h").
  set_property(TARGET ${lib} PROPERTY INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tq>")
  if(lib STREQUAL "tq_win32")
    set_property(TARGET ${lib} PROPERTY EXPORT_NAME win32)
  else()
    # libcore.a would be anybody's name in a shared lib/.
    set_property(TARGET ${lib} PROPERTY OUTPUT_NAME tq_${lib})
  endif()
endforeach()

# The umbrella links whole every library that no other one links: their
# globals (the processor and timer state, ...) are built before main in every
# program, although nothing names them. The others come in through the
# libraries that use them (a library linked both whole and plainly is an
# error for CMake).
set(TQ_LINKED_BY_OTHERS)
foreach(lib ${TQ_INSTALL_LIBRARIES})
  get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
  if(deps)
    list(APPEND TQ_LINKED_BY_OTHERS ${deps})
  endif()
endforeach()
add_library(tq_all INTERFACE)
set_property(TARGET tq_all PROPERTY EXPORT_NAME tq)
foreach(lib ${TQ_INSTALL_LIBRARIES})
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" AND NOT lib IN_LIST TQ_LINKED_BY_OTHERS)
    # An exported link expression names the installed target, tq::<name>.
    target_link_libraries(tq_all INTERFACE
      "$<BUILD_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>>"
      "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,tq::${lib}>>")
  else()
    target_link_libraries(tq_all INTERFACE ${lib})
  endif()
endforeach()
add_library(tq::tq ALIAS tq_all)

install(TARGETS ${TQ_INSTALL_LIBRARIES} tq_all EXPORT tqTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

# app/ is the whole codec (encoder, decoder, table text and checker); the
# packer's own parts (HuffmanPackSize.h, ...) are not part of its interface.
foreach(dir winapi core engine platform particles app)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${dir} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tq
      COMPONENT development FILES_MATCHING PATTERN "*.h" PATTERN "HuffmanPack?*.h" EXCLUDE)
  endif()
endforeach()
# Installed, the headers reach each other relative to themselves, whichever
# of the two include folders a program uses.
install(CODE "set(TQ_HEADER_ROOT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}/tq\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/RelativeIncludes.cmake\")" COMPONENT development)

set(TQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tq)
install(EXPORT tqTargets NAMESPACE tq:: DESTINATION ${TQ_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/tqConfig.cmake.in ${CMAKE_BINARY_DIR}/tqConfig.cmake
  INSTALL_DESTINATION ${TQ_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tqConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tqConfig.cmake ${CMAKE_BINARY_DIR}/tqConfigVersion.cmake
  DESTINATION ${TQ_CMAKE_DIR} COMPONENT development)

# The programs a user runs; test machinery, fuzzers and benchmarks stay out.
set(TQ_INSTALL_PROGRAMS)
foreach(program M31870265_Kodr tq_make_hufftable tq_make_sample tq_debug_viewer tq_debug_send
                tq_table_check tq_huff_decode tq_input_monitor tq_post_input tq_particles)
  if(TARGET ${program})
    list(APPEND TQ_INSTALL_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${TQ_INSTALL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT programs)

# Manual pages, one per installed program, compressed as Debian keeps them
# (Windows users read README and docs). gzip -n: the same bytes every build.
if(NOT WIN32)
  find_program(TQ_GZIP gzip REQUIRED)
  set(TQ_COMPRESSED)
  foreach(program ${TQ_INSTALL_PROGRAMS})
    if(EXISTS ${PROJECT_SOURCE_DIR}/man/${program}.1)
      set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${TQ_GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/${program}.1 > ${page}
        DEPENDS ${PROJECT_SOURCE_DIR}/man/${program}.1 VERBATIM)
      list(APPEND TQ_COMPRESSED ${page})
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
    endif()
  endforeach()
  # The Debian changelog and the copyright file.
  set(TQ_DEBIAN_RELEASE 1)
  configure_file(cmake/debian/changelog.Debian.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    @ONLY)
  set(changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${TQ_GZIP} -9nc ${CMAKE_BINARY_DIR}/debian/changelog.Debian > ${changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian VERBATIM)
  list(APPEND TQ_COMPRESSED ${changelog})
  add_custom_target(tq_compressed_docs ALL DEPENDS ${TQ_COMPRESSED})
  install(FILES ${changelog} cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT programs)
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT programs)

set(CPACK_PACKAGE_NAME ${TQ_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the tq framework developers")
set(CPACK_PACKAGE_CONTACT "tq framework developers <tq@tq-framework.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Huffman encoder M31870265_Kodr, its tools and the tq framework for developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${TQ_DEBIAN_RELEASE})
  # Depends from what the programs link (dpkg-shlibdeps, of dpkg-dev):
  # the C and C++ run-times, and libpng and zlib for tq_particles.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "M31870265_Kodr packs a file with the Huffman codes of a text table. The\n"
    "package also holds the table builder and checker, a decoder, sample\n"
    "makers, the debug channel's viewer and sender, the particle viewer and the\n"
    "input monitor, and the static libraries, headers and CMake package of the\n"
    "tq application framework the encoder is built on.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
endif()
include(CPack)
