# The install folders, chosen before anything includes GNUInstallDirs (the
# test framework's sources do, and the first include fixes them in the
# cache): libraries in the multiarch directory where the platform has one
# (lib/x86_64-linux-gnu), the documents under the package's own name, where
# Debian's tools look for the copyright file and the changelog. A -D on the
# command line still decides.
if(NOT WIN32 AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (the multiarch directory)")
endif()
set(CMAKE_INSTALL_DOCDIR share/doc/${TQ_PACKAGE_NAME} CACHE PATH "Documentation root")
include(GNUInstallDirs)
